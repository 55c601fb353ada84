#pragma once
// Links sample programs with the real compiler object, binds the names inside each file the
// way the type checker will (the flow tests' binder), and runs the semantic-analysis pass
// with a dependency graph and static-constructor list the test can read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker.h"
#include "frontend/sema/semantic_analysis.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/flow/flow_support.h"

namespace kelv::frontend::testing {

// `new C(...)` names C's constructor on its callee, as the type checker records it.
class NewBinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    if (!node.callee) return;
    if (auto constructor = memberOf(global_annotation::getSymbol(*node.callee), "<this>")) {
      global_annotation::setSymbol(*node.callee, constructor);
    }
  }
};

// `this(...)` names the constructor of its class with as many parameters as it has arguments,
// standing in for the type checker's overload choice.
class DelegationBinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    if (!node.callee || node.callee->kind != parser::NodeKind::ThisExpression) return;
    auto constructors = memberOf(enclosingClass(node), "<this>");
    if (!constructors || constructors->kind != symbol_table::OverloadedKind) return;
    for (const auto& overload : symbol_table::getOverloadSet(*constructors)) {
      auto* declaration = parser::symbolNode<parser::ConstructorDeclaration>(*overload);
      if (declaration && declaration->params.size() == node.arguments.size()) {
        global_annotation::setSymbol(*node.callee, overload);
      }
    }
  }
};

// Semantic analysis only passes the chooser on; these tests never reach it.
struct NoOverloadChooser : IOverloadChooser {
  Maybe<std::vector<SymbolPtr>> choose(TypeVector&, const std::vector<SymbolPtr>&, const CandidateAdjuster&) override {
    return {};
  }
  Maybe<std::vector<SymbolPtr>> choose(TypeVector&, const symbol_table::SymbolSet&, const CandidateAdjuster&) override {
    return {};
  }
  SymbolPtr chooseSetter(const SymbolPtr&) override { return nullptr; }
  SymbolPtr chooseGetter(const SymbolPtr&) override { return nullptr; }
};

struct SemaRun {
  std::unique_ptr<compiler::ICompiler> compiler = compiler::ICompiler::create();
  common::ErrorReporter diagnostics;
  std::unique_ptr<IFileTypes> fileTypes;
  std::unique_ptr<PrimitiveWrapperMapper> wrappers;
  std::unique_ptr<ITypeUtils> typeUtils;
  ModifiersResolver modifiers;
  DirectedGraph<Symbol*> graph;
  std::vector<Symbol*> staticConstructors;

  std::vector<Diagnostic> errors() const {
    std::vector<Diagnostic> result;
    for (const auto& error : diagnostics.errors)
      result.push_back({error.code, error.message, positions(error.locations)});
    return result;
  }

  // The symbol of a node of the graph by its qualified name, or null.
  Symbol* node(const std::string& fqn) const {
    for (Symbol* symbol : graph.values) {
      if (symbol && symbol->name == fqn) return symbol;
    }
    return nullptr;
  }
  bool hasEdge(const std::string& from, const std::string& to) const {
    Symbol* a = node(from);
    Symbol* b = node(to);
    return a && b && graph.node(graph.findNode(a)).count(graph.findNode(b)) != 0;
  }
};

inline std::unique_ptr<SemaRun> analyse(const std::vector<std::pair<std::string, std::string>>& sources,
                                        bool withLibrary = false, bool bind = true,
                                        const std::function<void(Programs&)>& beforePass = nullptr) {
  auto run = std::make_unique<SemaRun>();
  if (!withLibrary) run->compiler->disableStandardLibrary();
  std::vector<compiler::SourceFile> files;
  for (const auto& [path, text] : sources) files.push_back({path, text, false});
  if (!run->compiler->parseOnly(files, 0)) {
    ADD_FAILURE() << "parse error";
    return nullptr;
  }
  run->compiler->link();
  if (run->compiler->hasErrors()) {
    ADD_FAILURE() << "link error: " << run->compiler->getDiagnostics().errors.front().message;
    return nullptr;
  }
  Programs& programs = run->compiler->getPrograms();
  if (bind) {
    for (auto& program : programs) {
      TestBinder binder;
      program->accept(binder);
      NewBinder constructors;
      program->accept(constructors);
      DelegationBinder delegations;
      program->accept(delegations);
    }
  }
  if (beforePass) beforePass(programs);
  StdlibSymbols& stdlib = *run->compiler->getStdlibSymbols();
  run->fileTypes = IFileTypes::create(false);
  run->fileTypes->compute(run->diagnostics, programs);
  run->wrappers = std::make_unique<PrimitiveWrapperMapper>(stdlib);
  run->typeUtils = ITypeUtils::create(stdlib, *run->wrappers);
  run->modifiers.setTypeCheckingDone();
  TypeCheckerServices services{run->wrappers.get(), &stdlib, run->typeUtils.get()};
  NoOverloadChooser chooser;
  auto pass = ISemanticAnalysis::create(stdlib, *run->wrappers, run->modifiers, *run->fileTypes, *run->typeUtils,
                                        services, chooser, run->graph, run->staticConstructors, run->diagnostics);
  pass->run(programs);
  return run;
}

inline std::vector<Diagnostic> errorsOf(const std::string& text) {
  auto run = analyse({{"/p/a.kelv", text}});
  return run ? run->errors() : std::vector<Diagnostic>{};
}

}  // namespace kelv::frontend::testing
