// The helper functions made once per type: the conversion of an untyped JavaScript value to an
// array type, and the checks of enumeration values.
#include <algorithm>

#include "frontend/check/enum_utils.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/conversions/conversion_generator_impl.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::BinaryExpression;
using parser::UnaryExpression;

namespace {

// The parent is set before the move, while the statement pointer still refers to the node.
void append(TypedNodeCreator& nodes, parser::BlockStatement& block, std::unique_ptr<parser::Statement> statement) {
  nodes.setParent(block, *statement);
  block.body.push_back(std::move(statement));
}

// Gives null when there is no parameter or the first one is not a FormalParameter; the helpers
// declared here each have exactly one.
std::shared_ptr<symbol_table::Symbol> firstParameterSymbol(parser::FunctionDeclaration& function) {
  auto* parameter =
      function.params.empty() ? nullptr : dynamic_cast<parser::FormalParameter*>(function.params[0].get());
  return parameter ? parameter->symbol : nullptr;
}

// Cuts at the last dot: "shop.paint.Color" gives "Color", while a name without a dot, or an empty
// one, comes back whole.
std::string simpleName(const std::string& qualified) {
  std::size_t dot = qualified.rfind('.');
  return dot == std::string::npos ? qualified : qualified.substr(dot + 1);
}

// Null when the type has no symbol or its node is no enumeration declaration; getEnumCheckFunction
// treats that like an enumeration without values.
parser::EnumDeclaration* enumDeclarationOf(const KelvType& enumType) {
  const auto& symbol = enumType.getEnumObj().symbol;
  return symbol ? dynamic_cast<parser::EnumDeclaration*>(symbol->node) : nullptr;
}

}  // namespace

// Returns a function whose body the caller still has to fill. The commit is only stored here and
// runs in finish, so the body may grow until then.
parser::FunctionDeclaration* ConversionGeneratorImpl::declareHelperFunction(const KelvType& callableType) {
  pendingCallbacks_.emplace_back();
  CommitCallback commit;
  parser::FunctionDeclaration* function =
      context_.addInternalFunction(TransformationHelper::kProgramTarget, callableType, nullptr, commit);
  pendingCallbacks_.back() = std::move(commit);
  return function;
}

ConversionGeneratorImpl::ScopePtr ConversionGeneratorImpl::bodyScope(parser::FunctionDeclaration& function) {
  return utils_.getBodyScope(*function.body);
}

std::unique_ptr<parser::Statement> ConversionGeneratorImpl::createCastFailure(ExpressionPtr message) {
  // Both a program without the library and a library that offers no such constructor end in the
  // plain Error below.
  SymbolPtr constructor = libraryIncluded_ ? stdlib_.getCastExceptionConstructor() : nullptr;
  if (constructor) return nodes_.createThrowOfNew(constructor, std::move(message));
  // The scope is read from the message here, before the message is moved into the arguments.
  ExpressionPtr error = nodes_.createIdentifier("Error", true, message->scope, KelvType::externalType());
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(std::move(message));
  return nodes_.createThrowStatement(
      nodes_.createNewExpressionSimple(std::move(error), std::move(arguments), KelvType::externalType()));
}

// Object.prototype.toString is asked because it also recognizes arrays made in another frame, for
// which instanceof Array would be false. For null it gives "[object Null]", so null fails the
// test.
ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::createIsArrayTest(const SymbolPtr& symbol,
                                                                                  const ScopePtr& scope) {
  ExpressionPtr callee = context_.createObjectMethodCallee("toString", scope);
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(parameterIdentifier(symbol, scope, KelvType()));
  ExpressionPtr call = nodes_.createCallExpression(std::move(callee), std::move(arguments), KelvType::externalType());
  return nodes_.createBinaryExpression(BinaryExpression::Equal, std::move(call),
                                       nodes_.createStringLiteral("[object Array]", scope), KelvType::boolType());
}

