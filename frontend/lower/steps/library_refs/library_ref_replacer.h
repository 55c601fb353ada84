#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "frontend/programs.h"

namespace kelv::parser {
struct CallExpression;
struct MemberExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;
class ToStringGenerator;
class IInternalFuncGenerator;

// Redirects references to generic library methods to forms specialised on the static type at
// the place of use: toString and join of containers, sort of arrays of primitives, length of
// typed functions, console log/error of objects (explicit toString calls) and trace (log with
// a source-position label). Does nothing without the standard library.
class FuncSpecializedRefReplacer {
 public:
  virtual ~FuncSpecializedRefReplacer() = default;
  virtual void run(Programs& programs) = 0;
  // The work of run for a whole-tree walk that another pass makes: before the children of
  // each call, after those of each member access.
  virtual void beforeCall(parser::CallExpression& call) = 0;
  virtual void afterMember(parser::MemberExpression& member) = 0;

  // programCounts: programs per file name, for the position labels of trace.
  static std::unique_ptr<FuncSpecializedRefReplacer> create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                            TransformationHelper& context, ToStringGenerator& toStrings,
                                                            IInternalFuncGenerator& internalFunctions,
                                                            const std::unordered_map<std::string, int>& programCounts);
};

}  // namespace kelv::frontend
