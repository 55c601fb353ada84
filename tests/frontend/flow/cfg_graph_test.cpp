#include <gtest/gtest.h>

#include "frontend/flow/cfg_from_ast.h"
#include "frontend/flow/enum_values.h"
#include "frontend/flow/function_expressions_collector.h"
#include "tests/frontend/flow/flow_support.h"

namespace kelv::frontend::testing {
namespace {

using Builder = CfgGraph::Builder;

class NoExtraNodes : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  void handle(parser::Node&) override {}
};

// Tracks every local variable; functions are used as `use` says.
class TrackLocals : public CfgGraphFromAstGen::IActionChooser {
 public:
  std::uint32_t classifyFunctionUse(Symbol&) override { return use; }
  std::vector<Symbol*> overrideTargets(Symbol&) override { return {}; }
  std::uint32_t classifyMemberUse(parser::MemberExpression&) override { return ObjectOnly; }
  bool isTrackedMember(parser::MemberExpression&) override { return false; }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen&,
                                                                                CfgGraph::Builder&) override {
    return std::make_unique<NoExtraNodes>();
  }
  void onUse(Symbol&) override {}

  std::uint32_t use = InlineBody;
};

// Each block of the order as its action kinds: "U" use, "D" declare, "A" assign, "C" call,
// "B<id>"/"E<id>" scope begin and end, "F" function end; blocks joined by " | ".
std::string shape(const CfgGraph& graph) {
  static const char* letters[] = {"U", "M", "D", "A", "C", "B", "E", "F"};
  std::string text;
  for (std::uint64_t block : buildCfg(graph, 0).order) {
    std::string actions;
    for (const auto& action : graph.blocks[block].actions) {
      actions += letters[action.kind];
      if (action.kind == CfgGraph::ScopeBegin || action.kind == CfgGraph::ScopeEnd) {
        actions += (action.value & Builder::kSilentScope) ? "!" : std::to_string(action.value);
      }
    }
    if (actions.empty()) continue;
    if (!text.empty()) text += " | ";
    text += actions;
  }
  return text;
}

struct Generated {
  std::unique_ptr<FlowRun> run;
  CfgGraph graph;
};

Generated generate(const std::string& source, std::uint64_t flags, std::uint32_t use = TrackLocals::InlineBody) {
  Generated result;
  result.run = prepare({{"a.kelv", source}});
  if (!result.run) return result;
  TrackLocals chooser;
  chooser.use = use;
  auto enumValues = IEnumValues::createFromTrees();
  CfgGraphFromAstGen generator(nullptr, *enumValues, chooser, flags);
  generator.generate(result.run->programs[0]->body, nullptr, nullptr);
  result.graph = generator.takeGraph();
  return result;
}

TEST(CfgGraphFromAst, StraightLineCodeIsOneBlock) {
  EXPECT_EQ(shape(generate("int x = 1;\nprint(x);\n", 0).graph), "B0DAUE0");
}

TEST(CfgGraphFromAst, NestedScopesWithoutScopeActions) {
  const auto generated = generate("{ { int x; } }\n", CfgGraphFromAstGen::OnlyFunctionScopes);
  EXPECT_EQ(shape(generated.graph), "B0DE0");
  EXPECT_EQ(shape(generate("{ { int x; } }\n", 0).graph), "B0B1B2DE2E1E0");
}

// The breaking block ends both blocks and the loop, innermost first.
TEST(CfgGraphFromAst, BreakClosesTheScopesInsideTheLoop) {
  const auto generated = generate("while (c) { { break; } }\n", 0);
  EXPECT_EQ(shape(generated.graph), "B0 | B1B2B3E3E2E1 | E0");
}

TEST(CfgGraphFromAst, CodeAfterAJumpIsUnreachable) {
  EXPECT_EQ(shape(generate("int x;\nwhile (c) { break; x = 1; }\n", 0).graph), "B0D | B1B2E2E1 | E0");
  EXPECT_EQ(shape(generate("throw e;\nint x = 1;\n", CfgGraphFromAstGen::ThrowClosesScopes).graph), "B0E0");
}

// Uses and assignments of symbols the graph never declared are dropped.
TEST(CfgGraphFromAst, OnlyDeclaredSymbolsAreKept) {
  EXPECT_EQ(shape(generate("void f(int p) { p = p + 1; }\n", 0).graph), "B0 | E0 | B1B2E2FE1");
}

