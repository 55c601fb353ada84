/*
 * Replaces the body of a method with a single return statement that calls the JavaScript method of
 * the same name, on the value in the class's one instance field or, for a static method, on the
 * class's name. findForwarding decides whether a method qualifies and gathers what the new body
 * needs; replacesBody and generate both go through it, so they agree while the tree stays the
 * same. The NATIVE mark is not tested here, so the caller has to pick the methods. Fields already
 * found are remembered per class.
 */
#include "frontend/lower/steps/main/native_method_generator.h"

#include <unordered_map>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

namespace {

class NativeMethodGeneratorImpl : public INativeMethodGenerator {
 public:
  NativeMethodGeneratorImpl(StdlibSymbols& stdlib, ModifiersResolver& modifiers, TransformationHelper& context)
      : stdlib_(stdlib), modifiers_(modifiers), context_(context), nodes_(context.nodeCreator()) {}

  bool replacesBody(FunctionDeclaration& function) override;
  void generate(FunctionDeclaration& function) override;

 private:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  // What the forwarding body is made of; found only for a method that gets one.
  struct Forwarding {
    bool isStatic = false;
    // Points at a symbol pointer held elsewhere, so it is good only while the forwarding is being
    // built.
    const SymbolPtr* owner = nullptr;
    Node* ownerDeclaration = nullptr;
    SymbolPtr field;  // the wrapped value, for an instance method
  };
  // Fills the result as it goes along. When it returns false, some members may already be set and
  // none of them should be used.
  bool findForwarding(FunctionDeclaration& function, Forwarding& forwarding);

