// Primitive conversions (x | 0, x + '', ...), default values and parameter entry conversions.
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "frontend/check/enum_utils.h"
#include "frontend/check/numeric_literals.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/conversions/conversion_generator_impl.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::BinaryExpression;
using parser::UnaryExpression;

namespace {

// char counts as an integer here, while bool and the 64-bit types do not; topCast handles those in
// branches of their own.
bool isIntegerDefault(const KelvType& type) {
  static const std::unordered_set<KelvType> integers = {
      KelvType::intType(),   KelvType::unsignedIntType(),   KelvType::byteType(), KelvType::signedByteType(),
      KelvType::shortType(), KelvType::unsignedShortType(), KelvType::charType()};
  return integers.count(type) != 0;
}

// These types get a bare 0 from topCast and, through keepsRepresentation, no entry conversion in
// convertParameters.
bool isUncheckedNumber(const KelvType& type) {
  return type == KelvType::longType() || type == KelvType::unsignedLongType() || type == KelvType::floatType() ||
         type == KelvType::doubleType();
}

}  // namespace

// True for types whose parameters are taken as they arrive. convertParameters skips them even
// where the table holds a real conversion, as it does for string and double.
bool keepsRepresentation(const KelvType& type) { return type == KelvType::stringType() || isUncheckedNumber(type); }

// Tells whether the expression is a literal already in the type's range, so that a conversion
// around it would change nothing. A unary operator other than minus, a nested minus or a literal
// without an integer value gives false.
bool isIntegerLiteralOf(const parser::Expression& expression, const KelvType& type) {
  // -c is the unary minus of the literal c.
  const parser::Expression* literal = &expression;
  bool negated = false;
  if (const auto* minus = parser::nodeAs<UnaryExpression>(literal)) {
    if (minus->op != UnaryExpression::Minus || !minus->argument) return false;
    literal = minus->argument.get();
    negated = true;
  }
  const auto* numeric = parser::nodeAs<parser::NumericLiteral>(literal);
  if (!numeric) return false;
  std::optional<std::int64_t> value = TransformationHelper::integerLiteralValue(*numeric);
  // The sign may come only from the unary minus, so a negative literal value is refused. This also
  // keeps the negation below from overflowing, since the negative of a non-negative 64-bit value
  // always fits. For signed byte, -128 is read as the value 128 with negated set and tested as
  // -128, while a plain 128 is tested as 128 and falls outside.
  if (!value || *value < 0) return false;
  return isInIntegerRange(type, negated ? -*value : *value);
}

ConversionGeneratorImpl::Conversion& ConversionGeneratorImpl::primitiveConversionSlot(const KelvType& type) {
  // The primitive kind is used directly as an index into primitiveConversions_, so a non-primitive
  // tag or a kind past the table must be stopped before the access.
  if (type.getTag() != KelvType::Primitive || type.getPrimitiveKind() >= kPrimitiveSlots) {
    throw std::logic_error("primitive conversion table: not a primitive type");
  }
  return primitiveConversions_[type.getPrimitiveKind()];
}

