/*
 * Chooses the conversion for a value of a known static type and rewrites the expression tree in
 * place, so that the running program performs it. The main decision is an ordered chain of tests
 * over the source and target types: the first match ends the search, so the order settles
 * overlapping cases. External sources come first, then callbacks, enumerations, boxing and
 * unboxing, and last the primitive coercions. Results recorded as converted are not coerced a
 * second time. Helper functions made on the way are completed by the finishing step, which has to
 * run after the conversions that need them.
 */
#include "frontend/lower/services/conversions/conversion_generator.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/conversions/conversion_generator_impl.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace ga = global_annotation;

namespace {

bool isExternalArrayKind(const KelvType& type) {
  return type.getTag() == KelvType::MixedArray || type.getTag() == KelvType::NestedExternalArray;
}

// A primitive a value of which can be converted: not null, not void.
bool isValuePrimitive(const KelvType& type) { return type.isPrimitive() && !type.isNull() && !type.isVoid(); }

// A callable with an external result gives false here, and the external-to-callback branches then
// pass it over.
bool returnsTypedValue(const KelvType& callable) {
  const KelvType& result = callable.getReturnType();
  return !result.isExternalOrReturnsExternal();
}

// The function (or program) whose body holds the node.
const parser::Node* enclosingFunction(const parser::Node* node) {
  // The search starts at the parent, so a function node given here yields the function around it,
  // not itself. A null node gives null.
  for (node = node ? node->parent : nullptr; node; node = node->parent) {
    if (node->kind == parser::NodeKind::Program || isFunctionLikeNode(const_cast<parser::Node*>(node))) {
      return node;
    }
  }
  return nullptr;
}

// A foreach or for-in variable, which takes the elements or keys as they are.
bool isLoopVariable(const parser::Node& declarator) {
  // The chain is declarator, declaration, loop. Comparing with the loop's left side leaves out a
  // declaration that stands elsewhere under the loop.
  const parser::Node* declaration = declarator.parent;
  const parser::Node* loop = declaration ? declaration->parent : nullptr;
  if (const auto* forEach = parser::nodeAs<parser::ForEachStatement>(loop)) return forEach->left.get() == declaration;
  if (const auto* forIn = parser::nodeAs<parser::ForInStatement>(loop)) return forIn->left.get() == declaration;
  return false;
}

// A read, in the function that declares it, of a local variable declared with `type`: every store
// into such a variable is converted (its initializer, assignments, compound and update operators)
// and the flow checks see a store before each read, so it holds a value of the type. A loop
// variable takes elements as they are, a parameter what its caller passed, and a variable of an
// outer function may be read before its declaration runs: none of these counts.
bool readsConvertedLocal(const parser::Expression& expression, const KelvType& type) {
  if (expression.nodeKind() != parser::NodeKind::Identifier) return false;
  const auto& symbol = ga::getSymbol(expression);
  const parser::Node* declarator = symbol ? declarationOf(symbol) : nullptr;
  if (!isKind(declarator, parser::NodeKind::VariableDeclarator) || isLoopVariable(*declarator)) return false;
  // The declared type must be exactly the wanted one: a store converts to the variable's own type,
  // which says nothing about another.
  if (ga::getTypeOrNone(*declarator) != type) return false;
  const parser::Node* function = enclosingFunction(declarator);
  // A closure that reads an outer variable has a different enclosing function and fails here. The
  // null test keeps two nodes outside any function from counting as a match.
  return function != nullptr && function == enclosingFunction(&expression);
}

// Puts the expression into the slot with the parent the slot's former occupant had.
void replaceInSlot(std::unique_ptr<parser::Expression>& slot, std::unique_ptr<parser::Expression> replacement,
                   parser::Node* parent) {
  // The parent comes as an argument because the callers have usually moved the old occupant into
  // the replacement by now, which leaves the slot empty.
  slot = std::move(replacement);
  if (slot) slot->parent = parent;
}

}  // namespace

