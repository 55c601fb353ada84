#include "frontend/inline/inliner.h"

#include "frontend/inline/call_inliner.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

void inlineCalls(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils&,
                 TransformationHelper& context, TypeUnifier& unifier) {
  CallInliner inliner(stdlib, modifiers, context);
  for (auto& program : programs) program->accept(inliner);
  TransformationHelper::runPendingCallbacks(inliner.pending);
  // A dictionary method still called as a method needs its wrapper object.
  if (!inliner.dictionaryMethodCallLeft) removeDictionaryWrappers(programs, stdlib, context, unifier);
}

}  // namespace kelv::frontend
