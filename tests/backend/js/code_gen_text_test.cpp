// The exact JavaScript the generator writes, through the real front end (no library use,
// so no lowering is needed). Every text is also checked by Node.js where it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <string>

#include "compiler/compiler.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/visitor.h"

namespace kelv::backend::js {
namespace {

const std::string kHeader = "// Compiled with Kelvar v.0.9.2\n\n";
const std::string kOpen = "!function(){!function(){";
const std::string kClose = "}();}();";

// Runs the whole pipeline; `prepare` may change the usage result before generation.
std::string generate(const std::string& source,
                     const std::function<void(frontend::DceResult&, frontend::Programs&)>& prepare = {}) {
  auto compiler = compiler::ICompiler::create();
  std::vector<compiler::SourceFile> files{{"/t/main.kelv", source, false}};
  if (!compiler->frontEnd(files)) {
    std::string text;
    for (const auto& d : compiler->getDiagnostics().errors) text += std::to_string(d.code) + " ";
    return "front end failed: " + text;
  }
  compiler->runDce();
  if (prepare) prepare(compiler->state(), compiler->getPrograms());
  return compiler->generateCode();
}

// The generated line between the two wrapper openings and closings.
std::string body(const std::string& source) {
  const std::string text = generate(source);
  if (text.rfind(kHeader + kOpen, 0) != 0 || text.size() < kHeader.size() + kOpen.size() + kClose.size() ||
      text.compare(text.size() - kClose.size(), kClose.size(), kClose) != 0) {
    return "unexpected frame: " + text;
  }
  return text.substr(kHeader.size() + kOpen.size(), text.size() - kHeader.size() - kOpen.size() - kClose.size());
}

bool nodeAccepts(const std::string& javaScript) {
  if (std::system("node --version > /dev/null 2>&1") != 0) return true;
  char name[] = "/tmp/kelv-js-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  close(fd);
  const std::string path = std::string(name) + ".js";
  std::rename(name, path.c_str());
  std::ofstream(path) << javaScript;
  const int status = std::system(("node --check " + path + " > /dev/null 2>&1").c_str());
  std::remove(path.c_str());
  return status == 0;
}

struct Case {
  const char* source;
  const char* expected;
};

TEST(CodeGenText, StatementsAndExpressions) {
  const Case cases[] = {
      {"var x = 1;", "var x=1;"},
      {"var a = 1, b = 2;", "var a=1,b=2;"},
      {"int x = 1; x = x + 2 * 3;", "var x=1;x=x+2*3;"},
      {"int y = (1 + 2) * 3;", "var y=(1+2)*3;"},
      {"int z = 1 - (2 - 3) - 4;", "var z=1-(2-3)-4;"},
      {"int w = 1 - -2;", "var w=1- -2;"},
      {"int v = -(-2);", "var v= - -2;"},
      {"int c = true ? 1 : false ? 2 : 3;", "var c=true?1:(false?2:3);"},
      {"bool l = true && (false || true);", "var l=true&&(false||true);"},
      {"int x = 0; if (x > 0) x = 1; else x = 2;", "var x=0;if(x>0)x=1;else x=2;"},
      {"for (;;) break;", "for(;;)break;"},
      {"int x = 0; do x++; while (x < 3);", "var x=0;do x++ ;while(x<3);"},
      {"int i = 0; while (i < 2) { i += 1; }", "var i=0;while(i<2){i+=1;}"},
      {"outer: for (;;) { break outer; }", "outer:for(;;){break outer;}"},
      {"int x = 0; switch (x) { case 1: break; default: x = 0; }", "var x=0;switch(x){case 1:break;default:x=0;}"},
      {"int x = 0; try { x = 1; } finally { x = 2; }", "var x=0;try{x=1;}finally{x=2;}"},
      {"int f(int a) { return a; } f(1);", "function f(a){return(a);}f(1);"},
      {"void g() { return; } g();", "function g(){return;}g();"},
      {"external h; h({});", "h(({}));"},
      {"external h; h(function() { });", "h(function(){});"},
      {"external F; var o = new F(1, 2);", "var o=new F(1,2);"},
      {"external o; o.p[0] = o.q;", "o.p[0]=o.q;"},
      {"var r = /a+b/g;", "var r=/a+b/g;"},
      {"var s = \"a\\\"b\";", "var s=\"a\\\"b\";"},
      {"var u = [1, 2, [3]];", "var u=[1,2,[3]];"},
      {"external o, F; var n = o instanceof F;", "var n=o instanceof F;"},
      {"var d = 0.0;", "var d=0;"},
      {"debugger;", "debugger;"},
      {"external e; throw e;", "throw(e);"},
      {"int x = 0; x++; ++x;", "var x=0;x++ ; ++x;"},
  };
  for (const auto& c : cases) {
    const std::string text = body(c.source);
    EXPECT_EQ(text, c.expected) << c.source;
    EXPECT_TRUE(nodeAccepts(kHeader + kOpen + text + kClose)) << c.source << "\n" << text;
  }
}

// Finds the first variable declarator of the given name.
class DeclaratorFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit DeclaratorFinder(std::string name) : name_(std::move(name)) {}
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::VariableDeclarator& node) override {
    if (!found && node.name && node.name->name == name_) found = &node;
    visitChildren(node);
  }
  parser::VariableDeclarator* found = nullptr;

