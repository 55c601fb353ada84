/*
 * Replaces a typed callback by a call to a generated factory function, built as a syntax tree.
 * generate takes the factory from a cache or has makeFactory build it, and then wraps the callback
 * expression in place. makeFactory appends statements to the inner function in the order they will
 * run: collecting variadic arguments, converting arguments, calling the callback and converting
 * its result. The conversions come from the conversion generator passed to the constructor. New
 * factories enter the program when finish runs their pending commits, so finish has to follow the
 * last generate.
 */
#include <unordered_map>

#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/services/conversions/wrappers/callback_wrappers.h"
#include "frontend/lower/services/conversions/wrappers/wrapper_nodes.h"
#include "frontend/type/type_objects.h"

namespace kelv::frontend {
namespace {

using namespace wrapper_nodes;

// A typed callback handed to JavaScript becomes <factory>(callback), where the factory (one per
// callback type) returns the plain function that converts the arguments, calls the callback
// and converts its result:
//   function (f) { if (f == null) return f; return function (t0, ..., tn) { t0 = <conversion of t0>; ...;
//                                                  var r = f.call(this, t0, ..., tn); r = <r as external>;
//                                                  return r; }; }
// The callback expression is evaluated once, when the wrapper is made, as the value it wraps.
class CallbackToExternalGeneratorImpl final : public ICallbackToExternalGenerator {
 public:
  CallbackToExternalGeneratorImpl(TransformationHelper& context, ITopCastGenerator& conversions)
      : context_(context), nodes_(context.nodeCreator()), utils_(context.utils()), conversions_(conversions) {}

  // The slot is rewritten in place, and an empty slot is left alone.
  void generate(ExpressionPtr& slot, const KelvType& callbackType) override {
    if (!slot) return;
    SymbolPtr factory;
    auto entry = factories_.find(callbackType);
    if (entry != factories_.end()) factory = entry->second;
    if (!factory) {
      factory = makeFactory(callbackType);
      // makeFactory calls into the conversion generator, so the map is looked up afresh here and
      // the iterator found earlier is not reused.
      factories_[callbackType] = factory;
    }
    // Parent and scope have to be read before the slot is moved into the argument list. The new
    // call then takes the old expression's place under the same parent.
    parser::Node* parent = slot->parent;
    auto scope = slot->scope;
    std::vector<ExpressionPtr> arguments;
    arguments.push_back(std::move(slot));
    slot = nodes_.createMethodCall(factory, std::move(arguments), scope, KelvType::externalType());
    slot->parent = parent;
  }

  void finish() override { TransformationHelper::runPendingCallbacks(commits_); }

