/*
 * Walks each program tree once, checks names, access, inheritance, overloads, generics and static
 * initialization, and fills the dependency graph and the list of static constructors for the
 * caller. SemanticAnalysisImpl has one visit method per node kind; it hands the work to rule
 * objects and free functions that share its ErrorReporter. Context such as the current class, the
 * static kind or the name prefix is set on the way down and restored on the way out, so checks
 * deep in a body can ask where they are. Inheritance cycles and the inheritance edges of the graph
 * wait until all programs have been visited.
 */
#include "frontend/sema/semantic_analysis.h"

#include <string>
#include <vector>

#include "common/scope_guard.h"
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/file_types.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/sema/assignment_rules.h"
#include "frontend/sema/catch_clauses.h"
#include "frontend/sema/conditional_inline.h"
#include "frontend/sema/constructor_rules.h"
#include "frontend/sema/generic_uses.h"
#include "frontend/sema/inheritance_validator.h"
#include "frontend/sema/member_access_validator.h"
#include "frontend/sema/member_override_validator.h"
#include "frontend/sema/name_checks.h"
#include "frontend/sema/name_references.h"
#include "frontend/sema/overload_conflicts.h"
#include "frontend/sema/program_order.h"
#include "frontend/sema/property_rules.h"
#include "frontend/sema/static_dependency_validator.h"
#include "frontend/sema/type_references.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;
using symbol_table::Symbol;

// Sets a context field for the rest of a visit and restores it on exit, also when an
// exception passes through.
template <typename T>
class Restore {
 public:
  // saved_ is copied from the slot before the body overwrites it. Instances on one slot must end
  // in reverse order of their creation, which local variables do by themselves.
  Restore(T& slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;
  ~Restore() { slot_ = saved_; }

 private:
  T& slot_;
  T saved_;
};

// Lists a function-like node as enclosing the rest of its visit.
class EnclosingFunction {
 public:
  // The node itself becomes the last entry, so the checks of its parameters and name see it among
  // the enclosing functions.
  EnclosingFunction(std::vector<parser::Node*>& functions, parser::Node& function) : functions_(functions) {
    functions_.push_back(&function);
  }
  EnclosingFunction(const EnclosingFunction&) = delete;
  EnclosingFunction& operator=(const EnclosingFunction&) = delete;
  ~EnclosingFunction() { functions_.pop_back(); }

 private:
  std::vector<parser::Node*>& functions_;
};

// The type checker marked the node as wrong; a node it left untyped is not one.
bool isErrorTyped(const parser::Node& node) {
  const KelvType* type = global_annotation::findType(node);
  return type && type->isError();
}

// Unscoped, so that the values convert to the std::uint32_t kept in staticKind_.
// InStaticConstructor and InStaticVariable count as static initialization when a type is checked;
// InStaticMethod does not.
enum StaticKind : std::uint32_t { NotStatic = 0, InStaticConstructor = 1, InStaticVariable = 2, InStaticMethod = 3 };

// Visit methods tell whether the node passed, which a parent can read as result after visiting a
// child. Many parents ignore it: a false from a child stops just those that need the child, such
// as a member expression whose object failed.
class SemanticAnalysisImpl : public ISemanticAnalysis,
                             public parser::VisitorWithResult<bool, parser::DumpOnAfterVisitObj<bool>> {
 public:
  // staticDependencies_ and access_ receive *this while the context fields declared after them are
  // not yet initialized, so their constructors must not ask for the context. Most references
  // passed in are kept, so the objects behind them must outlive the analysis.
  SemanticAnalysisImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                       IFileTypes& fileTypes, ITypeUtils& typeUtils, DirectedGraph<Symbol*>& dependencyGraph,
                       std::vector<Symbol*>& staticConstructors, common::ErrorReporter& diagnostics)
      : stdlib_(stdlib),
        modifiers_(modifiers),
        fileTypes_(fileTypes),
        dependencyGraph_(dependencyGraph),
        staticConstructors_(staticConstructors),
        diagnostics_(diagnostics),
        staticDependencies_(modifiers, dependencyGraph, *this),
        inheritance_(createInheritanceValidator(diagnostics, modifiers, typeUtils)),
        overrides_(createMemberOverrideValidator(modifiers, typeUtils, diagnostics)),
        generics_(stdlib, wrappers, typeUtils, diagnostics),
        overloads_(diagnostics),
        properties_(diagnostics, modifiers),
        references_(diagnostics),
        access_(createMemberAccessValidator(modifiers, nullptr, *this, diagnostics)) {}

