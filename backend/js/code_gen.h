#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "backend/js/name_set.h"
#include "common/directed_graph.h"
#include "frontend/dce/dce.h"
#include "frontend/programs.h"
#include "sourcemap/source_map.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::frontend {
class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class MultiImplInterfaceInfo;
}  // namespace kelv::frontend

namespace kelv::backend::js {

// Writes the lowered programs as one JavaScript text: a header comment, then one line.
class ICodeGen {
 public:
  virtual ~ICodeGen() = default;
  virtual void generate() = 0;
  // Source-map mode only, after generate.
  virtual sourcemap::SourceMap getSourceMap() = 0;
  // The text written, moved out (once, after generate): no copy through a stream.
  virtual std::string takeText() = 0;

  // Collects what the generator borrows; every setter returns the builder.
  class IBuilder {
   public:
    virtual ~IBuilder() = default;
    virtual IBuilder& setOutputStream(std::ostream& out) = 0;
    virtual IBuilder& setUsedNames(NameSet& names) = 0;
    virtual IBuilder& setGlobalNames(NameSet& names) = 0;
    virtual IBuilder& setDebug(std::uint8_t debug) = 0;
    virtual IBuilder& setCompact() = 0;
    virtual IBuilder& setMainProgram(parser::Program* mainProgram) = 0;
    virtual IBuilder& setPrograms(frontend::Programs& programs) = 0;
    virtual IBuilder& setDependencyGraph(frontend::DirectedGraph<symbol_table::Symbol*>& graph) = 0;
    // Borrowed like the rest, not copied: the record outlives the generator.
    virtual IBuilder& setDeadCodeRecord(const frontend::DceResult& record) = 0;
    virtual IBuilder& setStdlibSymbols(frontend::StdlibSymbols* stdlib) = 0;
    virtual IBuilder& setWrapperMapper(frontend::PrimitiveWrapperMapper* wrappers) = 0;
    virtual IBuilder& setModifiersResolver(frontend::ModifiersResolver* modifiers) = 0;
    virtual IBuilder& setDiagnostics(common::ErrorReporter& diagnostics) = 0;
    virtual IBuilder& setMultiImplInfo(frontend::MultiImplInterfaceInfo* info) = 0;
    virtual std::unique_ptr<ICodeGen> build() = 0;

    static std::unique_ptr<IBuilder> create();
  };
};

}  // namespace kelv::backend::js
