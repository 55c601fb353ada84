/*
 * Generates function bodies and getters that depend on compile-time knowledge of classes and
 * callable types. generate writes the body of two library toString methods, chosen by full symbol
 * name, and leaves other functions untouched. getFunctionLengthGetter returns a getter for the
 * length of a function type, building one on first use and caching it by type.
 */
#include "frontend/lower/services/internal_functions/internal_func_generator.h"

#include <unordered_map>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ExpressionPtr = std::unique_ptr<parser::Expression>;

class InternalFuncGeneratorImpl : public IInternalFuncGenerator {
 public:
  InternalFuncGeneratorImpl(StdlibSymbols& stdlib, TransformationHelper& helper)
      : stdlib_(stdlib), nodes_(helper.nodeCreator()), helper_(helper) {}

  void generate(parser::FunctionDeclaration& function) override {
    const SymbolPtr symbol = function.getSymbol();
    // Every early return in this method comes before the tree is changed, so a function that
    // cannot be completed keeps its body and its internal mark.
    if (!symbol || !function.body) return;
    const bool object = symbol->name == "System.Object.toString";
    if (!object && symbol->name != "System.Exception.toString") return;

    auto bodyScope = function.body->scope.lock();
    if (!bodyScope) return;
    const std::shared_ptr<symbol_table::Scope> scope = bodyScope->createChildScope("");
    const SymbolPtr* owner = global_annotation::findOwnerClass(function);
    if (!owner || !*owner) return;
    // Code generation writes the full class name under name kind 1 on every class's prototype.
    ExpressionPtr className = helper_.createFreshInternalMemberAccess(nodes_.createThisExpression(*owner, scope));

    ExpressionPtr text;
    if (object) {
      // For an object whose class is named App.Item the result is "[object App.Item]". The
      // exception form below gives "App.Item: " followed by the message.
      text = concat(concat(nodes_.createStringLiteral("[object ", scope), std::move(className)),
                    nodes_.createStringLiteral("]", scope));
    } else {
      auto* exception = static_cast<symbol_table::MemberedSymbol*>(owner->get());
      // The message is read through a method call on this, so the symbol has to be found among the
      // members of the owner class.
      const SymbolPtr getMessage = exception->memberScope ? exception->memberScope->find("getMessage") : nullptr;
      if (!getMessage) return;
      text = concat(concat(std::move(className), nodes_.createStringLiteral(": ", scope)),
                    nodes_.createThisMethodCall(getMessage, {}, scope, KelvType::stringType()));
    }
    // Read in a statement of its own, because text is moved away in the next one.
    const KelvType type = global_annotation::getTypeOrNone(*text);
    // Inserted at index 0, so the return runs ahead of anything the body already holds.
    insertChildWithParent(nodes_.nodeCreator(), *function.body, function.body->body, 0,
                          nodes_.createReturnStatement(std::move(text), scope, type));
    // The internal mark is removed just when a body has really been written.
    annotation::clearInternal(function);
  }

  // The length is fixed by the static type: a callable with two parameters gives a getter
  // returning 2, a variadic one gives positive infinity, and a type that is not callable gives 0.
  // Callables returning external values use a library getter instead and bypass the cache.
  SymbolPtr getFunctionLengthGetter(const KelvType& type) override {
    if (type.getTag() == KelvType::Callable && type.returnsExternal()) return stdlib_.getFunctionLengthExternal();
    const auto cached = lengthGetters_.find(type);
    if (cached != lengthGetters_.end()) return cached->second;

    // The generated getter takes its type from the library's own length property, so it can be
    // used in its place.
    const KelvType getterType = TypeCreator::typeOfSymbolPtr(accessorOf(stdlib_.getFunctionLength()));
    const bool variadic = type.getTag() == KelvType::Callable && type.hasVariadicParameter();
    const std::int64_t parameterCount =
        type.getTag() == KelvType::Callable ? static_cast<std::int64_t>(type.getParameterCount()) : 0;
    StdlibSymbols& stdlib = stdlib_;
    TypedNodeCreator& nodes = nodes_;
    SymbolPtr getter;
    // The lambda captures locals by reference, so it has to run before this method returns.
    helper_.createFunction(
        getter, getterType, stdlib_.getFunctionClass(),
        [&](parser::FunctionDeclaration*, std::weak_ptr<symbol_table::Scope> scope) {
          ExpressionPtr value = variadic ? nodes.createQualifiedReference(stdlib.getDoublePositiveInfinity(), scope)
                                         : nodes.createNumericLiteral(parameterCount, scope, KelvType::intType());
          std::vector<std::unique_ptr<parser::Statement>> body;
          body.push_back(nodes.createReturnStatement(std::move(value), scope));
          return nodes.createBlockStatement(std::move(body), scope);
        },
        TransformationHelper::kForceInline | TransformationHelper::kDontCauseSplit | TransformationHelper::kProperty);
    // Stored after creation, so later requests for the same type share one getter.
    lengthGetters_.emplace(type, getter);
    return getter;
  }

 private:
  // Typed as string, so nested calls join text from left to right.
  ExpressionPtr concat(ExpressionPtr left, ExpressionPtr right) {
    return nodes_.createBinaryExpression(parser::BinaryExpression::Add, std::move(left), std::move(right),
                                         KelvType::stringType());
  }

  // A property the library declares with a getter only may still be a getter-and-setter pair.
  static SymbolPtr accessorOf(const SymbolPtr& symbol) {
    // Unwraps the pair so that the type is taken from the getter itself; other symbols, null
    // included, pass through.
    if (symbol && symbol->kind == symbol_table::GetterAndSetterKind) {
      return static_cast<symbol_table::GetterAndSetter*>(symbol.get())->getter;
    }
    return symbol;
  }

  StdlibSymbols& stdlib_;
  TypedNodeCreator& nodes_;
  TransformationHelper& helper_;
  std::unordered_map<KelvType, SymbolPtr> lengthGetters_;
};

}  // namespace

std::unique_ptr<IInternalFuncGenerator> createInternalFuncGenerator(StdlibSymbols& stdlib,
                                                                    TransformationHelper& helper) {
  return std::make_unique<InternalFuncGeneratorImpl>(stdlib, helper);
}

}  // namespace kelv::frontend