// Fills the table that applyPrimitiveConversion and coerceGenericResult apply. findConvertedType
// takes these same shapes apart again, so a change to the form of a conversion here needs the
// matching change in its branch there.
void ConversionGeneratorImpl::buildPrimitiveConversionTable() {
  // The stored lambdas outlive this call. Capturing this reference binds them to the creator
  // behind nodes_, which must live as long as the table; the local helper literal is captured by
  // value for the same reason.
  TypedNodeCreator& nodes = nodes_;
  auto literal = [&nodes](const ExpressionPtr& x, std::int64_t value) {
    return nodes.createNumericLiteral(value, x->scope, KelvType::intType());
  };
  // x op c, typed with the target
  auto binary = [&nodes, literal](std::uint32_t op, std::int64_t constant, KelvType type) -> Conversion {
    return [&nodes, literal, op, constant, type](ExpressionPtr x) -> ExpressionPtr {
      // The constant is built before x is moved, because literal reads x->scope and x is null
      // after the move.
      ExpressionPtr right = literal(x, constant);
      return nodes.createBinaryExpression(op, std::move(x), std::move(right), type);
    };
  };
  // (x << c) >> c
  auto shifted = [&nodes, literal](std::int64_t bits, KelvType type) -> Conversion {
    // Shifting left drops the high bits and the signed right shift copies the new top bit back
    // down. With 24 bits, 200 becomes -939524096 and then -56, which is 200 - 256; with 16 bits,
    // 40000 becomes -25536.
    return [&nodes, literal, bits, type](ExpressionPtr x) -> ExpressionPtr {
      ExpressionPtr first = literal(x, bits);
      ExpressionPtr second = literal(x, bits);
      ExpressionPtr left =
          nodes.createBinaryExpression(BinaryExpression::LeftShift, std::move(x), std::move(first), type);
      return nodes.createBinaryExpression(BinaryExpression::RightShift, std::move(left), std::move(second), type);
    };
  };
  // Returns the very node it was given, so these types get no wrapper in the output.
  auto identity = [](ExpressionPtr x) { return x; };

  primitiveConversionSlot(KelvType::boolType()) = [&nodes](ExpressionPtr x) -> ExpressionPtr {
    ExpressionPtr inner = nodes.createUnaryExpression(UnaryExpression::Not, std::move(x));
    return nodes.createUnaryExpression(UnaryExpression::Not, std::move(inner));
  };
  // The mask keeps the low 8 bits: 300 becomes 44 and -1 becomes 255.
  primitiveConversionSlot(KelvType::byteType()) = binary(BinaryExpression::BitAnd, 255, KelvType::byteType());
  primitiveConversionSlot(KelvType::signedByteType()) = shifted(24, KelvType::signedByteType());
  primitiveConversionSlot(KelvType::shortType()) = shifted(16, KelvType::shortType());
  primitiveConversionSlot(KelvType::unsignedShortType()) =
      binary(BinaryExpression::BitAnd, 65535, KelvType::unsignedShortType());
  primitiveConversionSlot(KelvType::charType()) = binary(BinaryExpression::BitAnd, 65535, KelvType::charType());
  // The bitwise operator brings its operand into the signed 32-bit range and drops a fraction: 3.7
  // becomes 3 and 2147483648 becomes -2147483648.
  primitiveConversionSlot(KelvType::intType()) = binary(BinaryExpression::BitOr, 0, KelvType::intType());
  // An unsigned shift by 0 reads the same 32 bits as a non-negative number: -1 becomes 4294967295.
  primitiveConversionSlot(KelvType::unsignedIntType()) =
      binary(BinaryExpression::UnsignedRightShift, 0, KelvType::unsignedIntType());
  primitiveConversionSlot(KelvType::stringType()) = [&nodes](ExpressionPtr x) -> ExpressionPtr {
    ExpressionPtr empty = nodes.createEmptyStringLiteral(x->scope);
    return nodes.createBinaryExpression(BinaryExpression::Add, std::move(x), std::move(empty), KelvType::stringType());
  };
  primitiveConversionSlot(KelvType::doubleType()) = [&nodes](ExpressionPtr x) -> ExpressionPtr {
    ExpressionPtr plus = nodes.createUnaryExpression(UnaryExpression::Plus, std::move(x));
    // findConvertedType picks its branch by the annotated type, so the plus node has to carry
    // double.
    ga::setType(*plus, KelvType::doubleType());
    return plus;
  };
  primitiveConversionSlot(KelvType::voidType()) = [&nodes](ExpressionPtr x) -> ExpressionPtr {
    ExpressionPtr callee = nodes.createIdentifier("void", true, x->scope, KelvType::externalType());
    std::vector<ExpressionPtr> arguments;
    arguments.push_back(std::move(x));
    return nodes.createCallExpression(std::move(callee), std::move(arguments));
  };
  primitiveConversionSlot(KelvType::longType()) = identity;
  primitiveConversionSlot(KelvType::unsignedLongType()) = identity;
  primitiveConversionSlot(KelvType::floatType()) = identity;
}

