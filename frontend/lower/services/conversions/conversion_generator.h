#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct Node;
struct Expression;
struct Statement;
struct Parameter;
struct BlockStatement;
}  // namespace kelv::parser

namespace kelv::symbol_table {
class Scope;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ITypeUtils;
class IEnumUtils;
class IRttiGeneratorHelper;
class TransformationHelper;
struct TypeCheckerServices;

// Bits of the flags argument of IConversionGenerator::convert.
enum ConversionFlags : int {
  kConvertNoFlags = 0,
  kCoerceSameType = 1,     // coerce a primitive even when it already has the target type
  kUnsafeCastFallback = 2  // wrap in unsafe_cast<T> when no conversion applies
};

// Decides which run-time conversion a value of a known type needs to become a value of a target
// type, and rewrites the expression in its slot into the tree that performs it.
class IConversionGenerator {
 public:
  virtual ~IConversionGenerator() = default;
  // The slot is rewritten in place; the new expression keeps the old one's parent. Statements a
  // conversion needs before the expression go to `statements` when it is given.
  virtual void convert(std::unique_ptr<parser::Expression>& expression, const KelvType& targetType,
                       std::vector<std::unique_ptr<parser::Statement>>* statements, int flags = 0) = 0;
  // Inserts p = <conversion of p>; at `position` of the body for each primitive parameter.
  virtual void convertParameters(std::vector<std::unique_ptr<parser::Parameter>>& parameters,
                                 parser::BlockStatement& body, std::size_t position) = 0;
  // Boxes into `type`, or into the wrapper class of the expression's type for the none type.
  virtual void convertToTypeOf(std::unique_ptr<parser::Expression>& expression, const KelvType& type) = 0;
  // x.valueOf()
  virtual void createValueOf(std::unique_ptr<parser::Expression>& expression) = 0;
  // The primitive conversion of `targetType` when it has one (x | 0, x + '', ...).
  virtual void coerceGenericResult(std::unique_ptr<parser::Expression>& expression, const KelvType& targetType) = 0;
  virtual bool needsCoercion(const KelvType& type) const = 0;
  // An int or unsigned int product `a * b` whose exact value may pass 2^53 becomes the call of a
  // helper that gives it modulo 2^32; any other expression is left as it is.
  virtual void multiplyExactly(std::unique_ptr<parser::Expression>& expression) = 0;
  // The operand of a conversion made here, or null.
  virtual parser::Expression* findConvertedType(parser::Expression* expression) const = 0;
  // Completes and inserts the helper functions made so far.
  virtual void finish() = 0;
  // The default value of `type`.
  virtual std::unique_ptr<parser::Expression> topCast(const KelvType& type,
                                                      const std::shared_ptr<symbol_table::Scope>& scope) = 0;
};

std::unique_ptr<IConversionGenerator> createConversionGenerator(
    StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, ITypeUtils& typeUtils, TypeCheckerServices& checker,
    TransformationHelper& context, IRttiGeneratorHelper& rttiHelper, IEnumUtils& enumUtils);

// A primitive whose expressions always evaluate to its JavaScript representation: every operation
// of a string or double yields a string or number, and long, unsigned long and float convert by
// identity. A value of such a static type needs no conversion into that same type; integer
// arithmetic leaves results out of range, and bool's & | ^ yield numbers, until they are converted.
bool keepsRepresentation(const KelvType& type);
// An integer literal c or -c whose value lies in the range of the integer type `type`: its text is
// already the converted value.
bool isIntegerLiteralOf(const parser::Expression& expression, const KelvType& type);

// The clone of a node as an owned expression; empty when the clone is not an expression.
std::unique_ptr<parser::Expression> dynamicCastExpression(const parser::Node& node);

// A primitive type other than null and void: generic code returns such values uncoerced.
bool needsPrimitiveCoercion(const KelvType& type);

}  // namespace kelv::frontend