// A generator serves graph after graph: each taken graph is what a new generator would give
// (its own blocks only, scope numbers from 0), also when the graphs before it were handed back
// for their storage (a reused block keeps no action nor function entry of its last graph).
TEST(CfgGraphFromAst, EachTakenGraphStartsAfresh) {
  const std::vector<std::pair<const char*, const char*>> bodies = {
      {"while (c) { { break; } }\n", "B0 | B1B2B3E3E2E1 | E0"},
      {"void f(int p) { int q = p; }\n", "B0 | E0 | B1B2DAE2FE1"},
      {"{ { int x; } }\n", "B0B1B2DE2E1E0"},
      {"outer: while (c) { continue outer; }\n", "B0 | B1 | E1 | B2B3E3E2E1 | E0"},
      {"int x = 1;\nprint(x);\n", "B0DAUE0"},
  };
  auto entries = [](const CfgGraph& graph) {
    std::string flags;
    for (const auto& block : graph.blocks) flags += block.functionEntry ? "1" : "0";
    return flags;
  };
  for (const bool recycle : {false, true}) {
    std::vector<std::unique_ptr<FlowRun>> runs;
    TrackLocals chooser;
    auto enumValues = IEnumValues::createFromTrees();
    CfgGraphFromAstGen generator(nullptr, *enumValues, chooser, 0);
    for (const auto& [source, expected] : bodies) {
      runs.push_back(prepare({{"a.kelv", source}}));
      ASSERT_TRUE(runs.back());
      generator.generate(runs.back()->programs[0]->body, nullptr, nullptr);
      CfgGraph graph = generator.takeGraph();
      const CfgGraph fresh = generate(source, 0).graph;
      EXPECT_EQ(shape(graph), expected) << source << (recycle ? " (recycled)" : "");
      EXPECT_EQ(shape(graph), shape(fresh)) << source << (recycle ? " (recycled)" : "");
      EXPECT_EQ(entries(graph), entries(fresh)) << source << (recycle ? " (recycled)" : "");
      if (recycle) generator.recycleGraph(std::move(graph));
    }
  }
}

// A function use that has no body in the graph: dropped, an unknown call, or a split.
TEST(CfgGraphBuilder, FunctionUsesWithoutBody) {
  parser::FunctionDeclaration function;
  auto symbol = std::make_shared<Symbol>(symbol_table::Entity, &function);
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {TrackLocals::CallWithSummary, ""},
      {TrackLocals::InlineBody, ""},
      {TrackLocals::CallUnknown, "C"},
      {TrackLocals::InlineOverrides, ""},
  };
  for (const auto& [use, expected] : cases) {
    TrackLocals chooser;
    chooser.use = use;
    Builder builder(&chooser);
    builder.addUseAction(symbol.get(), nullptr);
    const CfgGraph graph = builder.build();
    EXPECT_EQ(shape(graph), expected) << use;
    EXPECT_EQ(graph.blocks.size(), use == TrackLocals::InlineOverrides ? 2u : 1u) << use;
  }
}

// Several bodies in one graph, their entries made in no particular order and one made again:
// each call goes to the newest entry of its own function, and the next graph knows none.
TEST(CfgGraphBuilder, CallsReachTheEntryOfTheirOwnFunction) {
  parser::FunctionDeclaration functions[5];
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (auto& function : functions) symbols.push_back(std::make_shared<Symbol>(symbol_table::Entity, &function));
  TrackLocals chooser;
  chooser.use = TrackLocals::CallWithSummary;
  Builder builder(&chooser);
  std::vector<std::uint64_t> entries(symbols.size());
  for (std::size_t i : {3, 0, 4, 1, 2}) entries[i] = builder.newFunctionBlock(symbols[i].get());
  entries[4] = builder.newFunctionBlock(symbols[4].get());
  builder.setCurrent(0);
  for (const auto& symbol : symbols) builder.addUseAction(symbol.get(), nullptr);
  const CfgGraph graph = builder.build();
  ASSERT_EQ(graph.blocks[0].actions.size(), symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    EXPECT_EQ(graph.blocks[0].actions[i].kind, CfgGraph::Call) << i;
    EXPECT_EQ(graph.blocks[0].actions[i].value, entries[i]) << i;
  }
  builder.addUseAction(symbols[0].get(), nullptr);
  EXPECT_EQ(shape(builder.build()), "");
}

TEST(CfgGraphFromAst, InlinedCallSplitsTheBlock) {
  const auto generated = generate("int x;\nvoid f() { x = 1; }\nf();\nx = 2;\n", 0, TrackLocals::InlineBody);
  const auto& graph = generated.graph;
  // The call block has an edge into the body and one to the rest of the code.
  std::size_t callEdges = 0;
  for (const auto& block : graph.blocks) {
    if (!block.functionEntry) continue;
    for (std::uint64_t b = 0; b < graph.blocks.size(); ++b) callEdges += graph.graph.node(b).count(block.id);
  }
  EXPECT_EQ(callEdges, 2u);  // from the declaration point and from the call
}

TEST(FunctionExpressionsCollector, OutermostFunctionExpressionsInOrder) {
  auto run = prepare({{"a.kelv",
                       "var a = c ? int () { return 1; } : int () { return int () { return 3; }(); };\n"
                       "var b = 1;\n"}});
  ASSERT_TRUE(run);
  auto collector = createFunctionExpressionsCollector();
  auto& first = static_cast<parser::VariableStatement&>(*run->programs[0]->body[0]);
  const auto found = collector->collect(first.declaration->declarations[0]->init.get());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_LT(found[0]->getLocation().startColumn, found[1]->getLocation().startColumn);
  auto& second = static_cast<parser::VariableStatement&>(*run->programs[0]->body[1]);
  EXPECT_TRUE(collector->collect(second.declaration->declarations[0]->init.get()).empty());
  EXPECT_TRUE(collector->collect(nullptr).empty());
}

}  // namespace
}  // namespace kelv::frontend::testing
