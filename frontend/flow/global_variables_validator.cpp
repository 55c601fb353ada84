/*
 * Checks static fields that have no initializer against the static constructor of their class. The
 * validator walks each class, gathers those fields and the constructor, and builds one graph from
 * the constructor body plus the bodies of the functions reached from it. The action chooser steers
 * that generation and queues the functions it meets, and the validator drains the queue before
 * taking the graph. A traversal of the finished graph then yields a summary from which the
 * uninitialized fields are reported.
 */
#include "frontend/flow/global_variables_validator.h"

#include <unordered_set>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/flow/cfg_from_ast.h"
#include "frontend/flow/fields_traversal.h"
#include "frontend/flow/flow_facts.h"
#include "frontend/sema/class_field_collector.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::NodeKind;
using symbol_table::Symbol;

namespace {

class GlobalVarsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  explicit GlobalVarsExtraNodeHandler(CfgGraphFromAstGen& generator) : generator_(generator) {}

  // Records a use of the class or interface that a node names. The external-type test comes first,
  // so such a node records nothing whatever its symbol is, and a node without a symbol is ignored.
  void handle(parser::Node& node) override {
    if (const KelvType* type = global_annotation::findType(node); type && type->isExternal()) return;
    const auto& symbol = global_annotation::getSymbol(node);
    if (symbol && (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind)) {
      generator_.recordUse(*symbol, node);
    }
  }

 private:
  CfgGraphFromAstGen& generator_;
};

// Every function used by name is followed, whatever declares it, and summarized at the
// point of use: its assignments count after the call, its early reads are reported.
class GlobalVarsActionChooser : public CfgGraphFromAstGen::IActionChooser {
 public:
  explicit GlobalVarsActionChooser(std::unordered_set<Symbol*> trackedFields)
      : trackedFields_(std::move(trackedFields)) {}

  std::uint32_t classifyFunctionUse(Symbol&) override { return CallWithSummary; }
  std::vector<Symbol*> overrideTargets(Symbol&) override { return {}; }
  // A member access counts as a use only when it names a tracked field or a function. For any
  // other member, just the object expression matters, since the member itself can neither assign
  // nor read a checked field.
  std::uint32_t classifyMemberUse(parser::MemberExpression& member) override {
    const auto& symbol = global_annotation::getSymbol(member);
    if (symbol && (trackedFields_.count(symbol.get()) || isFunctionSymbol(*symbol))) return UseThenObject;
    return ObjectOnly;
  }
  bool isTrackedMember(parser::MemberExpression& member) override {
    const auto& symbol = global_annotation::getSymbol(member);
    return symbol && trackedFields_.count(symbol.get());
  }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen& generator,
                                                                                CfgGraph::Builder&) override {
    return std::make_unique<GlobalVarsExtraNodeHandler>(generator);
  }
  // The insert into followed_ succeeds once per symbol, so a function is queued at most once and
  // recursion ends: if f uses g and g uses f, the second use of f adds nothing.
  void onUse(Symbol& symbol) override {
    if (isFunctionSymbol(symbol) && followed_.insert(&symbol).second) pending.push_back(&symbol);
  }

  std::vector<Symbol*> pending;

 private:
  std::unordered_set<Symbol*> trackedFields_;
  std::unordered_set<Symbol*> followed_;
};

// Returns null for a missing declaration, for any other kind of node and for a function declared
// without a body, so the caller needs a single test.
parser::BlockStatement* bodyOf(parser::Node* declaration) {
  if (!declaration) return nullptr;
  switch (declaration->nodeKind()) {
    case NodeKind::FunctionDeclaration:
      return parser::nodeCast<parser::FunctionDeclaration>(declaration)->body.get();
    case NodeKind::FunctionExpression:
      return parser::nodeCast<parser::FunctionExpression>(declaration)->body.get();
    case NodeKind::ConstructorDeclaration:
      return parser::nodeCast<parser::ConstructorDeclaration>(declaration)->body.get();
    default:
      return nullptr;
  }
}

}  // namespace

