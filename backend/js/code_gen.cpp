/*
 * Collects the generator's inputs in one settings record, then builds a generator from it. Setters
 * may come in any order or be left out, and a repeated call replaces the earlier value. Arguments
 * passed by reference are kept as addresses, so the objects behind them must outlive the generator
 * and not just the builder.
 */
#include "backend/js/code_gen.h"

#include "backend/js/code_gen_impl.h"

namespace kelv::backend::js {

namespace {

class CodeGenBuilderImpl : public ICodeGen::IBuilder {
 public:
  IBuilder& setOutputStream(std::ostream& out) override { return set(s_.out, &out); }
  IBuilder& setUsedNames(NameSet& names) override { return set(s_.usedNames, &names); }
  IBuilder& setGlobalNames(NameSet& names) override { return set(s_.globalNames, &names); }
  // Any non-zero value turns source-map mode on: 2 does the same as 1.
  IBuilder& setDebug(std::uint8_t debug) override { return set(s_.debug, debug != 0); }
  // No setter puts this back to false, so a builder reused after it goes on building compact
  // generators.
  IBuilder& setCompact() override { return set(s_.compact, true); }
  IBuilder& setMainProgram(parser::Program* mainProgram) override { return set(s_.mainProgram, mainProgram); }
  IBuilder& setPrograms(frontend::Programs& programs) override { return set(s_.programs, &programs); }
  IBuilder& setDependencyGraph(frontend::DirectedGraph<symbol_table::Symbol*>& graph) override {
    return set(s_.dependencyGraph, &graph);
  }
  IBuilder& setDeadCodeRecord(const frontend::DceResult& record) override { return set(s_.deadCode, &record); }
  IBuilder& setStdlibSymbols(frontend::StdlibSymbols* stdlib) override { return set(s_.stdlib, stdlib); }
  IBuilder& setWrapperMapper(frontend::PrimitiveWrapperMapper* wrappers) override { return set(s_.wrappers, wrappers); }
  IBuilder& setModifiersResolver(frontend::ModifiersResolver* modifiers) override {
    return set(s_.modifiers, modifiers);
  }
  IBuilder& setDiagnostics(common::ErrorReporter& diagnostics) override { return set(s_.diagnostics, &diagnostics); }
  IBuilder& setMultiImplInfo(frontend::MultiImplInterfaceInfo* info) override { return set(s_.multiImplInfo, info); }
  // The builder stays usable: the generator gets a copy of the settings.
  std::unique_ptr<ICodeGen> build() override { return std::make_unique<CodeGenImpl>(s_); }

 private:
  // Returning the builder from here is what lets a setter be one expression and calls chain.
  template <typename T, typename V>
  IBuilder& set(T& field, V&& value) {
    field = std::forward<V>(value);
    return *this;
  }
  CodeGenSettings s_;
};

}  // namespace

std::unique_ptr<ICodeGen::IBuilder> ICodeGen::IBuilder::create() { return std::make_unique<CodeGenBuilderImpl>(); }

}  // namespace kelv::backend::js