// Returns the bare conversion without marking it or setting its parent; callers such as
// convertParameters do the rest. A type without a conversion gives the expression back unchanged.
ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::applyPrimitiveConversion(ExpressionPtr expression,
                                                                                         const KelvType& type) {
  const Conversion* conversion = primitiveConversion(type);
  if (!conversion) return expression;
  return (*conversion)(std::move(expression));
}

// Replaces the expression in its slot by its converted form and marks it, which is what lets
// findConvertedType recognise it later. An empty slot or a type without a conversion leaves
// everything as it was.
void ConversionGeneratorImpl::coerceGenericResult(ExpressionPtr& slot, const KelvType& targetType) {
  if (!slot) return;
  const Conversion* conversion = primitiveConversion(targetType);
  if (!conversion) return;
  // The parent is read before the move, since the new root takes the old expression's place in the
  // tree and must point to the same parent.
  parser::Node* parent = slot->parent;
  slot = (*conversion)(std::move(slot));
  slot->parent = parent;
  markConverted(slot.get());
}

// void is excluded although the table has a conversion for it, so a caller that wants that one
// must ask for it directly.
bool needsPrimitiveCoercion(const KelvType& type) { return type.isPrimitive() && !type.isNull() && !type.isVoid(); }

bool ConversionGeneratorImpl::needsCoercion(const KelvType& type) const { return needsPrimitiveCoercion(type); }

// Undoes the table's wrapping: finds the operand inside a marked conversion and returns it if it
// already had the target type, which means the conversion was redundant. For a marked x | 0 of
// type int the result is x when x is an int, and null when x is a double. The pointer still
// belongs to the tree.
parser::Expression* ConversionGeneratorImpl::findConvertedType(parser::Expression* expression) const {
  if (expression == nullptr || !isConverted(expression)) return nullptr;
  const KelvType& type = ga::getTypeOrNone(*expression);
  parser::Expression* operand = nullptr;
  auto asBinary = [](parser::Expression* e) -> BinaryExpression* { return parser::nodeAs<BinaryExpression>(e); };
  auto asUnary = [](parser::Expression* e) -> UnaryExpression* { return parser::nodeAs<UnaryExpression>(e); };
  if (type == KelvType::boolType()) {
    if (auto* outer = asUnary(expression)) {
      if (auto* inner = outer->argument ? asUnary(outer->argument.get()) : nullptr) operand = inner->argument.get();
    }
  } else if (type == KelvType::doubleType()) {
    if (auto* plus = asUnary(expression)) operand = plus->argument.get();
  } else if (type == KelvType::stringType() || type == KelvType::intType() || type == KelvType::unsignedIntType() ||
             type == KelvType::byteType() || type == KelvType::unsignedShortType() || type == KelvType::charType()) {
    if (auto* binary = asBinary(expression)) operand = binary->left.get();
  } else if (type == KelvType::signedByteType() || type == KelvType::shortType()) {
    // The operand sits two levels down, as the left side of the inner shift in (x << c) >> c.
    if (auto* outer = asBinary(expression)) {
      if (auto* inner = outer->left ? asBinary(outer->left.get()) : nullptr) operand = inner->left.get();
    }
  } else if (type == KelvType::voidType()) {
    if (auto* call = parser::nodeAs<parser::CallExpression>(expression)) {
      if (!call->arguments.empty()) operand = call->arguments.front().get();
    }
  } else if (type == KelvType::longType() || type == KelvType::unsignedLongType() || type == KelvType::floatType()) {
    // The identity conversion added no node, so the marked expression is its own operand.
    operand = expression;
  }
  if (operand == nullptr) return nullptr;
  if (operand == expression || ga::getTypeOrNone(*operand) == type) return operand;
  return nullptr;
}

