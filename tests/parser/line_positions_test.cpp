// Node locations made from a file's line starts: lines and columns as the scanner counts them,
// and positions that stay with a node's own offsets when locations are copied or moved.
#include <gtest/gtest.h>

#include "parser/ast/queries.h"
#include "parser/parse.h"

namespace kelv::parser {
namespace {

std::unique_ptr<Program> parseTree(const std::string& source, std::uint32_t options = NoSymbolTablesOption) {
  return parse(source, "t.kelv", options);
}

Expression& expressionOf(Program& program, std::size_t statement) {
  return *static_cast<ExpressionStatement&>(*program.body.at(statement)).expression;
}

std::string span(const Node& node) {
  const auto& l = node.getLocation();
  return std::to_string(l.startLine) + ":" + std::to_string(l.startColumn) + "-" + std::to_string(l.endLine) + ":" +
         std::to_string(l.endColumn);
}

TEST(LinePositions, LinesAndColumnsAsTheScannerCountsThem) {
  struct Case {
    const char* source;
    std::size_t statement;
    const char* span;
  };
  const Case cases[] = {
      {"a;\nb;", 1, "2:0-2:1"},
      {"a;\r\nb;", 1, "2:0-2:1"},
      {"a;\rb;", 1, "2:0-2:1"},
      {"a;\r\r\nb;", 1, "3:0-3:1"},
      {"a;\xE2\x80\xA8  b;", 1, "2:2-2:3"},
      {"a;\xE2\x80\xA9\n b;", 1, "3:1-3:2"},
      // Columns count UTF-16 units: two for a character outside the basic plane.
      {"'\xF0\x9F\x98\x80'; bc;", 1, "1:6-1:8"},
      {"'\xC3\xA9\xE4\xB8\xAD'; bc;", 1, "1:6-1:8"},
      {"/* x\n  y */ b;", 0, "2:7-2:8"},
      {"// x\r\n b;", 0, "2:1-2:2"},
      {"'a\\\nb'; c;", 1, "2:4-2:5"},
      {"a +\n b +\n  c;", 0, "1:0-3:3"},
      {"f(\n  x,\n  y\n);", 0, "1:0-4:1"},
      {"\n\n\n   last;", 0, "4:3-4:7"},
      // A CR or a wide character past the first eight bytes.
      {"abcdefgh;\r\nijklmnop;\rb;", 2, "3:0-3:1"},
      {"abcdefgh; ijklmnop; '\xF0\x9F\x98\x80'; bc;", 3, "1:26-1:28"},
  };
  for (const Case& c : cases) {
    auto program = parseTree(c.source);
    Expression& expression = expressionOf(*program, c.statement);
    // Made from the table, not kept as a record of its own by the parser.
    EXPECT_NE(expression.lineTable(), nullptr) << c.source;
    EXPECT_EQ(span(expression), c.span) << c.source;
  }
}

TEST(LinePositions, CopiesKeepTheSourceNodesPosition) {
  auto program = parseTree("a;\n  bb;\n");
  Expression& bb = expressionOf(*program, 1);
  ASSERT_EQ(span(bb), "2:2-2:4");

  // A clone reads the same position from a record of its own.
  std::unique_ptr<Node> clone = bb.clone();
  EXPECT_EQ(span(*clone), "2:2-2:4");
  EXPECT_NE(clone->location.get(), bb.location.get());

  // Assigning the location alone carries the position, not the target's offsets.
  Expression& a = expressionOf(*program, 0);
  Identifier other;
  other.startIndex = a.startIndex;
  other.endIndex = a.endIndex;
  other.location = bb.location;
  EXPECT_EQ(span(other), "2:2-2:4");
  EXPECT_NE(other.location.get(), bb.location.get());

  // Moved along with its offsets, a position reads the same in the node it lands on.
  auto moved = std::make_unique<Identifier>();
  {
    LocationInfo info = Node::releaseLocation(a);
    EXPECT_FALSE(a.location);
    Node::setLocation(info, *moved);
  }
  EXPECT_EQ(span(*moved), "1:0-1:1");
  LocationInfo copied = Node::copyLocation(*moved);
  Identifier target;
  Node::setLocation(copied, target);
  EXPECT_EQ(span(target), "1:0-1:1");
  EXPECT_EQ(span(*moved), "1:0-1:1");
}

TEST(LinePositions, OrderAndFileWithoutRecords) {
  auto program = parseTree("b;\na;");
  Expression& first = expressionOf(*program, 0);
  Expression& second = expressionOf(*program, 1);
  EXPECT_TRUE(isBefore(first, second));
  EXPECT_FALSE(isBefore(second, first));
  EXPECT_FALSE(isBefore(first, first));

  // A node with a record of its own still orders against one made from the table.
  Identifier recorded;
  recorded.location = second.getLocation();
  recorded.location->startColumn = 1;
  EXPECT_TRUE(isBefore(second, recorded));
  EXPECT_FALSE(isBefore(recorded, second));

  ASSERT_NE(first.locationFile(), nullptr);
  EXPECT_EQ(*first.locationFile(), "t.kelv");
  EXPECT_EQ(first.locationFile(), first.getLocation().file.get());
  EXPECT_FALSE(hasNoLocation(first));
  EXPECT_TRUE(hasNoLocation(expressionOf(*parseTree("x;", NoSymbolTablesOption | LibrarySourceOption), 0)));
}

}  // namespace
}  // namespace kelv::parser
