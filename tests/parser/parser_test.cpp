/*
 * Runs short source texts through the parser and compares a textual dump of the tree, or the error
 * text, with an expected string. Most tests are tables handed to expectTrees, which sends each row
 * through parsed, so accepted and rejected sources can share a table. The dump writes its own
 * parentheses around operators, which makes grouping visible, and prints fork[first | second]
 * where two readings of the same text are kept. The remaining tests go around the tables: one
 * reuses a single Parser for several texts, one reads the position fields of ParseError, and one
 * passes a source of 2^31 bytes.
 */
#include <gtest/gtest.h>

#include "common/arena.h"
#include "parser/parse.h"
#include "parser/parser.h"
#include "tests/parser/tree_dump.h"

namespace kelv::parser {
namespace {

using testing::dump;

// Folds both outcomes into one string so a table can hold either kind. The "error: " prefix marks
// a rejected source. Only ParseError is caught; another exception would leave the helper and fail
// the whole test, skipping the rows after it.
std::string parsed(const std::string& source) {
  try {
    // The object returned by parse is a temporary that lives until the end of the full expression,
    // so dump has finished reading through get() before it is destroyed. Only text leaves the
    // function.
    return dump(parse(source, "test.kelv", NoSymbolTablesOption).get());
  } catch (const ParseError& e) {
    return "error: " + e.message;
  }
}

// Holds bare pointers, which works because the rows are string literals and live as long as the
// program. The source is turned into a std::string on the way to the parser, so a NUL byte inside
// a row would cut it short.
struct Case {
  const char* source;
  // Compared character for character, spaces included. Several statements are joined by one space,
  // and an expected failure is written as "error: " plus the full message.
  const char* tree;
};

// EXPECT_EQ does not stop the loop, so one run reports every mismatching row. The source is
// streamed into the failure because the reported line is the one in this helper, not the row in
// the table.
void expectTrees(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(parsed(c.source), c.tree) << c.source;
}

TEST(Parser, Expressions) {
  // Parentheses written in the source appear as group(...), which keeps them apart from the bare
  // ones the dump adds: "(a, b);" becomes group(seq(a, b)). In the longest row the final - takes j
  // + (k * l) as its left operand but stays inside the right operand of <<, since + and * bind at
  // least as tightly as - and << does not.
  expectTrees({
      {"a + b * c - d;", "((a + (b * c)) - d);"},
      {"a || b && c;", "(a || (b && c));"},
      {"a ?? b || c;", "((a ?? b) || c);"},
      {"a in b == c;", "(a in (b == c));"},
      {"a & b in c;", "((a & b) in c);"},
      {"a < b ?? c;", "(a < (b ?? c));"},
      {"a ?? b << c;", "(a ?? (b << c));"},
      {"a - b - c;", "((a - b) - c);"},
      {"a ?? b ?? c;", "((a ?? b) ?? c);"},
      {"a = b += c;", "(a = (b += c));"},
      {"x ?= y;", "(x ?= y);"},
      {"a.b[c] += 1;", "(a.b[c] += 1);"},
      {"a ? b : c ? d : e;", "(a ? b : (c ? d : e));"},
      {"!!a;", "(!(!a));"},
      {"- -a;", "(-(-a));"},
      {"typeof typeof a;", "(typeof (typeof a));"},
      {"delete a.b, typeid x;", "seq((delete a.b), (typeid x));"},
      {"a++; --b;", "(a++); (--b);"},
      {"a\n++b;", "error: Line 2: Expected semicolon (;)"},
      {"a, b, c;", "seq(a, b, c);"},
      {"(a, b);", "group(seq(a, b));"},
      {"x instanceof Y;", "(x instanceof Y);"},
      {"a >>> b >> c << d;", "(((a >>> b) >> c) << d);"},
      {"a !== b === c != d == e;", "((((a !== b) === c) != d) == e);"},
      // Every precedence level once, rising, then falling back: the deepest operator stack.
      {"a || b && c | d ^ e & f == g < h ?? i << j + k * l - m;",
       "(a || (b && (c | (d ^ (e & (f == (g < (h ?? (i << ((j + (k * l)) - m))))))))));"},
  });
}

// Covers operands and what may follow them. In "new new Foo()()" the inner new takes the first
// argument list and the outer one the second, and "new Foo;" dumps like a call with no arguments.
// Reserved words are accepted as member names and object keys, so x.null and class: c parse. Two
// adjacent strings are not joined, which is why 'it''s' ends in a missing semicolon.
TEST(Parser, PrimaryAndChains) {
  // In arrays a comma with nothing before it makes a hole, but a trailing comma adds nothing: "[1,
  // 2, ]" has two elements and "[,]" has one hole. Numbers are dumped by value, so 0x1F is 31 and
  // 017 is octal, 1 * 8 + 7 = 15. The triple-quoted row loses its first and last line breaks and
  // the four spaces its lines share, leaving "a" and "  b".
  expectTrees({
      {"a?.b.c;", "a?.b.c;"},
      {"f<int>(x);", "f<int>(x);"},
      {"f(x) < y;", "(f(x) < y);"},
      {"obj.List<T>.create();", "obj.List<T>.create();"},
      {"new Foo;", "new Foo();"},
      {"new Foo().bar();", "new Foo().bar();"},
      {"new new Foo()();", "new new Foo()();"},
      {"new a.b.C<T>(1);", "new a.b.C<T>(1);"},
      {"new List<T>(n);", "new List<T>(n);"},
      {"[ ];", "[];"},
      {"[1, 2, ];", "[1, 2];"},
      {"[a, , b];", "[a, _, b];"},
      {"[,];", "[_];"},
      {"x = {};", "(x = {});"},
      {"x = {\"a\": 1, 2: b, class: c,};", "(x = {\"a\": 1, 2: b, class: c});"},
      {"x.null; x.true; a.class;", "x.null; x.true; a.class;"},
      {"x = /ab+c/g;", "(x = /ab+c/g);"},
      {"a / b / c;", "((a / b) / c);"},
      {"x = `c`;", "(x = `c`);"},
      {"x = 'it''s';", "error: Line 1: Expected semicolon (;)"},
      {"x = \"\"\"\n    a\n      b\n    \"\"\";", "(x = \"a\\n  b\");"},
      {"x = 1.50f + 0x1F + 017;", "(x = ((1.5f + 31) + 15));"},
      {"this.x = super.y;", "(this.x = super.y);"},
      {"x = true || null || undefined;", "(x = ((true || null) || undefined));"},
  });
}

// A function expression is a return type, an optional name, a parameter list and a body. With a
// single name before the list, that name is the return type: "f = g(a, b) { };" gives a nameless
// function returning g. A parameter without a type is dumped as external, and so is the return
// type when the source says function.
TEST(Parser, FunctionExpressions) {
  // Position matters as well as shape. After "=" or inside an argument list, a name, a list and a
  // body form a function, but at the start of a statement "f(x) { a: 1 };" is read as the call
  // f(x) and then lacks its semicolon.
  expectTrees({
      {"f = function (a, b) { return a; };", "(f = fn external(external a, external b) { return a; });"},
      {"f = int add(int a, int b) { return a + b; };", "(f = fn int add(int a, int b) { return (a + b); });"},
      {"f = Foo (x) { };", "(f = fn Foo(external x) {});"},
      {"g(int (x) { return x; });", "g(fn int(external x) { return x; });"},
      {"f(x) { a: 1 };", "error: Line 1: Expected semicolon (;)"},
      {"f = public static void () { };", "(f = public static fn void() {});"},
      // An argument ending in "|| {...}" is no parameter list before a body.
      {"x = f(a || {}, b);", "(x = f((a || {}), b));"},
      {"f(a || {});", "f((a || {}));"},
      {"x = f(a, b || {});", "(x = f(a, (b || {})));"},
      {"x = f(a || {x: 1});", "(x = f((a || {x: 1})));"},
      {"f = g(a, b) { };", "(f = fn g(external a, external b) {});"},
  });
}

// A statement or operand that starts with a dotted name: whether a declaration or a function
// follows turns on the token after the name, its suffix, and what comes after that.
TEST(Parser, DottedNameStarts) {
  // The suffixes are the hard part, since ? and + are operators too. "a.b + c;" may declare c with
  // type a.b+ or add two values, so both readings are kept in a fork, whereas "a.b + 1;" can only
  // be a sum because a number cannot be a declared name. Likewise "A.B? x = null;" is a
  // declaration, while the ":" in "a.b ? 1 : 2;" makes it a conditional.
  expectTrees({
      {"A.B x;", "decl A.B x;"},
      {"A.B? x = null;", "decl A.B? x = null;"},
      {"a.b.c+ x;", "fork[decl a.b.c+ x; | (a.b.c + x);]"},
      {"A.B.C f() { }", "function A.B.C f() {}"},
      {"A.B? f(int a) { }", "function A.B? f(int a) {}"},
      {"a.b + 1;", "(a.b + 1);"},
      {"a.b + c;", "fork[decl a.b+ c; | (a.b + c);]"},
      {"a.b++;", "(a.b++);"},
      {"a.b = c.d;", "(a.b = c.d);"},
      {"a.b ? 1 : 2;", "(a.b ? 1 : 2);"},
      {"a.b.c;", "a.b.c;"},
      {"a.b.c(d);", "a.b.c(d);"},
      {"a.b[0];", "a.b[0];"},
      {"x = a.b + \"s\";", "(x = (a.b + \"s\"));"},
      {"f = A.B (x) { };", "(f = fn A.B(external x) {});"},
      {"f = A.B g(x) { };", "(f = fn A.B g(external x) {});"},
      {"f = A.B? (x) { };", "(f = fn A.B?(external x) {});"},
      {"a.b(1, c);", "a.b(1, c);"},
      {"a.b(-x).c;", "a.b((-x)).c;"},
      {"f = g() { };", "(f = fn g() {});"},
      {"f = A.B (...x) { };", "(f = fn A.B(...external x) {});"},
  });
}

// A statement or operand that starts with names, "." and argument lists (a.b(c, d.e(f))):
// whether a declaration or a function follows turns on what comes after the chain, so the
// chain must not end the look-ahead early when a body, a name or a type continuation follows.
TEST(Parser, CallChainStarts) {
  // An argument list can also be the parameter list of a callback type. In "x = f(a)(b)(c) { };"
  // the last list holds the parameters and f(a)(b) is the return type; in "a.b(c) d(e) { }" the
  // type is a.b(c) and the function is d. The error rows also show which reading was chosen:
  // "Expected semicolon" means the chain was taken as an expression, while "Unexpected token
  // static" comes from reading the list's entries.
  expectTrees({
      // A body, or a name after the chain: functions and declarations.
      {"x = a.b(c) { };", "(x = fn a.b(external c) {});"},
      {"x = f(g(h) { }, i);", "(x = f(fn g(external h) {}, i));"},
      {"x = f(a)(b)(c) { };", "(x = fn f(a)(b)(external c) {});"},
      {"a.b(c) d(e) { }", "function a.b(c) d(external e) {}"},
      {"a(b) c() { }", "function a(b) c() {}"},
      {"a(b) c;", "decl a(b) c;"},
      {"a(b) c = 1;", "decl a(b) c = 1;"},
      // A token that continues no type: expressions.
      {"a.b(c)(d);", "a.b(c)(d);"},
      {"x = a.b(c, d.e(f)) + 1;", "(x = (a.b(c, d.e(f)) + 1));"},
      {"x = a.b(c.d, e.f(g.h(i)))[1];", "(x = a.b(c.d, e.f(g.h(i)))[1]);"},
      {"x = a(b)?.c;", "(x = a(b)?.c);"},
      {"x = a(b) ?? c;", "(x = (a(b) ?? c));"},
      {"x = a(b) < c;", "(x = (a(b) < c));"},
      {"x = a(b)? 1 : 2;", "(x = (a(b) ? 1 : 2));"},
      {"x = f(a.b.c) && d;", "(x = (f(a.b.c) && d));"},
      {"a(b c);", "error: Line 1: Unexpected identifier"},
      {"f(a,) { };", "error: Line 1: Unexpected token )"},
      // An argument list whose first or a later entry opens with no type (a word no type
      // begins with, a literal, an operator): expressions, at any depth of the chain.
      {"a.b(new C(1));", "a.b(new C(1));"},
      {"a.b(this) + c;", "(a.b(this) + c);"},
      {"a(b, new C()) { }", "error: Line 1: Expected semicolon (;)"},
      {"a(b.c(this)) d;", "error: Line 1: Expected semicolon (;)"},
      {"a(b, 1) c(d) { }", "error: Line 1: Expected semicolon (;)"},
      {"x = a(b, (c)) + d;", "(x = (a(b, group(c)) + d));"},
      {"a(b, -c)(d);", "a(b, (-c))(d);"},
      {"a(b.c(typeof d)) e = 1;", "error: Line 1: Expected semicolon (;)"},
      // A modifier or a variance before an entry's type leaves the reading to the scan.
      {"a(b, static c) d() { }", "error: Line 1: Unexpected token static"},
      {"a(descend b) c;", "error: Line 1: Unexpected token descend"},
      {"a(b, ...c) d() { }", "function a(b, ...c) d() {}"},
      // A one-word type and a name: a function only with "(" or "<" after the name.
      {"K k;", "decl K k;"},
      {"K k = 1;", "decl K k = 1;"},
      {"K k(a) { }", "function K k(external a) {}"},
      {"K<T> k;", "fork[decl K<T> k; | ((K < T) > k);]"},
      {"int f;", "decl int f;"},
      {"int f(a) { }", "function int f(external a) {}"},
      {"int f<T>(T a) { }", "function int f<T>(T a) {}"},
      {"function f;", "error: Line 1: `function` can be used only as return type"},
  });
}

// A statement that starts with a plain type (a dotted name or a type word, with suffixes and
// empty brackets) and a name: a function only with "(" or "<" after the name, whatever the
// type's shape; the token after the name is read without the type mode, in which "<=" splits.
TEST(Parser, PlainTypeStarts) {
  // Only empty brackets make a type, so "a[] b, c;" declares two variables but "a[b] c;" is an
  // index expression followed by a stray name. "a ? b : c;" begins just like a declaration of b
  // with type a? and is settled by the ":". In "int[] a <= b;" the error names the whole "<=",
  // which shows that the token was not split after the variable name.
  expectTrees({
      {"V? v;", "decl V? v;"},
      {"string? s = null;", "decl string? s = null;"},
      {"int[] a = [];", "decl int[] a = [];"},
      {"int[]?[] a;", "decl int[]?[] a;"},
      {"A.B[]? x = null;", "decl A.B[]? x = null;"},
      {"A.B+ x;", "fork[decl A.B+ x; | (A.B + x);]"},
      {"V? f() { }", "function V? f() {}"},
      {"int[] f(a) { }", "function int[] f(external a) {}"},
      {"A.B[] f<T>() { }", "function A.B[] f<T>() {}"},
      {"int[] a <= b;", "error: Line 1: Unexpected token <="},
      {"a ? b : c;", "(a ? b : c);"},
      {"a ? b <= c : d;", "(a ? (b <= c) : d);"},
      {"a + b;", "fork[decl a+ b; | (a + b);]"},
      {"a[] b, c;", "decl a[] b, c;"},
      {"a.b[][] c = d;", "decl a.b[][] c = d;"},
      {"a[b] c;", "error: Line 1: Expected semicolon (;)"},
      {"a.class d;", "error: Line 1: Expected semicolon (;)"},
  });
}

// Headers whose types are plain words are told apart from other statements without a scan of
// their types; the near misses, and the words that are no plain type, take the scan.
TEST(Parser, PlainFunctionHeaders) {
  expectTrees({
      {"double area() { }", "function double area() {}"},
      {"Circle scale(double factor, Shape s) { }", "function Circle scale(double factor, Shape s) {}"},
      {"class C { string label(); T f(T a); }", "class C { function string label(); function T f(T a); }"},
      {"interface I { Shape f(int a, B b); }", "interface I { function Shape f(int a, B b); }"},
      {"K? get(T[] a, int?[]? b, C[][] c) { }", "function K? get(T[] a, int?[]? b, C[][] c) {}"},
      {"int[]?[] f() { }", "function int[]?[] f() {}"},
      {"K?? f() { }", "error: Line 1: Expected semicolon (;)"},
      {"K?+ f() { }", "function K?+ f() {}"},
      {"T[ f() { }", "error: Line 1: Unexpected identifier"},
      {"void f(T? ?a) { }", "error: Line 1: Unexpected token ?"},
      {"Foo f();", "error: Line 1: Expected semicolon (;)"},
      {"Foo f(a);", "error: Line 1: Expected semicolon (;)"},
      {"Foo f(int a) + 1;", "error: Line 1: Unexpected token +"},
      {"void f(int a b) { }", "error: Line 1: Unexpected identifier"},
      {"void f(int a,) { }", "error: Line 1: Unexpected token )"},
      {"unsigned f() { }", "error: Line 1: Unexpected identifier"},
      {"void f(unsigned a) { }", "error: Line 1: Unexpected identifier"},
      {"void f(static int a) { }", "function void f(static int a) {}"},
      {"void f(descend T a) { }", "error: Line 1: Unexpected token descend"},
      {"void f(null a) { }", "error: Line 1: Unexpected token null"},
      {"f(a, b) { }", "error: Line 1: Expected semicolon (;)"},
      {"a b(c d) {", "error: Line 1: Unexpected end of input"},
  });
}

// The look-ahead keeps answers about the tokens at a source index; a parser that reads one
// text after another must not take them for the next text's, whose tokens there differ.
TEST(Parser, OneParserReadsTextsAfterAnother) {
  // This test drives Parser directly instead of calling parse, so it opens its own arena scope.
  // Declared before the parser, the scope is destroyed after it; keep that order.
  common::ArenaScope arena(nullptr);
  // One parser must serve all the texts. Constructing it inside the loop would give each text
  // fresh state, and the test could no longer notice an answer carried over.
  Parser parser("test.kelv", Parser::NoSymbolTables);
  // Both texts hold the same tokens at indices 0 to 2 (x, "." and y) and differ after that: "(" at
  // index 3 in one, z at index 4 in the other. An answer remembered for index 0 would therefore be
  // wrong for the next text. The order alternates so that a leftover is caught both from call to
  // declaration and back.
  const std::vector<Case> texts = {
      {"x.y(1);", "x.y(1);"},
      {"x.y z;", "decl x.y z;"},
      {"x.y(1);", "x.y(1);"},
      {"x.y z;", "decl x.y z;"},
  };
  for (const auto& text : texts) {
    // Declared outside the try so that both outcomes end in the same comparison. A stale answer
    // may show up as a ParseError rather than a wrong tree, and this way it is reported against
    // its text.
    std::string tree;
    try {
      // The tree is turned into text before the next call to parse, so nothing from one round is
      // read after the parser has moved on to another source.
      tree = dump(parser.parse(text.source).get());
    } catch (const ParseError& e) {
      tree = "error: " + e.message;
    }
    // Does not stop the loop, so the later texts still run on the same parser after a mismatch.
    EXPECT_EQ(tree, text.tree) << text.source;
  }
}

// An operand that starts with an indexed or compared dotted name: a function expression only
// when what the look-ahead reads as a return type is followed by a parameter list.
TEST(Parser, IndexedAndComparedStarts) {
  // "[" and "<" each open either a type or an operator. Empty brackets before a parameter list and
  // body make an array return type, as in "x = A[] (a) { };", while a[i] is an index. The body
  // also decides "x = a < b > (c) { };", which becomes a function returning a<b>. In "x = a < b,
  // c;" the comma ends the assignment, so c is a separate member of the sequence.
  expectTrees({
      {"x = A[] (a) { };", "(x = fn A[](external a) {});"},
      {"x = a[b(c) { };", "error: Line 1: Unexpected identifier"},
      {"x = a[i] + b(c);", "(x = (a[i] + b(c)));"},
      {"x = a.b[i](c);", "(x = a.b[i](c));"},
      {"x = a.b[i] ?? c;", "(x = (a.b[i] ?? c));"},
      {"x = a < b.c;", "(x = (a < b.c));"},
      {"x = a < b > (c) { };", "(x = fn a<b>(external c) {});"},
      {"x = a < b, c;", "seq((x = (a < b)), c);"},
      {"x = a < b.c(d);", "(x = (a < b.c(d)));"},
      {"f(a < b.c, d >= e);", "error: Line 1: Invalid left-hand side in assignment"},
  });
}

// An empty source and one with only comments both dump as the empty string. A line break after
// return does not end the statement, so the x on the next line is its value. In a for header "in"
// makes a loop rather than the binary operator, whether a declaration, a name or a member stands
// before it. A label may be used again once its statement has ended, and a break may name a
// labelled block.
TEST(Parser, Statements) {
  expectTrees({
      {"", ""},
      {"  /* only */ // comments\n", ""},
      {"{ a; ; }", "{ a; ; }"},
      {"if (a) b; else if (c) d; else e;", "if (a) b; else if (c) d; else e;"},
      {"if (a) if (b) c; else d;", "if (a) if (b) c; else d;"},
      {"while (a) b;", "while (a) b;"},
      {"do a; while (b);", "do a; while (b);"},
      {"for (;;) ;", "for (; ; ) ;"},
      {"for (i = 0; i < n; i++) x;", "for ((i = 0); (i < n); (i++)) x;"},
      {"for (int i = 0; i < n; i++) x;", "for (decl int i = 0; (i < n); (i++)) x;"},
      {"for (var x in c) ;", "for (decl external x in c) ;"},
      {"for (a.b in c) ;", "for (a.b in c) ;"},
      {"for (a in b) ;", "for (a in b) ;"},
      {"foreach (x in list) ;", "foreach (x in list) ;"},
      {"foreach (int x in list) ;", "foreach (decl int x in list) ;"},
      {"for (A<B> x in y) ;", "for (decl A<B> x in y) ;"},
      {"for (public int i = 0;;) ;", "for (public decl int i = 0; ; ) ;"},
      {"with (a) b;", "with (a) b;"},
      {"switch (x) { }", "switch (x) {}"},
      {"switch (x) { case 1: a; b; default: c; case 2: }", "switch (x) { case 1: a; b; default: c; case 2: }"},
      {"throw e;", "throw e;"},
      {"try { a; } catch (Error e) { } catch (...) { } finally { b; }",
       "try { a; } catch (Error e) {} catch (...) {} finally { b; }"},
      {"try { } finally { }", "try {} finally {}"},
      {"try { } catch (e) { }", "try {} catch (external e) {}"},
      {"debugger;", "debugger;"},
      {"L: while (a) { break L; continue L; }", "L: while (a) { break L; continue L; }"},
      {"L: { break L; }", "L: { break L; }"},
      {"L: while (a) ; L: ;", "L: while (a) ; L: ;"},
      {"void f() { return\n  x; }", "function void f() { return x; }"},
      {"void f() { while (a) { return; } }", "function void f() { while (a) { return; } }"},
      {"while (a) switch (b) { case 1: break; continue; }", "while (a) switch (b) { case 1: break; continue; }"},
  });
}

// A dotted module name unfolds into nested modules, and "module*" marks those that exist only
// because of the dots. A where clause is merged into the parameter it constrains; if that
// parameter belongs to the enclosing class rather than the function, the dump shows it as outer<T
// : Foo>. Inside class C, "C(int a) { }" has no return type and bears the class's name, so it is a
// constructor.
TEST(Parser, Declarations) {
  // Redundant sign words vanish from the dump: "signed int" prints as int and "unsigned byte" as
  // byte, while "unsigned int" and "signed byte" stay as written. Byte is thus unsigned by default
  // and int signed. An enum without a base type gets int.
  expectTrees({
      {"module a.b { }", "module* a { module b {} }"},
      {"module a { module b { } }", "module a { module b {} }"},
      {"class C : B, I1, I2 { }", "class C : B, I1, I2 {}"},
      {"class C { }", "class C {}"},
      {"class C { class D { } }", "class C { class D {} }"},
      {"interface I<T> : J<T> { void f(); public void g(); }",
       "interface I<T> : J<T> { function void f(); public function void g(); }"},
      {"enum E : long { A = 1, B }", "enum E : long {A = 1, B}"},
      {"enum E { }", "enum E : int {}"},
      {"enum E : unsigned int { A }", "enum E : unsigned int {A}"},
      {"class C { int f(); }", "class C { function int f(); }"},
      {"class C { C(int a) { } void foo(int a) { } }", "class C { constructor(int a) {} function void foo(int a) {} }"},
      {"class C { int x = 1, y; static C c; }", "class C { decl int x = 1, y; static decl C c; }"},
      {"void f(a, b) { }", "function void f(external a, external b) {}"},
      {"void f(int a, ...b) { }", "function void f(int a, ...external b) {}"},
      {"void f(public int a) { }", "function void f(public int a) {}"},
      {"public static int x = 1;", "public static decl int x = 1;"},
      {"external foo = 1, bar;", "external foo = 1, bar;"},
      {"import a.b.c;", "import a.b.c;"},
      {"export a;", "export a;"},
      {"var x = 1;", "decl external x = 1;"},
      {"int x = 1, y = 2;", "decl int x = 1, y = 2;"},
      {"unsigned int a; signed int b; unsigned byte c; signed byte d;",
       "decl unsigned int a; decl int b; decl byte c; decl signed byte d;"},
      {"T f<T>(T x) where T : Foo { return x; }", "function T f<T : Foo>(T x) { return x; }"},
      {"class C<T> where T : Foo { }", "class C<T : Foo> {}"},
      {"class C<T> { void f<U>() where T : Foo { } }", "class C<T> { function void f<U>() outer<T : Foo> {} }"},
      {"class C<T : Comparable<T> && Serializable, U : *, E : enum> { }",
       "class C<T : Comparable<T> && Serializable, U : *, E : enum> {}"},
      {"class C<in T> { }", "error: Line 1: Unexpected token in"},
  });
}

// Suffix order does not matter, as int+? and int?+ both dump as int?+. A list after a type makes a
// callback type, which can itself take brackets or another list. A return type written function is
// dumped as external inside a callback type too.
TEST(Parser, Types) {
  // The ">>" in "List<List<int>> x;" has to close two type lists. With class List declared first
  // the row is plainly a declaration; without it the comparison ((List < List<int>) > x) is kept
  // as the second branch.
  expectTrees({
      {"int? a;", "decl int? a;"},
      {"int?+ a; int+? b; int+ c;", "decl int?+ a; decl int?+ b; decl int+ c;"},
      {"Foo<Bar>[]+ x;", "decl Foo<Bar>[]+ x;"},
      {"void(int, string)[] x;", "decl void(int, string)[] x;"},
      {"int(int)(int) x;", "decl int(int)(int) x;"},
      {"descend Animal[] x;", "decl descend Animal[] x;"},
      {"class List { } List<List<int>> x;", "class List {} decl List<List<int>> x;"},
      {"List<List<int>> x;", "fork[decl List<List<int>> x; | ((List < List<int>) > x);]"},
      {"A.B<C>.D x;", "decl A.B<C>.D x;"},
      {"int[][] x;", "decl int[][] x;"},
      {"Map<ascend K, descend V> m;", "decl Map<ascend K, descend V> m;"},
      {"List<> x;", "decl List<> x;"},
      {"void f(function(int) cb) { }", "function void f(external(int) cb) {}"},
      {"void f(void(int a, ...string rest) cb) { }", "function void f(void(int a, ...string rest) cb) {}"},
      {"x = (int) y;", "(x = cast<int>(y));"},
      {"x = (external) y;", "(x = cast<external>(y));"},
  });
}

// The wording is matched exactly, including the uneven mix of quote marks, so rewording a message
// means changing its row. Related inputs can take different paths: "unsigned float" names a known
// type word and gets its own explanation, while "unsigned x" merely reports an unexpected
// identifier. An enum rejects a trailing comma, although array and object literals accept one. A
// where clause may neither repeat an inline constraint nor name an unknown parameter.
TEST(Parser, TypeErrors) {
  expectTrees({
      {"unsigned float x;",
       "error: Line 1: Illegal type. `float' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or `long`"},
      {"unsigned x y;", "error: Line 1: Unexpected identifier"},
      {"int[3] x;", "error: Line 1: Unexpected number"},
      {"void f(external[] x) { }",
       "error: Line 1: `external` cannot be used for arrays. `external` implicitly accepts arrays"},
      {"void f(function[] x) { }",
       "error: Line 1: Type `function` cannot be used for arrays. Type `function` implicitly accepts arrays"},
      {"void f(var x) { }", "error: Line 1: Unexpected token var"},
      {"x = (function) y;", "error: Line 1: `function' cannot be used here. Did you mean to use 'external' instead?"},
      {"void f(function g) { }", "error: Line 1: `function` can be used only as return type"},
      {"void f(Foo<A><B> x) { }", "error: Line 1: Unexpected token <"},
      {"void f(int+.x a) { }",
       "error: Line 1: Invalid type annotation. Nullable or Existent types cannot specify a member when used as a "
       "type"},
      {"void f(int[].x a) { }",
       "error: Line 1: Invalid type annotation. Array types cannot specify a member when used as a type"},
      {"void f(void(int).x a) { }",
       "error: Line 1: Invalid type annotation. Callback types cannot specify a member when used as a type."},
      {"class C<T : Foo> where T : Bar { }", "error: Line 1: Duplicated constraint for generic parameter `T'"},
      {"class C<T> where U : Foo { }", "error: Line 1: Generic parameter `U' doesn't exist"},
      {"class C : external { }",
       "error: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {"descend<int> x;", "error: Line 1: Unexpected token descend"},
      {"enum E : float { }", "error: Line 1: `float' is not allowed as enum type"},
      {"enum E { A, }", "error: Line 1: Unexpected token }"},
  });
}

// A fork appears when the tokens alone allow two readings. "(Foo) x;" can only be a cast, since a
// name cannot follow a finished operand, but "(Foo) (x);" could also be a call on a group. A type
// word settles it, as in (int) -x, and so does a number in "f < 1 > (x);". A class declared
// earlier in the text also removes the fork from "List<T> x;". With "= y" added, the comparison
// reading would assign to something that is not assignable, so only the declaration remains.
TEST(Parser, Forks) {
  // The extent of a fork varies and shows in the semicolons. "(Foo) (x);" forks just the
  // expression, with one semicolon after the bracket, while "x = (a) - b;" forks the whole
  // statement and each branch carries its own. In "var y = (T) -x;" the fork lies inside the
  // initializer.
  expectTrees({
      {"x = (int) -x;", "(x = cast<int>((-x)));"},
      {"(Foo) x;", "cast<Foo>(x);"},
      {"(Foo) 5;", "cast<Foo>(5);"},
      {"(Foo) new Bar();", "cast<Foo>(new Bar());"},
      {"(a) = 1;", "error: Line 1: Invalid left-hand side in assignment"},
      {"(a);", "group(a);"},
      {"f((a));", "f(group(a));"},
      {"(Foo) (x);", "fork[cast<Foo>(group(x)) | group(Foo)(x)];"},
      {"(a)[0];", "fork[cast<a>([0]) | group(a)[0]];"},
      {"(a).b;", "group(a).b;"},
      {"(a + b) * c;", "(group((a + b)) * c);"},
      {"var y = (T) -x;", "decl external y = fork[cast<T>((-x)) | (group(T) - x)];"},
      {"x = (a) - b;", "fork[(x = cast<a>((-b))); | (x = (group(a) - b));]"},
      {"f<T>(x);", "fork[f<T>(x); | ((f < T) > group(x));]"},
      {"x = a < b > c;", "(x = ((a < b) > c));"},
      {"List<T>.create();", "List<T>.create();"},
      {"f < 1 > (x);", "((f < 1) > group(x));"},
      {"List<T> x;", "fork[decl List<T> x; | ((List < T) > x);]"},
      {"class List { } List<T> x;", "class List {} decl List<T> x;"},
      {"List<T> x = y;", "decl List<T> x = y;"},
      {"module M { class List { } } M.List<T> x;", "module M { class List {} } decl M.List<T> x;"},
  });
}

// Checks rules that depend on what surrounds a statement. A function body starts afresh, so a
// label outside it cannot be the target of a break inside it. A switch permits break but not
// continue, and a labelled block permits break to its label but not continue. A few accepted rows
// stand beside the rejected ones for contrast: "a ? b;" declares b with type a?, but after "x =" a
// declaration is impossible and the ":" is missed.
TEST(Parser, ContextErrors) {
  expectTrees({
      {"debugger", "error: Line 1: Expected semicolon (;)"},
      {"break;", "error: Line 1: Illegal break statement"},
      {"void f() { break; }", "error: Line 1: Illegal break statement"},
      {"void f() { switch (a) { case 1: break; } }", "function void f() { switch (a) { case 1: break; } }"},
      {"void f() { switch (a) { case 1: continue; } }", "error: Line 1: Illegal continue statement"},
      {"L: { continue L; }", "error: Line 1: Illegal continue statement"},
      {"L: { void f() { break L; } }", "error: Line 1: Undefined label 'L'"},
      {"L: { L: ; }", "error: Line 1: Label 'L' has already been declared"},
      {"return;", "error: Line 1: Illegal return statement"},
      {"switch (a) { default: default: }", "error: Line 1: More than one default clause in switch statement"},
      {"try { } x;", "error: Line 1: Missing catch or finally after try"},
      {"foreach (int i = 0; i < n; i++) ;", "error: Line 1: `foreach` requires token `in`"},
      {"for (f() in c) ;", "error: Line 1: Invalid left-hand side in for-in"},
      {"foreach (f() in c) ;", "error: Line 1: Invalid left-hand side in foreach"},
      {"void f() { module m { } }", "error: Line 1: Module declaration is not allowed here"},
      {"class C { module m { } }", "error: Line 1: Module declaration is not allowed here"},
      {"L: module m { }", "error: Line 1: Module declaration is not allowed here"},
      {"void f() { class C { } }", "error: Line 1: Class declaration is not allowed here"},
      {"class C { interface I { } }", "error: Line 1: Interface declaration is not allowed here"},
      {"class C { { } }", "error: Line 1: block statement is not allowed here"},
      {"class C { if (a) b; }", "error: Line 1: if statement is not allowed here"},
      {"class C { a; }", "error: Line 1: expression statement is not allowed here"},
      {"interface I { Foo x; }", "error: Line 1: variable statement is not allowed here"},
      {"interface I { int x; }", "error: Line 1: Unexpected token ;"},
      {"module m { int x; }", "error: Line 1: variable statement is not allowed here"},
      {"int f();", "error: Line 1: Unexpected token ;"},
      {"void f() { external x; }",
       "error: Line 1: Unexpected `external' statement inside block or function. This statement can only be used at "
       "the top-level scope or inside 'module'"},
      {"module m { import a; }",
       "error: Line 1: Unexpected `import' statement inside block or function. This statement can only be used at "
       "the top-level scope"},
      {"import 5;", "error: Line 1: Unexpected number"},
      {"class C { export a; }", "error: Line 1: expression statement is not allowed here"},
      {"x = import;",
       "error: Line 1: Unexpected `import' statement inside block or function. This statement can only be used at "
       "the top-level scope"},
      {"f() = 1;", "error: Line 1: Invalid left-hand side in assignment"},
      {"1++;", "error: Line 1: Invalid left-hand side in assignment"},
      {"++this;", "error: Line 1: Invalid left-hand side in assignment"},
      {"f(a,);", "error: Line 1: Unexpected token )"},
      {"x = a ? b;", "error: Line 1: Unexpected token ;"},
      {"a ? b;", "decl a? b;"},
      {"x = ;", "error: Line 1: Unexpected token ;"},
      {"x = 1", "error: Line 1: Expected semicolon (;)"},
      {"f(", "error: Line 1: Unexpected end of input"},
      {"a.5;", "error: Line 1: Expected semicolon (;)"},
      {"x = {a};", "error: Line 1: Unexpected token }"},
      {"x = a?.[0];", "error: Line 1: Unexpected token ["},
      {"x = 'a\nb';", "error: Line 1: missing terminating ' character"},
      {"x = 1e99999999999;", "error: Line 1: Unexpected number"},
      {"x = 0x10000000000000000;", "error: Line 1: Unexpected number"},
      {"x = @;", "error: Line 1: Unexpected token ILLEGAL"},
      {"x = /a/gg;", "error: Line 1: Invalid regular expression"},
      {"x = /a\n/;", "error: Line 1: Invalid regular expression: missing /"},
      {"x = 1l;", "error: Line 1: Illegal integral suffix `l'. Use capitalized `L' suffix instead"},
      {"x = '\\ude00';", "error: Line 1: Invalid UTF-16 code unit `\\uDE00'"},
      {"x = extends;", "error: Line 1: Unexpected reserved word"},
      {"x = 'a' 'b';", "error: Line 1: Expected semicolon (;)"},
  });
}

TEST(Parser, ErrorPositions) {
  // Returns the error by value, so its fields can be read after the handler has ended. File name
  // and options are fixed because only the positions matter.
  const auto error = [](const std::string& source) {
    try {
      parse(source, "p.kelv", NoSymbolTablesOption);
    } catch (const ParseError& e) {
      return e;
    }
    // Reached only if the source was accepted. The value -2 cannot be mistaken for an expected
    // position, not even for the -1 that the encoding error reports, so the checks that follow
    // fail.
    return ParseError("no error", -2, -2, -2);
  };
  // Placed just after the keyword.
  auto e = error("debugger");
  // "debugger" fills indices 0 to 7, so the missing semicolon is placed at 8. Indices count from
  // zero and columns from one, which makes the column 9.
  EXPECT_EQ(e.index, 8);
  EXPECT_EQ(e.line, 1);
  EXPECT_EQ(e.column, 9);
  // An unexpected token on a later line is placed against its own line.
  e = error("x = 1 +\n   ;");
  EXPECT_EQ(e.message, "Line 2: Unexpected token ;");
  // Three spaces come before the semicolon on the second line, so it stands in column 4; the
  // length of the first line is not added.
  EXPECT_EQ(e.column, 4);
  e = error("return;");
  // The error is placed after the six letters of return, not at the start of the statement.
  EXPECT_EQ(e.index, 6);
  // The byte 0xFF cannot occur in valid UTF-8. The failure is not tied to a place in the text: the
  // message has no "Line N: " prefix and the line is -1.
  e = error("a\xFF");
  EXPECT_EQ(e.message, "Invalid file encoding. 'UTF-8' is expected");
  EXPECT_EQ(e.line, -1);
}

TEST(Parser, Unicode) {
  expectTrees({
      {"caf\xC3\xA9 = \xCF\x80\xE2\x80\xBF"
       "x;",
       "(caf\xC3\xA9 = \xCF\x80\xE2\x80\xBF"
       "x);"},
      {"\\u0061bc = 1;", "(abc = 1);"},
  });
}

// Shows where modifiers go when a dotted name is unfolded. If the module comes first in the text
// or in its enclosing body, they go to the innermost module: "public module a.b { }" makes b
// public. If another statement precedes it, as in the rows with import x and class C, they stay on
// the outermost one, a.
TEST(Parser, ModuleRenesting) {
  expectTrees({
      {"public module a.b { }", "module* a { public module b {} }"},
      {"public static module a.b.c { class X { } }",
       "module* a { module* b { public static module c { class X {} } } }"},
      {"module a.b { }", "module* a { module b {} }"},
      {"private module a { }", "private module a {}"},
      {"import x; public module a.b { }", "import x; public module* a { module b {} }"},
      {"public class C { } public module a.b { }", "public class C {} public module* a { module b {} }"},
      {"module m { public module a.b { } }", "module m { module* a { public module b {} } }"},
  });
}

// Offsets are 32-bit: a text past that is refused at once, not parsed into wrapped positions.
TEST(ParserLimits, SourcesOf2GbOrMoreAreRefusedAtLineOne) {
  // 0x80000000 is 2^31, one more than the largest signed 32-bit value, so this is the smallest
  // length that must be refused. The text is all blanks, which would otherwise be acceptable
  // input, leaving the length as the sole reason for an error. The test needs 2 GB of memory for
  // this string.
  const std::string huge(std::size_t{0x80000000}, ' ');
  try {
    parse(huge, "/huge.kelv", 0);
    // Runs only if parse returns normally; without it the test would pass when nothing is thrown.
    FAIL() << "a 2 GB source was parsed";
  } catch (const ParseError& error) {
    EXPECT_EQ(error.message, "Line 1: Source file is too large: it must be under 2 GB");
  }
}

}  // namespace
}  // namespace kelv::parser
