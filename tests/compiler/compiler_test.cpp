/*
 * Drives the compiler through ICompiler on small sources held in memory and checks what a caller
 * sees: errors and their order, the echo on stdout, the output text, the source map and the
 * lifetime of arenas. Several tests do the same work in two ways and demand equal results, such as
 * kept against given-up texts, or one compile call against its phases called one by one. Cases
 * that need the standard library depend on whether the build embeds it. Stdout is captured
 * wherever diagnostics may be echoed.
 */
#include "compiler/compiler.h"

#include <gtest/gtest.h>

#include "common/arena.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::compiler {
namespace {

// Gives a compiler that needs no embedded library, so tests built on it run in every build. The
// library has to be switched off before the first compile or parse.
std::unique_ptr<ICompiler> compilerWithoutLibrary() {
  auto compiler = ICompiler::create();
  compiler->disableStandardLibrary();
  return compiler;
}

// Searching backwards from position 0 can only match at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(Compiler, EveryFileIsParsedAndErrorsComeInFileOrder) {
  auto compiler = compilerWithoutLibrary();
  // The valid empty file sits between two broken ones: two errors in the order a, c show that
  // parsing went on after the first failure.
  const std::vector<SourceFile> files = {
      {"/p/a.kelv", "var = ;", false}, {"/p/b.kelv", "", false}, {"/p/c.kelv", "}", false}};
  CompileResult result;
  // A marker value: a compile that stops at parse errors must not write to the caller's text.
  std::string text = "unchanged";
  testing::internal::CaptureStdout();
  compiler->compile(result, files, text, false);
  const std::string echoed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result.diagnostics.errors.size(), 2u);
  const auto& first = result.diagnostics.errors[0];
  const auto& second = result.diagnostics.errors[1];
  // Parse errors are plain text without a code of their own; line and path are part of the
  // message.
  EXPECT_EQ(first.kind, common::PlainText);
  EXPECT_TRUE(startsWith(first.message, "Parse Error: Line 1: ")) << first.message;
  EXPECT_NE(first.message.find(" (/p/a.kelv)"), std::string::npos);
  EXPECT_NE(second.message.find(" (/p/c.kelv)"), std::string::npos);
  // The echo is each message on its own line, in the same order as the recorded errors.
  EXPECT_EQ(echoed, first.message + "\n" + second.message + "\n");
  EXPECT_EQ(text, "unchanged");
  EXPECT_TRUE(compiler->getPrograms().size() == 1u);
}

// Texts given up are released once parsed: the output and every diagnostic, a parse error's
// file path included, must be what a compile of kept texts gives.
TEST(Compiler, CompilingGivenUpTextsMatchesKeptTexts) {
  // The cases cover a clean compile, an unused function over two files, parse errors around a good
  // file, and a text assigned to an int, so both successful and failing paths are compared.
  const std::vector<std::vector<SourceFile>> cases = {
      {{"/p/main.kelv", "int twice(int a) { return a * 2; }\nint x = twice(3);\n", false}},
      {{"/p/a.kelv", "int unused() { int y; return 1; }\n", false}, {"/p/b.kelv", "int z = 4;\n", false}},
      {{"/p/a.kelv", "var = ;", false}, {"/p/b.kelv", "int ok = 1;\n", false}, {"/p/c.kelv", "}", false}},
      {{"/p/a.kelv", "int x = \"text\";\n", false}},
  };
  for (const auto& files : cases) {
    // Compares addresses, which works because files refers to the element inside cases; a copy
    // made by the loop would never match.
    const bool first = &files == &cases.front();
    CompileResult kept;
    std::string keptText;
    testing::internal::CaptureStdout();
    compilerWithoutLibrary()->compile(kept, files, keptText, true);
    const std::string keptEcho = testing::internal::GetCapturedStdout();

    // A copy is given up, because files is still read below to name the case.
    std::vector<SourceFile> given = files;
    CompileResult released;
    std::string releasedText;
    testing::internal::CaptureStdout();
    compilerWithoutLibrary()->compile(released, std::move(given), releasedText, true);
    const std::string releasedEcho = testing::internal::GetCapturedStdout();

    const std::string name = files[0].path + " of " + std::to_string(files.size());
    // The caller's vector must be left empty, which shows that the texts were really handed over.
    EXPECT_TRUE(given.empty()) << name;
    // Only this case is known to produce code; checking it keeps the comparisons below from
    // passing merely because both outputs are empty.
    if (first) {
      EXPECT_TRUE(kept.diagnostics.errors.empty());
      EXPECT_NE(keptText.find("twice"), std::string::npos);
    }
    EXPECT_EQ(releasedText, keptText) << name;
    EXPECT_EQ(releasedEcho, keptEcho) << name;
    EXPECT_EQ(released.sourceMap.toString(), kept.sourceMap.toString()) << name;
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of the kept
    // one.
    ASSERT_EQ(released.diagnostics.errors.size(), kept.diagnostics.errors.size()) << name;
    for (std::size_t i = 0; i < kept.diagnostics.errors.size(); ++i) {
      EXPECT_EQ(released.diagnostics.errors[i].message, kept.diagnostics.errors[i].message) << name;
    }
    EXPECT_EQ(released.diagnostics.warnings.size(), kept.diagnostics.warnings.size()) << name;
  }
}

