// Placeholder bodies that leave the tree as it is until each lowering lands.
#include "frontend/statements/exceptions_stack_generator.h"
#include "frontend/statements/for_each_generator.h"
#include "frontend/statements/native_method_generator.h"
#include "frontend/statements/try_catch_transformer.h"

namespace kelv::frontend {

namespace {

// Holds no state between calls: the loops and the statement slots passed in are left alone, and
// finish has nothing pending to complete.
class NoForEachGenerator : public IForLoopsTransformHelper {
 public:
  void lowerForEach(parser::ForEachStatement&, const std::vector<StatementSlot>&) override {}
  void lowerForIn(parser::ForInStatement&, StatementSlot) override {}
  void finish() override {}
};

// The declaration passed in keeps its body and modifiers.
class NoNativeMethodGenerator : public INativeMethodGenerator {
 public:
  void generate(parser::FunctionDeclaration&) override {}
};

// The try statement stays in place with its catch clauses untouched.
class NoTryCatchTransformer : public ITryCatchTransformer {
 public:
  void transform(parser::TryStatement&) override {}
};

// Returns without walking the programs.
class NoExceptionsStackGenerator : public IExceptionsStackGenerator {
 public:
  void generate(Programs&) override {}
};

}  // namespace

// None of the references is kept, so the generator may outlive all of them; the caller owns it.
std::unique_ptr<IForLoopsTransformHelper> createForEachGenerator(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                                 TransformationHelper&, IConversionGenerator&) {
  return std::make_unique<NoForEachGenerator>();
}

// As above, the arguments only satisfy the signature and the result does not depend on them.
std::unique_ptr<INativeMethodGenerator> createNativeMethodGenerator(StdlibSymbols&, ModifiersResolver&,
                                                                    TransformationHelper&) {
  return std::make_unique<NoNativeMethodGenerator>();
}

// Each call gives a separate object with no state, so sharing one or creating several makes no
// difference.
std::unique_ptr<ITryCatchTransformer> createTryCatchTransformer(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                                TransformationHelper&) {
  return std::make_unique<NoTryCatchTransformer>();
}

// The caller gets sole ownership, released through the virtual destructor of the interface.
std::unique_ptr<IExceptionsStackGenerator> createExceptionsStackGenerator(StdlibSymbols&, TransformationHelper&,
                                                                          TransformUtils&) {
  return std::make_unique<NoExceptionsStackGenerator>();
}

}  // namespace kelv::frontend
