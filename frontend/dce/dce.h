#pragma once
#include <memory>
#include <vector>

#include "frontend/dce/dce_result.h"
#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Program;
}

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class MultiImplInterfaceInfo;

// Whole-program usage analysis from the main file. One object serves a compilation: `run`
// inside the first lowering phase, `analyze` after it and again after the second phase.
class Dce {
 public:
  // What `run` hands to the first lowering phase.
  struct RunResult {
    RunResult();
    RunResult(RunResult&&) noexcept;
    RunResult& operator=(RunResult&&) noexcept;
    ~RunResult();

    std::unique_ptr<MultiImplInterfaceInfo> takeMultiImplInterfaceInfo();

    StdlibSymbols* stdlib = nullptr;
    TypeUnifier typeUnifier;
    std::unique_ptr<MultiImplInterfaceInfo> multiImplInfo;
  };

  static std::unique_ptr<Dce> create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                     std::vector<symbol_table::Symbol*>& staticConstructors,
                                     common::ErrorReporter& diagnostics);
  Dce(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
      common::ErrorReporter& diagnostics);
  ~Dce();
  Dce(const Dce&) = delete;
  Dce& operator=(const Dce&) = delete;

  // The first analysis: type flows for the dictionaries and the multiply implemented
  // interfaces. Nothing is marked used.
  RunResult run(parser::Program* mainProgram, Programs& programs);
  // What the caller reads of an analysis: the type classes (which types ever meet) are read
  // only by the second lowering phase.
  enum Reads : std::uint32_t { UsageAndTypeClasses = 0, UsageOnly = 1 };
  // Replaces `state` by what the main program reaches; reports warning 17. Without a main
  // program `state` is left as it is. With UsageOnly the state's type classes stay empty.
  void analyze(parser::Program* mainProgram, Programs& programs, DceResult& state, Reads reads = UsageAndTypeClasses);

  class PImpl;

 private:
  std::unique_ptr<PImpl> impl_;
};

}  // namespace kelv::frontend
