// The walk of the usage analysis: what each node keeps alive.
#include "frontend/dce/dce_impl.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;

namespace {

// The tag None means no type was recorded on the node.
bool hasForeignOperatorType(const parser::Node& node) {
  return annotation::getOperatorInfoType(node).getTag() != KelvType::None;
}

}  // namespace

void Dce::PImpl::walk(parser::Node* node) {
  if (node) node->accept(*this);
}

// Walking over a class does not mark it. Only its static constructor is followed, since that runs
// without anyone naming the class; everything else waits for a reference.
void Dce::PImpl::visit(parser::ClassDeclaration& node) {
  if (annotation::isForceInline(node)) return;
  if (mode_ == RunMode) computeImplementedTypes(node.symbol.get());
  auto* cls = symbol_table::asMembered(node.symbol.get());
  if (!cls || !cls->memberScope) return;
  auto staticConstructor = cls->memberScope->find(staticConstructorName_);
  if (!staticConstructor) return;
  // Queued here because markConstructor does not mark the class for a static constructor, so the
  // class would otherwise miss completion.
  queueForCompletion(cls);
  walk(declarationOf(staticConstructor.get()));
}

void Dce::PImpl::visit(parser::InterfaceDeclaration& node) {
  if (mode_ == RunMode) computeImplementedTypes(node.symbol.get());
}

void Dce::PImpl::visit(parser::ConstructorDeclaration& node) {
  // Instance constructors are kept by `new`, this(...) or super(...), not by standing in a class
  // body.
  if (modifiers_.getModifiers(node).has(StaticModifier)) markConstructor(&node);
}

void Dce::PImpl::visit(parser::VariableStatement& node) {
  const Modifiers modifiers = modifiers_.getModifiers(node);
  // Static fields are kept by references to them and prototype fields by the variable they are
  // linked to, so their initializers must not be walked from here.
  if (modifiers.has(StaticModifier) || modifiers.has(PrototypeModifier)) return;
  if (!node.declaration) return;
  // Declarations carrying this annotation are also left to references; visit(MemberExpression)
  // marks them when they are accessed.
  if (annotation::getDeclarationInfo(*node.declaration)) return;
  walk(node.declaration.get());
}

void Dce::PImpl::visit(parser::VariableDeclaration& node) {
  for (auto& declarator : node.declarations) walk(declarator.get());
}

void Dce::PImpl::visit(parser::VariableDeclarator& node) {
  // Marking does its work once per variable, while the flow from initializer to declared type is
  // recorded on each visit. A declaration without a written type records none here.
  markVariable(&node);
  if (!node.init || !recordsFlows()) return;
  parser::VariableDeclaration* declaration = owningDeclaration(node);
  if (declaration && declaration->type) recordFlow(node.init.get(), ga::getTypeOrNone(*declaration->type));
}

void Dce::PImpl::visit(parser::CatchClause& node) {
  walk(node.param.get());
  walk(node.body.get());
}

void Dce::PImpl::visit(parser::ForInStatement& node) {
  if (hasForeignOperatorType(node)) result_.needsHasOwnProperty = true;
  visitChildren(node);
}

void Dce::PImpl::visit(parser::ForEachStatement& node) {
  if (hasForeignOperatorType(node)) result_.needsHasOwnProperty = true;
  visitChildren(node);
}

void Dce::PImpl::visit(parser::ReturnStatement& node) {
  walk(node.argument.get());
  // The type the value flows into is read from the return node itself, so the enclosing function
  // need not be looked up.
  if (recordsFlows()) recordFlow(node.argument.get(), ga::getTypeOrNone(node));
}

void Dce::PImpl::visit(parser::FormalParameter& node) { walk(node.type.get()); }

// A function expression is not marked or recorded: it lives as long as the expression holding it,
// so its parts are walked on the spot.
void Dce::PImpl::visit(parser::FunctionExpression& node) {
  walk(node.returnType.get());
  for (auto& parameter : node.params) walk(parameter.get());
  walk(node.body.get());
}

