#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class ITypeUtils;
class TransformationHelper;
class IConversionGenerator;

// Generic code returns uncoerced JavaScript values: the first pass coerces the results of calls
// into generic code, the second re-applies each primitive parameter's conversion on entry.
class ICoercionInserter {
 public:
  virtual ~ICoercionInserter() = default;
  virtual void insertGenericCallCoercions(Programs& programs) = 0;
  virtual void insertParameterConversions(Programs& programs) = 0;
  // The second pass's work on one function (declaration, expression or constructor; other
  // nodes are left alone), for a walk that another pass already makes.
  virtual void convertParametersOf(parser::Node& function) = 0;
};

std::unique_ptr<ICoercionInserter> createCoercionInserter(ITypeUtils& typeUtils, TransformationHelper& context,
                                                          IConversionGenerator& conversions);

}  // namespace kelv::frontend
