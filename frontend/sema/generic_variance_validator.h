#pragma once
#include <memory>

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct MemberExpression;
struct ForEachStatement;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ITypeUtils;

// What an object instantiated with a variance allows: a covariant (descend) argument may
// only be read from, a contravariant (ascend) one only written to.
class IGenericVarianceValidator {
 public:
  virtual ~IGenericVarianceValidator() = default;
  // A method named through an object whose type has generic arguments (5102, 5103).
  virtual void checkMethodUse(parser::MemberExpression& member, common::ErrorReporter& diagnostics) = 0;
  // object[index] on an array or dictionary (5104, 5105).
  virtual void checkIndexAccess(parser::MemberExpression& member, common::ErrorReporter& diagnostics) = 0;
  // The iterated collection of a foreach loop (5107).
  virtual void checkForEachSource(parser::ForEachStatement& loop, common::ErrorReporter& diagnostics) = 0;
};

std::unique_ptr<IGenericVarianceValidator> createGenericVarianceValidator(StdlibSymbols& stdlib,
                                                                          PrimitiveWrapperMapper& wrappers,
                                                                          ITypeUtils& typeUtils);

}  // namespace kelv::frontend
