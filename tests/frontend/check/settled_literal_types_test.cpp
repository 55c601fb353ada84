// The final types of literals whose type depends on where they are used: after checking, no type list is left
// anywhere, and each literal has the type its position expects when its candidates hold it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::frontend {
namespace {

// "line:column type" of every numeric literal, array, object and arithmetic expression in source order.
class LiteralTypes : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  std::vector<std::string> seen;
  int typeLists = 0;

  void visit(parser::NumericLiteral& node) override { record(node); }
  void visit(parser::ArrayExpression& node) override {
    record(node);
    visitChildren(node);
  }
  void visit(parser::ObjectExpression& node) override {
    record(node);
    visitChildren(node);
  }
  void visit(parser::BinaryExpression& node) override {
    if (node.op <= parser::BinaryExpression::Mod) record(node);
    visitChildren(node);
  }

 private:
  void record(parser::Node& node) {
    const KelvType* type = global_annotation::findType(node);
    if (type && type->getTag() == KelvType::TypeList) ++typeLists;
    const auto& location = node.getLocation();
    seen.push_back(std::to_string(location.startLine) + ":" + std::to_string(location.startColumn) + " " +
                   (type ? type->toMessageString() : std::string("(none)")));
  }
};

// Counts the nodes of every program, the library's included, that still carry a type list.
class TypeListCounter : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  int count = 0;
#define KELV_COUNT_VISIT(Name)                                 \
  void visit(parser::Name& node) override {                    \
    const KelvType* type = global_annotation::findType(node);  \
    if (type && type->getTag() == KelvType::TypeList) ++count; \
    visitChildren(node);                                       \
  }
  KELV_VISIT_ORDER(KELV_COUNT_VISIT)
#undef KELV_COUNT_VISIT
};

std::unique_ptr<compiler::ICompiler> typeCheck(const std::string& source) {
  auto compiler = compiler::ICompiler::create();
  EXPECT_TRUE(compiler->parseOnly({{"case.kelv", source}}, 0));
  compiler->link();
  compiler->typeCheck();
  return compiler;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(SettledLiteralTypes, EachPositionGivesItsExpectedType) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"a parameter whose type is a candidate", "void f(long x) {}\nf(5);\n", {"2:2 long"}},
      {"nothing expected: the first candidate", "external g;\ng(5);\n", {"2:2 int"}},
      {"a declared variable", "unsigned short v = 7;\nvar w = 7;\n", {"1:19 unsigned short", "2:8 int"}},
      {"a parameter whose type is no candidate", "void f(float x) {}\nf(5);\n", {"2:2 int"}},
      {"a division handed a double",
       "void f(double x) {}\nint a = 1;\nf(a / 2);\n",
       {"2:8 int", "3:2 double", "3:6 int"}},
      {"a division where nothing is expected", "int a = 1;\nvar q = a / 2;\n", {"1:8 int", "2:8 int", "2:12 int"}},
      // The operands keep the type recorded when the sum was typed, the first candidate.
      {"operands of an arithmetic expression", "long v = 5 + 6;\n", {"1:9 long", "1:9 int", "1:13 int"}},
      {"only the last element of a sequence", "long v = (1, 2);\n", {"1:10 int", "1:13 long"}},
      {"a conditional's branches", "bool c = true;\nlong v = c ? 1 : 2;\n", {"2:13 long", "2:17 long"}},
      {"array elements", "long[] a = [1, 2];\n", {"1:11 long[]", "1:12 long", "1:15 long"}},
      {"an array literal expected as external",
       "void f(external x) {}\nf([1, 2]);\n",
       {"2:2 <MIXED_ARRAY>", "2:3 int", "2:6 int"}},
      {"an object literal expected as external",
       "void f(external x) {}\nf({a: 1});\n",
       {"2:2 <MIXED_DICT>", "2:6 int"}},
      {"an empty object literal takes the dictionary it is assigned to",
       "import System;\nDictionary<int> d = {};\nd = {};\n",
       {"2:20 Dictionary<int>", "3:4 Dictionary<int>"}},
      {"a dictionary's values",
       "import System;\nDictionary<long> d = {a: 1};\n",
       {"2:21 Dictionary<long>", "2:25 long"}},
      {"an enumerator's initialiser", "enum E : byte { A = 3 }\n", {"1:20 byte"}},
      {"a case expression", "long d = 1;\nswitch (d) { case 2: break; }\n", {"1:9 long", "2:18 long"}},
      {"a whole array for a variadic parameter",
       "void f(...long xs) {}\nlong[] a = [1, 2];\nf(a);\nf([3, 4]);\n",
       {"2:11 long[]", "2:12 long", "2:15 long", "4:2 long[]", "4:3 long", "4:6 long"}},
      {"variadic arguments one by one", "void f(...long xs) {}\nf(1, 2);\n", {"2:2 long", "2:5 long"}},
  };
  for (const Case& c : cases) {
    auto compiler = typeCheck(c.source);
    LiteralTypes types;
    compiler->getPrograms().front()->accept(types);
    EXPECT_EQ(joined(types.seen), joined(c.expected)) << c.what;
    EXPECT_FALSE(compiler->hasErrors()) << c.what;
  }
}