// Replaces the value by a call of the conversion function for this array type. As the call's
// argument the value is evaluated once, though the function reads its parameter many times.
void ConversionGeneratorImpl::convertExternalArray(ExpressionPtr& slot, const KelvType& arrayType) {
  if (!slot) return;
  SymbolPtr function;
  // One function serves each array type; the first request builds it and later ones only add
  // calls.
  auto entry = arrayConversionFunctions_.find(arrayType);
  if (entry != arrayConversionFunctions_.end()) function = entry->second;
  if (!function) {
    function = createArrayConversionFunction(arrayType);
    arrayConversionFunctions_[arrayType] = function;
  }
  // Parent and scope are saved first, because the slot is empty once its expression has become the
  // argument.
  parser::Node* parent = slot->parent;
  auto scope = slot->scope;
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(std::move(slot));
  slot = nodes_.createMethodCall(function, std::move(arguments), scope, arrayType);
  slot->parent = parent;
}

// function (p) {
//   if (p == null) return [];
//   if (!isArray(p)) throw <cast failure>;
//   for (var i = 0, n = p.length | 0; i < n; ++i) {
//     var e = p[i];
//     if (!<test of e>) throw <cast failure>;   // is-array above the innermost level
//     ... the next level over e ...
//   }
//   return p;
// }
// A value that is not an array, or an element that fails its test, throws: a wrong value
// never passes as an array of the type, nor becomes an empty one.
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::createArrayConversionFunction(const KelvType& arrayType) {
  const bool externalKind =
      arrayType.getTag() == KelvType::MixedArray || arrayType.getTag() == KelvType::NestedExternalArray;
  // A type that reports zero dimensions still gets one loop, so its elements are tested too.
  const std::uint64_t dimensions = std::max<std::uint64_t>(1, arrayType.getArrayDimensions());
  // The external kinds say nothing about their elements, so the innermost test is made against the
  // external type.
  const KelvType element = externalKind ? KelvType::externalType() : arrayType.getArrayElement();
  const KelvType callable =
      TypeCreator::makeCallable(arrayType, {KelvType::externalType()}, {""}, KelvType::kNoVariadic);
  parser::FunctionDeclaration* function = declareHelperFunction(callable);
  parser::BlockStatement& body = *function->body;
  ScopePtr scope = bodyScope(*function);
  SymbolPtr parameter = firstParameterSymbol(*function);
  const std::string failureText = "Cannot cast `external' to `" + arrayType.toString() + "'";
  // Makes a new throw statement for each place: a node has one owner and one parent, so a single
  // statement could not be shared. The text is captured by reference, and the lambda does not
  // outlive this method.
  auto failure = [this, &failureText](const ScopePtr& at) {
    return createCastFailure(nodes_.createStringLiteral(failureText, at));
  };

  // This has to precede the array test, which null and undefined would fail with a throw. It
  // covers the outermost value only: for a two-level type, null gives an empty array, but [null]
  // throws because its row is no array.
  append(nodes_, body,
         nodes_.createIfStatement(
             context_.createEqualityTest(false, parameterIdentifier(parameter, scope, KelvType())),
             nodes_.createReturnStatement(nodes_.createArrayExpression({}, arrayType, scope), scope, arrayType)));
  append(nodes_, body,
         nodes_.createIfStatement(
             nodes_.createUnaryExpression(UnaryExpression::Not, createIsArrayTest(parameter, scope)), failure(scope)));

  parser::BlockStatement* block = &body;
  ScopePtr blockScope = scope;
  SymbolPtr current = parameter;
  // Each turn nests one loop in the last. For two levels and the value [[1, 2], [3]], the first
  // loop checks that [1, 2] and [3] are arrays, and the second checks 1, 2 and 3 against the
  // element type. The value [1] already throws in the first loop, since 1 is no array.
  for (std::uint64_t level = 1; level <= dimensions; ++level) {
    ExpressionPtr length = nodes_.createMemberAccess(parameterIdentifier(current, blockScope, KelvType()), "length",
                                                     KelvType::externalType());
    // The length is read as external and made an int with | 0. Marking it as converted keeps a
    // later pass from coercing it again for the int variable.
    length = applyPrimitiveConversion(std::move(length), KelvType::intType());
    markConverted(length.get());
    std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
    declarators.push_back(nodes_.createVariableDeclarator(
        nodes_.createNumericLiteral(0, blockScope, KelvType::intType()), KelvType::intType(), blockScope));
    declarators.push_back(nodes_.createVariableDeclarator(std::move(length), KelvType::intType(), blockScope));
    // The symbols are taken now because the next statement moves the declarators away; the loop's
    // test, update and element access all refer to them.
    SymbolPtr index = declarators[0]->symbol;
    SymbolPtr bound = declarators[1]->symbol;
    auto init = nodes_.createVariableDeclaration(std::move(declarators), KelvType::intType());

    // The counter and bound belong to the surrounding block's scope, the element variable to this
    // child scope. Every identifier below is therefore made in the scope where it stands.
    ScopePtr loopScope = blockScope->createChildScope("");
    auto loopBody = nodes_.createBlockStatement({}, loopScope);
    // The plain pointer stays valid after loopBody moves into the for statement: ownership changes
    // hands, but the node keeps its address. Later statements are added through it.
    parser::BlockStatement* inner = loopBody.get();
    ExpressionPtr test =
        nodes_.createBinaryExpression(BinaryExpression::Less, parameterIdentifier(index, blockScope, KelvType()),
                                      parameterIdentifier(bound, blockScope, KelvType()), KelvType::boolType());
    ExpressionPtr update = nodes_.createUpdateExpression(parser::UpdateExpression::Increment,
                                                         parameterIdentifier(index, blockScope, KelvType()), true);
    append(nodes_, *block,
           nodes_.createForStatement(std::move(init), std::move(test), std::move(update), std::move(loopBody)));

    // The element goes into a variable, so that its test and the next loop see the same value
    // without reading the array again.
    ExpressionPtr item =
        nodes_.createMemberExpression(parameterIdentifier(current, loopScope, KelvType()),
                                      parameterIdentifier(index, loopScope, KelvType()), KelvType::externalType());
    CreatedVariable variable = nodes_.createVariableStatement(std::move(item), KelvType::externalType(), loopScope);
    append(nodes_, *inner, std::move(variable.statement));
    // Above the innermost level only the array shape is checked; the contents are left to the next
    // loop.
    ExpressionPtr fits = level == dimensions ? createOptionalTypeTest(variable.symbol, element, loopScope)
                                             : createIsArrayTest(variable.symbol, loopScope);
    // The throw comes before the loop that the next turn appends to this block, so length is read
    // only from an element known to be an array.
    append(nodes_, *inner,
           nodes_.createIfStatement(nodes_.createUnaryExpression(UnaryExpression::Not, std::move(fits)),
                                    failure(loopScope)));
    // The element just tested becomes the array of the next level, and its block and scope receive
    // the next loop.
    current = variable.symbol;
    block = inner;
    blockScope = loopScope;
  }
  // The argument itself is returned, not a copy: later writes through the typed array show in the
  // original value.
  append(nodes_, body,
         nodes_.createReturnStatement(parameterIdentifier(parameter, scope, KelvType()), scope, arrayType));
  return function->symbol;
}