// The initializers read from the parameter context, not from context_: nodes_ is declared before
// context_ and is therefore initialized first.
ConversionGeneratorImpl::ConversionGeneratorImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper,
                                                 ITypeUtils& typeUtils, TypeCheckerServices& checker,
                                                 TransformationHelper& context, IRttiGeneratorHelper& rttiHelper,
                                                 IEnumUtils& enumUtils)
    : stdlib_(stdlib),
      wrapperMapper_(wrapperMapper),
      typeUtils_(typeUtils),
      checker_(checker),
      nodes_(context.nodeCreator()),
      context_(context),
      utils_(context.utils()),
      rttiHelper_(rttiHelper),
      enumUtils_(enumUtils),
      internalScope_(context.getInternalScopeA()),
      libraryIncluded_(stdlib.hasStandardLibrary()) {
  buildPrimitiveConversionTable();
  // Each wrapper generator has its own ITopCastGenerator interface, and the casts pick the
  // matching base of this object. Both generators keep working through it, so it must not be moved
  // or copied.
  callbackToExternal_ =
      createCallbackToExternalGenerator(context, static_cast<ICallbackToExternalGenerator::ITopCastGenerator&>(*this));
  externalToCallback_ =
      createExternalToCallbackGenerator(context, static_cast<IExternalToCallbackGenerator::ITopCastGenerator&>(*this));
}

ConversionGeneratorImpl::~ConversionGeneratorImpl() = default;

void ConversionGeneratorImpl::convert(ExpressionPtr& slot, const KelvType& targetType, StatementList* statements,
                                      int flags) {
  (void)statements;  // no conversion needs statements before the expression: checks run in place
  if (!slot || annotation::isDirectiveNode(*slot) || phase_flags::isSplitWrapperCall(*slot)) return;
  // The type is held apart from the slot, since the branches below move the expression away while
  // source and callback are still in use.
  const KelvType source = ga::getTypeOrNone(*slot);
  const KelvType& target = targetType;
  const bool fromExternal = source.isExternalOrReturnsExternal();

  // The result is ignored on purpose of the flow: an Optional whose inner type has no conversion
  // leaves the slot untouched, and no later branch is tried.
  if (fromExternal && target.getTag() == KelvType::Optional) {
    convertExternalToOptional(slot, target);
    return;
  }
  if (fromExternal && target == KelvType::stringType()) {
    // x != null ? x + '' : ''
    parser::Node* parent = slot->parent;
    auto scope = slot->scope;
    // The test gets a clone because a node has one owner. It must be made before the next line
    // moves the original into the converted value.
    ExpressionPtr test = context_.createEqualityTest(true, dynamicCastExpression(*slot));
    ExpressionPtr value = applyPrimitiveConversion(std::move(slot), target);
    ExpressionPtr conditional = nodes_.createConditionalExpression(std::move(test), std::move(value),
                                                                   nodes_.createEmptyStringLiteral(scope), target);
    markConverted(conditional.get());
    replaceInSlot(slot, std::move(conditional), parent);
    return;
  }
  if (fromExternal && target.isArray()) {
    convertExternalArray(slot, target);
    return;
  }
  if (fromExternal && target.getTag() == KelvType::Callable && returnsTypedValue(target)) {
    externalToCallback_->generate(slot, target);
    return;
  }
  // An element read from an array of callbacks is typed existent (T+): it is wrapped as well,
  // and the wrapper factory passes an empty value through.
  const KelvType& callback = source.stripOptional();
  if (callback.getTag() == KelvType::Callable && target.isExternal() && !callback.isFullyExternalCallable()) {
    callbackToExternal_->generate(slot, callback);
    return;
  }
  // The check is a call wrapped around the value; without the standard library the value stays as
  // it is.
  if (source.isPrimitive() && target.getTag() == KelvType::Enum) {
    enumRangeCheck(slot, source, target);
    return;
  }
  bool toCoercion = false;
  if (source.isExternal() && target.isStruct()) {
    if (stdlib_.isRegExpType(target)) {
      parser::Node* parent = slot->parent;
      replaceInSlot(slot, context_.createConstructorCall(std::move(slot), KelvType::externalType(), target), parent);
      return;
    }
    if (wrapperMapper_.isArrayOfExternal(target)) {
      convertToTypeOf(slot, target);
      return;
    }
    // An external value bound for any other struct skips the boxing and unboxing tests and goes
    // straight to the coercion and cast steps at the end.
    toCoercion = true;
  }
  if (!toCoercion) {
    // The cheap tests of each pair first: most conversions are of neither kind.
    if (target.isStruct() && wrapperMapper_.hasWrapper(source)) {
      // When the target is not itself a type to unwrap, the none type makes convertToTypeOf take
      // the wrapper class from the source's own type.
      convertToTypeOf(slot, wrapperMapper_.needsUnwrap(target) ? target : KelvType::noneType());
      return;
    }
    if (isExternalArrayKind(source) && stdlib_.isArrayType(target)) {
      convertToTypeOf(slot, target);
      return;
    }
    // Objects and optionals become true when they are not null. A source that isBooleanType
    // accepts is left out, because a boxed false would otherwise test as true; a struct of that
    // kind can go on to the valueOf call below.
    if ((source.isStruct() || source.getTag() == KelvType::Optional) && target == KelvType::boolType() &&
        !stdlib_.isBooleanType(source)) {
      context_.replaceWithNotNullTest(slot);
      return;
    }
    if (source.isStruct() && (wrapperMapper_.hasWrapper(target) || target.isExternal())) {
      createValueOf(slot);
      return;
    }
    if (slot->nodeKind() == parser::NodeKind::ObjectExpression && stdlib_.isDictionaryType(target)) {
      parser::Node* parent = slot->parent;
      replaceInSlot(slot, context_.createConstructorCall(std::move(slot), KelvType::externalType(), target), parent);
      return;
    }
    if (target.isVoid() && !source.isVoid()) {
      coerceGenericResult(slot, target);
      return;
    }
  }
  // Differing types are coerced at once; equal types only when the caller set kCoerceSameType.
  // Either way the method returns, so a target that needs coercion never gets the unsafe cast
  // below.
  if (needsCoercion(target)) {
    if (source != target) {
      coerceGenericResult(slot, target);
    } else {
      coerceSameType(slot, target, flags);
    }
    return;
  }
  if ((flags & kUnsafeCastFallback) != 0) {
    parser::Node* parent = slot->parent;
    replaceInSlot(slot, context_.createUnsafeCast(std::move(slot), target), parent);
  }
}

