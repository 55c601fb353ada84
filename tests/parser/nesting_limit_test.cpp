// The nesting bound: programs nested past it, by recursion or by long chains, are refused with
// one clear error in every mode; the deepest trees within it survive every recursive pass.
// Deep inputs are parsed on the compile stack, as the driver does.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/large_stack.h"
#include "parser/ast/visitor.h"
#include "parser/parse.h"
#include "parser/parser.h"
#include "parser/serial/ast_serializer.h"

namespace kelv::parser {
namespace {

// Taken from the parser itself, so the generated sources grow or shrink with the limit and stay on
// the intended side of it.
constexpr std::size_t kBound = Parser::kMaxNestingDepth;
const char* const kTooDeep = "Program is nested too deeply";

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// One way of nesting. levelsPerRepeat is how many levels of the bound one repetition uses, and
// both tests over the shapes divide by it: set too low, the accepted trees could pass the bound,
// and set too high, the refused ones could stay under it. With a bound of 1000 and 3 levels, (1000
// + 16) / 3 gives 338 repeats, or 1014 levels, and (1000 - 16) / 3 gives 328, or 984.
struct Shape {
  const char* name;
  std::size_t levelsPerRepeat;
  std::function<std::string(std::size_t)> make;
  bool chain = false;  // built by a loop: once unbounded, and a crash in the passes
};

// Each generator must give a source that is valid apart from its depth, since the same list serves
// the test of refused programs and the test of accepted ones.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"1+1", 1, [](std::size_t n) { return "int a = 1" + repeat("+1", n) + ";"; }, true},
      {"strings", 1, [](std::size_t n) { return "s = \"ab\"" + repeat("+\"ab\"", n) + ";"; }, true},
      {"members", 1, [](std::size_t n) { return "x = a" + repeat(".b", n) + ";"; }, true},
      {"calls", 1, [](std::size_t n) { return "f" + repeat("()", n) + ";"; }, true},
      {"indexes", 1, [](std::size_t n) { return "x = a" + repeat("[0]", n) + ";"; }, true},
      {"and", 1, [](std::size_t n) { return "x = a" + repeat(" && a", n) + ";"; }, true},
      {"less", 1, [](std::size_t n) { return "x = a" + repeat(" < a", n) + ";"; }, true},
      {"instanceof", 1, [](std::size_t n) { return "x = a" + repeat(" instanceof a", n) + ";"; }, true},
      {"else if", 1, [](std::size_t n) { return "if (a) x;" + repeat(" else if (a) x;", n); }},
      {"parentheses", 2, [](std::size_t n) { return "x = " + repeat("(", n) + "1" + repeat(")", n) + ";"; }},
      {"blocks", 1, [](std::size_t n) { return repeat("{", n) + repeat("}", n); }},
      {"try", 1, [](std::size_t n) { return repeat("try { } catch (e) { ", n) + repeat("}", n); }},
      {"functions", 3, [](std::size_t n) { return repeat("var f = function () { ", n) + repeat("};", n); }},
      {"forks", 5, [](std::size_t n) { return repeat("f<T>(function () { ", n) + "x;" + repeat(" });", n); }},
      {"casts", 1, [](std::size_t n) { return "y = " + repeat("(a)", n) + "x;"; }},
      {"new", 1, [](std::size_t n) { return "x = " + repeat("new ", n) + "X;"; }},
      {"conditionals", 1, [](std::size_t n) { return "z = " + repeat("x ? y : ", n) + "x;"; }},
      {"array types", 2, [](std::size_t n) { return "int" + repeat("[]?", n) + " x;"; }, true},
      {"callback types", 1, [](std::size_t n) { return "int" + repeat("()", n) + " x;"; }, true},
      {"parameter types", 1, [](std::size_t n) { return "int" + repeat("(int", n) + repeat(")", n) + " x;"; }},
      {"modules", 1, [](std::size_t n) { return "module a" + repeat(".b", n) + " { }"; }, true},
      {"modifiers", 1, [](std::size_t n) { return repeat("public ", n) + "int x;"; }},
  };
  return all;
}

// When parsing throws, program stays null and error holds a copy. When it returns, failed stays
// false, and errors recorded in tolerant mode are in program->errors.
struct Outcome {
  std::unique_ptr<Program> program;
  bool failed = false;
  ParseError error;
};

