#pragma once
#include <memory>

#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct BinaryExpression;
struct ForInStatement;
struct ForEachStatement;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TypeConversionRules;

// Relates the left-hand side of `in`, for-in and foreach to its container: keys for the
// first two, elements for foreach. A left-hand side declared auto gets its type here.
class IForInEachTypeValidator {
 public:
  virtual ~IForInEachTypeValidator() = default;
  // True when accepted; the caller types the expression bool, else the error type.
  virtual bool checkInOperator(const KelvType& leftType, const KelvType& containerType,
                               parser::BinaryExpression& node) = 0;
  virtual bool checkForIn(const KelvType& leftType, const KelvType& containerType, parser::ForInStatement& node) = 0;
  // The none type when accepted, the error type otherwise.
  virtual KelvType checkForEach(const KelvType& elementType, const KelvType& containerType,
                                parser::ForEachStatement& node) = 0;
};

std::unique_ptr<IForInEachTypeValidator> createForInEachTypeValidator(StdlibSymbols& stdlib,
                                                                      PrimitiveWrapperMapper& wrappers,
                                                                      TypeConversionRules& rules,
                                                                      common::ErrorReporter& reporter);

}  // namespace kelv::frontend
