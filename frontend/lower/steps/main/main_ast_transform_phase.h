#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class ITypeUtils;
struct TypeCheckerServices;
class TransformUtils;
class TransformationHelper;
class IRttiGeneratorHelper;
class IClosureGenerator;
class IInternalFuncGenerator;
class IConversionGenerator;

// The walk that rewrites what Kelvar means differently from JavaScript: property reads and
// writes, compound assignments and increments on narrow types, static members, casts,
// regular expressions, default initializers and conversions where values change form.
class IMainAstTransformPhase {
 public:
  virtual ~IMainAstTransformPhase() = default;
  virtual void run(Programs& programs) = 0;
};

// The checker record is accepted for symmetry with the conversion generator and not kept.
std::unique_ptr<IMainAstTransformPhase> createMainAstTransformPhase(
    StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, ModifiersResolver& modifiers, ITypeUtils& typeUtils,
    TypeCheckerServices& checkerRecord, TransformUtils& transformUtils, TransformationHelper& context,
    IRttiGeneratorHelper& rttiHelper, IClosureGenerator& closureGenerator,
    IInternalFuncGenerator& internalFunctionGenerator, IConversionGenerator& conversionGenerator);

}  // namespace kelv::frontend
