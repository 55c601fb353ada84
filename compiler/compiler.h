#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/dce/dce.h"
#include "frontend/programs.h"
#include "sourcemap/source_map.h"

namespace kelv::frontend {
class StdlibSymbols;
}

namespace kelv::compiler {

// One input as the driver read it.
struct SourceFile {
  std::string path;
  std::string content;
  bool isSystem = false;
};

struct CompileResult {
  sourcemap::SourceMap sourceMap{"", "", false};
  common::ErrorReporter diagnostics;
};

// Carries one compilation: owns every product and runs the phases behind their gates.
class ICompiler {
 public:
  virtual ~ICompiler() = default;
  virtual CompileResult& compile(CompileResult& result, const std::vector<SourceFile>& files, std::string& text,
                                 bool debug) = 0;
  // The same for inputs the caller gives up: each text is released once its file is parsed, so
  // that a large compile's peak holds no source text.
  virtual CompileResult& compile(CompileResult& result, std::vector<SourceFile>&& files, std::string& text,
                                 bool debug) = 0;
  virtual void setSourceMaps() = 0;
  virtual void setCodeGenOption() = 0;
  virtual void setSkipJavaScriptTransform() = 0;
  virtual void disableStandardLibrary() = 0;
  virtual void setFileTypesOption() = 0;
  virtual void setState(frontend::DceResult& state) = 0;
  virtual bool frontEnd(const std::vector<SourceFile>& files) = 0;
  virtual bool compileToString(const std::vector<SourceFile>& files, std::string& text) = 0;
  virtual bool parseOnly(const std::vector<SourceFile>& files, std::uint8_t option) = 0;
  virtual void link() = 0;
  virtual void typeCheck() = 0;
  virtual void semanticAnalysis() = 0;
  virtual void flowAnalysis() = 0;
  virtual bool transformPhase1() = 0;
  virtual void runDce() = 0;
  virtual bool transformPhase2() = 0;
  virtual std::string generateCode() = 0;
  virtual frontend::Programs& getPrograms() = 0;
  virtual frontend::Programs takePrograms() = 0;
  virtual std::unique_ptr<frontend::StdlibSymbols> takeStdlibSymbols() = 0;
  virtual frontend::StdlibSymbols* getStdlibSymbols() = 0;
  virtual frontend::DceResult takeState() = 0;
  virtual frontend::DceResult& state() = 0;
  virtual sourcemap::SourceMap takeSourceMap() = 0;
  virtual bool hasErrors() const = 0;
  virtual bool hasWarnings() const = 0;
  virtual void clearDiagnostics() = 0;
  virtual common::ErrorReporter& getDiagnostics() = 0;
  virtual common::ErrorReporter takeDiagnostics() = 0;

  static std::unique_ptr<ICompiler> create();
  // For a process about to exit: the compiler and its trees stay as they are instead of being
  // taken apart piece by piece (torn down under the address sanitizer, whose leak checker cannot
  // follow a type's tagged object word).
  static void keepUntilExit(std::unique_ptr<ICompiler> compiler);
};

}  // namespace kelv::compiler
