// The exact JavaScript the generator writes, through the real front end (no library use,
// so no lowering is needed). Every text is also checked by Node.js where it is installed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/compiler.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/visitor.h"
#include "tests/e2e/javascript_check.h"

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

// Node.js must accept every whole program the tests produce (skipped where it is not installed).
bool nodeAccepts(const std::string& javaScript) {
  const std::string problem = e2e::javaScriptTextProblem(NODE_BIN_DEFAULT, javaScript);
  EXPECT_EQ(problem, "") << javaScript;
  return problem.empty();
}

struct Case {
  const char* source;
  const char* expected;
};

// Each source's generated line is the expected text, and the whole program is valid JavaScript.
template <std::size_t N>
void expectBodies(const Case (&cases)[N]) {
  for (const auto& c : cases) {
    const std::string text = body(c.source);
    EXPECT_EQ(text, c.expected) << c.source;
    EXPECT_TRUE(nodeAccepts(kHeader + kOpen + text + kClose)) << c.source << "\n" << text;
  }
}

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
      {"external o; for (var k in o) { continue; }", "for(var k in o){continue;}"},
      {"outer: for (;;) { for (;;) { continue outer; } }", "outer:for(;;){for(;;){continue outer;}}"},
      {"external a, b; if (a) if (b) a(); else b();", "if(a)if(b)a();else b();"},
      {"external a, b; if (a) a(); else if (b) b(); else a();", "if(a)a();else if(b)b();else a();"},
      {";", ";"},
      {"external a; var x = ~a; var y = !a; delete a.b; var z = a || a && a;",
       "var x=~a;var y=!a;delete a.b;var z=a||a&&a;"},
      {"external a; a.x += 1; a.y >>>= 2; a.z |= 1;", "a.x+=1;a.y>>>=2;a.z|=1;"},
      {"external a; var x = (a + 1) * (a - 1) % 2 << 1 | 4 & 2 ^ 1;", "var x=(a+1)*(a-1)%2<<1|4&2^1;"},
      // Object and function literals keep their parentheses only where JavaScript needs them.
      {"var o = {x: 1, \"y\": [2], z: {w: null}}; var u = undefined;",
       "var o={x:1,\"y\":[2],z:{w:null}};var u=void 0;"},
      {"var f = function g(x) { return this; };", "var f=function g(x){return(this);};"},
      {"external h; var q = [{}]; h(function() { }());", "var q=[({})];h((function(){})());"},
  };
  expectBodies(cases);
}

// Parentheses come from precedence alone; these are the cases where JavaScript would read the
// text differently (or not at all) with one pair less.
TEST(CodeGenText, PrecedenceAndParentheses) {
  const Case cases[] = {
      {"external a, b; var x = -a * b; var y = -(a * b);", "var x= -a*b;var y= -(a*b);"},
      {"external a, b; var z = !(a && b); var w = typeof (a + b);", "var z=!(a&&b);var w=typeof (a+b);"},
      {"external a; var x = -(-a); var y = a - -a; var z = a + +a;", "var x= - -a;var y=a- -a;var z=a+ +a;"},
      {"external a; var x = a + ++a; var y = a++ + a; var z = a - --a;", "var x=a+ ++a;var y=a++ +a;var z=a- --a;"},
      {"external a, b, c; var x = a - (b - c); var y = (a - b) - c; var z = a / (b * c);",
       "var x=a-(b-c);var y=a-b-c;var z=a/(b*c);"},
      {"external a, b, c; var x = (a ? b : c) ? a : b; var y = a ? (b ? a : c) : b;",
       "var x=(a?b:c)?a:b;var y=a?(b?a:c):b;"},
      {"external a, b; var x = (a, b);", "var x=(a,b);"},
      {"external f, a, b; f((a, b)); f(a, (a, b));", "f((a,b));f(a,(a,b));"},
      {"external a; var q = [(a, a)];", "var q=[(a,a)];"},
      // `new` takes the first argument list: a call in its constructor expression keeps it apart.
      {"external f; var x = new (f())(); var y = new (f().g)(); var z = new (f()[0])(1);",
       "var x=new (f())();var y=new (f().g)();var z=new (f()[0])(1);"},
      {"external f; var x = new (f.g().h.k)(); var y = (new f).g; var z = new f.g();",
       "var x=new (f.g().h.k)();var y=new f().g;var z=new f.g();"},
      // An `in` in the init of a for statement would make it a for-in loop.
      {"external o; var i = 0; for (i = (\"k\" in o) ? 1 : 0; i < 1; i++) {}",
       "var i=0;for(i=(\"k\" in o)?1:0;i<1;i++ ){}"},
      {"external o, f; for (var b = f(\"k\" in o), c = (\"k\" in o); b; b = false) {}",
       "for(var b=f(\"k\" in o),c=(\"k\" in o);b;b=false){}"},
      {"external o; var b = \"k\" in o; for (;;) { b = \"k\" in o; break; }",
       "var b=\"k\" in o;for(;;){b=\"k\" in o;break;}"},
      // Function and object literals at the start of a statement.
      {"(function() { })();", "(function(){})();"},
      {"({}).x = 1;", "({}).x=1;"},
      {"var f = function() { }; var o = {a: {}};", "var f=function(){};var o={a:{}};"},
  };
  expectBodies(cases);
}

TEST(CodeGenText, TypeofOfAnInternalValueKeepsTheOperandsEffects) {
  const Case cases[] = {
      {"external a; var t = typeof a;", "var t=typeof a;"},
      {"int x = 1; var t = typeof x;", "var x=1;var t=\"internal\";"},
      {"int f() { return 1; } var t = typeof f();", "function f(){return(1);}var t=(f(),\"internal\");"},
      {"int x = 1; var t = typeof (x = 2);", "var x=1;var t=(x=2,\"internal\");"},
  };
  expectBodies(cases);
}

// Lowering removes type tests against interfaces; one that reaches the generator is a fault of
// the compiler, never a hole in the expression.
TEST(CodeGenText, InterfaceInstanceofIsAnInternalError) {
  try {
    const std::string text = generate("external o; interface I {} bool b = o instanceof I;");
    ADD_FAILURE() << "generated " << text;
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Internal Error 9: Type test against an interface reached code generation.");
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
      {"external g; int dead = 0; g(dead = 1, 2);", "g(1,2);}();}();"},
      {"external a; int dead = 0; var x = a + (dead = 1);", "var x=a+1;}();}();"},
      {"external c; int dead = 0; for (;;) dead = 1;", "for(;;);}();}();"},
      {"external c; int dead = 0; label: dead = 1;", "label:;}();}();"},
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
  EXPECT_TRUE(nodeAccepts(full));
}

TEST(CodeGenText, SourceMapModeSpacesStatements) {
  auto compiler = compiler::ICompiler::create();
  compiler->setSourceMaps();
  std::vector<compiler::SourceFile> files{{"/t/main.kelv", "int x = 1; x = 2;", false}};
  ASSERT_TRUE(compiler->frontEnd(files));
  compiler->runDce();
  const std::string text = compiler->generateCode();
  EXPECT_NE(text.find("var x=1; x=2; }();"), std::string::npos) << text;
  EXPECT_TRUE(nodeAccepts(text));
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
  EXPECT_TRUE(nodeAccepts(text));
}

}  // namespace
}  // namespace kelv::backend::js
