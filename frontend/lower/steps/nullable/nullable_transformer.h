#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class TransformationHelper;
class ModifiersResolver;
class TransformUtils;
class IAstSplitter;
class MarkedDeclarations;

// Rewrites `?.`, `??`, `?=`, updates of optional targets and array element writes into
// plain conditionals and `if` statements.
class INullableTransformer {
 public:
  virtual ~INullableTransformer() = default;
  virtual void transform(Programs& programs) = 0;
  // The same, given where such operations stand: what holds none is not walked.
  virtual void transform(Programs& programs, const MarkedDeclarations& holders) = 0;
};

std::unique_ptr<INullableTransformer> createNullableTransformer(StdlibSymbols& stdlib, TransformationHelper& helper,
                                                                ModifiersResolver& modifiers, TransformUtils& utils,
                                                                IAstSplitter& splitter);

}  // namespace kelv::frontend
