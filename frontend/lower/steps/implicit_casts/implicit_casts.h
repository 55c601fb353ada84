#pragma once
#include <functional>

#include "frontend/programs.h"

namespace kelv::parser {
struct CallExpression;
struct MemberExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;
class TransformUtils;

// Makes every implicit conversion that changes a value's run-time representation an explicit
// cast, so that the later passes see each place where a value crosses such a boundary.
// The work of an earlier pass that only rewrites calls before their children and member
// accesses after theirs may ride on this walk (every call and member access is reached, in
// the order a whole-tree walk meets them): the casts then see what it made, as they would
// after its own walk.
struct RidingHooks {
  std::function<void(parser::CallExpression&)> beforeCall;
  std::function<void(parser::MemberExpression&)> afterMember;
};
void insertImplicitCasts(Programs& programs, StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper,
                         TransformationHelper& context, TransformUtils& utils, const RidingHooks& riding = {});

}  // namespace kelv::frontend
