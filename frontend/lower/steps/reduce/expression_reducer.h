#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class TransformationHelper;

// Removes conversions repeated on their own result ((x | 0) | 0, !!!x, ...) and folds
// concatenations of string literals.
class IExpressionReducer {
 public:
  virtual void reduce(Programs& programs) = 0;
  virtual ~IExpressionReducer() = default;
};

std::unique_ptr<IExpressionReducer> createExpressionReducer(StdlibSymbols& stdlib, TransformationHelper& helper);

}  // namespace kelv::frontend