GlobalVariablesValidator::GlobalVariablesValidator(const StdlibSymbols* stdlib, common::ErrorReporter& diagnostics,
                                                   IEnumValues& enumValues, const ModifiersResolver& modifiers)
    : stdlib_(stdlib), diagnostics_(diagnostics), enumValues_(enumValues), modifiers_(modifiers) {}

void GlobalVariablesValidator::validate(parser::Program& program) {
  flow::forEachClassDeclaration(program, true, [this](parser::ClassDeclaration& node) { validateClass(node); });
}

void GlobalVariablesValidator::validateClass(parser::ClassDeclaration& node) {
  const auto isStatic = [&](const parser::Node& declaration) {
    return flow::has(flow::declarationModifiers(modifiers_, declaration), flow::Static);
  };
  // The last static constructor when there are several (semantic analysis reports them).
  parser::ConstructorDeclaration* staticConstructor = nullptr;
  for (auto& member : node.body) {
    auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(stripStatementModifiers(member.get()));
    if (constructor && isStatic(*constructor)) {
      staticConstructor = constructor;
    }
  }
  std::vector<parser::VariableDeclarator*> fields;
  for (parser::VariableDeclarator* declarator : collectFieldDeclarators(node)) {
    // An initializer already gives the field its value, so only fields without one remain. The
    // symbol test matters later: check dereferences the symbol of every field it receives without
    // testing it again.
    if (isStatic(*declarator) && !declarator->init && declarator->symbol && !flow::isExternalDeclarator(*declarator)) {
      fields.push_back(declarator);
    }
  }
  if (!fields.empty()) check(staticConstructor, fields);
}

// Expects at least one field, each with a symbol. Without a constructor body nothing can assign
// the fields, so each is reported directly and no graph is built.
void GlobalVariablesValidator::check(parser::ConstructorDeclaration* staticConstructor,
                                     const std::vector<parser::VariableDeclarator*>& fields) {
  if (!staticConstructor || !staticConstructor->body) {
    for (parser::VariableDeclarator* field : fields) {
      diagnostics_.report(diag::FieldNotInitialized, {parser::nodeLocation(*field)}, arg::fqn(field->symbol->name));
    }
    return;
  }
  std::vector<Symbol*> symbols;
  for (parser::VariableDeclarator* field : fields) symbols.push_back(field->symbol.get());
  GlobalVarsActionChooser chooser(std::unordered_set<Symbol*>(symbols.begin(), symbols.end()));
  CfgGraphFromAstGen generator(stdlib_, enumValues_, chooser,
                               CfgGraphFromAstGen::OnlyFunctionScopes | CfgGraphFromAstGen::NoLocalVariables);
  // The constructor goes into the graph before any followed function, and the callback declares
  // the fields as variables of that graph. Generating it also fills the chooser's queue through
  // onUse.
  generator.generate(staticConstructor->body->body, staticConstructor->symbol.get(), [&](CfgGraph::Builder&) {
    for (parser::VariableDeclarator* field : fields) generator.declareVariable(*field);
  });
  // Generating a body can queue more functions, so the entry is popped before generate runs. With
  // f and g queued, g is taken first; if g uses h, then h comes next and f last.
  while (!chooser.pending.empty()) {
    Symbol* function = chooser.pending.back();
    chooser.pending.pop_back();
    if (parser::BlockStatement* body = bodyOf(declarationOf(*function))) {
      generator.generate(body->body, function, nullptr);
    }
  }
  // Taken only once the queue is empty, so that the bodies of functions used indirectly are in the
  // graph the traversal walks.
  const CfgGraph graph = generator.takeGraph();
  flow::FieldsSummaries summaries;
  const flow::FieldsSummary summary = flow::FieldsTraversal(graph, symbols, nullptr, summaries).run(0);
  flow::reportUninitializedFields(diagnostics_, fields, summary);
}

}  // namespace kelv::frontend