void Dce::PImpl::visit(parser::Property& node) {
  if (const std::uint32_t kind = node.key ? ga::getNameKind(*node.key) : 0) {
    // While no live code uses the kind, the property's value is not walked and keeps nothing
    // alive. markNameKindUse later records the property and walks the value.
    if (usedNameKinds_.count(kind) == 0) {
      pendingPropertiesByNameKind_[kind].push_back(&node);
      return;
    }
    use(&node);
  }
  walk(node.value.get());
}

void Dce::PImpl::visit(parser::ArrayExpression& node) {
  for (auto& element : node.elements) walk(element.get());
  if (!recordsFlows()) return;
  const KelvType& type = ga::getTypeOrNone(node);
  if (type.getTag() != KelvType::Array) return;
  const KelvType element = type.getElementType();
  // In an array typed A[] that holds a B, the B flows into A; the element type comes from the
  // array expression, not from the elements.
  for (auto& e : node.elements) recordFlow(e.get(), element);
}

void Dce::PImpl::visit(parser::AssignmentExpression& node) {
  visitChildren(node);
  if (node.left && recordsFlows()) recordFlow(node.right.get(), ga::getTypeOrNone(*node.left));
}

void Dce::PImpl::visit(parser::BinaryExpression& node) {
  if (node.op == parser::BinaryExpression::Instanceof) {
    // Types are united only in AnalyzeMode; in other modes the symbol stays null and just the
    // operands are walked. For `x instanceof Foo` with x typed Base, Base and Foo are united,
    // since an object may be both.
    const symbol_table::Symbol* symbol =
        mode_ == AnalyzeMode && node.right ? ga::getSymbol(*node.right).get() : nullptr;
    if (symbol && (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind) &&
        node.left) {
      // An untyped operand (the test of a generic type descriptor) may hold any object: the
      // tested type meets Object, which every value handed over as an object has met.
      const KelvType& left = ga::getTypeOrNone(*node.left);
      if (left.isExternal() && stdlib_.hasStandardLibrary()) {
        unifyTypes(stdlib_.getObjectType(), ga::getTypeOrNone(*node.right));
      } else {
        unifyTypes(left, ga::getTypeOrNone(*node.right));
      }
    }
  } else if (node.op == parser::BinaryExpression::In) {
    if (hasForeignOperatorType(node)) result_.needsHasOwnProperty = true;
  } else {
    recordConversionPair(node);
  }
  visitChildren(node);
}

// The value of `a || b` and of `c ? a : b` is one of the operands, typed as the whole:
// an operand of a subclass meets the type of the expression.
void Dce::PImpl::visit(parser::LogicalExpression& node) {
  recordConversionPair(node);
  visitChildren(node);
  if (mode_ != AnalyzeMode) return;
  const KelvType& type = ga::getTypeOrNone(node);
  if (node.left) unifyTypes(ga::getTypeOrNone(*node.left), type);
  if (node.right) unifyTypes(ga::getTypeOrNone(*node.right), type);
}

// With `c ? b : d` typed A, where b is a B and d a D, both B and D are united with A and so end up
// in one class with each other.
void Dce::PImpl::visit(parser::ConditionalExpression& node) {
  visitChildren(node);
  if (mode_ != AnalyzeMode) return;
  const KelvType& type = ga::getTypeOrNone(node);
  if (node.consequent) unifyTypes(ga::getTypeOrNone(*node.consequent), type);
  if (node.alternate) unifyTypes(ga::getTypeOrNone(*node.alternate), type);
}

void Dce::PImpl::visit(parser::UnaryExpression& node) {
  recordConversionPair(node);
  visitChildren(node);
}