// The tree outlives the run on the large stack, so a caller that gets a deep one must free it
// there too: destroying it recurses through the children.
Outcome parseOnCompileStack(const std::string& source, std::uint32_t options) {
  Outcome outcome;
  common::runOnLargeStack([&] {
    try {
      outcome.program = parse(source, "deep.kelv", options);
    } catch (const ParseError& error) {
      outcome.failed = true;
      outcome.error = error;
    }
  });
  return outcome;
}

TEST(NestingLimit, TooDeepIsOneErrorInEveryMode) {
  for (const Shape& shape : shapes()) {
    // Just past the bound, and for chains long enough to overflow the stack without it.
    std::vector<std::size_t> counts{(kBound + 16) / shape.levelsPerRepeat};
    if (shape.chain) counts.push_back(110000);
    for (std::size_t count : counts) {
      const std::string source = shape.make(count);
      SCOPED_TRACE(std::string(shape.name) + " x" + std::to_string(count));
      Outcome strict = parseOnCompileStack(source, 0);
      ASSERT_TRUE(strict.failed);
      EXPECT_EQ(strict.error.text(), kTooDeep);
      // Tolerant parsing reports the same error, alone, and stops there.
      Outcome tolerant = parseOnCompileStack("x;\n" + source, TolerantOption);
      ASSERT_FALSE(tolerant.failed);
      ASSERT_EQ(tolerant.program->errors.size(), 1u);
      const ParseError& recorded = *tolerant.program->errors.front();
      EXPECT_EQ(recorded.text(), kTooDeep);
      EXPECT_EQ(recorded.index, strict.error.index + 3);
      EXPECT_EQ(recorded.line, strict.error.line + 1);
      EXPECT_EQ(recorded.column, strict.error.column);
      // The statement before the deep input is kept, and everything after it becomes a single
      // wrong statement.
      ASSERT_EQ(tolerant.program->body.size(), 2u);
      EXPECT_EQ(tolerant.program->body[0]->kind, NodeKind::ExpressionStatement);
      EXPECT_EQ(tolerant.program->body[1]->kind, NodeKind::WrongStatement);
      // Without this the tree would be freed at the end of the loop body, on the test's ordinary
      // stack.
      common::runOnLargeStack([&] { tolerant.program.reset(); });
    }
  }
}

TEST(NestingLimit, ErrorStandsWhereTheLimitIsPassed) {
  // One else-if per line: the chain goes one level deeper per line.
  const std::string source = "if (a) x;\n" + repeat("else if (a) x;\n", kBound + 100);
  Outcome outcome = parseOnCompileStack(source, NoSymbolTablesOption);
  ASSERT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.error.message, "Line " + std::to_string(outcome.error.line) + ": " + kTooDeep);
  EXPECT_GE(outcome.error.line, static_cast<std::int64_t>(kBound) - 4);
  EXPECT_LE(outcome.error.line, static_cast<std::int64_t>(kBound) + 1);
  // Error columns count from one, so index - column + 1 is the start of the line. An error at the
  // "if" of "else if" has column 6 and an index 5 past that start.
  EXPECT_EQ(source.compare(static_cast<std::size_t>(outcome.error.index) - outcome.error.column + 1, 4, "else"), 0);
}

// Overrides nothing, so accepting it exercises just the default recursion into children.
class Walk : public VisitorVisitChildrenByDefault {};

TEST(NestingLimit, DeepestAcceptedTreesSurviveEveryPass) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    // Rounding down moves further below the bound here; in the refusal test it costs at most 4 of
    // the 16 extra levels, as no shape uses more than 5 per repeat.
    const std::string source = shape.make((kBound - 16) / shape.levelsPerRepeat);
    common::runOnLargeStack([&] {
      // Declared inside the lambda, like the copies, so that both trees are also destroyed on the
      // large stack. A failed assertion in here leaves just the lambda, and the loop goes on with
      // the next shape.
      std::unique_ptr<Program> program;
      // With the symbol-table builder and the post-parse visitor.
      ASSERT_NO_THROW(program = parse(source, "deep.kelv", 0));
      Walk walk;
      program->accept(walk);
      std::vector<std::unique_ptr<Program>> copies;
      copies.emplace_back(static_cast<Program*>(program->clone().release()));
      std::ostringstream archive;
      createAstSerializer(false)->serialize(copies, archive);
      EXPECT_FALSE(archive.str().empty());
    });
  }
}

}  // namespace
}  // namespace kelv::parser
