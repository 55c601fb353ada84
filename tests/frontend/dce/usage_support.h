#pragma once
// Compiles a program through the real pipeline and names its declarations by their
// qualified names, so that tests can ask which ones the usage analysis kept.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::testing {

class DeclarationIndex : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::ClassDeclaration& node) override { add(node, node.symbol.get(), ""); }
  void visit(parser::InterfaceDeclaration& node) override { add(node, node.symbol.get(), ""); }
  void visit(parser::FunctionDeclaration& node) override { add(node, node.symbol.get(), ""); }
  void visit(parser::ConstructorDeclaration& node) override { add(node, node.symbol.get(), ""); }
  void visit(parser::VariableDeclarator& node) override { add(node, node.symbol.get(), ""); }
  void visit(parser::ExternalDeclarator& node) override { add(node, node.symbol.get(), ""); }
  void visit(parser::ModuleDeclaration& node) override { add(node, node.symbol.get(), ""); }

  // Every declaration of that qualified name, in tree order (overloads share a name).
  std::map<std::string, std::vector<parser::Node*>> byName;

 private:
  template <typename T>
  void add(T& node, symbol_table::Symbol* symbol, const char*) {
    if (symbol && !symbol->name.empty()) byName[symbol->name].push_back(&node);
    visitChildren(node);
  }
};

struct Compiled {
  std::unique_ptr<compiler::ICompiler> compiler;
  DeclarationIndex index;
  std::string errors;

  parser::Node* find(const std::string& name, std::size_t which = 0) const {
    auto it = index.byName.find(name);
    return it == index.byName.end() || which >= it->second.size() ? nullptr : it->second[which];
  }
  // -1 when the name is unknown, else whether it is used.
  int used(const std::string& name, std::size_t which = 0) const {
    parser::Node* node = find(name, which);
    return node ? (compiler->state().isUsed(node) ? 1 : 0) : -1;
  }
  std::vector<common::Diagnostic> warnings() const { return compiler->getDiagnostics().warnings; }
};

// With throughFolding, the second lowering phase and the last analysis run too.
inline std::unique_ptr<Compiled> compileAndAnalyze(const std::vector<std::string>& sources, bool library = true,
                                                   bool throughFolding = false) {
  auto result = std::make_unique<Compiled>();
  result->compiler = compiler::ICompiler::create();
  if (!library) result->compiler->disableStandardLibrary();
  std::vector<compiler::SourceFile> files;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    files.push_back({"/t/f" + std::to_string(i) + ".kelv", sources[i], false});
  }
  if (!result->compiler->frontEnd(files) || !result->compiler->transformPhase1()) {
    for (const auto& d : result->compiler->getDiagnostics().errors) result->errors += d.message + "\n";
    if (result->errors.empty()) result->errors = "failed";
    return result;
  }
  result->compiler->runDce();
  if (throughFolding) {
    if (!result->compiler->transformPhase2()) result->errors = "second phase failed";
    result->compiler->runDce();
  }
  for (auto& program : result->compiler->getPrograms()) {
    if (program) program->accept(result->index);
  }
  return result;
}

}  // namespace kelv::frontend::testing
