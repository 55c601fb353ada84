/*
 * Checks, constructor by constructor, that a class's instance fields are assigned before they are
 * read and by the time the constructor ends. For each class it collects fields and constructors,
 * builds one graph from the constructor's body and the methods reached from it, and runs
 * FieldsTraversal from the graph's start. The action chooser decides how uses of functions and
 * members enter the graph and queues the methods whose bodies must be added; the extra node
 * handler does the same for bare `this` and `super`. The findings are then reported as
 * diagnostics.
 */
#include "frontend/flow/fields_validator.h"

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

// A declarator without a symbol appears in fields but not in fieldSymbols, so the two lists must
// not be matched by index.
struct ClassMembers {
  std::vector<parser::VariableDeclarator*> fields;
  std::vector<parser::ConstructorDeclaration*> constructors;
  std::vector<Symbol*> fieldSymbols;
};

// A node without a recorded type counts as not external.
bool isExternalTyped(const parser::Node& node) {
  const KelvType* type = global_annotation::findType(node);
  return type && type->isExternal();
}

// Grouping is stripped first, so `(this).x` is treated like `this.x`.
bool isThisOrSuper(parser::MemberExpression& member) {
  parser::Node* object = member.object ? stripGroupExpressions(member.object.get()) : nullptr;
  return object && (object->kind == NodeKind::ThisExpression || object->kind == NodeKind::SuperExpression);
}

// A bare `this` or `super` that denotes the class hands the object out: every field still
// unassigned counts as read. A `this` that denotes anything else (a delegating call) leaves
// every field assigned.
class FieldsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  FieldsExtraNodeHandler(const ClassMembers& members, CfgGraph::Builder& builder)
      : members_(members), builder_(builder) {}

  void handle(parser::Node& node) override {
    if (isExternalTyped(node)) return;
    const auto& symbol = global_annotation::getSymbol(node);
    if (symbol && (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind)) {
      builder_.addMarkerAction();
    } else if (node.kind == NodeKind::ThisExpression) {
      for (parser::VariableDeclarator* field : members_.fields) {
        // Fields with an initializer are left out because they already hold a value: assigning
        // them again would make the traversal record a final one as reassigned. The null node
        // means there is no source expression to point at.
        if (!field->init && field->symbol) builder_.addAssignAction(field->symbol.get(), nullptr);
      }
    }
  }

 private:
  const ClassMembers& members_;
  CfgGraph::Builder& builder_;
};

class FieldsActionChooser : public CfgGraphFromAstGen::IActionChooser {
 public:
  FieldsActionChooser(const ModifiersResolver& modifiers, std::shared_ptr<Symbol> ownerClass,
                      const ClassMembers& members)
      : modifiers_(modifiers), ownerClass_(std::move(ownerClass)), members_(members) {}

  // Functions without an owner class are handled first and have their body inlined. Among methods,
  // a static one is dropped, a virtual one is an unknown call because an override may run in its
  // place, and the rest are resolved through a summary.
  std::uint32_t classifyFunctionUse(Symbol& symbol) override {
    const parser::Node* declaration = declarationOf(symbol);
    if (!declaration || declaration->kind != NodeKind::FunctionDeclaration) return Drop;
    if (!global_annotation::hasOwnerClass(*declaration)) return InlineBody;
    const Modifiers modifiers = flow::declarationModifiers(modifiers_, *declaration);
    if (flow::has(modifiers, flow::Static)) return Drop;
    if (flow::has(modifiers, flow::Virtual)) return CallUnknown;
    return CallWithSummary;
  }
  std::vector<Symbol*> overrideTargets(Symbol&) override { return {}; }
  // Only members reached through `this` or `super` belong to the object under construction; in
  // `other.x` just the object part is of interest.
  std::uint32_t classifyMemberUse(parser::MemberExpression& member) override {
    return isThisOrSuper(member) ? UseOnly : ObjectOnly;
  }
  bool isTrackedMember(parser::MemberExpression& member) override { return isThisOrSuper(member); }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen&,
                                                                                CfgGraph::Builder& builder) override {
    return std::make_unique<FieldsExtraNodeHandler>(members_, builder);
  }
  // Methods of the constructor's class are followed when their name is used at all.
  void onUse(Symbol& symbol) override {
    parser::Node* declaration = declarationOf(symbol);
    if (!declaration || declaration->kind != NodeKind::FunctionDeclaration) return;
    const auto* owner = global_annotation::findOwnerClass(*declaration);
    // Classes are compared by symbol identity, so a method owned by another class, a base class
    // included, is not followed.
    if (!owner || !*owner || owner->get() != ownerClass_.get()) return;
    const Modifiers modifiers = flow::declarationModifiers(modifiers_, *declaration);
    if (flow::has(modifiers, flow::Virtual) || flow::has(modifiers, flow::Static)) return;
    // The set admits each method once, so methods that call each other do not keep the queue
    // filled forever.
    if (followed_.insert(&symbol).second) pending.push_back(static_cast<parser::FunctionDeclaration*>(declaration));
  }

  // Filled by onUse while the generator runs and drained by validateClass.
  std::vector<parser::FunctionDeclaration*> pending;

 private:
  const ModifiersResolver& modifiers_;
  std::shared_ptr<Symbol> ownerClass_;
  const ClassMembers& members_;
  std::unordered_set<Symbol*> followed_;
};

