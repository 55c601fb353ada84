/*
 * Walks the used modules and classes and turns used instance fields into assignment statements,
 * placed in the class's constructor or in those of its init functions that do not begin by calling
 * another one. The record filled by the overload conversion decides between the two, so that
 * conversion has to run first. Values are moved out of their declarators, not copied: a second run
 * over the same tree would find them gone and assign undefined. The statements of the
 * field-initializer function go into the constructor last, at index 0, and so end up ahead of the
 * field assignments.
 */
#include "frontend/lower/after_dce/constructors/fields_initialization_inserter.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/dce/dce_result.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "parser/ast/annotations.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using StatementList = std::vector<std::unique_ptr<parser::Statement>>;
using SymbolSet = std::unordered_set<const symbol_table::Symbol*>;

// Whether any reference under the node names one of the symbols.
class ReferenceFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  // The set is held by reference and has to outlive the finder.
  explicit ReferenceFinder(const SymbolSet& symbols) : symbols_(symbols) {}
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::Identifier& node) override {
    // Identifiers that declare a name are passed over. `found` is not reset, so one finder serves
    // one query.
    if (node.isReference && symbols_.count(global_annotation::getSymbol(node).get()) != 0) found = true;
  }
  bool found = false;

 private:
  const SymbolSet& symbols_;
};

bool referencesAny(StatementList& statements, const SymbolSet& symbols) {
  // With no symbols to look for, the walk is saved.
  if (symbols.empty()) return false;
  ReferenceFinder finder(symbols);
  for (auto& statement : statements) {
    statement->accept(finder);
    if (finder.found) return true;
  }
  return false;
}

// The variables the statements declare at their own level (the this-alias and its kind).
SymbolSet declaredVariables(const StatementList& statements) {
  SymbolSet declared;
  for (const auto& statement : statements) {
    auto* variables = parser::nodeAs<parser::VariableStatement>(statement);
    if (!variables) continue;
    auto& declaration = *variables->declaration;
    for (const auto& declarator : declaration.declarations) declared.insert(declarator->getSymbol().get());
  }
  return declared;
}

StatementList cloneStatements(const StatementList& statements) { return parser::cloneVector(statements); }

