#pragma once
#include <cstdint>
#include <memory>

#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

// Decides the kind of every program and the main file of the compilation.
class IFileTypes {
 public:
  virtual ~IFileTypes() = default;
  virtual void compute(common::ErrorReporter& diagnostics, Programs& programs) = 0;
  // 0 for a module file.
  virtual std::uint32_t getFileType(const parser::Program& program) const = 0;
  virtual parser::Program* getMainFile() const = 0;

  static std::unique_ptr<IFileTypes> create(bool option);
};

}  // namespace kelv::frontend