// Gathers what validateClass works on: constructors from the class body with their modifier
// wrappers removed, and fields through the field collector. Static and virtual members are left
// out of both lists, and external fields are not tracked.
ClassMembers collectMembers(parser::ClassDeclaration& node, const ModifiersResolver& modifiers) {
  const auto skipped = [&](const parser::Node& declaration) {
    const Modifiers written = flow::declarationModifiers(modifiers, declaration);
    return flow::has(written, flow::Static) || flow::has(written, flow::Virtual);
  };
  ClassMembers members;
  for (auto& member : node.body) {
    auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(stripStatementModifiers(member.get()));
    if (!constructor || skipped(*constructor)) continue;
    members.constructors.push_back(constructor);
  }
  for (parser::VariableDeclarator* declarator : collectFieldDeclarators(node)) {
    if (skipped(*declarator) || flow::isExternalDeclarator(*declarator)) continue;
    members.fields.push_back(declarator);
    if (declarator->symbol) members.fieldSymbols.push_back(declarator->symbol.get());
  }
  return members;
}

// Points at the whole expression when the node sits directly under an assignment or update, as in
// `this.x = 1` or `this.x++`, and otherwise at the node itself. A null node, as recorded for
// assignments made without source code, gives the empty location.
common::SourceLocation assignmentLocation(const parser::Node* assigned) {
  if (!assigned) return parser::emptyLocation();
  const parser::Node* parent = assigned->parent;
  if (parent && (parent->kind == NodeKind::AssignmentExpression || parent->kind == NodeKind::UpdateExpression)) {
    return parser::nodeLocation(*parent);
  }
  return parser::nodeLocation(*assigned);
}

}  // namespace

FieldsValidator::FieldsValidator(const StdlibSymbols* stdlib, common::ErrorReporter& diagnostics,
                                 IEnumValues& enumValues, const ModifiersResolver& modifiers)
    : stdlib_(stdlib), diagnostics_(diagnostics), enumValues_(enumValues), modifiers_(modifiers) {}

void FieldsValidator::validate(parser::Program& program) {
  // False keeps the walk out of class bodies, so validateClass sees classes at the top level and
  // in modules.
  flow::forEachClassDeclaration(program, false, [this](parser::ClassDeclaration& node) { validateClass(node); });
}

// Each constructor is judged alone, so a field can be reported once for each constructor that
// misses it. Example: with fields a and b, a constructor that assigns a and then calls a
// non-virtual method assigning b ends with {a, b}, and nothing is reported. If that method read b
// before assigning it, b would be reported.
void FieldsValidator::validateClass(parser::ClassDeclaration& node) {
  const ClassMembers members = collectMembers(node, modifiers_);
  // The graphs track the class's own fields only (any other assignment or read is dropped): without one there
  // is nothing to report.
  if (members.fields.empty()) return;
  for (parser::ConstructorDeclaration* constructor : members.constructors) {
    // The default constructor that linking gives a class without one has no location: a
    // class that declares no constructor is not checked.
    if (!constructor->body || parser::hasNoLocation(*constructor)) continue;
    const auto* recorded = global_annotation::findOwnerClass(*constructor);
    // The recorded owner is preferred and the class node's symbol is the fallback; onUse compares
    // method owners with this symbol.
    FieldsActionChooser chooser(modifiers_, recorded && *recorded ? *recorded : node.symbol, members);
    CfgGraphFromAstGen generator(stdlib_, enumValues_, chooser,
                                 CfgGraphFromAstGen::OnlyFunctionScopes | CfgGraphFromAstGen::NoLocalVariables);
    // At the constructor's start exactly the fields with an initializer hold a value.
    generator.generate(constructor->body->body, constructor->symbol.get(), [&](CfgGraph::Builder&) {
      for (parser::VariableDeclarator* field : members.fields) generator.declareVariable(*field);
    });
    // Generating a method can queue further methods through onUse, so the loop runs until none is
    // left. It must finish before takeGraph, because the traversal looks for callee bodies in the
    // same graph.
    while (!chooser.pending.empty()) {
      parser::FunctionDeclaration* method = chooser.pending.back();
      chooser.pending.pop_back();
      if (method->body) generator.generate(method->body->body, method->symbol.get(), nullptr);
    }
    const CfgGraph graph = generator.takeGraph();
    // Summaries are keyed by block number, which has meaning only within one graph, so each
    // constructor needs its own map.
    flow::FieldsSummaries summaries;
    const auto isFinal = [this](const Symbol& field) {
      const parser::Node* declaration = declarationOf(field);
      return declaration && flow::has(flow::declarationModifiers(modifiers_, *declaration), flow::Final);
    };
    // The constructor is generated before any queued method, so the traversal starts at block 0.
    const flow::FieldsSummary summary = flow::FieldsTraversal(graph, members.fieldSymbols, isFinal, summaries).run(0);
    flow::reportUninitializedFields(diagnostics_, members.fields, summary);
    for (const auto& [field, assigned] : summary.reassignedFinals) {
      const parser::Node* declaration = declarationOf(*field);
      // The first location is the field's declaration and the second the repeated assignment.
      diagnostics_.report(
          diag::FinalReassigned,
          {declaration ? parser::nodeLocation(*declaration) : parser::emptyLocation(), assignmentLocation(assigned)},
          arg::id(field->name));
    }
  }
}

}  // namespace kelv::frontend
