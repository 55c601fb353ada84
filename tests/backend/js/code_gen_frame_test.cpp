// The whole output of real compiles with the standard library: the frame around the program
// (header, wrappers, support variables, declarations in dependency order, polyfill calls, the
// main program) and the names the output gives to declarations.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "tests/e2e/javascript_check.h"

namespace kelv::backend::js {
namespace {

const std::string kHeader = "// Compiled with Kelvar v.0.9.2\n\n";

std::string compileWhole(const std::vector<compiler::SourceFile>& files) {
  auto compiler = compiler::ICompiler::create();
  compiler::CompileResult result;
  std::string text;
  compiler->compile(result, files, text, false);
  if (!result.diagnostics.errors.empty()) return "compile failed: " + result.diagnostics.errors.front().message;
  EXPECT_EQ(e2e::javaScriptTextProblem(NODE_BIN_DEFAULT, text), "") << text;
  return text;
}

std::string compileWhole(const std::string& source) { return compileWhole({{"/t/main.kelv", source, false}}); }

// The identifier at `at`, and `at` moved past it.
std::string identifierAt(const std::string& text, std::size_t& at) {
  const std::size_t end =
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$", at);
  std::string name = text.substr(at, end - at);
  at = end;
  return name;
}

TEST(CodeGenFrame, SupportVariablesDeclarationsPolyfillsAndTheMainProgram) {
  const std::string text = compileWhole(
      "import System;\n"
      "class B { B self() { return this; } int v() { return 1; } }\n"
      "class D : B { }\n"
      "var s = \"  x \".trim();\n"
      "Dictionary<int> d = new Dictionary<int>();\n"
      "bool has = \"k\" in d;\n"
      "Object boxed = new D().self().v();\n"
      "Console.log(s + boxed.toString() + has.toString());\n");
  ASSERT_EQ(text.rfind(kHeader + "!function(){var ", 0), 0u) << text;
  // A class that keeps its base (B hands out its `this`, so it is not folded) needs the
  // Object.create fallback; a dictionary `in` needs the hasOwnProperty variable, declared once
  // and used by the test.
  std::size_t at = kHeader.size() + 16;
  const std::string objectCreate = identifierAt(text, at);
  const std::string fallback =
      "=(Object.hasOwnProperty('create'))?Object.create:function(p){function f(){}f.prototype=p;return new f();};var ";
  ASSERT_EQ(text.compare(at, fallback.size(), fallback), 0) << text.substr(0, 300);
  at += fallback.size();
  const std::string hasOwn = identifierAt(text, at);
  ASSERT_EQ(text.compare(at, 19, "={}.hasOwnProperty;"), 0) << text.substr(0, 300);
  EXPECT_NE(text.find(hasOwn + ".call(d,\"k\")"), std::string::npos);

  // Declarations of the graph: a module object first (the boxed int keeps System.Integer32); in the inner wrapper a base class before
  // the class derived from it, and the derived prototype chained to the base's.
  const std::size_t module = text.find("var System;System={};");
  const std::size_t inner = text.rfind("!function(){");
  const std::size_t base = text.find("function B(){", inner);
  const std::size_t derived = text.find("function D(){B.call(this);}", inner);
  const std::size_t chain = text.find("D.prototype=" + objectCreate + "(B.prototype);", inner);
  EXPECT_LT(at, module);
  EXPECT_LT(module, inner);
  EXPECT_LT(base, derived);
  EXPECT_LT(derived, chain);
  EXPECT_NE(chain, std::string::npos);

  // The polyfill of String.trim is live: its installer runs first in the inner wrapper, then the
  // main program, then the two closings.
  at = inner + 12;
  const std::string installer = identifierAt(text, at);
  EXPECT_EQ(text.compare(at, 16, "();function B(){"), 0) << text.substr(inner);
  const std::size_t installerBody = text.find("function " + installer + "(){");
  ASSERT_NE(installerBody, std::string::npos);
  EXPECT_NE(text.find("String.prototype.trim", installerBody), std::string::npos);
  EXPECT_EQ(text.compare(text.size() - 8, 8, "}();}();"), 0);
  EXPECT_EQ(text.find('\n', kHeader.size()), std::string::npos) << "the code is one line";
}

TEST(CodeGenFrame, NoDerivedClassNoDictionaryNoSupportVariables) {
  const std::string text = compileWhole("external console; console.log(1);");
  EXPECT_EQ(text, kHeader + "!function(){!function(){console.log(1);}();}();");
}

// Lowering puts conversions around literals; the parentheses decision looks past them.
TEST(CodeGenFrame, LiteralsInConversionsDecideByTheNodeThatWritesThem) {
  const std::string text = compileWhole("external a; var o = {z: {w: null}}; var f = function(x) { return x; };");
  EXPECT_EQ(text, kHeader + "!function(){!function(){var o={z:{w:null}};var f=function(x){return(x);};}();}();");
}

struct NameCase {
  const char* what;
  const char* source;
  const char* pattern;  // a regular expression the output must contain
};

TEST(CodeGenFrame, Names) {
  const NameCase cases[] = {
      {"an override shares the overridden method's property name",
       "import System; class B { virtual int m() { return 1; } } class D : B { override int m() { return 2; } }"
       " B b = new D(); Console.log(b.m().toString());",
       R"(B\.prototype\.m=([a-zA-Z]+);function \1\(\)\{return\(1\);\}.*D\.prototype\.m=([a-zA-Z]+);function \2\(\))"},
      {"overloads get mangled names",
       "import System; int f(int a) { return a; } int f(string s) { return 0; }"
       " Console.log((f(1) + f(\"s\")).toString());",
       R"(function int_f_PB_int_PE\(a\).*function int_f_PB_string_PE\(s\).*int_f_PB_int_PE\(1\)\+int_f_PB_string_PE\("s"\))"},
      {"static fields and methods get fresh short names",
       "import System; class K { static int s = 1; static int g() { return s; } } Console.log(K.g().toString());",
       R"(var ([a-zA-Z]{1,2})=1;function ([a-zA-Z]{1,2})\(\)\{return\(\1\|0\);\}.*\b\2\(\)\.toString\(\))"},
      {"a parameter named arguments gets a fresh name",
       "import System; void f(int arguments) { Console.log(arguments.toString()); } f(3);",
       R"(function f\(([a-zA-Z]{1,2})\)\{\1=\1\|0;.*\b\1\.toString\(\))"},
      {"a method implementing two interface methods named apart answers under both names",
       "import System; interface IA { int m(); } interface IB { int m(); int m(int x); }"
       " class E : IA { override int m() { return 2; } }"
       " class D : IB { override int m() { return 3; } override int m(int x) { return x; } }"
       " class C : IA, IB { override int m() { return 1; } override int m(int x) { return x; } }"
       " IA e = new E(); IB d = new D(); IA a = new C(); IB b = new C();"
       " Console.log((e.m() + d.m() + a.m() + b.m()).toString());",
       R"(C\.prototype\.int_m_PB_PE=([a-zA-Z]+);C\.prototype\.int_m_PB_PE\$=\1;function \1\(\))"},
      {"a class in a module is qualified by the module",
       "import System; import M; Console.log(new M.C().v().toString());",
       R"(M\.C=function\(\)\{\};.*new M\.C\(\))"},
  };
  for (const auto& c : cases) {
    std::vector<compiler::SourceFile> files{{"/t/main.kelv", c.source, false}};
    if (std::string(c.source).find("import M;") != std::string::npos) {
      files.insert(files.begin(),
                   {"/t/m.kelv", "import System; module M { class C { int v() { return 1; } } }", false});
    }
    const std::string text = compileWhole(files);
    EXPECT_TRUE(std::regex_search(text, std::regex(c.pattern))) << c.what << "\n"
                                                                << text.substr(text.rfind("!function(){"));
  }
}

}  // namespace
}  // namespace kelv::backend::js
