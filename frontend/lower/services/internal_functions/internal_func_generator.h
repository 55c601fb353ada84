#pragma once
#include <memory>

namespace kelv::parser {
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::symbol_table {
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class KelvType;
class StdlibSymbols;
class TransformationHelper;

// Supplies what the compiler knows of some library functions: the bodies of the INTERNAL
// toString methods of System.Object and System.Exception, and a getter of System.Function's
// length per callable type, whose value the type fixes.
class IInternalFuncGenerator {
 public:
  virtual ~IInternalFuncGenerator() = default;
  // Fills the body of a known INTERNAL function and clears its flag; leaves any other alone.
  virtual void generate(parser::FunctionDeclaration& function) = 0;
  // The member a `length` read on a value of the callable type is redirected to.
  virtual std::shared_ptr<symbol_table::Symbol> getFunctionLengthGetter(const KelvType& type) = 0;
};

std::unique_ptr<IInternalFuncGenerator> createInternalFuncGenerator(StdlibSymbols& stdlib,
                                                                    TransformationHelper& helper);

}  // namespace kelv::frontend
