#include "frontend/lower/steps/inline/inliner.h"

#include "frontend/lower/steps/inline/call_inliner.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

bool inlineCalls(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils&,
                 TransformationHelper& context, TypeUnifier& unifier, const FunctionHook& afterFunction,
                 const std::vector<ICallSiteRewriter*>& callSites) {
  CallInliner inliner(stdlib, modifiers, context, callSites);
  for (auto& program : programs) program->accept(inliner);
  TransformationHelper::runPendingCallbacks(inliner.pending);
  // A dictionary method still called as a method needs its wrapper object; the fields read
  // from pure set constructions are replaced all the same.
  return removeWrappers(programs, stdlib, context, unifier, !inliner.dictionaryMethodCallLeft, afterFunction);
}

}  // namespace kelv::frontend