  // True does not mean that nothing was reported: false comes from an inheritance cycle or from
  // addToDependencyGraph, while other rule violations show in the ErrorReporter.
  bool run(Programs& programs) override {
    for (auto& program : programs) {
      if (program) visit(*program);
    }
    if (!inheritance_->checkCycles()) return false;
    // After a cyclic dependency the inheritance edges are left out of the graph, and the run still
    // returns true.
    if (hasErrors_) return true;
    return inheritance_->addToDependencyGraph(dependencyGraph_);
  }

  parser::ExternalDeclarator* currentExternalDeclarator() const override { return currentExternal_; }
  parser::VariableDeclarator* currentStaticFieldDeclarator() const override { return currentStaticField_; }
  // The walk goes on after this, but declarations are no longer entered in the graph where
  // hasErrors_ is tested.
  void reportCyclicDependency(const common::SourceLocation& at, const std::string& fqn) override {
    diagnostics_.report(diag::CyclicDependency, {at}, arg::fqn(fqn));
    hasErrors_ = true;
  }
  bool hasErrors() const override { return hasErrors_; }
  const std::string& qualifiedNamePrefix() const override { return prefix_; }
  parser::ModuleDeclaration* currentModuleDeclaration() const override { return currentModule_; }
  bool inStaticContext() const override { return inStaticContext_; }

  using VisitorWithResult::visit;

  // Children only.
#define KELV_SEMA_CHILDREN(Name)                      \
  bool visitWithResult(parser::Name& node) override { \
    visitChildren(node);                              \
    return true;                                      \
  }
  // These return true whatever the children returned, so a failed child does not fail the
  // statement or expression around it.
  KELV_SEMA_CHILDREN(CallbackType)
  KELV_SEMA_CHILDREN(GenericParameter)
  KELV_SEMA_CHILDREN(BlockStatement)
  KELV_SEMA_CHILDREN(IfStatement)
  KELV_SEMA_CHILDREN(WhileStatement)
  KELV_SEMA_CHILDREN(WithStatement)
  KELV_SEMA_CHILDREN(DoWhileStatement)
  KELV_SEMA_CHILDREN(ForStatement)
  KELV_SEMA_CHILDREN(SwitchStatement)
  KELV_SEMA_CHILDREN(SwitchCase)
  KELV_SEMA_CHILDREN(BreakStatement)
  KELV_SEMA_CHILDREN(ContinueStatement)
  KELV_SEMA_CHILDREN(CatchClause)
  KELV_SEMA_CHILDREN(VariableStatement)
  KELV_SEMA_CHILDREN(ExternalStatement)
  KELV_SEMA_CHILDREN(ArrayExpression)
  KELV_SEMA_CHILDREN(SequenceExpression)
  KELV_SEMA_CHILDREN(ObjectExpression)
  KELV_SEMA_CHILDREN(Property)
  KELV_SEMA_CHILDREN(ConditionalExpression)
  KELV_SEMA_CHILDREN(UnaryExpression)
  KELV_SEMA_CHILDREN(LogicalExpression)
  KELV_SEMA_CHILDREN(ExpressionStatement)
  KELV_SEMA_CHILDREN(ReturnStatement)
  KELV_SEMA_CHILDREN(ThrowStatement)
  KELV_SEMA_CHILDREN(GroupExpression)
  KELV_SEMA_CHILDREN(ImportStatement)
  KELV_SEMA_CHILDREN(ArrayType)
  KELV_SEMA_CHILDREN(NullableType)
  KELV_SEMA_CHILDREN(ExistentType)
#undef KELV_SEMA_CHILDREN

