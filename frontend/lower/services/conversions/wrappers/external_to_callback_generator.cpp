/*
 * Replaces an untyped value by a call to a generated converter, which returns a typed function
 * around that value. generate caches converters by callable type and rewrites the slot;
 * makeConverter builds the converter's tree level by level, and createCall builds the call of the
 * JavaScript value inside each level. The conversion generator supplies the typeof check, the
 * result test and the array conversion. Converters are inserted into the program when finish runs
 * the collected commits, so it has to be called after the last generate.
 */
#include <unordered_map>

#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/services/conversions/wrappers/callback_wrappers.h"
#include "frontend/lower/services/conversions/wrappers/wrapper_nodes.h"
#include "frontend/type/type_objects.h"

namespace kelv::frontend {
namespace {

using namespace wrapper_nodes;

// Results of these types are converted by convertExternalArray instead of being tested and
// replaced by a default.
bool isArrayLike(const KelvType& type) {
  return type.isArray() || type.getTag() == KelvType::MixedArray || type.getTag() == KelvType::NestedExternalArray;
}

// An untyped JavaScript value used as a typed callback becomes <converter>(value), the converter
// (one per callable type) returning a typed function that calls the value when it is a function
// and checks what comes back:
//   function (p) { return unsafe_cast<T>(function (q0, ..., qn) {
//     if (!(typeof p == "function")) return <default>;
//     var r = p(q0, ..., qn);
//     return <r fits the result> ? r : <default>; }); }
// A result that is itself a callback gets one such level per callable result.
class ExternalToCallbackGeneratorImpl final : public IExternalToCallbackGenerator {
 public:
  ExternalToCallbackGeneratorImpl(TransformationHelper& context, ITopCastGenerator& conversions)
      : context_(context), nodes_(context.nodeCreator()), utils_(context.utils()), conversions_(conversions) {}

  void generate(ExpressionPtr& slot, const KelvType& callableType) override {
    if (!slot) return;
    SymbolPtr converter;
    auto entry = converters_.find(callableType);
    if (entry != converters_.end()) converter = entry->second;
    if (!converter) {
      converter = makeConverter(callableType);
      converters_[callableType] = converter;
    }
    // Read before the move, since the slot is empty afterwards; the new call is then hung under
    // the old parent.
    parser::Node* parent = slot->parent;
    auto scope = slot->scope;
    std::vector<ExpressionPtr> arguments;
    arguments.push_back(std::move(slot));
    slot = nodes_.createMethodCall(converter, std::move(arguments), scope, callableType);
    slot->parent = parent;
  }

  void finish() override { TransformationHelper::runPendingCallbacks(commits_); }

 private:
  // One nesting level of the converter: the callable type wanted, the variable holding the untyped
  // value, and the block and scope that receive the return of the typed function. The body pointer
  // does not own the block, which belongs to the tree.
  struct Level {
    KelvType type;
    SymbolPtr value;
    parser::BlockStatement* body;
    ScopePtr scope;
  };

  SymbolPtr makeConverter(const KelvType& callableType) {
    parser::FunctionDeclaration* converter =
        declareHelper(context_, callableOf(callableType, {KelvType::externalType()}), commits_);
    // The first level wraps the converter's own parameter and returns from the converter's own
    // body.
    Level level{callableType, parameterSymbol(*converter->params.front()), converter->body.get(),
                utils_.getBodyScope(*converter->body)};
    // Each pass adds one typed function. A callable result moves on to a further level inside that
    // function, and any other result ends the loop.
    for (;;) {
      const type::Callable& signature = level.type.getCallableObj();
      std::vector<KelvType> parameters(signature.parameterTypes->begin(), signature.parameterTypes->end());
      // The typed function receives its variadic arguments as one array, so the element type from
      // the signature becomes an array type.
      if (level.type.hasVariadicParameter() && signature.variadicIndex < parameters.size()) {
        KelvType& variadic = parameters[signature.variadicIndex];
        variadic = TypeCreator::makeArray(variadic, 1, NoVariance);
      }
      ScopePtr functionScope = level.scope->createChildScope("");
      auto function = nodes_.createFunctionExpression(callableOf(KelvType::externalType(), parameters),
                                                      nodes_.createBlockStatement({}, functionScope), functionScope);
      // The pointer is moved into the return statement below, but the node stays where it is, so
      // this reference can still be used to fill the body afterwards.
      parser::FunctionExpression& typed = *function;
      ScopePtr scope = utils_.getBodyScope(*typed.body);
      append(nodes_, *level.body,
             nodes_.createReturnStatement(context_.createUnsafeCast(std::move(function), level.type), level.scope,
                                          level.type));

      const KelvType& result = signature.returnType;
      if (result.getTag() == KelvType::Callable) {
        // var r = (typeof p == "function") ? CALL : null;
        ExpressionPtr isFunction = conversions_.externalTypeCheck(level.value, level.type, scope);
        // For a variadic type this also appends the statements that build the argument list, so it
        // has to run before the declaration of r is appended.
        ExpressionPtr call = createCall(typed, level, scope);
        CreatedVariable r = nodes_.createVariableStatement(
            nodes_.createConditionalExpression(std::move(isFunction), std::move(call), nodes_.createNullLiteral(scope),
                                               KelvType::externalType()),
            KelvType::externalType(), scope);
        append(nodes_, *typed.body, std::move(r.statement));
        // signature and result were obtained through the old level, so the new one is built from
        // them first, and the next pass fetches its own.
        level = Level{result, r.symbol, typed.body.get(), scope};
        continue;
      }
      // if (!(typeof p == "function")) return D;
      ExpressionPtr notFunction = nodes_.createUnaryExpression(
          parser::UnaryExpression::Not, conversions_.externalTypeCheck(level.value, level.type, scope));
      // This guard is appended before createCall runs, so neither the argument list nor the call
      // is evaluated for a value that is no function.
      append(nodes_, *typed.body,
             nodes_.createIfStatement(
                 std::move(notFunction),
                 nodes_.createReturnStatement(context_.createDefaultValue(result, scope), scope, result)));
      CreatedVariable r =
          nodes_.createVariableStatement(createCall(typed, level, scope), KelvType::externalType(), scope);
      append(nodes_, *typed.body, std::move(r.statement));
      ExpressionPtr returned;
      // An array result is converted in place and returned without a test.
      if (isArrayLike(result)) {
        returned = identifierOf(nodes_, r.symbol, scope, KelvType::externalType());
        conversions_.convertExternalArray(returned, result);
      } else {
        // The result is kept when coercing it to the result type leaves it strictly equal to what
        // came back. For int, 3 is returned, while "3" is not equal to the number 3 and the
        // default is returned.
        ExpressionPtr fits = conversions_.createIntegerTest(r.symbol, result, scope);
        returned = nodes_.createConditionalExpression(std::move(fits),
                                                      identifierOf(nodes_, r.symbol, scope, KelvType::externalType()),
                                                      context_.createDefaultValue(result, scope), result);
      }
      append(nodes_, *typed.body, nodes_.createReturnStatement(std::move(returned), scope, result));
      break;
    }
    return converter->symbol;
  }

