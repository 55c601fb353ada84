// Field stores a later store of the opening run overwrites, and parameter conversions repeated
// after the entry conversion, are dropped; everything a read could see stays.
#include <gtest/gtest.h>

#include "frontend/lower/after_dce/constructors/fields_initialization_inserter.h"
#include "frontend/lower/after_dce/redundant/redundant_writes.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "parser/ast/queries.h"
#include "tests/frontend/lower/after_dce/constructors/constructors_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// The fields are put into the constructors first, as the pipeline does, then the pass runs. The
// trees are the checker's: fields without `this.` read as names, int fields defaulting to undefined.
std::string loweredBody(const std::string& source, const std::string& name) {
  // Each call compiles the source anew, so no tree or usage mark carries over between cases. A
  // source that does not compile gives a text equal to no expected body, so the case fails with a
  // readable difference and not on a null run.
  auto run = typedRun(source);
  if (!run) return "(does not compile)";
  DceResult usage;
  markAllUsed(run->programs(), usage);
  ConstructorStatementRecord record(*run->helper);
  // The order matters: the inserter first turns field defaults into stores at the head of the
  // constructor, such as `this.x = undefined;`, and these are the stores the next pass may find
  // overwritten.
  createFieldsInitializationInserter(run->modifiers, *run->helper, *run->utils, usage, record)->insert(run->programs());
  removeRedundantWrites(run->programs(), run->modifiers, usage, *run->helper);
  parser::Node* declaration = declarationNamed(run->main(), name);
  // A class name stands for the first constructor found in it, so a class named by a case needs
  // one. Any other name is cast to a function unchecked.
  if (auto* cls = parser::nodeAs<parser::ClassDeclaration>(declaration)) {
    declaration = ofKind(*cls, NodeKind::ConstructorDeclaration).front();
    return bodyText(static_cast<parser::ConstructorDeclaration*>(declaration)->body.get());
  }
  return bodyText(static_cast<parser::FunctionDeclaration*>(declaration)->body.get());
}

// One row: the source, the class or function whose body is read back, and the exact text expected
// after both passes. Locals print as `var` whatever their type, so `int t` in the source is `var
// t` in the body.
struct Case {
  const char* what;
  const char* source;
  const char* name;
  const char* body;
};

class RedundantWrites : public ::testing::TestWithParam<Case> {};

TEST_P(RedundantWrites, LeavesWhatCodeCanRead) {
  const Case& c = GetParam();
  EXPECT_EQ(loweredBody(c.source, c.name), c.body) << c.what;
}

// In the second row the stores begin as x default, y default, y = b, x = a. The y default goes;
// the x default stays although x = a overwrites it, since without it y would be made first. Where
// a conversion goes, only `| 0` is removed and the parentheses stay, hence `(p) + w`.
const Case kCases[] = {
    {"defaults given again in declaration order go",
     "class P { int x; int y; P(int a, int b) { this.x = a; this.y = b; } }\n", "P",
     "{ this.x = a; this.y = b; }"},
    {"given in the other order, the first field keeps its default so that it is still made first",
     "class P { int x; int y; P(int a, int b) { this.y = b; this.x = a; } }\n", "P",
     "{ this.x = undefined; this.y = b; this.x = a; }"},
    {"a call may read the default: the run ends there",
     "class P { int a = 5; int b; P() { this.b = this.peek(); this.a = 7; } int peek() { return a; } }\n", "P",
     "{ this.a = 5; this.b = undefined; this.b = this.peek(); this.a = 7; }"},
    {"a value reading the object ends the run",
     "class P { int a = 5; int b; P() { this.b = this.a + 1; this.a = 2; } }\n", "P",
     "{ this.a = 5; this.b = undefined; this.b = this.a + 1; this.a = 2; }"},
    {"a store under a branch may not run: the default stays",
     "class P { string s = \"d\"; P(bool g) { if (g) this.s = \"g\"; } }\n", "P",
     "{ this.s = \"d\"; if (g) this.s = \"g\"; }"},
    {"locals and plain values between the stores do not end the run",
     "class P { int x; int y = 3; P(int a) { int t = a * 2; this.x = t; this.y = a; } }\n", "P",
     "{ var t = a * 2; this.x = t; this.y = a; }"},
    {"a store through a parameter, which a new value of it ends",
     "class P { int x; P() {} }\n"
     "void f(P o, P other) { o.x = 1; o = other; o.x = 2; }\n"
     "void g(P o) { o.x = 1; o.x = 2; }\n",
     "g", "{ o.x = 2; }"},
    {"a parameter given a new value keeps both stores",
     "class P { int x; P() {} }\n"
     "void f(P o, P other) { o.x = 1; o = other; o.x = 2; }\n",
     "f", "{ o.x = 1; o = other; o.x = 2; }"},
    {"after the entry conversion the parameter's own conversion goes",
     "int f(int p) { p = p | 0; int w = p | 0; return (p | 0) + w; }\n", "f",
     "{ p = p | 0; var w = p; return (p) + w; }"},
    {"a parameter written again keeps its conversions",
     "int f(int p) { p = p | 0; p = p * 3; int w = p | 0; return w; }\n", "f",
     "{ p = p | 0; p = p * 3; var w = p | 0; return w; }"},
    {"an operation that is not the entry conversion stays",
     "int f(int p) { p = p | 0; return p & 255; }\n", "f", "{ p = p | 0; return p & 255; }"},
    {"reads before the entry conversion keep theirs",
     "int f(int p) { int w = p | 0; p = p | 0; return w + (p | 0); }\n", "f",
     "{ var w = p | 0; p = p | 0; return w + (p); }"},
};

// Each row becomes a test of its own, numbered by its position, so a row added in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, RedundantWrites, ::testing::ValuesIn(kCases));

// The loop header gives p new values without an assignment expression, so the entry conversion no
// longer vouches for p after the loop.
TEST(RedundantWritesLoops, AParameterALoopStepsKeepsItsConversions) {
  const std::string body =
      loweredBody("int f(int p, int[] a) { p = p | 0; int s = 0; for (p in a) { s += p | 0; } return p | 0; }\n", "f");
  // Only the final return is looked for, which leaves the printed form of the loop free to change.
  EXPECT_NE(body.find("return p | 0; }"), std::string::npos) << body;
}

}  // namespace
}  // namespace kelv::frontend::testing
