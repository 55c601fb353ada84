#pragma once
#include <memory>

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct BinaryExpression;
struct CastExpression;
struct NewExpression;
struct Node;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;

// System.IComparable instantiated with System.Enumeration cannot be tested at run time: it
// is rejected as the type of a cast or of instanceof. The new and base-type walks report
// nothing; they see the same form where it is supported.
class IUnsupportedGenericValidator {
 public:
  virtual ~IUnsupportedGenericValidator() = default;
  virtual void checkNewExpression(parser::NewExpression& expression) = 0;
  virtual void checkCastExpression(parser::CastExpression& expression) = 0;
  virtual void checkBinaryExpression(parser::BinaryExpression& expression) = 0;
  // A class or interface declaration.
  virtual void checkBaseTypes(parser::Node& declaration) = 0;
};

std::unique_ptr<IUnsupportedGenericValidator> createUnsupportedGenericValidator(StdlibSymbols& stdlib,
                                                                                common::ErrorReporter& diagnostics);

}  // namespace kelv::frontend
