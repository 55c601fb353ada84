#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class TransformationHelper;
struct DceResult;
struct ConstructorStatementRecord;

// After elimination: a class that still uses two or more constructor overloads gets one plain
// constructor without parameters, and each used overload becomes an init function taking the
// new object as its first parameter `self` and returning it; `new` expressions and delegation
// calls that chose such an overload call its function instead.
class IOverloadConstructorsTransformer {
 public:
  virtual ~IOverloadConstructorsTransformer() = default;
  // Returns the init functions made per class, for the field initialization.
  virtual ConstructorStatementRecord transform(Programs& programs, parser::Program* mainProgram) = 0;
};

std::unique_ptr<IOverloadConstructorsTransformer> createOverloadConstructorsTransformer(TransformationHelper& context,
                                                                                        DceResult& usage);

}  // namespace kelv::frontend
