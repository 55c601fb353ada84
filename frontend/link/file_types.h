#pragma once
#include <cstdint>
#include <memory>

#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

// The kind of one program. Plain values: callers also compare them with numbers (0: module file).
struct FileType {
  enum Value : std::uint32_t {
    Module = 0,                // has a top-level module declaration
    Main = 1,                  // has top-level code
    InitializedExternals = 2,  // only externals, imports and empty statements; some external initialized
    DeclarationsOnly = 3,      // only externals, imports and empty statements; none initialized
  };
};

// Decides once per compilation the kind of every program and the main file, the program
// whose top-level code is the application's entry point. Points at programs it does not own.
class IFileTypes {
 public:
  virtual ~IFileTypes() = default;
  // Reports error 301 when no main file exists and 302 when several programs have top-level code.
  virtual void compute(common::ErrorReporter& diagnostics, Programs& programs) = 0;
  // Throws std::out_of_range for a program compute did not see.
  virtual FileType::Value getFileType(const parser::Program& program) const = 0;
  virtual parser::Program* getMainFile() const = 0;
  virtual bool isMainFile(const parser::Program& program) const = 0;
  // Empty statement, module declaration, external or import, looking through statement modifiers.
  virtual bool isModuleBodyStatement(const parser::Node& statement) const = 0;

  static std::unique_ptr<IFileTypes> create(bool option);
};

}  // namespace kelv::frontend