  // Leaves, and what is not checked here.
#define KELV_SEMA_NOTHING(Name, value) \
  bool visitWithResult(parser::Name&) override { return value; }
  KELV_SEMA_NOTHING(EmptyStatement, true)
  KELV_SEMA_NOTHING(DebuggerStatement, true)
  KELV_SEMA_NOTHING(NullLiteral, true)
  KELV_SEMA_NOTHING(UndefinedLiteral, true)
  KELV_SEMA_NOTHING(RegExpLiteral, true)
  KELV_SEMA_NOTHING(StringLiteral, true)
  KELV_SEMA_NOTHING(CharLiteral, true)
  KELV_SEMA_NOTHING(NumericLiteral, true)
  KELV_SEMA_NOTHING(BooleanLiteral, true)
  KELV_SEMA_NOTHING(DocComment, true)
  KELV_SEMA_NOTHING(WrongStatement, true)
  KELV_SEMA_NOTHING(GlrForkStatement, true)
  KELV_SEMA_NOTHING(RawExpression, true)
  KELV_SEMA_NOTHING(GlrForkExpression, true)
  KELV_SEMA_NOTHING(IllegalExpression, true)
  KELV_SEMA_NOTHING(FunctionDeclarationLink, false)
  KELV_SEMA_NOTHING(ExportStatement, false)
#undef KELV_SEMA_NOTHING

#define KELV_SEMA_MODIFIER(Name)                      \
  bool visitWithResult(parser::Name& node) override { \
    access_->check##Name(node);                       \
    visitChildren(node);                              \
    return true;                                      \
  }
  KELV_SEMA_MODIFIER(StatementModifier)
  KELV_SEMA_MODIFIER(ExpressionModifier)
  KELV_SEMA_MODIFIER(ParameterModifier)
#undef KELV_SEMA_MODIFIER

  bool visitWithResult(parser::Program& node) override {
    checkProgramStatementOrder(diagnostics_, fileTypes_, node);
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::Identifier& node) override {
    // The name in a declaration is no reference and has nothing to resolve.
    if (!node.isReference) return true;
    const auto& symbol = global_annotation::getSymbol(node);
    generics_.checkFunctionReference(node, symbol);
    // Stored rather than returned at once, so that a name without access still gets its
    // dependencies and the reference check, and one name can bring both reports.
    const bool accessible = access_->checkNameAccess(node, symbol);
    if (!symbol || !symbol->node) return accessible;
    if (inInitializer()) staticDependencies_.addInitializerDependencies(symbol);
    // A delegation's arguments have no instance to read members of, as static code has none.
    return references_.checkIdentifier(node, symbol, inStaticContext_ || inDelegationArguments_) && accessible;
  }

  bool visitWithResult(parser::MemberExpression& node) override {
    if (!node.object) return false;
    visitChildExpression(node.object);
    // Without a valid object the member has no reliable symbol, and further checks would pile
    // reports on the same mistake.
    if (!result) return false;
    // In a.b the name b is looked up through a; in a[b] it is an expression of its own and is
    // visited as one.
    if (node.computed) visitChildExpression(node.property);
    const auto& symbol = global_annotation::getSymbol(node);
    generics_.checkMember(node, symbol);
    const bool accessible = access_->checkMemberAccess(node, symbol);
    // For A.b[C.d] in an initializer the visits of A.b and C.d have recorded their own
    // dependencies, so the index access adds none.
    if (node.computed) return accessible;
    if (!symbol || !symbol->node) return accessible;
    if (inInitializer()) staticDependencies_.addInitializerDependencies(symbol);
    return references_.checkMember(node, symbol) && accessible;
  }

  bool visitWithResult(parser::IdentifierType& node) override {
    const bool accessible = access_->checkTypeAccess(node);
    // InStaticMethod is left out, as a method body runs when it is called and not during
    // initialization.
    const bool staticInitialization = staticKind_ == InStaticConstructor || staticKind_ == InStaticVariable;
    return checkIdentifierTypeReference(diagnostics_, node, currentClass_, staticInitialization) && accessible;
  }

  bool visitWithResult(parser::MemberedType& node) override {
    if (!node.base) return false;
    // For A.B.C this visits A.B and, through it, A, so the leftmost wrong part stops the check and
    // the parts after it stay unreported.
    visitChildNode(node.base.get());
    if (!result) return false;
    const bool accessible = access_->checkTypeAccess(node);
    return checkTypeReference(diagnostics_, node) && accessible;
  }