// Builds a function from a number to a bool that tells whether the number is a value of the
// enumeration, in the cheapest form its values allow. It is made once per declaration and reused
// by the checked cast.
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::getEnumCheckFunction(const KelvType& enumType) {
  parser::EnumDeclaration* declaration = enumDeclarationOf(enumType);
  auto entry = enumCheckFunctions_.find(declaration);
  if (entry != enumCheckFunctions_.end() && entry->second) return entry->second;

  const KelvType& underlying = enumType.getEnumUnderlyingType();
  const KelvType callable = TypeCreator::makeCallable(KelvType::boolType(), {underlying}, {""}, KelvType::kNoVariadic);
  parser::FunctionDeclaration* function = declareHelperFunction(callable);
  parser::BlockStatement& body = *function->body;
  ScopePtr scope = bodyScope(*function);
  SymbolPtr x = firstParameterSymbol(*function);
  auto value = [&](std::int64_t number, const KelvType& type) {
    return nodes_.createNumericLiteral(number, scope, type);
  };
  auto returnValue = [&](ExpressionPtr result) {
    append(nodes_, body, nodes_.createReturnStatement(std::move(result), scope, KelvType::boolType()));
  };

  IEnumUtils::Values values;
  std::optional<IEnumUtils::Range> range;
  if (declaration != nullptr) {
    values = enumUtils_.enumValues(*declaration);
    range = enumUtils_.contiguousRange(*declaration);
  }
  // The forms marked for inlining consist of a single return; only the switch stays a real call.
  const bool inlined = values.size() <= 1 || range.has_value();
  // Without values nothing can match, so the function returns false and the checked cast throws
  // for each input.
  if (values.empty()) {
    returnValue(nodes_.createBooleanLiteral(false, scope));
  } else if (values.size() == 1) {
    // An enumeration with the single value 4 needs just x === 4.
    returnValue(nodes_.createBinaryExpression(BinaryExpression::StrictEqual, parameterIdentifier(x, scope, KelvType()),
                                              value(*values.begin(), KelvType::unsignedIntType()),
                                              KelvType::boolType()));
  } else if (range && range->first == 0) {
    // For a range from 0, one comparison covers both ends. With values 0 to 3 the test is x >>> 0
    // <= 3: 2 passes, 7 fails, and -1 becomes 4294967295 and fails as well.
    ExpressionPtr unsignedX =
        nodes_.createBinaryExpression(BinaryExpression::UnsignedRightShift, parameterIdentifier(x, scope, KelvType()),
                                      value(0, KelvType::unsignedIntType()), KelvType::unsignedIntType());
    returnValue(nodes_.createBinaryExpression(BinaryExpression::LessEqual, std::move(unsignedX),
                                              value(range->second, KelvType::unsignedIntType()), KelvType::boolType()));
  } else if (range) {
    // A range that starts elsewhere needs both bounds: values 2 to 5 give 2 <= x && x <= 5.
    ExpressionPtr low = nodes_.createBinaryExpression(BinaryExpression::LessEqual, value(range->first, underlying),
                                                      parameterIdentifier(x, scope, KelvType()), KelvType::boolType());
    ExpressionPtr high =
        nodes_.createBinaryExpression(BinaryExpression::LessEqual, parameterIdentifier(x, scope, KelvType()),
                                      value(range->second, underlying), KelvType::boolType());
    returnValue(nodes_.createLogicalExpression(parser::LogicalExpression::And, std::move(low), std::move(high)));
  } else {
    // Values with gaps become a switch whose cases share one result. For 1, 4 and 9 the cases 1
    // and 4 are empty and fall through to case 9, which returns true.
    std::vector<std::unique_ptr<parser::SwitchCase>> cases;
    std::size_t remaining = values.size();
    for (std::int64_t v : values) {
      TypedNodeCreator::StatementList statements;
      // Only the last case gets the return, so it must be the last one added; the default case
      // follows after it.
      if (--remaining == 0) {
        statements.push_back(
            nodes_.createReturnStatement(nodes_.createBooleanLiteral(true, scope), scope, KelvType::boolType()));
      }
      cases.push_back(nodes_.createSwitchCase(value(v, underlying), std::move(statements), scope));
    }
    TypedNodeCreator::StatementList otherwise;
    otherwise.push_back(
        nodes_.createReturnStatement(nodes_.createBooleanLiteral(false, scope), scope, KelvType::boolType()));
    // The null test makes this the default case, reached by numbers that are no value of the
    // enumeration.
    cases.push_back(nodes_.createSwitchCase(nullptr, std::move(otherwise), scope));
    append(nodes_, body, nodes_.createSwitchStatement(parameterIdentifier(x, scope, KelvType()), std::move(cases)));
  }
  if (inlined) annotation::setForceInline(*function);
  // Stored under the declaration, so that later requests for the same enumeration find this
  // function.
  enumCheckFunctions_[declaration] = function->symbol;
  return function->symbol;
}