class FieldsInitializationInserterVisitor : public parser::VisitorVisitChildrenByDefault {
 public:
  FieldsInitializationInserterVisitor(ModifiersResolver& modifiers, TransformationHelper& helper, TransformUtils& utils,
                                      DceResult& usage, ConstructorStatementRecord& record)
      : modifiers_(modifiers),
        helper_(helper),
        utils_(utils),
        usage_(usage),
        record_(record),
        creator_(helper.nodeCreator()) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ModuleDeclaration& node) override {
    if (usage_.isModuleUsed(node)) visitChildren(node);
  }

  void visit(parser::ClassDeclaration& node) override {
    // The class's children are not visited from here: handleClass goes through the member list
    // itself.
    if (usage_.isUsed(&node)) handleClass(node);
  }

 private:
  void handleClass(parser::ClassDeclaration& declaration) {
    const auto classSymbol = declaration.getSymbol();
    if (!classSymbol) return;
    auto* ctorNode = usage_.usedConstructor(*classSymbol);
    auto* ctor = parser::nodeAs<parser::ConstructorDeclaration>(ctorNode);
    // A class without a used constructor that has a body keeps its field values and its
    // field-initializer function as they are.
    if (!ctor) return;
    if (!ctor->body) return;

    const auto& initFunctions = initFunctionsOf(record_, declaration);
    auto* initializerFunction = fieldInitializerFunction(declaration);

    if (initFunctions.empty()) {
      StatementList statements = fieldStatements(declaration, classSymbol, utils_.getBodyScope(*ctor->body));
      helper_.insertConstructorStatementList(statements, *ctor);
    } else {
      initializeInInitFunctions(declaration, classSymbol, initFunctions, initializerFunction);
    }

    // Has to follow the branch above: initializeInInitFunctions clones statements out of this
    // function's body, and the move takes that body away.
    if (initializerFunction) moveInitializerStatements(declaration, *initializerFunction, *ctor);
  }

  // The init functions that do not start by calling another one initialize the fields; the
  // statements of the field-initializer function that they use (a this-alias) go with them.
  void initializeInInitFunctions(parser::ClassDeclaration& declaration, const SymbolPtr& classSymbol,
                                 const std::vector<parser::FunctionDeclaration*>& initFunctions,
                                 parser::FunctionDeclaration* initializerFunction) {
    auto* first = initFunctions.front();
    // The first init function only lends its scope for building the statements; toSelf updates the
    // scope again for each function that receives them.
    StatementList statements = fieldStatements(declaration, classSymbol, utils_.getBodyScope(*first->body));
    const StatementList* headStatements =
        initializerFunction && initializerFunction->body ? &initializerFunction->body->body : nullptr;
    const SymbolSet aliases = headStatements ? declaredVariables(*headStatements) : SymbolSet();

    auto* last = initFunctions.back();
    // The last init function may take the original statements, since nothing reads them after it;
    // the others get clones. With A, B and C where B starts by calling A, A gets clones, B nothing
    // and C the originals. If C started with such a call too, the originals would be dropped.
    const bool lastReceivesOriginals = !startsWithInitFunctionCall(record_, *last);
    for (auto* function : initFunctions) {
      // A function that starts by calling another init function leaves the fields to it; assigning
      // them again would overwrite what the callee stored. Without a first parameter there is no
      // `self` to assign to.
      if (startsWithInitFunctionCall(record_, *function) || !function->body || function->params.empty()) continue;
      StatementList own =
          function == last && lastReceivesOriginals ? std::move(statements) : cloneStatements(statements);
      const auto self = getParameterSymbol(function->params.front().get());
      const auto scope = utils_.getBodyScope(*function->body);
      // The head statements are copied only when a field value refers to a variable they declare,
      // so other init functions get no needless alias.
      if (headStatements && referencesAny(own, aliases)) {
        StatementList copies = cloneStatements(*headStatements);
        toSelf(copies, self, scope);
        insertAtInitFunctionHead(record_, copies, *function);
      }
      toSelf(own, self, scope);
      insertAtInitFunctionHead(record_, own, *function);
    }
  }

  // `this` and `super` (but not a delegation's callee) read the init function's `self`.
  void toSelf(StatementList& statements, const SymbolPtr& self, const std::shared_ptr<symbol_table::Scope>& scope) {
    // The empty map means that no symbol is exchanged for another here; just `this` and `super`
    // change.
    static const simple_symbol_replacer::SymbolMap noSymbols;
    for (auto& statement : statements) {
      helper_.updateScope(*statement, scope);
      simple_symbol_replacer::replaceSymbols(*statement, noSymbols, self, helper_);
    }
  }

  parser::FunctionDeclaration* fieldInitializerFunction(parser::ClassDeclaration& declaration) {
    Node* generated = annotation::getClassInfoPointer(declaration);
    // The annotation may point at a modifier around the function, so the wrappers are peeled off
    // first. The result is null when what remains is not a function declaration.
    while (auto* modifier = parser::nodeAs<parser::StatementModifier>(generated)) {
      generated = modifier->modified.get();
    }
    return parser::nodeAs<parser::FunctionDeclaration>(generated);
  }

  // Its statements open the constructor, before any delegation call; its body goes.
  void moveInitializerStatements(parser::ClassDeclaration& declaration, parser::FunctionDeclaration& function,
                                 parser::ConstructorDeclaration& ctor) {
    if (function.body) {
      insertStatementsWithParent(creator_.nodeCreator(), *ctor.body, ctor.body->body, 0, function.body->body);
      // The function stays behind without a body. Clearing the annotation below happens even when
      // there was no body, so a later lookup for this class finds no field initializer.
      function.body.reset();
    }
    annotation::setClassInfoPointer(declaration, nullptr);
  }

  // this.<field> = <value>; for each used instance field, in member order.
  StatementList fieldStatements(parser::ClassDeclaration& declaration, const SymbolPtr& classSymbol,
                                const std::shared_ptr<symbol_table::Scope>& scope) {
    StatementList statements;
    for (auto& member : declaration.body) {
      Node* node = member.get();
      bool skipped = false;
      // Modifiers nest, one node per modifier, and static may stand at any depth. The loop
      // therefore goes down to the declaration even after it has seen a reason to skip.
      while (auto* modifier = parser::nodeAs<parser::StatementModifier>(node)) {
        if (modifier->modifier == parser::StaticModifier || modifier->modifier == parser::PrototypeModifier) {
          skipped = true;
        }
        node = modifier->modified.get();
      }
      auto* statement = parser::nodeAs<parser::VariableStatement>(node);
      if (skipped || !statement) continue;
      if (modifiers_.getModifiers(*statement).has(parser::StaticModifier) || !statement->declaration ||
          modifiers_.getModifiers(*statement->declaration).has(parser::PrototypeModifier)) {
        continue;
      }
      for (auto& declarator : statement->declaration->declarations) {
        // Such a field gets no assignment at all, not even one of undefined.
        if (declarator->init && declarator->init->kind == NodeKind::IllegalExpression) continue;
        if (!usage_.isUsed(declarator.get())) continue;
        // fieldAssignment may append to `statements` itself, and it finishes before push_back
        // runs. For a = 1 and a wrapped b with statement s, the list becomes this.a = 1; s; this.b
        // = result.
        statements.push_back(fieldAssignment(*declarator, classSymbol, scope, statements));
      }
    }
    return statements;
  }

  std::unique_ptr<parser::Statement> fieldAssignment(parser::VariableDeclarator& declarator,
                                                     const SymbolPtr& classSymbol,
                                                     const std::shared_ptr<symbol_table::Scope>& scope,
                                                     StatementList& statements) {
    std::unique_ptr<parser::Expression> value;
    if (!declarator.init) {
      // A field declared without a value is still assigned, so `x;` becomes this.x = undefined.
      value = creator_.createUndefinedLiteral(scope);
    } else {
      value = std::move(declarator.init);
      // The value has left its declarator, so the old parent link must not stay.
      value->parent = nullptr;
      // A value the splitter wrapped: its statements run first, its result is the value.
      if (phase_flags::isSplitWrapperCall(*value)) helper_.inlineFunctionBody(value, statements);
      // Comes after the inlining, which can put a different expression into `value`.
      helper_.updateScope(*value, scope);
    }
    auto target =
        creator_.createSymbolReference(creator_.createThisExpression(classSymbol, scope), declarator.getSymbol());
    return creator_.createAssignmentStatement(std::move(target), std::move(value));
  }

  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
  TransformUtils& utils_;
  DceResult& usage_;
  ConstructorStatementRecord& record_;
  TypedNodeCreator& creator_;
};

