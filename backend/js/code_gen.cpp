#include "backend/js/code_gen.h"

namespace kelv::backend::js {

namespace {

struct CodeGenSettings {
  std::ostream* out = nullptr;
  const NameSet* reservedNames = nullptr;
  const NameSet* uninitializedExternalNames = nullptr;
  bool sourceMaps = false;
  bool compactLayout = false;
  parser::Program* mainProgram = nullptr;
  frontend::Programs* programs = nullptr;
  frontend::DirectedGraph<symbol_table::Symbol*>* dependencyGraph = nullptr;
  frontend::DceResult dceState;
  frontend::StdlibSymbols* stdlib = nullptr;
  frontend::PrimitiveWrapperMapper* wrappers = nullptr;
  frontend::ModifiersResolver* modifiers = nullptr;
  common::ErrorReporter* diagnostics = nullptr;
  frontend::MultiImplInterfaceInfo* multiImplInfo = nullptr;
};

class CodeGenImpl : public ICodeGen {
 public:
  explicit CodeGenImpl(CodeGenSettings settings) : settings_(std::move(settings)) {}

  void generate() override {}
  sourcemap::SourceMap getSourceMap() override { return std::move(sourceMap_); }

 private:
  CodeGenSettings settings_;
  sourcemap::SourceMap sourceMap_{"", "", false};
};

class CodeGenBuilderImpl : public ICodeGen::IBuilder {
 public:
  IBuilder& setOutput(std::ostream& out) override { return set(s_.out, &out); }
  IBuilder& setReservedNames(const NameSet& names) override { return set(s_.reservedNames, &names); }
  IBuilder& setUninitializedExternalNames(const NameSet& names) override {
    return set(s_.uninitializedExternalNames, &names);
  }
  IBuilder& setSourceMaps(bool enabled) override { return set(s_.sourceMaps, enabled); }
  IBuilder& setCompactLayout() override { return set(s_.compactLayout, true); }
  IBuilder& setMainProgram(parser::Program* mainProgram) override { return set(s_.mainProgram, mainProgram); }
  IBuilder& setPrograms(frontend::Programs& programs) override { return set(s_.programs, &programs); }
  IBuilder& setDependencyGraph(frontend::DirectedGraph<symbol_table::Symbol*>& graph) override {
    return set(s_.dependencyGraph, &graph);
  }
  IBuilder& setDceResult(const frontend::DceResult& state) override { return set(s_.dceState, state); }
  IBuilder& setStdlibSymbols(frontend::StdlibSymbols* stdlib) override { return set(s_.stdlib, stdlib); }
  IBuilder& setWrapperMapper(frontend::PrimitiveWrapperMapper* wrappers) override { return set(s_.wrappers, wrappers); }
  IBuilder& setModifiersResolver(frontend::ModifiersResolver* modifiers) override {
    return set(s_.modifiers, modifiers);
  }
  IBuilder& setErrorReporter(common::ErrorReporter& diagnostics) override { return set(s_.diagnostics, &diagnostics); }
  IBuilder& setMultiImplInterfaceInfo(frontend::MultiImplInterfaceInfo* info) override {
    return set(s_.multiImplInfo, info);
  }
  std::unique_ptr<ICodeGen> build() override { return std::make_unique<CodeGenImpl>(std::move(s_)); }

 private:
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
