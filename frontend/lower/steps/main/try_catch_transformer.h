#pragma once
#include <memory>

namespace kelv::parser {
struct TryStatement;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;

// Folds the typed catch clauses of a try statement into one JavaScript catch that tests the
// caught value clause by clause and rethrows what no clause takes.
class ITryCatchTransformer {
 public:
  virtual ~ITryCatchTransformer() = default;
  virtual void transform(parser::TryStatement& statement) = 0;
};

std::unique_ptr<ITryCatchTransformer> createTryCatchTransformer(StdlibSymbols& stdlib,
                                                                PrimitiveWrapperMapper& wrapperMapper,
                                                                TransformationHelper& context);

}  // namespace kelv::frontend
