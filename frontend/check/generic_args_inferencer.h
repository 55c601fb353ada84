#pragma once
#include <memory>

#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct CallExpression;
}

namespace kelv::frontend {

class ITypeUtils;
class TypeConversionRules;

// Infers the generic arguments a call of a generic function leaves out from the argument
// types, and reports the parameters it cannot bind (5059) or binds inconsistently (5060).
class IGenericArgsInferencer {
 public:
  virtual ~IGenericArgsInferencer() = default;
  // Replaces the callable type with the one whose placeholder arguments are inferred; leaves
  // it unchanged unless the callee is a generic function declaration called without
  // explicit arguments.
  virtual void infer(KelvType& callable, parser::CallExpression& call, const TypeVector& argumentTypes,
                     common::ErrorReporter& reporter) = 0;
};

std::unique_ptr<IGenericArgsInferencer> createGenericArgsInferencer(ITypeUtils& typeUtils, TypeConversionRules& rules);

}  // namespace kelv::frontend