// function (x) {
//   if (!<check>(x)) throw new CastException("Value '" + x + "' is not in range for enum 'N'");
//   return x;
// }
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::getEnumCheckedCastFunction(const KelvType& enumType) {
  parser::EnumDeclaration* declaration = enumDeclarationOf(enumType);
  auto entry = enumCheckedCastFunctions_.find(declaration);
  if (entry != enumCheckedCastFunctions_.end() && entry->second) return entry->second;

  // Fetched before this function is declared, so a newly made check stands ahead of its caller in
  // pendingCallbacks_.
  SymbolPtr check = getEnumCheckFunction(enumType);
  const KelvType& underlying = enumType.getEnumUnderlyingType();
  const KelvType callable = TypeCreator::makeCallable(enumType, {underlying}, {""}, KelvType::kNoVariadic);
  parser::FunctionDeclaration* function = declareHelperFunction(callable);
  parser::BlockStatement& body = *function->body;
  ScopePtr scope = bodyScope(*function);
  SymbolPtr x = firstParameterSymbol(*function);

  // Only the last part of the name is shown: for "shop.Color" and the number 7 the message reads
  // Value '7' is not in range for enum 'Color'.
  const std::string name = simpleName(enumType.getEnumObj().symbol ? enumType.getEnumObj().symbol->name : "");
  ExpressionPtr message =
      nodes_.createBinaryExpression(BinaryExpression::Add, nodes_.createStringLiteral("Value '", scope),
                                    parameterIdentifier(x, scope, KelvType()), KelvType::stringType());
  // The first sum is already a string, so this one appends to it. The message is built when the
  // program runs, and only if the check fails.
  message = nodes_.createBinaryExpression(
      BinaryExpression::Add, std::move(message),
      nodes_.createStringLiteral("' is not in range for enum '" + name + "'", scope), KelvType::stringType());
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(parameterIdentifier(x, scope, KelvType()));
  ExpressionPtr fits = nodes_.createMethodCall(check, std::move(arguments), scope, KelvType::boolType());
  append(nodes_, body,
         nodes_.createIfStatement(nodes_.createUnaryExpression(UnaryExpression::Not, std::move(fits)),
                                  createCastFailure(std::move(message))));
  // The number passes through unchanged; only its static type becomes the enumeration.
  append(nodes_, body, nodes_.createReturnStatement(parameterIdentifier(x, scope, KelvType()), scope, enumType));
  enumCheckedCastFunctions_[declaration] = function->symbol;
  return function->symbol;
}

void ConversionGeneratorImpl::enumRangeCheck(ExpressionPtr& slot, const KelvType& sourceType,
                                             const KelvType& enumType) {
  (void)sourceType;
  // Without the standard library no check is made, and the expression stays in the slot with the
  // type it had.
  if (!libraryIncluded_ || !slot) return;
  SymbolPtr checked = getEnumCheckedCastFunction(enumType);
  parser::Node* parent = slot->parent;
  auto scope = slot->scope;
  std::vector<ExpressionPtr> arguments;
  // The value becomes the argument of the call and is evaluated once, although the helper uses x
  // in the check, the message and the result.
  arguments.push_back(std::move(slot));
  slot = nodes_.createMethodCall(checked, std::move(arguments), scope, enumType);
  slot->parent = parent;
}

}  // namespace kelv::frontend