// Keeps the collaborators by reference; they have to outlive this object.
class FieldsInitializationInserterImpl final : public IFieldsInitializationInserter {
 public:
  FieldsInitializationInserterImpl(ModifiersResolver& modifiers, TransformationHelper& helper, TransformUtils& utils,
                                   DceResult& usage, ConstructorStatementRecord& record)
      : modifiers_(modifiers), helper_(helper), utils_(utils), usage_(usage), record_(record) {}

  void insert(Programs& programs) override {
    // One visitor serves the whole list of programs, as it carries nothing over from one class to
    // the next.
    FieldsInitializationInserterVisitor visitor(modifiers_, helper_, utils_, usage_, record_);
    for (auto& program : programs) program->accept(visitor);
  }

 private:
  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
  TransformUtils& utils_;
  DceResult& usage_;
  ConstructorStatementRecord& record_;
};

}  // namespace

std::unique_ptr<IFieldsInitializationInserter> createFieldsInitializationInserter(
    ModifiersResolver& modifiers, TransformationHelper& context, TransformUtils& transformUtils, DceResult& usage,
    ConstructorStatementRecord& initFunctions) {
  return std::make_unique<FieldsInitializationInserterImpl>(modifiers, context, transformUtils, usage, initFunctions);
}

}  // namespace kelv::frontend