 private:
  std::string name_;
};

std::string withDeadVariable(const std::string& source, const std::string& dead) {
  const std::string text = generate(source, [&](frontend::DceResult& result, frontend::Programs& programs) {
    DeclaratorFinder finder(dead);
    programs.front()->accept(finder);
    if (finder.found) result.usedNodes.erase(finder.found);
  });
  return text.substr(text.find(kOpen) + kOpen.size());
}

TEST(CodeGenText, RemovedVariablesKeepEffectsAndStatementsStayValid) {
  const Case cases[] = {
      // The dead declaration is gone, the assignment keeps nothing but a call's effect.
      {"external f; int dead = 0; dead = f();", "f();}();}();"},
      {"int dead = 0; dead = 1;", "}();}();"},
      // A statement slot that wrote nothing still holds a statement.
      {"external c, next; int dead = 0; if (c) dead = 1; next();", "if(c);next();}();}();"},
      {"external c; int dead = 0; if (c) dead = 1; else c();", "if(c);else c();}();}();"},
      {"external c; int dead = 0; while (c) dead = 1;", "while(c);}();}();"},
      {"external g; int dead = 0; g(dead = 1);", "g(1);}();}();"},
  };
  for (const auto& c : cases) {
    const std::string text = withDeadVariable(c.source, "dead");
    EXPECT_EQ(text, c.expected) << c.source;
    EXPECT_TRUE(nodeAccepts(kOpen + text)) << c.source << "\n" << text;
  }
}

TEST(CodeGenText, OptionalAssignmentEvaluatesItsTargetOnce) {
  // Object and key go into temporaries declared at the end of the outer function.
  const std::string full = generate("external o, k, v; o[k()] ?= v;");
  EXPECT_NE(full.find("(c=o,f=k(),c[f]!=null?c[f]:(c[f]=v));}();var c,f;}();"), std::string::npos) << full;
  EXPECT_TRUE(nodeAccepts(full));
  EXPECT_EQ(body("int? x = null; x ?= 3;"), "var x=null;x=x!=null?x:(3);");
}

TEST(CodeGenText, FreshNamesNeverTakeAKeptName) {
  // `c` is a kept variable name: the temporaries of ?= must be others.
  const std::string full = generate("external o, k, v; int c = 1; o[k()] ?= v;");
  EXPECT_NE(full.find("var c=1;(f="), std::string::npos) << full;
}

TEST(CodeGenText, SourceMapModeSpacesStatements) {
  auto compiler = compiler::ICompiler::create();
  compiler->setSourceMaps();
  std::vector<compiler::SourceFile> files{{"/t/main.kelv", "int x = 1; x = 2;", false}};
  ASSERT_TRUE(compiler->frontEnd(files));
  compiler->runDce();
  const std::string text = compiler->generateCode();
  EXPECT_NE(text.find("var x=1; x=2; }();"), std::string::npos) << text;
  EXPECT_EQ(compiler->takeSourceMap().toString().find("\"sources\":[\"file:///t/main.kelv\"]"), 13u);
}

}  // namespace
}  // namespace kelv::backend::js

namespace kelv::backend::js {
namespace {

// Finds the first class declaration.
class ClassFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::ClassDeclaration& node) override {
    if (!found) found = &node;
  }
  parser::ClassDeclaration* found = nullptr;
};

TEST(CodeGenText, ClassesInModulesGetTheirPrototypeFields) {
  // Lowering marks prototype fields; the test marks the class's field the same way.
  auto compiler = compiler::ICompiler::create();
  std::vector<compiler::SourceFile> files{{"/t/m.kelv", "module M { class C { int p = 5; } }", false},
                                          {"/t/main.kelv", "import M; M.C c = new M.C();", false}};
  ASSERT_TRUE(compiler->frontEnd(files));
  compiler->runDce();
  ClassFinder finder;
  compiler->getPrograms().front()->accept(finder);
  ASSERT_NE(finder.found, nullptr);
  auto& member = finder.found->body.front();
  parser::Node* owner = member->parent;
  const parser::NodeCreator creator({parser::NodeCreator::LinkParents});
  member = creator.createStatementModifier(parser::PrototypeModifier, std::move(member));
  member->parent = owner;
  const std::string text = compiler->generateCode();
  EXPECT_NE(text.find("M.C.prototype.p=5;"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelv::backend::js
