/*
 * Decides whether a declared name may be used where it stands, by comparing the owner part of its
 * qualified name with the qualified name of the place being analysed. The checks for names,
 * members and types find the declaration behind a symbol and go through checkUse to
 * validateAccess, which decides and reports; constructor calls go there directly. A property that
 * one expression reads and writes has its getter checked in a second step. The current place,
 * module and static context are asked from the analysis at each call, so a check must run while
 * the walk stands at the access. Rules on written modifiers are passed on to ModifierRules.
 */
#include "frontend/sema/member_access_validator.h"

#include <string_view>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/sema/modifier_rules.h"
#include "frontend/sema/semantic_analysis.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;
using symbol_table::Symbol;

// The search starts at the parent, so the node itself is never the answer, and a null node gives
// null. The cast trusts the caller to pair T with the kind that stands for it.
template <typename T>
T* firstAncestor(Node* node, NodeKind kind) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (above->kind == kind) return static_cast<T*>(above);
  }
  return nullptr;
}

class MemberAccessValidatorImpl : public MemberAccessValidator {
 public:
  MemberAccessValidatorImpl(ModifiersResolver& modifiers, ISemanticAnalysis& analysis,
                            common::ErrorReporter& diagnostics)
      : modifiers_(modifiers), analysis_(analysis), diagnostics_(diagnostics), rules_(diagnostics) {}