 private:
  // Builds the inner function completely before moving it into the factory's return statement, and
  // returns the factory's symbol for generate to cache and call.
  SymbolPtr makeFactory(const KelvType& callbackType) {
    parser::FunctionDeclaration* factory =
        declareHelper(context_, callableOf(KelvType::externalType(), {callbackType}), commits_);
    ScopePtr factoryScope = utils_.getBodyScope(*factory->body);
    SymbolPtr callback = parameterSymbol(*factory->params.front());

    const type::Callable& signature = callbackType.getCallableObj();
    const std::size_t count = signature.parameterTypes->size();
    const bool variadic = callbackType.hasVariadicParameter();
    const std::uint64_t variadicIndex = signature.variadicIndex;
    const KelvType& result = signature.returnType;

    ScopePtr wrapperScope = factoryScope->createChildScope("");
    // A variadic wrapper declares no parameters, because the number of arguments is known just at
    // run time; it reads them from the arguments object instead. Otherwise there is one external
    // parameter for each callback parameter.
    std::vector<KelvType> wrapperParameters(variadic ? 0 : count, KelvType::externalType());
    auto wrapper = nodes_.createFunctionExpression(callableOf(KelvType::externalType(), wrapperParameters),
                                                   nodes_.createBlockStatement({}, wrapperScope), wrapperScope);
    parser::BlockStatement& body = *wrapper->body;
    ScopePtr scope = utils_.getBodyScope(body);

    // The argument values t0 ... t(n-1), in parameter order.
    std::vector<SymbolPtr> values(count);
    if (!variadic) {
      for (std::size_t i = 0; i < count; ++i) values[i] = parameterSymbol(*wrapper->params[i]);
    } else {
      // These declarations have to come first in the body, since the conversions below read the
      // variables they create.
      collectVariadicArguments(body, scope, values, variadicIndex, result);
    }

    std::vector<KelvType> targets(count);
    for (std::size_t i = 0; i < count; ++i) {
      const KelvType& declared = (*signature.parameterTypes)[i];
      // The signature holds the element type of a variadic parameter, while the collected value is
      // an array. A variadic int therefore has the target type int[].
      targets[i] = (variadic && i == variadicIndex) ? TypeCreator::makeArray(declared, 1, NoVariance) : declared;
      ExpressionPtr converted = conversions_.convertCallbackArgument(values[i], targets[i], scope);
      // Null means the argument is passed on unchanged, so no assignment is emitted for it.
      if (!converted) continue;
      auto assignment = nodes_.createAssignmentExpression(parser::AssignmentExpression::Assign,
                                                          identifierOf(nodes_, values[i], scope, targets[i]),
                                                          std::move(converted), targets[i]);
      ConversionStatements statements;
      // The assignment is built first so that convert can replace its right side in place.
      // Statements that convert produces are appended before the assignment, because its right
      // side may depend on them.
      conversions_.convert(assignment->right, targets[i], &statements);
      for (auto& statement : statements) append(nodes_, body, std::move(statement));
      append(nodes_, body, nodes_.createExpressionStatement(std::move(assignment)));
    }

    // var r = f.call(this, t0, ..., tn);
    std::vector<ExpressionPtr> arguments;
    // Going through call with the wrapper's own this as first argument lets the callback see the
    // this that JavaScript supplied. A variadic parameter is passed as one array, not spread.
    arguments.push_back(nodes_.createExternalThisExpression(scope));
    for (auto& value : context_.createTypedSymbolIdentifiers(values, targets, scope)) {
      arguments.push_back(std::move(value));
    }
    ExpressionPtr call = nodes_.createCallExpression(
        externalMember(nodes_, identifierOf(nodes_, callback, scope, KelvType::externalType()), "call"),
        std::move(arguments), result);
    CreatedVariable r = nodes_.createVariableStatement(std::move(call), result, scope);
    append(nodes_, body, std::move(r.statement));

    // r = <r converted to external>;
    ExpressionPtr back = identifierOf(nodes_, r.symbol, scope, result);
    // Kept just for comparison with the slot after convert. If the node is the same and no
    // statements were produced, the result needs no conversion, and a useless r = r is avoided.
    parser::Expression* before = back.get();
    ConversionStatements statements;
    conversions_.convert(back, KelvType::externalType(), &statements);
    if (back.get() != before || !statements.empty()) {
      for (auto& statement : statements) append(nodes_, body, std::move(statement));
      append(nodes_, body,
             nodes_.createExpressionStatement(nodes_.createAssignmentExpression(
                 parser::AssignmentExpression::Assign, identifierOf(nodes_, r.symbol, scope, KelvType::externalType()),
                 std::move(back), KelvType::externalType())));
    }
    append(nodes_, body,
           nodes_.createReturnStatement(identifierOf(nodes_, r.symbol, scope, KelvType::externalType()), scope,
                                        KelvType::externalType()));

    // if (f == null) return f;  what an empty slot of a callback array holds stays empty
    append(nodes_, *factory->body,
           nodes_.createIfStatement(
               context_.createEqualityTest(false, identifierOf(nodes_, callback, factoryScope, callbackType)),
               nodes_.createReturnStatement(identifierOf(nodes_, callback, factoryScope, KelvType::externalType()),
                                            factoryScope, KelvType::externalType())));
    // Appended after the null check, so an empty callback is returned as it is and never wrapped.
    append(nodes_, *factory->body,
           nodes_.createReturnStatement(std::move(wrapper), factoryScope, KelvType::externalType()));
    return factory->symbol;
  }

  // The identifier is made by name and without a symbol, so it has to be placed directly in the
  // wrapper function, whose arguments object is meant.
  ExpressionPtr argumentsIdentifier(const ScopePtr& scope) {
    return nodes_.createIdentifier("arguments", true, scope, KelvType::externalType());
  }