// Builds the default value of a type as a new literal. The order of the tests matters little among
// the primitives, but what none of them matches ends as undefined.
ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::topCast(const KelvType& type, const ScopePtr& scope) {
  if (type.isArray() || type.getTag() == KelvType::MixedArray || type.getTag() == KelvType::NestedExternalArray) {
    return nodes_.createArrayExpression({}, type, scope);
  }
  if (type.getTag() == KelvType::Optional) {
    if (type.isExistent()) return nodes_.createUndefinedLiteral(scope);
    return nodes_.createNullLiteral(scope);
  }
  if (type == KelvType::stringType()) return nodes_.createEmptyStringLiteral(scope);
  if (type == KelvType::boolType()) return nodes_.createBooleanLiteral(false, scope);
  // 0 is in the range of every integer type: its literal needs no conversion.
  if (isIntegerDefault(type)) return nodes_.createNumericLiteral(0, scope, type);
  if (isUncheckedNumber(type)) return nodes_.createNumericLiteral(0, scope, type);
  if (type.isStruct()) return nodes_.createNullLiteral(scope);
  // An enum defaults to the value of its first declared member, which need not be 0. Without a
  // declaration or members it falls back to 0.
  if (type.getTag() == KelvType::Enum) {
    const KelvType& underlying = type.getEnumUnderlyingType();
    std::int64_t first = 0;
    const auto& symbol = type.getEnumObj().symbol;
    auto* declaration = symbol ? dynamic_cast<parser::EnumDeclaration*>(symbol->node) : nullptr;
    if (declaration != nullptr && !declaration->members.empty() && declaration->members.front()) {
      first = enumUtils_.enumeratorValue(*declaration->members.front());
    }
    ExpressionPtr value = nodes_.createNumericLiteral(first, scope, underlying);
    // A first value that is a plain literal within the underlying type stays bare; one outside its
    // range is wrapped in the conversion.
    if (!isIntegerLiteralOf(*value, underlying)) coerceGenericResult(value, underlying);
    return value;
  }
  return nodes_.createUndefinedLiteral(scope);
}

// Inserts an assignment p = conversion(p) for each parameter that needs one, in parameter order,
// starting at the given position in the body.
void ConversionGeneratorImpl::convertParameters(std::vector<std::unique_ptr<parser::Parameter>>& parameters,
                                                parser::BlockStatement& body, std::size_t position) {
  StatementList statements;
  ScopePtr scope;
  // The scope's handle, found once for every parameter's name.
  symbol_table::ScopeHandle handle;
  for (auto& parameter : parameters) {
    if (!parameter) continue;
    const KelvType type = TypeCreator::typeOfParameter(*parameter, true);
    if (!needsCoercion(type) || keepsRepresentation(type)) continue;
    if (!scope) {
      // The scope is looked up when the first convertible parameter is met, so a function without
      // one gets no new child scope. The first statement's scope is preferred; an empty body gets
      // a child of its own scope.
      scope = !body.body.empty() && body.body.front() ? body.body.front()->scope.lock() : nullptr;
      if (!scope) {
        ScopePtr own = body.scope.lock();
        if (own) scope = own->createChildScope("");
      }
      handle = scope;
    }
    // Both names of the parameter are the same node: the second is a copy of the first.
    ExpressionPtr target = context_.createParameterIdentifier(*parameter, handle);
    // The copy has to be made before target is moved into the assignment below.
    ExpressionPtr value = parser::cloneAs(target);
    value = applyPrimitiveConversion(std::move(value), type);
    markConverted(value.get());
    statements.push_back(nodes_.createAssignmentStatement(std::move(target), std::move(value)));
  }
  if (statements.empty()) return;
  // Inserting past the end of a vector is undefined, so a position of 10 in a body of 3 statements
  // becomes 3, which appends.
  if (position > body.body.size()) position = body.body.size();
  for (auto& statement : statements) statement->parent = &body;
  body.body.insert(body.body.begin() + static_cast<std::ptrdiff_t>(position),
                   std::make_move_iterator(statements.begin()), std::make_move_iterator(statements.end()));
}

}  // namespace kelv::frontend
