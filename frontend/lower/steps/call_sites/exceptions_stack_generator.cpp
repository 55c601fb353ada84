#include "frontend/lower/steps/call_sites/exceptions_stack_generator.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

namespace {

class ExceptionsStackGeneratorImpl : public IExceptionsStackGenerator {
 public:
  ExceptionsStackGeneratorImpl(StdlibSymbols& stdlib, TransformationHelper& context)
      : stdlib_(stdlib), context_(context), nodes_(context.nodeCreator()) {}

  void generate(Programs& programs) override {
    if (isActive()) rewriteCallSites(programs, {this});
  }

  bool isActive() const override { return stdlib_.hasStandardLibrary(); }
  bool rewritesConstructor(const ConstructorDeclaration& node) override {
    return isActive() && node.body && isExceptionConstructor(node);
  }

  // Called once the children are done: an exception made inside the arguments needs its own
  // stack, and the delegation call of a constructor is already rewritten.
  void afterConstructor(ConstructorDeclaration& node) override;
  void afterNew(NewExpression& node) override;

 private:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  bool isExceptionConstructor(const Node& constructor) {
    const ga::SymbolPtr* owner = ga::findOwnerClass(constructor);
    return owner && *owner && stdlib_.isExceptionClass(*owner);
  }

  // The callable type of the callee with the stack text as one more, last, parameter.
  static void appendStackParameterType(Expression& callee) {
    const KelvType type = ga::getTypeOrNone(callee);
    if (type.getTag() != KelvType::Callable) return;
    ga::setType(callee, TypeCreator::withInsertedParameter(type, KelvType::stringType(), type.getParameterCount()));
  }

  StdlibSymbols& stdlib_;
  TransformationHelper& context_;
  TypedNodeCreator& nodes_;
};

// Every exception constructor takes the stack text last and hands it to its base; the one
// of System.Exception keeps it in `stack`.
void ExceptionsStackGeneratorImpl::afterConstructor(ConstructorDeclaration& node) {
  if (!rewritesConstructor(node)) return;
  SymbolPtr stack;
  context_.addConstructorParameter(stack, node, KelvType::stringType(), true);
  if (!stack) return;
  BlockStatement& body = *node.body;
  const ga::SymbolPtr* owner = ga::findOwnerClass(node);
  if (*owner == stdlib_.getExceptionClass()) {
    auto self = context_.createUnsafeCast(nodes_.createThisExpression(*owner, body.scope), KelvType::externalType());
    auto target = nodes_.createMemberAccess(std::move(self), "stack", KelvType::stringType());
    auto statement =
        nodes_.createAssignmentStatement(std::move(target), nodes_.createSymbolIdentifier(stack, body.scope));
    statement->parent = &body;
    body.body.push_back(std::move(statement));
    return;
  }
  CallExpression* delegation = getConstructorDelegationCall(node);
  if (!delegation || !delegation->callee) return;
  auto argument = nodes_.createSymbolIdentifier(stack, delegation->scope);
  argument->parent = delegation;
  delegation->arguments.push_back(std::move(argument));
  appendStackParameterType(*delegation->callee);
}

// new E(m) becomes new E(m, new Externals.JS.Error().stack), the JavaScript error made where
// the exception is, so that the top of its stack points at the Kelvar `new`.
void ExceptionsStackGeneratorImpl::afterNew(NewExpression& node) {
  if (!node.callee) return;
  SymbolPtr constructor = ga::getSymbol(*node.callee);
  if (!constructor || !constructor->node) return;
  auto* declaration = parser::symbolNode(*constructor);
  if (declaration->kind != NodeKind::ConstructorDeclaration || !isExceptionConstructor(*declaration)) return;
  SymbolPtr errorClass = stdlib_.findSymbolByFqnOrNull("Externals.JS.Error");
  if (!errorClass) return;
  auto error = nodes_.createNewExpressionSimple(nodes_.createSymbolIdentifier(errorClass, node.scope), {},
                                                KelvType::externalType());
  LocationInfo location = Node::copyLocation(node);
  Node::setLocation(location, *error);
  auto stack = nodes_.createMemberAccess(std::move(error), "stack", KelvType::stringType());
  stack->parent = &node;
  node.arguments.push_back(std::move(stack));
  appendStackParameterType(*node.callee);
}

}  // namespace

std::unique_ptr<IExceptionsStackGenerator> createExceptionsStackGenerator(StdlibSymbols& stdlib,
                                                                          TransformationHelper& context,
                                                                          TransformUtils&) {
  return std::make_unique<ExceptionsStackGeneratorImpl>(stdlib, context);
}

}  // namespace kelv::frontend
