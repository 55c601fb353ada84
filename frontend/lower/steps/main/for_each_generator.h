#pragma once
#include <memory>
#include <vector>

namespace kelv::parser {
struct Statement;
struct ForEachStatement;
struct ForInStatement;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;
class IConversionGenerator;
class KelvType;

// An array of any kind (plain, mixed, nested external): the loops and the main step's element
// accesses treat them alike.
bool isArrayLike(const KelvType& type);

// Rewrites foreach and for-in loops over arrays, dictionaries and untyped values into plain
// JavaScript loops with typed element bindings.
class IForLoopsTransformHelper {
 public:
  using StatementSlot = std::unique_ptr<parser::Statement>*;

  virtual ~IForLoopsTransformHelper() = default;
  // `statementSlots` is the walker's stack of statement slots; its top holds the loop.
  virtual void lowerForEach(parser::ForEachStatement& statement, const std::vector<StatementSlot>& statementSlots) = 0;
  virtual void lowerForIn(parser::ForInStatement& statement, StatementSlot slot) = 0;
  // Adds the members created on the way, once every program was walked.
  virtual void finish() = 0;
};

std::unique_ptr<IForLoopsTransformHelper> createForEachGenerator(StdlibSymbols& stdlib,
                                                                 PrimitiveWrapperMapper& wrapperMapper,
                                                                 TransformationHelper& context,
                                                                 IConversionGenerator& conversionGenerator);

}  // namespace kelv::frontend
