// Loops over collections, catch clauses, regular expressions and exception stacks, with the
// library compiled in.
#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "frontend/lower/steps/call_sites/exceptions_stack_generator.h"
#include "parser/serial/stdlib_loader.h"
#include "tests/frontend/lower/steps/main/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

// The name must be unique and made of letters, digits or underscores, because it becomes part of a
// gtest name. The expected text is compared exactly, spaces included.
struct Case {
  const char* name;
  const char* source;
  const char* expected;
};

// Put before a source that starts with %E. A class declaration prints as nothing, so the expected
// texts of those cases show just the user's own statement.
const char* const kException = "class E : Exception { E(string m) { super(m); } }\n";

class StatementsText : public ::testing::TestWithParam<Case> {};

TEST_P(StatementsText, LowersTo) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  Lowering lowering;
  std::string source = GetParam().source;
  // rfind with position 0 is a prefix test, and substr(2) drops the two marker characters: "%E E x
  // = ..." becomes the class declaration followed by " E x = ...".
  if (source.rfind("%E", 0) == 0) source = kException + source.substr(2);
  // An assertion, not an expectation: the next steps dereference the compiler, helper and utils
  // that belong to this run.
  ASSERT_TRUE(lowering.run("import System;\n" + source, true));
  // Runs over the lowered programs before the text is taken. ExceptionStack expects new E("a") to
  // end up with new Error().stack as its last argument, and NestedExceptionStack expects it on the
  // inner and the outer call.
  createExceptionsStackGenerator(*lowering.compiler->getStdlibSymbols(), *lowering.helper, *lowering.utils)
      ->generate(lowering.compiler->getPrograms());
  EXPECT_EQ(lowering.text(), GetParam().expected);
}

// The numbers in t1, t2 follow the order in which the printer first asks for a name, which need
// not be the reading order: in ForEachArray the loop counter reads first but is t2, and the
// element is t1. Empty blocks print with two spaces inside.
const Case kCases[] = {
    {"TypedCatch", "try { } catch (Exception e) { Exception x = e; }",
     "try {  } catch (t1) { if ((t1 instanceof System.Exception)) { var t2 = t1; var x = t2; } else { throw t1; } }"},
    {"CatchChain", "try { } catch (Exception e) { } catch (external x) { } catch (...) { }",
     "try {  } catch (t1) { if ((t1 instanceof System.Exception)) { var t2 = t1; } else { if (!(t1 instanceof "
     "System.Exception)) { var t3 = t1; } else {  } } }"},
    {"OnlyCatchAll", "try { } catch (...) { var y = 1; }", "try {  } catch (t1) { var y = 1; }"},
    {"FinallyOnly", "try { } finally { }", "try {  } finally {  }"},
    {"RegExpLiteral", "RegExp r = /a+/g; RegExp s = /b/;", "var r = new t1('a+', 'g'); var s = new t2('b');"},
    {"ForEachArray", "string[] names = [\"a\"]; foreach (string s in names) { }",
     "var names = [\"a\"]; for (var t2 = 0; (t2 < names.length); ++t2) { var t1 = names[t2]; var s = t1; }"},
    {"ForEachDictionary", "Dictionary<int> d = {\"a\": 1}; foreach (int v in d) { }",
     "var d = {}; var t1 = d.valueOf(); for (var t2 in t1) { if (!{}.hasOwnProperty.call(t1, t2)) { continue; } var t3 "
     "= t1[t2]; var v = t3; }"},
    {"ForInArray", "int[] arr = [1]; for (int i in arr) { }",
     "var arr = [1]; for (var i = 0; (i < arr.length); ++i) {  }"},
    {"ForInDictionary", "Dictionary<int> d = {\"a\": 1}; for (string k in d) { }",
     "var d = {}; for (var k in d.valueOf()) { if (!{}.hasOwnProperty.call(d.valueOf(), k)) { continue; } }"},
    {"ExceptionStack", "%E E x = new E(\"a\");", "var x = new E(\"a\", new Error().stack);"},
    {"NestedExceptionStack", "%E E x = new E(new E(\"inner\").getMessage());",
     "var x = new E(new E(\"inner\", new Error().stack).getMessage(), new Error().stack);"},
    {"ForEachExternal", "external e; foreach (var v in e) { }",
     "if (~t3.indexOf({}.toString.call(e))) { for (var t2 = 0; (t2 < e.length); ++t2) { var t1 = e[t2]; var v = t1; } "
     "} else { for (var t4 in e) { if (!{}.hasOwnProperty.call(e, t4)) { continue; } var t5 = e[t4]; var v = t5; } }"},
    {"LabelledForEachExternal", "external e; outer: foreach (var v in e) { continue outer; }",
     "if (~t3.indexOf({}.toString.call(e))) { outer: for (var t2 = 0; (t2 < e.length); ++t2) { var t1 = e[t2]; var v = "
     "t1; continue; } } else { outer: for (var t4 in e) { if (!{}.hasOwnProperty.call(e, t4)) { continue; } var t5 = "
     "e[t4]; var v = t5; continue; } }"},
};

// Names each instance after its case, so that a failure reads as TypedCatch instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, StatementsText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A NATIVE library method forwards to the JavaScript method on the wrapped value; one with a
// variadic parameter keeps its body.
TEST(NativeMethods, ForwardToTheWrappedValue) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  Lowering lowering;
  // The import alone is enough, since the methods looked at below belong to the library and not to
  // user code.
  ASSERT_TRUE(lowering.run("import System;\n", true));
  EXPECT_EQ(lowering.methodText("System.String", "lastIndexOf"),
            "return unsafe_cast(this.mValue).lastIndexOf(unsafe_cast(searchFor));");
  // The body hands toConcat to apply, which spreads the array into separate JavaScript arguments;
  // a plain forwarded call would pass the array as one.
  EXPECT_EQ(lowering.methodText("System.String", "concat"),
            "var text = unsafe_cast(mValue); return unsafe_cast(text.concat.apply(text, toConcat));");
}

}  // namespace
}  // namespace kelv::frontend::testing