// Builds a conditional that converts a present value and gives an empty one otherwise: for an
// optional int, x becomes x != null ? x | 0 : null. Returns false, with the slot unchanged, when
// the inner type is neither a value primitive, a callback with a typed result nor an array.
bool ConversionGeneratorImpl::convertExternalToOptional(ExpressionPtr& slot, const KelvType& target) {
  const KelvType& inner = target.stripOptional();
  const bool primitive = isValuePrimitive(inner);
  const bool callback = !primitive && inner.getTag() == KelvType::Callable && returnsTypedValue(inner);
  const bool array = !primitive && !callback && inner.isArray();
  if (!primitive && !callback && !array) return false;

  parser::Node* parent = slot->parent;
  auto scope = slot->scope;
  // Cloned while the slot still holds the original expression, which the inner conversion below
  // rewrites.
  ExpressionPtr test = context_.createEqualityTest(true, dynamicCastExpression(*slot));
  ExpressionPtr empty;
  // NullableExistent repeats the source value, so null and undefined stay distinct; Existent
  // always yields undefined, and the other kinds yield null.
  switch (target.getOptionalKind()) {
    case type::Optional::NullableExistent:
      empty = dynamicCastExpression(*slot);
      break;
    case type::Optional::Existent:
      empty = nodes_.createUndefinedLiteral(scope);
      break;
    default:
      empty = nodes_.createNullLiteral(scope);
      break;
  }
  if (primitive) {
    coerceGenericResult(slot, inner);
  } else if (callback) {
    externalToCallback_->generate(slot, inner);
  } else {
    convertExternalArray(slot, inner);
  }
  ExpressionPtr conditional =
      nodes_.createConditionalExpression(std::move(test), std::move(slot), std::move(empty), target);
  // Only the primitive form is recorded, because coerceSameType is what consults the record, and
  // it deals with coercible targets.
  if (primitive) markConverted(conditional.get());
  replaceInSlot(slot, std::move(conditional), parent);
  return true;
}