// Bodies are settled as soon as they are typed, the rest once the whole tree is: each literal below is settled
// once, by its position, wherever its body sits, and also where the checker never types the body.
TEST(SettledLiteralTypes, LiteralsInBodiesAreSettledWhereverTheBodySits) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> expected;
    bool errors;
  };
  const std::vector<Case> cases{
      {"a function's body", "void f() { long v = 1; }\n", {"1:20 long"}, false},
      {"a method's and a constructor's bodies",
       "class C {\n  C() { long v = 1; }\n  void m() { short s = 2; }\n}\n",
       {"2:17 long", "3:23 short"},
       false},
      {"a function inside a function",
       "void f() {\n  void g() { long v = 1; }\n  short s = 2;\n}\n",
       {"2:22 long", "3:12 short"},
       false},
      {"a function inside a field's initialiser",
       "class C {\n  var h = function() { void g() { long v = 1; } };\n}\n",
       {"2:43 long"},
       false},
      {"a body next to code outside any body",
       "void f() { long v = 1; }\nlong w = 2;\n",
       {"1:20 long", "2:9 long"},
       false},
      // Only the statements where something provisional was stored are settled again: the others must be left
      // as they are, and those after them still settled.
      {"only the statements holding a literal",
       "void f() {\n  string s = \"a\";\n  long v = 1;\n  s = \"b\";\n  short t = 2;\n}\n",
       {"3:11 long", "5:12 short"},
       false},
      {"a literal after a nested function with a parameter",
       "void f() {\n  void g(long x) { }\n  g(3);\n}\n",
       {"3:4 long"},
       false},
      {"a function expression with a parameter inside a body",
       "void f() {\n  var h = function(short x) { long v = 1; };\n}\n",
       {"2:39 long"},
       false},
      // A nested class is refused and its members are never typed (they are marked wrong): its body is left to the
      // final walk.
      {"a method of a nested class",
       "class C {\n  class D {\n    void m() { long v = 1; }\n  }\n}\n",
       {"3:24 <ERROR>"},
       true},
  };
  for (const Case& c : cases) {
    auto compiler = typeCheck(c.source);
    LiteralTypes types;
    compiler->getPrograms().front()->accept(types);
    EXPECT_EQ(joined(types.seen), joined(c.expected)) << c.what;
    EXPECT_EQ(types.typeLists, 0) << c.what;
    EXPECT_EQ(compiler->hasErrors(), c.errors) << c.what;
  }
}

// Counts the type nodes and parameters of every program, the library's included, left without a type.
class UntypedCounter : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  int count = 0;
#define KELV_UNTYPED_VISIT(Name)                              \
  void visit(parser::Name& node) override {                   \
    const KelvType* type = global_annotation::findType(node); \
    if (type == nullptr || type->isNone()) ++count;           \
    visitChildren(node);                                      \
  }
  KELV_TYPE_NODE_VISITS(KELV_UNTYPED_VISIT)
  KELV_UNTYPED_VISIT(FormalParameter)
  KELV_UNTYPED_VISIT(GenericParameter)
#undef KELV_UNTYPED_VISIT
};

// Settling gives a type node or parameter left without one the error type, in bodies too: also where nothing
// else in the statement needed settling, and where the name denotes nothing.
TEST(SettledLiteralTypes, NoTypeNodeOrParameterIsLeftWithoutAType) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  struct Case {
    const char* what;
    std::string source;
    bool errors;
  };
  const std::vector<Case> cases{
      {"locals, casts and nested functions",
       "import System;\nvoid f(long p) {\n  string s = \"a\";\n  Queue<string> l = new Queue<string>();\n"
       "  void g(short x, string y) { }\n  void(long) h = void(long z) { return; };\n  long w = (long) p;\n}\n",
       false},
      {"a local of an unknown type", "void f() {\n  string s = \"a\";\n  Missing m;\n}\n", true},
      {"a parameter of an unknown type in a nested function", "void f() {\n  void g(Missing m) { }\n}\n", true},
      {"the arguments of an unknown generic type",
       "import System;\nvoid f() {\n  string s = \"a\";\n  Missing<Queue<string>> m;\n}\n", true},
      {"a callback type naming an unknown type", "void f() {\n  string s = \"a\";\n  void(Missing) h;\n}\n", true},
  };
  for (const Case& c : cases) {
    auto compiler = typeCheck(c.source);
    UntypedCounter counter;
    for (auto& program : compiler->getPrograms()) program->accept(counter);
    EXPECT_EQ(counter.count, 0) << c.what;
    EXPECT_EQ(compiler->hasErrors(), c.errors) << c.what;
  }
}

TEST(SettledLiteralTypes, NoTypeListIsLeftInAnyProgram) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  auto compiler = typeCheck(
      "import System;\nexternal g;\nvar a = [1, 2.5];\nvar d = {x: 1, y: [2]};\ng(3 / 4, [5], {z: 6});\n"
      "for (var i = 0; i < 3; i++) { a[i % 2]; }\n");
  TypeListCounter counter;
  for (auto& program : compiler->getPrograms()) program->accept(counter);
  EXPECT_EQ(counter.count, 0);
}

}  // namespace
}  // namespace kelv::frontend
