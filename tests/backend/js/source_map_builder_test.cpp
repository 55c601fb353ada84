#include "backend/js/source_map_builder.h"

#include <gtest/gtest.h>

#include "parser/ast/nodes.h"
#include "parser/parse.h"

namespace kelv::backend::js {
namespace {

struct FixedPosition : SourceMapBuilder::IPositionManager {
  std::uint32_t line = 3;
  std::uint32_t column = 0;
  std::uint32_t currentLine() override { return line; }
  std::uint32_t currentColumn() override { return column; }
};

// "a - bb;": the statement, the binary expression and `a` all start at column 0.
struct Fixture : ::testing::Test {
  void SetUp() override {
    program = parser::parse("a - bb;", "/src/app.kelv", parser::NoSymbolTablesOption);
    statement = program->body[0].get();
    binary = static_cast<parser::ExpressionStatement*>(statement)->expression.get();
    auto* bin = static_cast<parser::BinaryExpression*>(binary);
    left = bin->left.get();
    right = bin->right.get();
    builder.setPositionManager(&position);
  }
  std::string mappings() {
    builder.finish();
    return builder.sourceMap.toString();
  }

  std::unique_ptr<parser::Program> program;
  parser::Node* statement = nullptr;
  parser::Node* binary = nullptr;
  parser::Node* left = nullptr;
  parser::Node* right = nullptr;
  FixedPosition position;
  SourceMapBuilder builder;
};

TEST_F(Fixture, AnIdentifierTakesASharedStartWithItsName) {
  builder.addStartMapping(*statement, nullptr);
  builder.addStartMapping(*binary, nullptr);
  builder.addStartMapping(*left, nullptr);
  EXPECT_EQ(mappings(), R"({"version":3,"sources":["file:///src/app.kelv"],"names":["a"],"mappings":";;AAAAA"})");
}

TEST_F(Fixture, TheOutermostStartWinsAmongOtherNodes) {
  builder.addStartMapping(*statement, nullptr);
  builder.addStartMapping(*binary, nullptr);
  EXPECT_EQ(mappings(), R"({"version":3,"sources":["file:///src/app.kelv"],"names":[],"mappings":";;AAAA"})");
}

TEST_F(Fixture, AStartBeatsAnEndAtTheSamePosition) {
  position.column = 5;
  builder.addEndMapping(*left, nullptr);     // ends at source column 1
  builder.addStartMapping(*right, nullptr);  // starts at source column 4
  builder.addEndMapping(*binary, nullptr);   // an end never replaces a start
  EXPECT_EQ(mappings(), R"({"version":3,"sources":["file:///src/app.kelv"],"names":["bb"],"mappings":";;KAAIA"})");
}

TEST_F(Fixture, TheLastEndWinsAndPositionsKeepOutputOrder) {
  position.column = 6;
  builder.addEndMapping(*right, nullptr);
  builder.addEndMapping(*binary, nullptr);  // binary ends after bb: same source column, not an identifier
  position.column = 2;
  builder.addStartMapping(*binary, nullptr);
  // Column 2 first, then column 6, whose entry is the identifier's end (identifiers win).
  EXPECT_EQ(mappings(), R"({"version":3,"sources":["file:///src/app.kelv"],"names":["bb"],"mappings":";;EAAA,IAAMA"})");
}

// A position met again after a later one is settled with what it held: the identifier's
// start, arriving last, still beats the expression's, and each position keeps one mapping.
TEST_F(Fixture, APositionMetAgainLaterIsSettledWithItsFirstEntries) {
  position.column = 2;
  builder.addStartMapping(*binary, nullptr);
  position.column = 6;
  builder.addEndMapping(*right, nullptr);
  position.column = 2;
  builder.addEndMapping(*binary, nullptr);    // an end never replaces a start
  builder.addStartMapping(*left, nullptr);    // an identifier's start replaces the expression's
  builder.addStartMapping(*binary, nullptr);  // a later start of a plain node changes nothing
  EXPECT_EQ(mappings(),
            R"({"version":3,"sources":["file:///src/app.kelv"],"names":["a","bb"],"mappings":";;EAAAA,IAAMC"})");
}

TEST_F(Fixture, NodesWithoutLocationOrFromTheLibraryMapNothing) {
  auto library = parser::parse("a;", "/lib/x.kelv", parser::NoSymbolTablesOption | parser::LibrarySourceOption);
  builder.addStartMapping(*library->body[0], nullptr);
  EXPECT_EQ(mappings(), R"({"version":3,"sources":[],"names":[],"mappings":""})");
}

TEST_F(Fixture, PathsBecomeEncodedFileUris) {
  auto spaced = parser::parse("a;", "/my src/#1.kelv", parser::NoSymbolTablesOption);
  builder.addStartMapping(*spaced->body[0], nullptr);
  EXPECT_EQ(mappings(), R"({"version":3,"sources":["file:///my%20src/%231.kelv"],"names":[],"mappings":";;AAAA"})");
}

}  // namespace
}  // namespace kelv::backend::js