void ConversionGeneratorImpl::coerceSameType(ExpressionPtr& slot, const KelvType& target, int flags) {
  // Without the flag a value of the right static type is taken as it is; types that keep their
  // representation need no work even with it.
  if ((flags & kCoerceSameType) == 0 || keepsRepresentation(target)) return;
  switch (slot->nodeKind()) {
    case parser::NodeKind::NullLiteral:
    case parser::NodeKind::UndefinedLiteral:
    case parser::NodeKind::StringLiteral:
    case parser::NodeKind::BooleanLiteral:
      return;
    // For int, 5 or -5 stays as written, while 3000000000 is out of range and goes on to the
    // coercion, where | 0 would make it -1294967296. A unary expression other than a negated
    // literal goes on as well.
    case parser::NodeKind::NumericLiteral:
    case parser::NodeKind::UnaryExpression:
      if (isIntegerLiteralOf(*slot, target)) return;
      break;
    // A cast around an already converted operand adds nothing to coerce, so the operand's record
    // answers for it.
    case parser::NodeKind::CastExpression:
      if (isConverted(parser::nodeCast<parser::CastExpression>(*slot).expression.get())) return;
      break;
    case parser::NodeKind::Identifier:
      if (readsConvertedLocal(*slot, target)) return;
      break;
    default:
      break;
  }
  // Asked after the switch, so expressions of the kinds that only broke out of it are still spared
  // a second coercion.
  if (isConverted(slot.get())) return;
  coerceGenericResult(slot, target);
}

void ConversionGeneratorImpl::convertToTypeOf(ExpressionPtr& slot, const KelvType& type) {
  if (!slot) return;
  // boxType serves only to find the type arguments; boxPrimitive receives the original type, which
  // may be none.
  const KelvType boxType = type.isNone() ? wrapperMapper_.wrapType(ga::getTypeOrNone(*slot)) : type;
  if (boxType.hasTypeArguments()) {
    for (const GenericArgType& argument : *boxType.getTypeArguments()) {
      // Arguments that still contain a generic parameter are not registered, as they name no
      // concrete type yet.
      if (!typeUtils_.containsGenericParameter(argument.type)) rttiHelper_.registerType(argument.type);
    }
  }
  parser::Node* parent = slot->parent;
  replaceInSlot(slot, context_.boxPrimitive(std::move(slot), type), parent);
}

void ConversionGeneratorImpl::createValueOf(ExpressionPtr& slot) {
  if (!slot) return;
  parser::Node* parent = slot->parent;
  const KelvType& type = ga::getTypeOrNone(*slot).stripOptional();
  // The optional layer is stripped first, so an optional struct is looked up by its struct symbol.
  // When no valueOf is found the slot keeps its expression, and the caller is not told.
  SymbolPtr valueOf = type.isStructLike() ? stdlib_.findMemberNamed(type.getSymbol(), "valueOf", {}) : nullptr;
  if (!valueOf) return;
  replaceInSlot(slot, nodes_.createSymbolCall(std::move(slot), valueOf, {}), parent);
}

void ConversionGeneratorImpl::finish() {
  // Each callback commits one helper declared by declareHelperFunction, whose body has been filled
  // in by this time.
  TransformationHelper::runPendingCallbacks(pendingCallbacks_);
  callbackToExternal_->finish();
  externalToCallback_->finish();
}

std::unique_ptr<IConversionGenerator> createConversionGenerator(
    StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, ITypeUtils& typeUtils, TypeCheckerServices& checker,
    TransformationHelper& context, IRttiGeneratorHelper& rttiHelper, IEnumUtils& enumUtils) {
  return std::make_unique<ConversionGeneratorImpl>(stdlib, wrapperMapper, typeUtils, checker, context, rttiHelper,
                                                   enumUtils);
}

}  // namespace kelv::frontend