TEST(Compiler, EmptySourceCompiles) {
  auto compiler = compilerWithoutLibrary();
  CompileResult result;
  std::string text;
  compiler->compile(result, {{"/p/a.kelv", "", false}}, text, false);
  EXPECT_TRUE(result.diagnostics.errors.empty());
  EXPECT_TRUE(result.diagnostics.warnings.empty());
}

TEST(Compiler, DiagnosticsAreHandedOverOnce) {
  auto compiler = compilerWithoutLibrary();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(compiler->parseOnly({{"/p/a.kelv", "}", false}}, 0));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(compiler->hasErrors());
  // Taking the diagnostics empties the compiler's own list, so the second call gets nothing and
  // hasErrors turns false.
  EXPECT_EQ(compiler->takeDiagnostics().errors.size(), 1u);
  EXPECT_TRUE(compiler->takeDiagnostics().errors.empty());
  EXPECT_FALSE(compiler->hasErrors());
}

TEST(Compiler, SilentParseRecordsNothing) {
  auto compiler = compilerWithoutLibrary();
  testing::internal::CaptureStdout();
  // The same broken source as in the test above, but with 1 as the last argument: the failure
  // shows only in the return value, with no echo and no recorded error.
  EXPECT_FALSE(compiler->parseOnly({{"/p/a.kelv", "}", false}}, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(compiler->hasErrors());
}

TEST(Compiler, MissingLibraryIsAnErrorNotASuccess) {
  // With an embedded library the load would succeed and there would be no error to check.
  if (parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build embeds the library";
  auto compiler = ICompiler::create();
  CompileResult result;
  std::string text;
  testing::internal::CaptureStdout();
  compiler->compile(result, {{"/p/a.kelv", "", false}}, text, false);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(result.diagnostics.errors.size(), 1u);
  EXPECT_EQ(result.diagnostics.errors[0].message, "Failed to load the standard library");
}

// A whole compile lets the usage analyzer and the lowering pipeline go before code generation
// and the code generator its names before the text is copied out: its text must be the one the
// phase-by-phase calls (which keep everything) write, and a later analysis remakes the analyzer.
TEST(Compiler, WholeCompileMatchesThePhaseByPhaseOne) {
  struct Case {
    std::vector<SourceFile> files;
    const char* written;  // a live declaration's text
    const char* dropped;  // a dead one's
  };
  // In the first case twice() calls size() through Base, so the override in Big, the class
  // constructed, must be kept while Unused, never constructed, goes. In the second only M.f is
  // called, so g goes. The dropped text is searched for in the whole output and must not occur
  // there for another reason.
  const std::vector<Case> cases = {
      {{{"/p/main.kelv", R"(
import System;
class Base { public virtual int size() { return 1; } public int twice() { return this.size() * 2; } }
class Big : Base { public override int size() { return 10; } }
class Unused : Base { public override int size() { return 99; } }
Base b = new Big();
Console.log(b.twice());
)",
         false}},
       "Big.prototype.size",
       "Unused"},
      {{{"/p/lib.kelv", "module M { public int f(int n) { int k = n + 1; return k * k; } public int g() { return 0; } }\n",
         false},
        {"/p/main.kelv", "import System;\nimport M;\nConsole.log(M.f(3));\n", false}},
       "M.f(3)",
       "g:function"},
  };
  for (const bool library : {false, true}) {
    if (library && !parser::serial::hasEmbeddedStandardLibrary()) continue;
    for (const Case& c : cases) {
      const std::string name = c.files.back().path + (library ? " with" : " without") + " the library";
      auto whole = library ? ICompiler::create() : compilerWithoutLibrary();
      CompileResult result;
      std::string wholeText;
      testing::internal::CaptureStdout();
      whole->compile(result, c.files, wholeText, true);
      auto steps = library ? ICompiler::create() : compilerWithoutLibrary();
      // Goes with the true passed to compile above: the source maps of both runs are compared
      // below.
      steps->setSourceMaps();
      const bool checked = steps->frontEnd(c.files);
      testing::internal::GetCapturedStdout();
      if (!library) continue;  // without the library System does not resolve: only no crash is asked
      ASSERT_TRUE(result.diagnostics.errors.empty()) << name << ": " << result.diagnostics.errors[0].message;
      ASSERT_TRUE(checked) << name;
      ASSERT_TRUE(steps->transformPhase1()) << name;
      steps->runDce();
      ASSERT_TRUE(steps->transformPhase2()) << name;
      // The usage analysis is repeated after the second transform, so that generateCode works from
      // the tree as that phase left it.
      steps->runDce();
      EXPECT_EQ(steps->generateCode(), wholeText) << name;
      EXPECT_EQ(steps->takeSourceMap().toString(), result.sourceMap.toString()) << name;
      EXPECT_NE(wholeText.find(c.written), std::string::npos) << name << ": " << wholeText;
      EXPECT_EQ(wholeText.find(c.dropped), std::string::npos) << name << ": " << wholeText;

      whole->runDce();
      // A filled set shows that the remade analyzer did its work and did not merely return.
      EXPECT_GT(whole->state().usedNodes.size(), 0u) << name;
    }
  }
}

// Nothing a compilation made, the declarations its linking adds for the library's intrinsic
// names included, may keep its arena once the compiler is gone.
TEST(Compiler, DestroyingACompilerFreesItsArena) {
  // Interface, class, generic class and a module used from another file give the compiler several
  // kinds of declaration to link and then let go.
  const std::vector<SourceFile> files = {{"/p/shapes.kelv", R"(
import System;
module Shapes {
  public interface Shape { double area(); }
  public class Square : Shape {
    private double side;
    public Square(double side) { this.side = side; }
    public override double area() { return this.side * this.side; }
  }
  public class Box<T> {
    private T value;
    public Box(T value) { this.value = value; }
    public T get() { return this.value; }
  }
}
)",
                                          false},
                                         {"/p/main.kelv", R"(
import System;
import Shapes;
Shape shape = new Square(2);
Box<Shape> box = new Box<Shape>(shape);
Console.log(box.get().area());
)",
                                          false}};
  common::Arena::current();  // the fallback arena, which stays, is made before counting
  // Counts are compared with this baseline, not with zero, since the fallback arena stays alive.
  const std::size_t before = common::Arena::liveCount();
  for (const bool library : {false, true}) {
    if (library && !parser::serial::hasEmbeddedStandardLibrary()) continue;
    // The second run shows that the count returns to the same baseline each time, not only on
    // first use.
    for (int run = 0; run < 2; ++run) {
      auto compiler = library ? ICompiler::create() : compilerWithoutLibrary();
      CompileResult result;
      std::string text;
      testing::internal::CaptureStdout();
      compiler->compile(result, files, text, false);
      testing::internal::GetCapturedStdout();
      // Without the library the import of System fails, so errors are expected there; the arena
      // must be freed after a failed compile too.
      if (library) {
        ASSERT_EQ(result.diagnostics.errors.size(), 0u) << result.diagnostics.errors[0].message;
      }
      // Shows that the compiler holds an arena while it lives; otherwise the check after the reset
      // would prove nothing.
      EXPECT_GT(common::Arena::liveCount(), before);
      // The result and text are still alive here, so they must not keep the arena either.
      compiler.reset();
      EXPECT_EQ(common::Arena::liveCount(), before) << (library ? "with" : "without") << " the library, run " << run;
    }
  }
}

}  // namespace
}  // namespace kelv::compiler