void Dce::PImpl::visit(parser::CastExpression& node) {
  walk(node.type.get());
  walk(node.expression.get());
  if (node.type && recordsFlows()) recordFlow(node.expression.get(), ga::getTypeOrNone(*node.type));
}

// this(...) and super(...) as a constructor's first statement keep the constructor called.
void Dce::PImpl::delegationTarget(parser::Node& node) {
  // The type separates the two uses: a `this` or `super` standing for an object is not Callable
  // and keeps no constructor.
  if (ga::getTypeOrNone(node).getTag() != KelvType::Callable) return;
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(declarationOf(ga::getSymbol(node).get()))) {
    markConstructor(constructor);
  }
}

void Dce::PImpl::visit(parser::ThisExpression& node) {
  delegationTarget(node);
  recordEscapingThis(node);
}
void Dce::PImpl::visit(parser::SuperExpression& node) { delegationTarget(node); }

void Dce::PImpl::visit(parser::Identifier& node) {
  // The name in a declaration is an identifier too; following it would make a declaration keep
  // itself alive.
  if (!node.isReference) return;
  // Read through the annotation's pointer: a copy would touch the symbol's count, a cold line.
  symbol_table::Symbol* symbol = ga::getSymbol(node).get();
  parser::Node* declaration = declarationOf(symbol);
  if (!declaration) return;
  // Locals and instance fields live through their statements, not through references.
  if (declaration->nodeKind() == NodeKind::VariableDeclarator && !isStaticFieldDeclarator(declaration)) return;
  // An instance method named without an object is called on the enclosing `this`, so the class
  // around the reference takes the place of the object's type. With no class around it, the method
  // is marked like any other symbol.
  if (declaration->nodeKind() == NodeKind::FunctionDeclaration && isClassOrInterfaceMember(declaration) &&
      !modifiers_.getModifiers(*declaration).has(StaticModifier)) {
    auto [enclosing, classSymbol] = parser::findEnclosingClass(&node);
    if (enclosing) {
      markMethodVia(static_cast<parser::FunctionDeclaration*>(declaration), classSymbol.get());
      return;
    }
  }
  markSymbol(symbol);
}

void Dce::PImpl::visit(parser::IdentifierType& node) {
  if (node.keyword || node.member) return;
  markSymbol(ga::getSymbol(node).get());
}

// Marking the named symbol is enough: the modules or classes around it are reached through
// markEnclosing, so the qualifier is not walked.
void Dce::PImpl::visit(parser::MemberedType& node) { markSymbol(ga::getSymbol(node).get()); }

void Dce::PImpl::visit(parser::GenericInstantiation& node) {
  // The arguments are united for the instantiation as a whole, which the separate walks of base
  // and arguments below cannot see.
  unifyGenericArguments(node.base.get(), node.genericArguments);
  walk(node.base.get());
  for (auto& argument : node.genericArguments) walk(argument.get());
}

void Dce::PImpl::visit(parser::GenericInstantiationType& node) {
  unifyGenericArguments(node.base.get(), node.genericArguments);
  walk(node.base.get());
  for (auto& argument : node.genericArguments) walk(argument.get());
}

