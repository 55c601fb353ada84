#pragma once
// What every lowering pass's tests start from: a sample program through the real front end,
// the transformation context the lowering pipeline builds over it, and a pre-order node search.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/directed_graph.h"
#include "compiler/compiler.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::testing {

// How far the front end runs before lowering starts.
enum class FrontEndSteps { TypeCheck, SemanticAnalysis, All };

// One compilation and the lowering context over its programs.
struct LoweringRun {
  std::unique_ptr<compiler::ICompiler> compiler = compiler::ICompiler::create();
  std::unique_ptr<PrimitiveWrapperMapper> wrappers;
  std::unique_ptr<ITypeUtils> typeUtils;
  ModifiersResolver modifiers;
  DirectedGraph<symbol_table::Symbol*> graph;
  std::unique_ptr<TransformUtils> utils;
  std::unique_ptr<TransformationHelper> helper;
  // "<code> <message>" a line each, when the front end failed.
  std::string errors;

  Programs& programs() { return compiler->getPrograms(); }
  StdlibSymbols& stdlib() { return *compiler->getStdlibSymbols(); }
  parser::Program& main() { return *programs().front(); }
  // The internal program that the context's set-up appends.
  parser::Program& internal() { return *programs().back(); }

  // Runs the front end over the source and sets up the context; false, with `errors` filled,
  // when the source does not parse or check.
  bool load(const std::string& source, bool withLibrary = false, FrontEndSteps steps = FrontEndSteps::TypeCheck,
            const std::string& path = "/app/main.kelv") {
    if (!withLibrary) compiler->disableStandardLibrary();
    if (steps == FrontEndSteps::All) {
      compiler->frontEnd({{path, source, false}});
    } else if (!compiler->parseOnly({{path, source, false}}, 0)) {
      errors = "parse error\n";
      return false;
    } else {
      compiler->link();
      compiler->typeCheck();
      if (steps == FrontEndSteps::SemanticAnalysis && !compiler->hasErrors()) compiler->semanticAnalysis();
    }
    if (compiler->hasErrors()) {
      for (const auto& error : compiler->getDiagnostics().errors) {
        errors += std::to_string(error.code) + " " + error.message + "\n";
      }
      return false;
    }
    StdlibSymbols& symbols = stdlib();
    wrappers = std::make_unique<PrimitiveWrapperMapper>(symbols);
    typeUtils = ITypeUtils::create(symbols, *wrappers);
    modifiers.setTypeCheckingDone();
    utils = std::make_unique<TransformUtils>(symbols, *wrappers, modifiers);
    helper = std::make_unique<TransformationHelper>(symbols, *wrappers, modifiers, *typeUtils, *utils, graph);
    helper->setUp(programs(), programs().front().get());
    return true;
  }
};

// Run-time type support that builds nothing, for tests of the passes that call it.
class NoRtti : public IRttiGeneratorHelper {
 public:
  std::function<void()> beginDeferral() override {
    return [] {};
  }
  void addConstructorRttiParameters(parser::ConstructorDeclaration&) override {}
  void addFunctionRttiParameters(parser::FunctionDeclaration&) override {}
  void addCallRttiArguments(parser::CallExpression&, const EnclosingFunctionStack&) override {}
  void addNewRttiArguments(parser::NewExpression&, const EnclosingFunctionStack&) override {}
  void rewriteInstanceOf(parser::BinaryExpression&, std::unique_ptr<parser::Expression>&,
                         const EnclosingFunctionStack&) override {}
  std::unique_ptr<parser::Expression> createInstanceTest(std::unique_ptr<parser::Expression> value, const KelvType&,
                                                         const EnclosingFunctionStack&) override {
    return value;
  }
  std::unique_ptr<parser::Expression> createTypeDescriptor(const KelvType&, const std::weak_ptr<symbol_table::Scope>&,
                                                           const EnclosingFunctionStack&) override {
    return nullptr;
  }
  std::unique_ptr<parser::Expression> createTypeName(const KelvType&, const std::weak_ptr<symbol_table::Scope>&,
                                                     const EnclosingFunctionStack&) override {
    return nullptr;
  }
  void addInterfaceMembers(symbol_table::Symbol&) override {}
  void rewriteToStringCall(parser::CallExpression&, const EnclosingFunctionStack&) override {}
  void registerType(const KelvType&) override {}
  void flush() override {}
  void completeDescriptors() override {}
};

// Every node of the subtree for which the predicate holds, in pre-order.
class NodeCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit NodeCollector(std::function<bool(parser::Node&)> predicate) : predicate_(std::move(predicate)) {}
  using VisitorVisitChildrenByDefault::visit;
#define KELV_COLLECT_VISIT(Name)                  \
  void visit(parser::Name& node) override {       \
    if (predicate_(node)) found.push_back(&node); \
    visitChildren(node);                          \
  }
  KELV_VISIT_ORDER(KELV_COLLECT_VISIT)
#undef KELV_COLLECT_VISIT
  std::vector<parser::Node*> found;

 private:
  std::function<bool(parser::Node&)> predicate_;
};

inline std::vector<parser::Node*> collect(parser::Node& root, const std::function<bool(parser::Node&)>& predicate) {
  NodeCollector collector(predicate);
  root.accept(collector);
  return collector.found;
}

inline std::vector<parser::Node*> ofKind(parser::Node& root, parser::NodeKind kind) {
  return collect(root, [kind](parser::Node& node) { return node.nodeKind() == kind; });
}

}  // namespace kelv::frontend::testing
