// What the usage analysis and the class folding leave in the written JavaScript: each declaration
// carries a text of its own, and the output holds exactly the texts of what the program reaches.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

class DceOutput : public ScratchTest {
 protected:
  std::string compile(const std::string& source) {
    write("main.kelv", source);
    const RunResult compiled = kelvar({path("main.kelv"), "-o", path("main.js")});
    EXPECT_EQ(compiled.exitCode, 0) << compiled.out << compiled.err;
    return readFile(path("main.js"));
  }
};

struct Text {
  const char* text;
  bool present;
};

void expectTexts(const std::string& output, const std::vector<Text>& texts) {
  for (const auto& t : texts) {
    EXPECT_EQ(output.find(t.text) != std::string::npos, t.present) << t.text << "\n" << output;
  }
}

TEST_F(DceOutput, OnlyReachedDeclarationsAreWritten) {
  const std::string output = compile(R"(import System;
external console;

class Used {
  public static string usedStatic = "used-static";
  public static string unusedStatic = "unused-static";
  void called() { console.log("used-method"); }
  void neverCalled() { console.log("unused-method"); }
  virtual void virtualNeverCalled() { console.log("unused-virtual"); }
}
class Base {
  virtual void hook() { console.log("base-hook"); }
}
class LiveOverride : Base {
  override void hook() { console.log("live-override"); }
}
class DeadOverride : Base {
  override void hook() { console.log("dead-override"); }
}
class Unused {
  void f() { console.log("unused-class"); }
}
function helper() { console.log("used-function"); }
function unusedHelper() { console.log("unused-function"); }

Used u = new Used();
u.called();
helper();
console.log(Used.usedStatic);
Base b = new LiveOverride();
b.hook();
)");
  expectTexts(output, {
                          {"used-static", true},
                          {"used-method", true},
                          {"base-hook", true},
                          {"live-override", true},
                          {"used-function", true},
                          {"unused-static", false},
                          {"unused-method", false},
                          {"unused-virtual", false},
                          {"dead-override", false},
                          {"DeadOverride", false},
                          {"unused-class", false},
                          {"unused-function", false},
                      });
}

TEST_F(DceOutput, HelloWorldLeavesOutTheLibraryItDoesNotUse) {
  const std::string output = compile("import System;\nConsole.log(\"hello\");\n");
  expectTexts(output, {
                          {"hello", true},
                          // The text is logged as it is: its wrapper's toString is inlined.
                          {"System.String", false},
                          {"System.Dictionary", false},
                          {"System.Exception", false},
                          {"getMessage", false},
                          {"System.Math", false},
                          {"System.Integer32", false},
                          {"System.Array", false},
                          {"System.Object", false},
                          // No class is left with a base, so no prototype chain helper.
                          {"Object.create", false},
                          {".hasOwnProperty;", false},
                      });
}

TEST_F(DceOutput, FoldedBasesLeaveTheirChainsAndTrivialConstructorCalls) {
  const std::string output = compile(R"(import System;
external console;

class Base {
  int x;
  Base(int v) { x = v; }
  int twice() { return x * 2; }
}
class Mid : Base {
  Mid() { super(21); }
}
class Leaf : Mid {
  Leaf() { super(); }
}
class Empty {
  Empty() { }
  string hi() { return "hi"; }
}
class Next : Empty {
  Next() { super(); }
}
class AppError : Exception {
  AppError(string m) { super(m); }
}
class DeepError : AppError {
  DeepError(string m) { super(m); }
}
console.log(new Leaf().twice(), new Next().hi());
try { throw new DeepError("deep"); } catch (AppError e) { console.log(e.getMessage()); }
)");
  expectTexts(output, {
                          // Mid's constructor only delegated: Leaf calls Base's directly.
                          {"function Leaf(){Base.call(this,21);}", true},
                          {"function Mid", false},
                          // Empty's constructor did nothing: Next's call to it is gone.
                          {"function Next(){}", true},
                          {"function Empty", false},
                          {"Leaf.prototype=", false},
                          {"Next.prototype=", false},
                          // Exception classes keep their chain.
                          {"DeepError.prototype=", true},
                          {"AppError.prototype=", true},
                      });
}

// A class that takes an interface's methods from a base class that does not know the interface:
// the method called through the interface stays, the ones nothing calls go.
TEST_F(DceOutput, BaseMethodsImplementingAnInterfaceStayOnlyWhenCalled) {
  const std::string output = compile(R"(import System;
external console;

interface IB { string called(int x); string uncalled(int x); }
class Base {
  virtual string called(int x) { return "base-called"; }
  virtual string uncalled(int x) { return "base-uncalled"; }
}
class C : Base, IB { }
IB b = new C();
console.log(b.called(1));
)");
  expectTexts(output, {
                          {"base-called", true},
                          {"base-uncalled", false},
                      });
}

}  // namespace
}  // namespace kelv::e2e
