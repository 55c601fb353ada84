/*
 * Declares the interface through which the last tree pass before JavaScript output is made and
 * run: create hands the caller an instance it owns, and run takes all programs together with the
 * main one.
 */
#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {
class ModifiersResolver;
struct TransformationContext;
struct DceResult;
}  // namespace kelv::frontend

namespace kelv::backend::js {

// Last adjustments of the lowered trees for JavaScript output.
class IJavaScriptAstTransformer {
 public:
  // Virtual because the implementation is destroyed through a pointer to this interface.
  virtual ~IJavaScriptAstTransformer() = default;
  virtual void run(frontend::Programs& programs, parser::Program* mainProgram) = 0;

  static std::unique_ptr<IJavaScriptAstTransformer> create(frontend::ModifiersResolver& modifiers,
                                                           frontend::TransformationContext* context,
                                                           frontend::DceResult& dceState);
};

}  // namespace kelv::backend::js