  bool visitWithResult(parser::NewExpression& node) override {
    // Children come first, so that the arguments are checked even when the instantiation itself is
    // refused below.
    visitChildren(node);
    generics_.unsupported().checkNewExpression(node);
    if (inInitializer() && node.callee) {
      if (auto constructor = global_annotation::getSymbol(*node.callee)) {
        // Creating an object in an initializer makes the initialized variable depend on what is
        // created; an interface callee is left out, since it has nothing to construct.
        if (constructor->kind != symbol_table::InterfaceKind)
          staticDependencies_.addInitializerDependencies(constructor);
      }
    }
    if (!checkInstantiation(diagnostics_, modifiers_, node)) return false;
    return access_->checkConstructorAccess(node);
  }

  bool visitWithResult(parser::CallExpression& node) override {
    // A directive call stands for its last argument.
    if (phase_flags::isDirectiveCall(node)) {
      // Neither the callee nor the earlier arguments are visited, and an empty list or a missing
      // last argument fails.
      if (node.arguments.empty() || !node.arguments.back()) return false;
      visitChildExpression(node.arguments.back());
      return result;
    }
    // Returns before the arguments are visited, so a call to something already marked as wrong
    // brings no follow-up reports from them.
    if (node.callee && isErrorTyped(*node.callee)) return false;
    if (!checkDelegationPlacement(diagnostics_, node, inConstructor_)) return false;
    if (!isConstructorDelegation(node)) {
      visitChildren(node);
      return true;
    }
    // The callee is itself this or super, so it is visited before the flag is set; otherwise
    // super(x) would be reported as a use of super before the delegation.
    visitChildExpression(node.callee);
    Restore<bool> arguments(inDelegationArguments_, true);
    for (auto& argument : node.arguments) {
      if (argument) visitChildExpression(argument);
    }
    return true;
  }

  // The test order picks one rule per node: in super(this.x) the delegation rule takes this, even
  // in a static context. A super expression is treated alike.
  bool visitWithResult(parser::ThisExpression& node) override {
    if (inDelegationArguments_) {
      checkThisBeforeDelegation(diagnostics_, node);
    } else if (inStaticContext_) {
      checkThisInStaticContext(diagnostics_, node);
    }
    return true;
  }

  bool visitWithResult(parser::SuperExpression& node) override {
    if (inDelegationArguments_) {
      checkThisBeforeDelegation(diagnostics_, node);
    } else if (inStaticContext_) {
      checkThisInStaticContext(diagnostics_, node);
    }
    return true;
  }

  bool visitWithResult(parser::AssignmentExpression& node) override {
    checkAssignmentTarget(diagnostics_, modifiers_, node);
    if (node.left) checkFinalReassignment(diagnostics_, modifiers_, *node.left, node);
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::UpdateExpression& node) override {
    visitChildren(node);
    if (node.argument) checkFinalReassignment(diagnostics_, modifiers_, *node.argument, node);
    return true;
  }

  bool visitWithResult(parser::ForHeaderStatement& node) override {
    // A loop header over an existing variable assigns it without an assignment node, so the
    // expression is both the target and the place.
    if (node.expression) checkFinalReassignment(diagnostics_, modifiers_, *node.expression, *node.expression);
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::LabeledStatement& node) override {
    checkNameClash(diagnostics_, node, node.label.get());
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::FormalParameter& node) override {
    checkNameClash(diagnostics_, node, node.name.get());
    checkParameterRedeclaration(diagnostics_, node.name.get(), functions_);
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::ForInStatement& node) override { return visitLoop(node); }
  bool visitWithResult(parser::ForEachStatement& node) override {
    generics_.variance().checkForEachSource(node, diagnostics_);
    return visitLoop(node);
  }

  bool visitWithResult(parser::GenericInstantiationType& node) override {
    if (global_annotation::getTypeOrError(node).isError()) return false;
    // An inner instantiation used as a type argument is checked before the outer one.
    visitChildren(node);
    generics_.checkInstantiation(node);
    return true;
  }

  bool visitWithResult(parser::GenericInstantiation& node) override {
    visitChildren(node);
    generics_.checkInstantiation(node);
    return true;
  }

