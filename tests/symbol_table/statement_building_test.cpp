#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "parser/ast/visitor.h"
#include "parser/build_symbol_table.h"
#include "parser/parse.h"
#include "tests/symbol_table/dump.h"

namespace kelv::symbol_table::testing {
namespace {

// Each node in walk order with its kind, its parent's kind and its scope (by name and by
// the order in which the walk first met it), so that two trees compare node by node.
class StampList final : public parser::VisitorVisitChildrenByDefault {
 public:
#define KELV_STAMP_RECORD(Name)             \
  void visit(parser::Name& node) override { \
    record(node);                           \
    visitChildren(node);                    \
  }
  KELV_VISIT_ORDER(KELV_STAMP_RECORD)
#undef KELV_STAMP_RECORD

  std::string text;

 private:
  void record(parser::Node& node) {
    text += node.typeName() + " in " + (node.parent ? node.parent->typeName() : "-");
    if (auto scope = node.scope.lock()) {
      auto [it, added] = order_.try_emplace(scope.get(), order_.size());
      text += " scope " + std::to_string(it->second) + " '" + scope->name.str() + "'";
    }
    text += "\n";
  }

  std::map<const Scope*, std::size_t> order_;
};

std::string describe(parser::Program& program) {
  StampList stamps;
  program.accept(stamps);
  return dump(program) + stamps.text;
}

struct StatementCase {
  const char* name;
  std::uint32_t options;
  const char* source;
};

// Sources with several top-level statements, where handing each statement to the builder as
// it is read could differ from building the whole program after the parse: modifier chains
// re-nested into dotted modules, a run of modules ended by another statement, references to
// declarations further down, and statements that tolerant parsing gave up on.
const StatementCase kStatementCases[] = {
    {"DottedModulesWithModifiers", 0,
     "public module A.B { class C { } }\n"
     "public static module A.D.E { class X { int x; } }\n"
     "module A { void f() { } }\n"},
    {"RunEndedByAnotherStatement", 0,
     "public module A.B { }\n"
     "var v = 1;\n"
     "public module C.D { class W { int w = v; } }\n"},
    {"ReferencesFurtherDown", 0,
     "var a = later();\n"
     "function later() { return b; }\n"
     "var b = new K();\n"
     "class K { }\n"
     "later();\n"},
    {"OverloadsAcrossStatements", 0,
     "void f(int x) { }\n"
     "import System;\n"
     "void f(string s) { f(1); }\n"
     "external $ = 1;\n"},
    {"TolerantWithWrongStatements", parser::TolerantOption,
     "var a = 1;\n"
     "var = ;\n"
     "module M.N { class C { int x = a; } }\n"
     "class { }\n"
     "a = 2;\n"},
    {"EmptyProgram", 0, ""},
};

class StatementBuilding : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementBuilding, MatchesBuildingTheWholeProgramAfter) {
  const StatementCase& c = GetParam();
  auto built = parser::parse(c.source, "a.kelv", c.options);
  auto after = parser::parse(c.source, "a.kelv", c.options | parser::NoSymbolTablesOption);
  ASSERT_TRUE(built && after);
  ASSERT_EQ(after->symbolTable, nullptr);
  parser::buildSymbolTable(*after);
  EXPECT_EQ(describe(*built), describe(*after)) << c.source;
  EXPECT_EQ(built->errors.size(), after->errors.size());
}

INSTANTIATE_TEST_SUITE_P(Sources, StatementBuilding, ::testing::ValuesIn(kStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::symbol_table::testing
