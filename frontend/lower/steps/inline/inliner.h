#pragma once
#include <functional>
#include <vector>

#include "frontend/lower/kit/call_site_walk.h"
#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class ITypeUtils;
class TransformationHelper;
class TypeUnifier;

// Replaces calls of FORCE_INLINE (and, when their leading test holds, CONDITIONAL_INLINE)
// library functions by the expression they return with the arguments substituted; turns the
// methods of wrapper classes into free functions taking the wrapped value; then removes the
// wrappers of dictionaries that never meet System.Object.
// A following pass that only edits each function once its subtree is final may ride on the
// wrappers' walk: `afterFunction` is then called for every function declaration, function
// expression and constructor, innermost first, once the walk is done with it. Returns whether
// it was (false: that walk did not run, and the pass must walk on its own).
// The call-site rewriters of the step before ride on the inliner's first walk: each call, `new`
// and constructor is rewritten once its children are done, and a function before the inliner
// reads its body, so the inliner sees everything as after their own walk.
using FunctionHook = std::function<void(parser::Node&)>;
bool inlineCalls(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                 TransformationHelper& context, TypeUnifier& unifier, const FunctionHook& afterFunction = {},
                 const std::vector<ICallSiteRewriter*>& callSites = {});

}  // namespace kelv::frontend
