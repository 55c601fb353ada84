#pragma once
#include <functional>
#include <memory>

#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
struct CallExpression;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class ITypeUtils;
class TransformationHelper;
class IConversionGenerator;

// Whether the first pass below may coerce the call's result, the call standing in the given
// class (null outside every class): true of every call it rewrites with the conversion
// generator the pipeline uses, whose test of the type is needsPrimitiveCoercion. Moving a call
// into a temporary or a function of its declaration keeps the answer, and the function calls
// the splitter makes answer false.
bool mayCoerceGenericResult(const parser::CallExpression& call, const symbol_table::Symbol* enclosingClass,
                            ITypeUtils& typeUtils);

// Generic code returns uncoerced JavaScript values: the first pass coerces the results of calls
// into generic code, the second re-applies each primitive parameter's conversion on entry.
class ICoercionInserter {
 public:
  virtual ~ICoercionInserter() = default;
  // A program, module, class, function or constructor for which `mayHold` is false holds no
  // call to coerce: the walk skips it whole. Without it every declaration is walked.
  virtual void insertGenericCallCoercions(Programs& programs,
                                          const std::function<bool(const parser::Node&)>& mayHold = {}) = 0;
  virtual void insertParameterConversions(Programs& programs) = 0;
  // The second pass's work on one function (declaration, expression or constructor; other
  // nodes are left alone), for a walk that another pass already makes.
  virtual void convertParametersOf(parser::Node& function) = 0;
};

std::unique_ptr<ICoercionInserter> createCoercionInserter(ITypeUtils& typeUtils, TransformationHelper& context,
                                                          IConversionGenerator& conversions);

}  // namespace kelv::frontend