void Dce::PImpl::visit(parser::MemberExpression& node) {
  symbol_table::Symbol* symbol = ga::getSymbol(node).get();
  // The symbol may sit on the property instead of on the whole expression, so both are tried.
  if (!symbol && node.property) symbol = ga::getSymbol(*node.property).get();
  // Returning before the object is walked means that such an access does not keep the object's
  // declaration alive.
  if (symbol && symbol->kind == symbol_table::EnumKind) return;
  walk(node.object.get());
  // The key of `a[b]` is known only at run time, so no member is marked; just the two operands are
  // followed.
  if (node.computed) {
    walk(node.property.get());
    return;
  }
  if (node.property) {
    if (const std::uint32_t kind = ga::getNameKind(*node.property)) {
      // Assigning to the class name does not count as reading it, but it still counts as a use of
      // the name kind. The declaration behind the symbol is not marked directly: waiting members
      // of that kind in all live classes are marked together.
      if (kind == ClassNameKind && !isWriteOnlyTarget(&node)) noteClassNameRead(node);
      markNameKindUse(kind);
      return;
    }
  }
  parser::Node* declaration = declarationOf(symbol);
  if (!declaration) return;
  if (declaration->nodeKind() == NodeKind::VariableDeclarator) {
    auto* statement = declaration->parent ? declaration->parent->parent : nullptr;
    // A declarator under a variable statement has the statement's modifiers (or, kept for
    // itself, none written): asking the statement alone gives the same answer in one lookup.
    const bool isStatic = statement && statement->nodeKind() == NodeKind::VariableStatement
                              ? modifiers_.getModifiers(*statement).has(StaticModifier)
                              : modifiers_.getModifiers(*declaration).has(StaticModifier) ||
                                    (statement && modifiers_.getModifiers(*statement).has(StaticModifier));
    // Reading an instance field does not mark it, since it is kept through its class. Fields with
    // the declaration-info flag are the exception, because visit(VariableStatement) passes over
    // them.
    if (!isStatic && !annotation::getDeclarationInfoFlag(*declaration)) return;
  }
  if (node.object && declaration->nodeKind() == NodeKind::FunctionDeclaration &&
      isClassOrInterfaceMember(declaration) && !modifiers_.getModifiers(*declaration).has(StaticModifier)) {
    // The static type of the object, not the method's owner, decides which class the call goes
    // through. An object of another type, such as a generic parameter, falls to plain marking,
    // which keeps the owner.
    const KelvType& objectType = ga::getTypeOrNone(*node.object);
    if (objectType.getTag() == KelvType::Struct) {
      markMethodVia(static_cast<parser::FunctionDeclaration*>(declaration), objectType.getStructObj().symbol.get());
      return;
    }
  }
  markSymbol(symbol);
}

void Dce::PImpl::visit(parser::NewExpression& node) {
  parser::Node* declaration = node.callee ? declarationOf(ga::getSymbol(*node.callee).get()) : nullptr;
  // When the callee resolves to a constructor it is not walked: markConstructor already keeps the
  // class. Without a declared constructor, walking the callee is what marks the class.
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(declaration)) {
    markConstructor(constructor);
    for (auto& argument : node.arguments) walk(argument.get());
    if (recordsFlows()) recordArgumentFlows(ga::getTypeOrNone(*node.callee), node.arguments);
    return;
  }
  walk(node.callee.get());
  for (auto& argument : node.arguments) walk(argument.get());
}

void Dce::PImpl::visit(parser::CallExpression& node) {
  recordConversionPair(node);
  // Only a string literal as first argument can name a polyfill; a computed name keeps none alive.
  auto* name = node.arguments.empty() ? nullptr : parser::nodeAs<parser::StringLiteral>(node.arguments[0]);
  if (annotation::isDceFlag(node) && stdlib_.hasStandardLibrary() && name) {
    auto polyfill = stdlib_.getPolyfill(name->value);
    if (polyfill) markSymbol(polyfill.get());
  }
  // Of a directive call such as f(a, b, c), just the last argument c is followed. The callee and
  // the other arguments keep nothing alive, and no flows are recorded for them.
  if (phase_flags::isDirectiveCall(node)) {
    if (!node.arguments.empty()) walk(node.arguments.back().get());
    return;
  }
  walk(node.callee.get());
  for (auto& argument : node.arguments) walk(argument.get());
  if (node.callee && recordsFlows()) {
    const KelvType& calleeType = ga::getTypeOrNone(*node.callee);
    // Argument flows need the parameter types, which only a Callable callee type provides.
    if (calleeType.getTag() == KelvType::Callable) recordArgumentFlows(calleeType, node.arguments);
  }
}

}  // namespace kelv::frontend