  // The call of the external value with the typed parameters of the function expression.
  ExpressionPtr createCall(parser::FunctionExpression& function, const Level& level, const ScopePtr& scope) {
    std::vector<SymbolPtr> parameters;
    for (auto& parameter : function.params) parameters.push_back(parameterSymbol(*parameter));
    // This helper and the next make a new node on each use, because every place in the tree needs
    // its own.
    auto argument = [&](std::size_t i) { return nodes_.createSymbolIdentifierExpression(parameters[i], scope); };
    auto callee = [&] { return identifierOf(nodes_, level.value, scope, KelvType::externalType()); };
    if (!level.type.hasVariadicParameter()) {
      std::vector<ExpressionPtr> arguments;
      for (std::size_t i = 0; i < parameters.size(); ++i) arguments.push_back(argument(i));
      return externalCall(nodes_, callee(), std::move(arguments));
    }
    // apply spreads the list into separate arguments, as an untyped function expects. Its first
    // argument, the this value, is null.
    auto apply = [&](ExpressionPtr list) {
      std::vector<ExpressionPtr> arguments;
      arguments.push_back(nodes_.createNullLiteral(scope));
      arguments.push_back(std::move(list));
      return externalCall(nodes_, externalMember(nodes_, callee(), "apply"), std::move(arguments));
    };
    const std::size_t variadicIndex = level.type.getVariadicParameterIndex();
    // The lone variadic parameter already is the full argument list.
    if (parameters.size() == 1) return apply(argument(0));
    // var a = [q0, ..., q(v-1)]; a = a.concat(qv); a.push(q(v+1), ...);
    std::vector<ExpressionPtr> leading;
    for (std::size_t i = 0; i < variadicIndex; ++i) leading.push_back(argument(i));
    CreatedVariable list = nodes_.createVariableStatement(
        nodes_.createArrayExpression(std::move(leading), KelvType::externalType(), scope), KelvType::externalType(),
        scope);
    append(nodes_, *function.body, std::move(list.statement));
    auto listIdentifier = [&] { return identifierOf(nodes_, list.symbol, scope, KelvType::externalType()); };
    std::vector<ExpressionPtr> rest;
    rest.push_back(argument(variadicIndex));
    // concat adds the elements of the variadic array one by one, where push would add the array as
    // a single element. It returns a new array, hence the assignment. For q0 = 1, a variadic [2,
    // 3] and a trailing 4, the list goes from [1] to [1, 2, 3], and push completes it to [1, 2, 3,
    // 4].
    append(nodes_, *function.body,
           nodes_.createAssignmentStatement(
               listIdentifier(),
               externalCall(nodes_, externalMember(nodes_, listIdentifier(), "concat"), std::move(rest))));
    // Without trailing parameters no push is emitted.
    if (variadicIndex + 1 < parameters.size()) {
      std::vector<ExpressionPtr> trailing;
      for (std::size_t i = variadicIndex + 1; i < parameters.size(); ++i) trailing.push_back(argument(i));
      append(nodes_, *function.body,
             nodes_.createExpressionStatement(
                 externalCall(nodes_, externalMember(nodes_, listIdentifier(), "push"), std::move(trailing))));
    }
    return apply(listIdentifier());
  }

  TransformationHelper& context_;
  TypedNodeCreator& nodes_;
  TransformUtils& utils_;
  ITopCastGenerator& conversions_;
  // Keyed by the full callable type, so expressions of the same type share one converter.
  std::unordered_map<KelvType, SymbolPtr> converters_;
  std::vector<CommitCallback> commits_;
};

}  // namespace

std::unique_ptr<IExternalToCallbackGenerator> createExternalToCallbackGenerator(
    TransformationHelper& context, IExternalToCallbackGenerator::ITopCastGenerator& conversions) {
  return std::make_unique<ExternalToCallbackGeneratorImpl>(context, conversions);
}

}  // namespace kelv::frontend
