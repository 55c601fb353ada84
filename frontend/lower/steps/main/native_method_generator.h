#pragma once
#include <memory>

namespace kelv::parser {
struct FunctionDeclaration;
}

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class TransformationHelper;

// Gives a NATIVE library method the body that forwards to the JavaScript method of the same
// name on the wrapped value, and marks it for inlining.
class INativeMethodGenerator {
 public:
  virtual ~INativeMethodGenerator() = default;
  // Whether `generate` gives the method its forwarding body, throwing the written one away.
  virtual bool replacesBody(parser::FunctionDeclaration& function) = 0;
  virtual void generate(parser::FunctionDeclaration& function) = 0;
};

std::unique_ptr<INativeMethodGenerator> createNativeMethodGenerator(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                                                    TransformationHelper& context);

}  // namespace kelv::frontend
