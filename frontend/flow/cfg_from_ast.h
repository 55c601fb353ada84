#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/flow/cfg_graph.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

class StdlibSymbols;
class IEnumValues;

// Walks function bodies and drives a CfgGraph::Builder: one block per straight-line stretch,
// an edge per transfer of control, the actions in execution order. What is tracked is the
// chooser's decision.
class CfgGraphFromAstGen : public parser::Visitor {
 public:
  enum Flags : std::uint64_t {
    OnlyFunctionScopes = 1,  // nested scopes emit no scope actions
    NoLocalVariables = 2,    // declarators are neither declared nor assigned (their initializers still run)
    ThrowClosesScopes = 4,   // a throw ends every open scope
  };

  // Called for every `this` and `super`.
  class IExtraNodeHandler {
   public:
    virtual ~IExtraNodeHandler() = default;
    virtual void handle(parser::Node& node) = 0;
  };

  class IActionChooser : public CfgGraph::Builder::IActionChooser {
   public:
    enum MemberUse : std::uint32_t { Nothing = 0, ObjectOnly = 1, UseOnly = 2, UseThenObject = 3 };
    virtual std::uint32_t classifyMemberUse(parser::MemberExpression& member) = 0;
    // Whether assigning this member is an assignment of its symbol.
    virtual bool isTrackedMember(parser::MemberExpression& member) = 0;
    virtual std::unique_ptr<IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen& generator,
                                                                      CfgGraph::Builder& builder) = 0;
    // After every recorded use.
    virtual void onUse(symbol_table::Symbol& symbol) = 0;
  };

  using Initializer = std::function<void(CfgGraph::Builder&)>;

  CfgGraphFromAstGen(const StdlibSymbols* stdlib, IEnumValues& enumValues, IActionChooser& chooser,
                     std::uint64_t flags);

  // Adds one body; later bodies are reachable only through calls.
  void generate(std::vector<std::unique_ptr<parser::Statement>>& statements, symbol_table::Symbol* function,
                const Initializer& initializer);
  // The graph of the bodies added so far; the generator then starts afresh for the next graph.
  CfgGraph takeGraph() { return builder_.build(); }
  // Hands a taken graph back once read, so that the next graphs reuse its storage.
  void recycleGraph(CfgGraph&& graph) { builder_.recycle(std::move(graph)); }
  // Drops the graph of the bodies added so far without building it.
  void discardGraph() { builder_.discard(); }
  // What the graph of the bodies added so far declares and where functions end (see CfgGraph::Builder).
  const CfgGraph::Builder& graphSoFar() const { return builder_; }
  // The declarator rule without the flag test.
  void declareVariable(parser::VariableDeclarator& declarator);
  void recordUse(symbol_table::Symbol& symbol, parser::Node& node);

#define KELV_CFG_VISIT(Name) void visit(parser::Name& node) override;
  KELV_VISIT_ORDER(KELV_CFG_VISIT)
#undef KELV_CFG_VISIT

 private:
  void addFunctionBody(parser::BlockStatement* body, symbol_table::Symbol* function);
  struct Branch {
    std::uint64_t next;  // where the paths join
    std::uint64_t first;
    std::uint64_t second;
  };
  // Splits off the join block N; one side block A with C->A, A->N and the bypass C->N.
  Branch optionalPath();
  // Two side blocks A and B with C->A, C->B, A->N, B->N.
  Branch eitherPath();
  void visitScopedBlock(parser::Statement* statement);
  void visitBlock(parser::BlockStatement& block);
  void visitStatements(std::vector<std::unique_ptr<parser::Statement>>& statements);
  void visitExpression(parser::Node* expression);
  // The symbol when the node is an assignable name or a tracked member.
  symbol_table::Symbol* trackedTarget(parser::Node& node);
  bool coversEnumeration(parser::SwitchStatement& node);
  bool catchesEverything(parser::TryStatement& node);
  void jump(std::uint32_t scopeToClose, std::uint64_t target);
  void visitForEach(parser::ForEach& node);

  const StdlibSymbols* stdlib_;
  IEnumValues& enumValues_;
  IActionChooser& chooser_;
  std::uint64_t flags_;
  CfgGraph::Builder builder_;
  std::unique_ptr<IExtraNodeHandler> extraNodeHandler_;
};

}  // namespace kelv::frontend