  bool visitWithResult(parser::CastExpression& node) override {
    generics_.unsupported().checkCastExpression(node);
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::BinaryExpression& node) override {
    generics_.unsupported().checkBinaryExpression(node);
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::TryStatement& node) override {
    visitChildren(node);
    checkCatchClauses(diagnostics_, node);
    return true;
  }

  bool visitWithResult(parser::EnumDeclaration& node) override {
    checkRedeclaration(diagnostics_, node, node.name.get());
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::Enumerator& node) override {
    visitChildren(node);
    checkRedeclaration(diagnostics_, node, node.name.get());
    return true;
  }

  bool visitWithResult(parser::ClassDeclaration& node) override {
    Restore<Symbol*> cls(currentClass_, node.symbol.get());
    checkNameClash(diagnostics_, node, node.name.get());
    const bool declared = checkRedeclaration(diagnostics_, node, node.name.get());
    // A redeclared class skips the dependency, inheritance and generic checks, but its overrides
    // and members are still checked.
    if (declared) {
      if (!hasErrors_ && node.symbol && isDeclaredInModule(&node)) {
        staticDependencies_.addOwnerDependency(node, *node.symbol);
      }
      inheritance_->validate(node);
    }
    overrides_->validateClass(node);
    if (declared) generics_.checkDeclaration(node, node);
    // Pushed after the checks of the class itself, so that those see the enclosing prefix and the
    // members see the full one, for example M.C inside class C of module M.
    common::ScopeGuard pop = pushName(node.name.get());
    visitChildren(node);
    return true;
  }

  // Unlike a class, an interface adds no owner dependency and leaves currentClass_ as it was.
  bool visitWithResult(parser::InterfaceDeclaration& node) override {
    checkNameClash(diagnostics_, node, node.name.get());
    const bool declared = checkRedeclaration(diagnostics_, node, node.name.get());
    if (declared) inheritance_->validate(node);
    overrides_->validateMembers(node);
    if (declared) generics_.checkDeclaration(node, node);
    common::ScopeGuard pop = pushName(node.name.get());
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::ConstructorDeclaration& node) override {
    EnclosingFunction enclosing(functions_, node);
    const Modifiers modifiers = modifiers_.getModifiers(node);
    Restore<bool> inConstructor(inConstructor_, true);
    if (!modifiers.has(StaticModifier)) {
      // A failed signature check ends the visit here, so the body is not looked at.
      if (!overloads_.checkSignature(node)) return false;
      bool passed = checkRecursiveDelegation(diagnostics_, node);
      parser::CallExpression* delegation = getConstructorDelegationCall(node);
      // A this(...) call stays within the class and needs no access check; super(...) calls into
      // the base, whose constructor may be out of reach.
      if (delegation && delegation->callee && delegation->callee->kind == NodeKind::SuperExpression) {
        passed = access_->checkConstructorAccess(*delegation) && passed;
      }
      visitChildren(node);
      return passed;
    }
    Restore<bool> inStatic(inStaticContext_, true);
    Restore<std::uint32_t> kind(staticKind_, InStaticConstructor);
    const bool passed = checkStaticConstructor(node, modifiers);
    visitChildren(node);
    return passed;
  }