  // [].slice.call(arguments) or [].slice.call(arguments, start)
  ExpressionPtr sliceOfArguments(const ScopePtr& scope, std::uint64_t start) {
    // The arguments object is array-like but has no slice method, so the one of an empty array is
    // borrowed. The result is a real array, which pop can later shorten.
    ExpressionPtr slice = externalMember(
        nodes_, externalMember(nodes_, nodes_.createArrayExpression({}, KelvType::externalType(), scope), "slice"),
        "call");
    std::vector<ExpressionPtr> arguments;
    arguments.push_back(argumentsIdentifier(scope));
    // A start of 0 is the default of slice and is left out.
    if (start != 0) arguments.push_back(nodes_.createNumericLiteral(static_cast<std::int64_t>(start), scope));
    return externalCall(nodes_, std::move(slice), std::move(arguments));
  }

  // Appends at once, so the order of calls is the order in which the initializers run. The pop
  // calls of collectVariadicArguments rely on this.
  SymbolPtr declareLocal(parser::BlockStatement& body, const ScopePtr& scope, ExpressionPtr initializer) {
    CreatedVariable variable = nodes_.createVariableStatement(std::move(initializer), KelvType::externalType(), scope);
    append(nodes_, body, std::move(variable.statement));
    return variable.symbol;
  }

  // Fills values with one local for each parameter: leading ones by index, the variadic one as an
  // array, trailing ones taken off the end of that array. With three parameters, the middle one
  // variadic, and the call (1, 2, 3, 4), the first is 1, the slice from index 1 is [2, 3, 4], pop
  // gives 4 to the last, and [2, 3] remains. With (1, 2) the variadic array ends up empty.
  void collectVariadicArguments(parser::BlockStatement& body, const ScopePtr& scope, std::vector<SymbolPtr>& values,
                                std::uint64_t variadicIndex, const KelvType& result) {
    const std::size_t count = values.size();
    // A lone variadic parameter takes all arguments. No count check is needed, as no arguments
    // simply give an empty array.
    if (count == 1) {
      values[0] = declareLocal(body, scope, sliceOfArguments(scope, 0));
      return;
    }
    // if (arguments.length < n - 1) return <default of the result>;
    ExpressionPtr length = nodes_.createMemberAccess(argumentsIdentifier(scope), "length", KelvType::intType());
    // The variadic part may be empty, so one argument fewer than there are parameters is enough:
    // two for three parameters. The check comes before the pops, so that too short a call cannot
    // take a leading argument for a trailing one.
    ExpressionPtr tooFew = nodes_.createBinaryExpression(
        parser::BinaryExpression::Less, std::move(length),
        nodes_.createNumericLiteral(static_cast<std::int64_t>(count - 1), scope), KelvType::boolType());
    ExpressionPtr fallback = result.getTag() == KelvType::Callable ? nodes_.createUndefinedLiteral(scope)
                                                                   : conversions_.topCast(result, scope);
    append(nodes_, body,
           nodes_.createIfStatement(
               std::move(tooFew), nodes_.createReturnStatement(std::move(fallback), scope, KelvType::externalType())));
    for (std::uint64_t i = 0; i < variadicIndex; ++i) {
      ExpressionPtr item = nodes_.createMemberExpression(
          argumentsIdentifier(scope), nodes_.createNumericLiteral(static_cast<std::int64_t>(i), scope),
          KelvType::externalType());
      values[i] = declareLocal(body, scope, std::move(item));
    }
    values[variadicIndex] = declareLocal(body, scope, sliceOfArguments(scope, variadicIndex));
    // Runs from the last parameter down, because pop removes from the end. It stops above the
    // variadic index, which leaves just the middle arguments in the array.
    for (std::size_t j = count - 1; j > variadicIndex; --j) {
      ExpressionPtr pop = externalCall(
          nodes_,
          externalMember(nodes_, identifierOf(nodes_, values[variadicIndex], scope, KelvType::externalType()), "pop"),
          {});
      values[j] = declareLocal(body, scope, std::move(pop));
    }
  }

  TransformationHelper& context_;
  TypedNodeCreator& nodes_;
  TransformUtils& utils_;
  ITopCastGenerator& conversions_;
  std::unordered_map<KelvType, SymbolPtr> factories_;
  // Filled by declareHelper and run by finish.
  std::vector<CommitCallback> commits_;
};

}  // namespace

// The generator keeps references to both arguments, so they have to outlive it.
std::unique_ptr<ICallbackToExternalGenerator> createCallbackToExternalGenerator(
    TransformationHelper& context, ICallbackToExternalGenerator::ITopCastGenerator& conversions) {
  return std::make_unique<CallbackToExternalGeneratorImpl>(context, conversions);
}

}  // namespace kelv::frontend