  // Each test below is one reason to allow the access, and the first that holds ends the method.
  // Only when none does is the error reported.
  bool validateAccess(Node* access, Node& declaration, const std::string& fqn, common::SourceLocation at) override {
    if (auto* member = parser::nodeAs<parser::MemberExpression>(access)) {
      Node* object = member->object.get();
      // A call marked this way opens the members of its result whatever their level, so the
      // modifiers are not even read.
      if (isKind(object, NodeKind::CallExpression) && annotation::isAllowPrivate(*object)) return true;
    }
    // A public declaration, most of them, is reached from anywhere: asked before the owner's
    // name is cut out of the qualified name.
    const Modifiers modifiers = modifiers_.getModifiers(declaration);
    if (modifiers.has(PublicModifier)) return true;
    // The owner is the qualified name without its last part (fqnPrefix), read in place.
    const std::size_t dot = fqn.rfind('.');
    // For "m.C.f" the owner is "m.C"; a name without a dot has an empty owner. The view points
    // into fqn and is used only while fqn lives.
    const std::string_view owner = dot == std::string::npos ? std::string_view() : std::string_view(fqn).substr(0, dot);
    const std::string& context = analysis_.qualifiedNamePrefix();
    // Same owner means the use stands beside the declaration, where even a private one is
    // reachable.
    if (owner == context) return true;
    parser::ModuleDeclaration* module = analysis_.currentModuleDeclaration();
    // Code inside a class has a longer context than its module: with context "m.C" and owner "m"
    // the test above fails, but the module's own name "m" matches.
    if (module && isInModuleDeclarationContext(&declaration) && moduleName(*module) == owner) return true;
    const bool isProtected = modifiers.has(ProtectedModifier);
    // Related names are enough for a protected declaration, so inheritance is asked only when they
    // are unrelated. A declaration that is not protected passes by neither way and falls through
    // to the report.
    if (isQualifiedBy(owner, context)) {
      if (isProtected) return true;
    } else if (isProtected && isClassMemberDeclaration(&declaration) &&
               inheritsFromDeclaringClass(access, declaration)) {
      return true;
    }
    // access may be null, and then the location stays empty.
    if (at == common::SourceLocation::emptyLocation() && access) at = parser::nodeLocation(*access);
    const common::SourceLocation declared = parser::nodeLocation(declaration);
    // A constructor is named by its signature and its class, since its own qualified name would
    // not tell overloads apart.
    if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&declaration)) {
      const std::string signature = constructorSignatureText(*constructor);
      diagnostics_.report(diag::InaccessibleConstructor, {at, declared}, arg::signature(signature),
                          arg::fqn(std::string(owner)));
    } else {
      diagnostics_.report(diag::Inaccessible, {at, declared}, arg::fqn(fqn));
    }
    return false;
  }

  bool checkIdentifierGetterAccess(parser::Identifier& node, const Symbol& symbol) override {
    // Null means that the expression does not read a property back, so there is nothing more to
    // check.
    const Symbol* getter = readModifyWriteGetter(node, symbol);
    if (!getter) return true;
    Node* declaration = declarationOf(*getter);
    bool ok = validateAccess(&node, *declaration, getter->name, common::SourceLocation::emptyLocation());
    // Independent of the protection level, so both errors can be reported for one use.
    if (!parser::hasStaticModifier(declaration) && analysis_.inStaticContext()) {
      diagnostics_.report(diag::InstanceMemberWithoutInstance, {parser::nodeLocation(node)}, arg::fqn(getter->name));
      ok = false;
    }
    return ok;
  }

  bool checkMemberGetterAccess(parser::MemberExpression& node, const Symbol& symbol) override {
    const Symbol* getter = readModifyWriteGetter(node, symbol);
    if (!getter || !node.object) return true;
    Node* declaration = declarationOf(*getter);
    bool ok = validateAccess(&node, *declaration, getter->name, common::SourceLocation::emptyLocation());
    // Needed because a static getter must be reached through the type and an instance getter
    // through a value.
    const bool objectIsType = symbolCategoryOf(*node.object) == 1;
    const bool isStatic = parser::hasStaticModifier(declaration);
    // Equal flags are the two correct pairs. Otherwise an instance getter was named through a
    // type, or a static one through `this` or another value, and each case has its own message.
    if (isStatic != objectIsType) {
      const auto& rule = !isStatic                                             ? diag::InstanceMemberWithoutInstance
                         : isKind(node.object.get(), NodeKind::ThisExpression) ? diag::StaticMemberThroughThis
                                                                               : diag::StaticMemberThroughInstance;
      diagnostics_.report(rule, {parser::nodeLocation(node)}, arg::fqn(getter->name));
      ok = false;
    }
    return ok;
  }

  void checkStatementModifier(parser::StatementModifier& node) override { rules_.checkStatementModifier(node); }
  void checkExpressionModifier(parser::ExpressionModifier& node) override { rules_.checkExpressionModifier(node); }
  void checkParameterModifier(parser::ParameterModifier& node) override { rules_.checkParameterModifier(node); }
  bool checkMethodModifiers(parser::FunctionDeclaration& function, const Modifiers& modifiers) override {
    return rules_.checkMethodModifiers(function, modifiers);
  }

  bool checkNameAccess(parser::Identifier& node, const std::shared_ptr<symbol_table::Symbol>& bound) override {
    if (!node.isReference) return true;
    const Symbol* symbol = bound.get();
    // classOfConstructor may replace symbol by that of the class, so the calls below see the
    // class's name and not the constructor's.
    Node* declaration = symbol ? classOfConstructor(symbol) : nullptr;
    if (!declaration) return true;
    // Only a variable asks whether it is a field.
    const bool field = declaration->kind == NodeKind::VariableDeclarator && isFieldDeclarator(declaration);
    const bool ok = checkUse(node, *declaration, *symbol, field);
    // The getter check stands left of && so that it runs, and reports, even when the first check
    // has failed.
    return isKind(declaration, NodeKind::FunctionDeclaration) ? checkIdentifierGetterAccess(node, *symbol) && ok : ok;
  }

  bool checkMemberAccess(parser::MemberExpression& node, const std::shared_ptr<symbol_table::Symbol>& bound) override {
    // object[index] names no member, so there is no level to check.
    if (!node.object || node.computed) return true;
    const Symbol* symbol = bound.get();
    Node* declaration = symbol ? classOfConstructor(symbol) : nullptr;
    if (!declaration) return true;
    // Here a variable counts as a field by the type of the object it is reached through, whereas
    // checkNameAccess looks at the declarator.
    const bool ok = checkUse(node, *declaration, *symbol, global_annotation::getTypeOrNone(*node.object).isStruct());
    return isKind(declaration, NodeKind::FunctionDeclaration) ? checkMemberGetterAccess(node, *symbol) && ok : ok;
  }

  bool checkTypeAccess(Node& typeNode) override {
    if (const auto* type = parser::nodeAs<parser::IdentifierType>(&typeNode)) {
      // Keyword types and types with a member part are accepted without looking at their symbol.
      if (type->keyword || type->member) return true;
    }
    const SymbolPtr& symbol = global_annotation::getSymbol(typeNode);
    Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
    return declaration ? checkUse(typeNode, *declaration, *symbol, false) : true;
  }

  // `new C(...)` or `super(...)`: the constructor the type checker chose for the callee.
  bool checkConstructorAccess(Node& call) override {
    Node* callee = nullptr;
    if (auto* construction = parser::nodeAs<parser::NewExpression>(&call)) callee = construction->callee.get();
    if (auto* superCall = parser::nodeAs<parser::CallExpression>(&call)) callee = superCall->callee.get();
    SymbolPtr constructor = callee ? global_annotation::getSymbol(*callee) : nullptr;
    Node* declaration = constructor ? declarationOf(*constructor) : nullptr;
    // A callee bound to anything but a written constructor, or to nothing, has no level to check
    // here.
    if (!isKind(declaration, NodeKind::ConstructorDeclaration)) return true;
    common::SourceLocation at = common::SourceLocation::emptyLocation();
    // A super call without a location of its own is reported at the reference to the superclass.
    // For all other calls the empty location makes validateAccess use the call node.
    if (call.kind == NodeKind::CallExpression && parser::hasNoLocation(call)) {
      at = getSuperClassReferenceLocation(&call);
    }
    return validateAccess(&call, *declaration, constructor->name, at);
  }

 private:
  static std::string moduleName(parser::ModuleDeclaration& module) {
    // The symbol from the module info goes first, and the declaration's own is the fallback.
    // Without either the name is empty.
    SymbolPtr symbol = getModuleInfoSymbol(module);
    if (!symbol) symbol = module.symbol;
    return symbol ? symbol->name : std::string();
  }

  // A protected member reached from a subclass of the class that declares it.
  static bool inheritsFromDeclaringClass(Node* access, Node& declaration) {
    // Both sides use the nearest enclosing class: for an access in D to a member declared in B, D
    // must inherit from B. Outside any class, or with a class that has no symbol, the answer is
    // false.
    auto* from = firstAncestor<parser::ClassDeclaration>(access, NodeKind::ClassDeclaration);
    auto* declaring = firstAncestor<parser::ClassDeclaration>(&declaration, NodeKind::ClassDeclaration);
    if (!from || !declaring || !from->symbol || !declaring->symbol) return false;
    auto* derived = symbol_table::asStruct(from->symbol.get());
    auto* base = symbol_table::asStruct(declaring->symbol.get());
    return derived && base && derived->inheritsFrom(base);
  }

  // The declarations whose level is checked where they are used; a variable only when it is
  // reached as a field.
  bool checkUse(Node& access, Node& declaration, const Symbol& symbol, bool variableIsField) {
    // Constructors are absent because callers have already replaced them by their class, or use
    // checkConstructorAccess. Kinds not listed, such as a variable that is no field, are accepted.
    switch (declaration.nodeKind()) {
      case NodeKind::VariableDeclarator:
        if (!variableIsField) return true;
        [[fallthrough]];
      case NodeKind::FunctionDeclaration:
      case NodeKind::ExternalDeclarator:
      case NodeKind::ClassDeclaration:
      case NodeKind::InterfaceDeclaration:
      case NodeKind::EnumDeclaration:
      case NodeKind::ModuleDeclaration:
        return validateAccess(&access, declaration, symbol.name, common::SourceLocation::emptyLocation());
      default:
        return true;
    }
  }

  // A name bound to a constructor stands for its class.
  static Node* classOfConstructor(const Symbol*& symbol) {
    Node* declaration = declarationOf(*symbol);
    if (!isKind(declaration, NodeKind::ConstructorDeclaration)) return declaration;
    auto* klass = firstAncestor<parser::ClassDeclaration>(declaration, NodeKind::ClassDeclaration);
    // Null makes the callers accept the use, as they do for a symbol without a declaration.
    if (!klass || !klass->symbol) return nullptr;
    symbol = klass->symbol.get();
    return klass;
  }

  const Symbol* readModifyWriteGetter(Node& node, const Symbol& symbol) const {
    // The position is read first: it is a look at the parent, the property test a lookup.
    if (!isReadModifyWriteTarget(&node) || !modifiers_.isPropertySymbol(symbol)) return nullptr;
    const SymbolPtr& bound = global_annotation::getSymbol(node);
    // Only a symbol that pairs getter and setter can supply the getter.
    if (!bound || bound->kind != symbol_table::GetterAndSetterKind) return nullptr;
    const auto& getter = static_cast<symbol_table::GetterAndSetter&>(*bound).getter;
    // A getter without a node is treated as none, which is why the callers use its declaration
    // without a null test.
    return getter && getter->node ? getter.get() : nullptr;
  }

  ModifiersResolver& modifiers_;
  ISemanticAnalysis& analysis_;
  common::ErrorReporter& diagnostics_;
  // Shares the error reporter with this class, so its reports land in the same place.
  ModifierRules rules_;
};

}  // namespace

std::unique_ptr<MemberAccessValidator> createMemberAccessValidator(ModifiersResolver& modifiers, TypeConversionRules*,
                                                                   ISemanticAnalysis& analysis,
                                                                   common::ErrorReporter& diagnostics) {
  return std::make_unique<MemberAccessValidatorImpl>(modifiers, analysis, diagnostics);
}

}  // namespace kelv::frontend