  bool visitWithResult(parser::ModuleDeclaration& node) override {
    Restore<parser::ModuleDeclaration*> module(currentModule_, &node);
    checkNameClash(diagnostics_, node, node.name.get());
    if (!checkRedeclaration(diagnostics_, node, node.name.get())) return false;
    const symbol_table::Scope* scope = node.scope.get();
    auto found = scope && node.name ? scope->find(node.name->name) : nullptr;
    // A failed redeclaration check or a name bound to something other than a module returns before
    // the body, so nothing inside the module is visited.
    if (!found || found->kind != symbol_table::ModuleKind) return false;
    // Entered before its members, which add their own nodes during the visit below.
    if (!hasErrors_) addModuleToDependencyGraph(node);
    common::ScopeGuard pop = pushName(node.name.get());
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::FunctionDeclaration& node) override {
    EnclosingFunction enclosing(functions_, node);
    const Modifiers modifiers = modifiers_.getModifiers(node);
    const bool member = isClassOrInterfaceMember(&node);
    const bool isStatic = member && modifiers.has(StaticModifier);
    // A function nested in static code stays in the static context; a member's own static modifier
    // can turn it on, but a missing one does not turn it off.
    Restore<bool> inStatic(inStaticContext_, isStatic ? true : inStaticContext_);
    Restore<std::uint32_t> kind(staticKind_, isStatic ? InStaticMethod : staticKind_);
    // A function inside a constructor is not part of it, so this(...) or super(...) there is
    // treated as outside a constructor.
    Restore<bool> inConstructor(inConstructor_, false);
    generics_.checkConstraintLists(node);
    if (annotation::isConditionalInline(node)) checkConditionalInline(diagnostics_, node);
    checkParameterRedeclaration(diagnostics_, node.name.get(), functions_);
    checkNameClash(diagnostics_, node, node.name.get());
    const bool redeclarationPassed = checkRedeclaration(diagnostics_, node, node.name.get());
    checkMethodNamedLikeType(diagnostics_, node);
    const bool modifiersPassed = !member || access_->checkMethodModifiers(node, modifiers);
    // A static member in a module (isStaticMemberInModule), its modifiers read once above.
    if (!hasErrors_ && node.symbol && isStatic && isDeclaredInModule(&node)) {
      staticDependencies_.addOwnerDependency(node, *node.symbol);
    }
    bool passed = redeclarationPassed;
    const bool property = properties_.isProperty(node);
    if (property) passed = properties_.checkShape(node) && passed;
    // Returning here leaves out the accessor, overload and scope checks as well as the body, but
    // the shape has already been checked.
    if (!overloads_.checkSignature(node)) return false;
    passed = (property ? properties_.checkAccessorTypes(node) : properties_.checkPlainOverload(node)) && passed;
    passed = overloads_.checkEnclosingScopes(node) && passed;
    visitChildren(node);
    return passed && modifiersPassed;
  }

  bool visitWithResult(parser::FunctionExpression& node) override {
    EnclosingFunction enclosing(functions_, node);
    // Static context and delegation arguments carry over into a function expression, so this
    // inside one is still judged by the code around it; the constructor flag does not carry over.
    Restore<bool> inConstructor(inConstructor_, false);
    if (node.name) {
      checkNameClash(diagnostics_, node, node.name.get());
      checkParameterRedeclaration(diagnostics_, node.name.get(), functions_);
    }
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::VariableDeclaration& node) override {
    const bool staticStatement = node.parent && node.parent->kind == NodeKind::VariableStatement &&
                                 modifiers_.getModifiers(node).has(StaticModifier);
    // Covers the types and initializers of all declarators in the statement; a local declaration
    // keeps the kind of the code around it.
    Restore<std::uint32_t> kind(staticKind_, staticStatement ? InStaticVariable : staticKind_);
    if (inForInDeclaration_ && node.declarations.size() > 1) {
      diagnostics_.report(diag::SeveralForInVariables, {parser::nodeLocation(node)});
    }
    visitChildren(node);
    return true;
  }

  bool visitWithResult(parser::VariableDeclarator& node) override {
    const Modifiers modifiers = modifiers_.getModifiers(node);
    const bool field = !inForInDeclaration_ && isFieldDeclarator(&node);
    const bool staticField = field && modifiers.has(StaticModifier);
    Restore<bool> inStatic(inStaticContext_, staticField ? true : inStaticContext_);
    // Any declarator that is no static field clears this for its own visit, also inside a function
    // expression in a static initializer.
    Restore<parser::VariableDeclarator*> current(currentStaticField_, staticField ? &node : nullptr);
    checkNameClash(diagnostics_, node, node.name.get());
    checkParameterRedeclaration(diagnostics_, node.name.get(), functions_);
    checkRedeclaration(diagnostics_, node, node.name.get());
    if (node.name) visit(*node.name);
    // The owner is entered before the initializer is visited, since that visit records what the
    // field depends on. The node comes from the symbol, so it is the declaration the symbol names.
    if (staticField && !hasErrors_ && node.symbol && node.symbol->node &&
        isDeclaredInModule(parser::symbolNode(*node.symbol))) {
      staticDependencies_.addOwnerDependency(*parser::symbolNode(*node.symbol), *node.symbol);
    }
    visitChildExpression(node.init);
    if (inForInDeclaration_ && node.init)
      diagnostics_.report(diag::InitializedForInVariable, {parser::nodeLocation(node)});
    // The loop assigns its variable, and a field is left out of this rule, so what remains is an
    // ordinary final variable that would stay without a value.
    if (modifiers.has(FinalModifier) && !inForInDeclaration_ && !node.init && !field && node.name) {
      diagnostics_.report(diag::FinalNotInitialized, {parser::locationOfModifierOrNode(&node, FinalModifier)},
                          arg::id(node.name->name));
    }
    return true;
  }

