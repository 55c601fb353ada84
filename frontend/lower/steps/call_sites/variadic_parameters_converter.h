#pragma once
#include <memory>

#include "frontend/lower/kit/call_site_walk.h"
#include "frontend/programs.h"

namespace kelv::parser {
struct CallExpression;
struct NewExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;

// Packs the arguments in a variadic position into one array literal, as the generated
// JavaScript passes them, and gives the callee the equivalent non-variadic type.
// As a call site rewriter it can share its walk with the passes right after it.
class IVariadicParametersConverter : public ICallSiteRewriter {
 public:
  virtual void run(Programs& programs) = 0;
};

// The packing of one call or new expression, in place.
class IVariadicParametersOptimizeGenerator {
 public:
  virtual ~IVariadicParametersOptimizeGenerator() = default;
  virtual void convertCall(parser::CallExpression& call) = 0;
  virtual void convertNew(parser::NewExpression& expression) = 0;
};

std::unique_ptr<IVariadicParametersConverter> createVariadicParametersConverter(StdlibSymbols& stdlib,
                                                                                PrimitiveWrapperMapper& wrapperMapper,
                                                                                TransformationHelper& helper);
std::unique_ptr<IVariadicParametersOptimizeGenerator> createVariadicParametersOptimizeGenerator(
    StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, TransformationHelper& helper);

}  // namespace kelv::frontend
