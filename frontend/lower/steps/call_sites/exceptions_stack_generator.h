#pragma once
#include <memory>

#include "frontend/lower/kit/call_site_walk.h"
#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class TransformationHelper;
class TransformUtils;

// Gives every exception the JavaScript stack of the place where it is created: each `new` of
// an exception class passes one, exception constructors hand it on, System.Exception keeps it.
// As a call site rewriter it can share the walk of the passes right before it; it then
// rewrites nothing when the programs have no standard library (see isActive).
class IExceptionsStackGenerator : public ICallSiteRewriter {
 public:
  virtual void generate(Programs& programs) = 0;
  // Whether it has anything to do in these programs.
  virtual bool isActive() const = 0;
  // Whether it gives the constructor the stack parameter (then never a pure set constructor).
  virtual bool rewritesConstructor(const parser::ConstructorDeclaration& constructor) = 0;
};

std::unique_ptr<IExceptionsStackGenerator> createExceptionsStackGenerator(StdlibSymbols& stdlib,
                                                                          TransformationHelper& context,
                                                                          TransformUtils& transformUtils);

}  // namespace kelv::frontend