  bool visitWithResult(parser::ExternalDeclarator& node) override {
    checkNameClash(diagnostics_, node, node.name.get());
    checkRedeclaration(diagnostics_, node, node.name.get());
    if (!hasErrors_ && node.init && node.symbol) {
      if (isDeclaredInModule(&node)) {
        staticDependencies_.addOwnerDependency(node, *node.symbol);
      } else {
        // Outside modules there is no owner to record; the call is made to enter the symbol, and
        // its index is not needed.
        dependencyGraph_.nodeIndex(node.symbol.get());
      }
    }
    if (node.name) visit(*node.name);
    {
      // Set for the initializer alone, so the name visited above does not count as part of it.
      Restore<parser::ExternalDeclarator*> current(currentExternal_, &node);
      visitChildExpression(node.init);
    }
    return true;
  }

 private:
  bool inInitializer() const { return currentExternal_ || currentStaticField_; }

  template <typename Loop>
  bool visitLoop(Loop& node) {
    {
      // Ends before the source and the body, whose own declarations may have several variables and
      // initializers.
      Restore<bool> left(inForInDeclaration_, true);
      visitChildStatement(node.left);
    }
    visitChildExpression(node.right);
    visitChildStatement(node.body);
    return true;
  }

  // The prefix names the innermost enclosing module, class or interface.
  common::ScopeGuard pushName(parser::Identifier* name) {
    // M and C give M.C, and the guard cuts at the last dot to get M back, then to empty when no
    // dot is left. The cut takes one segment, so a name must have no dot in it.
    if (!prefix_.empty()) prefix_ += ".";
    prefix_ += name ? name->name : "";
    return common::ScopeGuard([this] {
      const auto dot = prefix_.rfind('.');
      prefix_.erase(dot == std::string::npos ? 0 : dot);
    });
  }

  // One node per module (at the declaration its first record names) and an edge from the
  // enclosing module, so that an enclosing module is written first.
  void addModuleToDependencyGraph(parser::ModuleDeclaration& node) {
    auto symbol = getModuleInfoSymbol(node);
    if (!symbol) symbol = node.symbol;
    if (!symbol || !stdlib_.hasModule(symbol->name)) return;
    const auto& first = stdlib_.getModuleRecord(symbol->name);
    if (first.declaration != parser::symbolNode(*symbol)) return;
    // A top-level module gets its node here and no edge, since the search for an enclosing module
    // ends below.
    const std::uint64_t self = dependencyGraph_.nodeIndex(symbol.get());
    const std::string enclosing = fqnPrefix(symbol->name);
    if (enclosing.empty() || !stdlib_.hasModule(enclosing)) return;
    const auto& outer = stdlib_.getModuleRecord(enclosing);
    SymbolPtr outerSymbol = outer.declaration ? getModuleInfoSymbol(*outer.declaration) : nullptr;
    if (!outerSymbol) outerSymbol = outer.module;
    if (!outerSymbol) return;
    dependencyGraph_.addEdge(dependencyGraph_.nodeIndex(outerSymbol.get()), self);
  }