  // The one instance field of a class that holds the JavaScript value; none when the class
  // has no instance field or several.
  SymbolPtr wrappedField(ClassDeclaration& declaration);

  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  TransformationHelper& context_;
  TypedNodeCreator& nodes_;
  // Keyed by the address of the class node, so an entry means something only as long as that node
  // lives.
  std::unordered_map<const ClassDeclaration*, SymbolPtr> wrappedFields_;
};

NativeMethodGeneratorImpl::SymbolPtr NativeMethodGeneratorImpl::wrappedField(ClassDeclaration& declaration) {
  auto found = wrappedFields_.find(&declaration);
  // A remembered null does not count as an answer: such a class is scanned again on the next
  // request.
  if (found != wrappedFields_.end() && found->second) return found->second;
  SymbolPtr field;
  int candidates = 0;
  for (auto& member : declaration.body) {
    Node* statement = stripStatementModifiers(member.get());
    auto* variables = nodeAs<VariableStatement>(statement);
    if (!variables) continue;
    auto* declarationNode = variables->declaration.get();
    // Static fields are passed over, because the wrapped value belongs to an instance.
    if (!declarationNode || modifiers_.getModifiers(*declarationNode).has(StaticModifier)) continue;
    for (auto& declarator : declarationNode->declarations) {
      // Counts declarators rather than statements: `int a, b;` makes two candidates and so yields
      // no wrapped field.
      ++candidates;
      field = declarator->symbol;
    }
  }
  // With several candidates, field holds merely the last one seen, so it is dropped unless it was
  // the only one.
  if (candidates != 1) field = nullptr;
  wrappedFields_[&declaration] = field;
  return field;
}

bool NativeMethodGeneratorImpl::findForwarding(FunctionDeclaration& function, Forwarding& forwarding) {
  // Modifiers wrap the declaration in nodes of their own, so the class or interface may be several
  // parents up.
  Node* holder = function.parent;
  while (holder && holder->kind == NodeKind::StatementModifier) holder = holder->parent;
  if (!holder || (holder->kind != NodeKind::ClassDeclaration && holder->kind != NodeKind::InterfaceDeclaration)) {
    return false;
  }
  // The body is what gets replaced and the name is what gets called, so a method lacking either is
  // left alone.
  if (!function.body || !function.name) return false;
  forwarding.isStatic = modifiers_.getModifiers(function).has(StaticModifier);
  forwarding.owner = ga::findOwnerClass(function);
  if (!forwarding.owner || !*forwarding.owner) return false;
  // Methods of the Boolean class keep their written bodies. The class is asked for only when the
  // library is present.
  if (stdlib_.hasStandardLibrary() && *forwarding.owner == stdlib_.getBooleanClass()) return false;
  forwarding.ownerDeclaration = parser::symbolNode(*forwarding.owner);
  if (!forwarding.ownerDeclaration || forwarding.ownerDeclaration->kind != NodeKind::ClassDeclaration) {
    // A static method needs no wrapped field, so its owner may be something other than a class,
    // such as an interface.
    if (!forwarding.isStatic) return false;
  }
  if (!forwarding.isStatic) {
    // The kind was checked above for instance methods, which is what makes this cast valid.
    forwarding.field = wrappedField(static_cast<ClassDeclaration&>(*forwarding.ownerDeclaration));
    if (!forwarding.field) return false;
  }
  // Each parameter turns into exactly one argument of the call, and a variadic one cannot be
  // passed on that way. One such parameter rules out the whole method.
  for (auto& parameter : function.params) {
    Node* plain = stripParameterModifiers(parameter.get());
    auto* formal = nodeAs<FormalParameter>(plain);
    if (!formal || formal->variadic) return false;
  }
  return true;
}

// Runs the same test as generate and discards the findings; the method itself is not changed.
bool NativeMethodGeneratorImpl::replacesBody(FunctionDeclaration& function) {
  Forwarding forwarding;
  return findForwarding(function, forwarding);
}

// A NATIVE method forwards to the JavaScript method of its name on the wrapped value:
// int indexOf(string s) gets return unsafe_cast<external>(this.<field>).indexOf(unsafe_cast<external>(s));
void NativeMethodGeneratorImpl::generate(FunctionDeclaration& function) {
  Forwarding forwarding;
  if (!findForwarding(function, forwarding)) return;
  const bool isStatic = forwarding.isStatic;
  const ga::SymbolPtr* owner = forwarding.owner;
  Node* ownerDeclaration = forwarding.ownerDeclaration;
  const SymbolPtr& field = forwarding.field;
  // The new statement takes the scope of the first written one, or that of the body when it is
  // empty. This has to be read before the body is cleared below.
  const std::weak_ptr<symbol_table::Scope> scope =
      function.body->body.empty() ? function.body->scope : function.body->body.front()->scope;
  // A method with no declared return type is treated as void, though its body is still a return of
  // the call.
  const KelvType returnType = function.returnType ? ga::getTypeOrNone(*function.returnType) : KelvType::voidType();
  TypedNodeCreator::ExpressionList arguments;
  for (auto& parameter : function.params) {
    Node* plain = stripParameterModifiers(parameter.get());
    // Modifiers are stripped again to reach the parameter itself; findForwarding has already made
    // sure that each one is a plain, non-variadic parameter. Order is kept, so (s, n) is forwarded
    // as (s, n).
    auto identifier = context_.createParameterIdentifier(static_cast<Parameter&>(*plain), scope);
    arguments.push_back(context_.createUnsafeCast(std::move(identifier), KelvType::externalType()));
  }
  TypedNodeCreator::ExpressionPtr receiver;
  if (isStatic) {
    std::string className;
    if (auto* structure = asStructure(*ownerDeclaration); structure && structure->name) {
      className = structure->name->name.str();
    }
    // A static method f of class C thus becomes return C.f(...), with C typed as an external name.
    receiver = nodes_.createIdentifier(className, true, scope, KelvType::externalType());
  } else {
    auto member = nodes_.createSymbolReference(nodes_.createThisExpression(*owner, scope), field);
    receiver = context_.createUnsafeCast(std::move(member), KelvType::externalType());
  }
  auto callee = nodes_.createMemberAccess(std::move(receiver), function.name->name.str(), KelvType::externalType());
  auto call = nodes_.createCallExpression(std::move(callee), std::move(arguments), returnType);
  // Cleared only now that the call is complete. The new nodes are built from the signature and the
  // owner, so nothing in them refers to the statements thrown away.
  function.body->body.clear();
  auto statement = nodes_.createReturnStatement(std::move(call), scope);
  statement->parent = function.body.get();
  function.body->body.push_back(std::move(statement));
  annotation::setForceInline(function);
  // With a real body in place the method stops being NATIVE, and code that tests the mark from
  // here on sees an ordinary method to inline.
  annotation::clearNative(function);
}

}  // namespace

// The generator keeps references to all three arguments, so they must outlive it.
std::unique_ptr<INativeMethodGenerator> createNativeMethodGenerator(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                                                    TransformationHelper& context) {
  return std::make_unique<NativeMethodGeneratorImpl>(stdlib, modifiers, context);
}

}  // namespace kelv::frontend