  bool checkStaticConstructor(parser::ConstructorDeclaration& node, const Modifiers& modifiers) {
    bool passed = true;
    if (modifiers.isWritten(PublicModifier) || modifiers.isWritten(ProtectedModifier) ||
        modifiers.isWritten(PrivateModifier)) {
      parser::StatementModifier* access = parser::accessModifierNode(&node);
      diagnostics_.report(diag::StaticConstructorAccess,
                          {access ? parser::nodeLocation(*access) : parser::nodeLocation(node)},
                          arg::className(prefix_));
      passed = false;
    }
    if (!node.params.empty()) {
      diagnostics_.report(diag::StaticConstructorParameters, {parser::locationSpanningModifiers(&node)},
                          arg::className(prefix_));
      passed = false;
    }
    // All static constructors of a class are registered under this one name, so an overloaded
    // symbol there means several of them; they are then neither listed nor given dependencies.
    const symbol_table::Scope* scope = node.scope.get();
    auto registered = scope ? scope->find("<this-static>") : nullptr;
    if (registered && registered->kind == symbol_table::OverloadedKind) {
      reportSeveralStaticConstructors(node, *registered);
      return false;
    }
    // The list is filled in visiting order, and only with constructors that passed the tests above
    // and lie in a module.
    if (passed && node.symbol && isDeclaredInModule(&node)) {
      staticConstructors_.push_back(node.symbol.get());
      staticDependencies_.addStaticConstructorDependencies(node);
    }
    return passed;
  }

  // Only the first static constructor of a class reports, naming all of them.
  void reportSeveralStaticConstructors(parser::ConstructorDeclaration& node, Symbol& set) {
    std::vector<common::SourceLocation> locations{parser::locationSpanningModifiers(&node)};
    for (const auto& member : symbol_table::getOverloadSet(set)) {
      auto* other = parser::symbolNode(*member);
      if (!other || other == &node || !node.location || !other->location) continue;
      // With constructors a, b and c in that order, the visit of a lists all three, while those of
      // b and c find an earlier one and return without a report.
      if (parser::isBefore(*other, node)) return;
      locations.push_back(parser::locationSpanningModifiers(other));
    }
    diagnostics_.report(diag::SeveralStaticConstructors, locations, arg::className(prefix_));
  }

  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  IFileTypes& fileTypes_;
  // Owned by the caller, like the list below; both hold plain pointers, so the symbols must
  // outlive them.
  DirectedGraph<Symbol*>& dependencyGraph_;
  std::vector<Symbol*>& staticConstructors_;
  common::ErrorReporter& diagnostics_;
  StaticDependencyValidator staticDependencies_;
  std::unique_ptr<IStructInheritanceValidator> inheritance_;
  std::unique_ptr<MemberOverrideValidator> overrides_;
  GenericUses generics_;
  OverloadConflicts overloads_;
  PropertyRules properties_;
  NameReferenceRules references_;
  std::unique_ptr<MemberAccessValidator> access_;

  parser::ExternalDeclarator* currentExternal_ = nullptr;
  parser::VariableDeclarator* currentStaticField_ = nullptr;
  parser::ModuleDeclaration* currentModule_ = nullptr;
  // Set by reportCyclicDependency alone and not cleared, so other reported errors do not stop the
  // graph from being filled.
  bool hasErrors_ = false;
  // True in static constructors too, and false again in functions nested in a constructor.
  bool inConstructor_ = false;
  bool inStaticContext_ = false;
  bool inDelegationArguments_ = false;  // in the arguments of this(...) or super(...)
  bool inForInDeclaration_ = false;
  // Dotted name of the enclosing modules, classes and interfaces, also used as the class name in
  // static constructor reports.
  std::string prefix_;
  std::vector<parser::Node*> functions_;  // the functions being visited, outermost first
  Symbol* currentClass_ = nullptr;
  std::uint32_t staticKind_ = NotStatic;
};

}  // namespace

// The graph and the list of static constructors are results: the class adds to them and does not
// clear what the caller put there.
std::unique_ptr<ISemanticAnalysis> ISemanticAnalysis::create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                             ModifiersResolver& modifiers, IFileTypes& fileTypes,
                                                             ITypeUtils& typeUtils, TypeCheckerServices&,
                                                             IOverloadChooser&,
                                                             DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
                                                             std::vector<symbol_table::Symbol*>& staticConstructors,
                                                             common::ErrorReporter& diagnostics) {
  return std::make_unique<SemanticAnalysisImpl>(stdlib, wrappers, modifiers, fileTypes, typeUtils, dependencyGraph,
                                                staticConstructors, diagnostics);
}

}  // namespace kelv::frontend
