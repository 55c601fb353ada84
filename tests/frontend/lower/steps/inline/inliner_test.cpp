// Library calls replaced by the expression they return; pure set constructors recognised.
#include <gtest/gtest.h>

#include "frontend/dce/dce_result.h"
#include "frontend/lower/kit/call_site_walk.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/steps/call_sites/exceptions_stack_generator.h"
#include "frontend/lower/steps/call_sites/variadic_parameters_converter.h"
#include "frontend/lower/steps/inline/inliner.h"
#include "frontend/lower/steps/inline/pure_set_constructors.h"
#include "parser/ast/annotations.h"
#include "parser/ast/transformation_annotations.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Knows of no conversion.
struct NoConversions : IConversionGenerator {
  // The conversions do nothing, so trees in these tests change only through the steps under test.
  void convert(std::unique_ptr<parser::Expression>&, const KelvType&, std::vector<std::unique_ptr<parser::Statement>>*,
               int) override {}
  void convertParameters(std::vector<std::unique_ptr<parser::Parameter>>&, parser::BlockStatement&,
                         std::size_t) override {}
  void convertToTypeOf(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  void createValueOf(std::unique_ptr<parser::Expression>&) override {}
  void coerceGenericResult(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  bool needsCoercion(const KelvType&) const override { return false; }
  void multiplyExactly(std::unique_ptr<parser::Expression>&) override {}
  // Null says that the expression is not a conversion, so a constructor counts as storing its
  // parameter only when it stores the bare name.
  parser::Expression* findConvertedType(parser::Expression*) const override { return nullptr; }
  void finish() override {}
  std::unique_ptr<parser::Expression> topCast(const KelvType&, const std::shared_ptr<symbol_table::Scope>&) override {
    return nullptr;
  }
};

// The named functions (and constants) look like library declarations marked FORCE_INLINE.
void markLibraryInline(LoweringRun& run, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // Names may be qualified, as in O.get, which reaches a method of a class. A constant is not
    // found this way and is searched for among the variable declarators below.
    parser::Node* declaration = declarationNamed(run.main(), name);
    if (!declaration) {
      for (auto* node : ofKind(run.main(), NodeKind::VariableDeclarator)) {
        auto* declarator = static_cast<parser::VariableDeclarator*>(node);
        if (declarator->name->name.str() == name) declaration = declarator;
      }
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it, and it compiles
    // only in a function returning void.
    ASSERT_TRUE(declaration) << name;
    // Both steps are needed: the inliner takes a declaration that still has a location for the
    // user's own and leaves its calls alone, whatever its mark.
    parser::Node::releaseLocation(*declaration);
    annotation::setForceInline(*declaration);
  }
}

// Runs the inliner alone, without a callback for functions and without call site rewriters.
void inlineAll(LoweringRun& run) {
  TypeUnifier unifier(&run.stdlib());
  inlineCalls(run.programs(), run.stdlib(), run.modifiers, *run.typeUtils, *run.helper, unifier);
}

// The initializer of the top-level variable, as text with internal names numbered.
std::string initializerOf(LoweringRun& run, const std::string& name) {
  for (auto* node : ofKind(run.main(), NodeKind::VariableDeclarator)) {
    auto* declarator = static_cast<parser::VariableDeclarator*>(node);
    // Internal names are replaced by numbered ones such as $1, so expectations do not depend on
    // the names the inliner makes up.
    if (declarator->name->name.str() == name) return normalized(text(declarator->init.get()));
  }
  // A missing variable gives a text that matches no expectation, so the check fails with a
  // readable message.
  return "<none>";
}

// f changes count, so how often it runs can be observed. Copying its call to both uses of x would
// make r 1 + 2 = 3, where the program means 1 + 1 = 2.
TEST(Inliner, ArgumentsArePlacedOncePerUseAndUnsafeOnesEvaluatedOnce) {
  auto run = typedRun(
      "int count = 0;\n"
      "int f() { count = count + 1; return count; }\n"
      "int twice(int x) { return x + x; }\n"
      "int first(int x, int y) { return x; }\n"
      "int r = twice(f());\n"
      "int s = twice(3);\n"
      "int t = first(f(), 5);\n"
      "int u = first(4, f());\n"
      "int v = f();\n");
  ASSERT_TRUE(run);
  markLibraryInline(*run, {"twice", "first"});
  inlineAll(*run);
  struct Case {
    const char* variable;
    const char* expected;
  };
  // A literal may be copied or dropped freely. A call may take the place of a parameter that is
  // read once, but if the parameter is read twice or not at all, a function expression takes the
  // call as its argument, so that it runs exactly once.
  for (const Case& c : std::vector<Case>{
           {"r", "function () { return $1 + $1; }.call(this, f())"},  // f is called once
           {"s", "3 + 3"},
           {"t", "f()"},                                        // the literal is dropped
           {"u", "function () { return 4; }.call(this, f())"},  // f still runs
           {"v", "f()"},                                        // a user function stays a call
       }) {
    EXPECT_EQ(initializerOf(*run, c.variable), c.expected) << c.variable;
  }
}

// The receiver follows the same rule as an argument. The variable o may be read twice, and make()
// may stand in for a single this, but in d the two reads would create two objects, so the receiver
// is passed to a function expression.
TEST(Inliner, MethodCallsReadTheReceiverForThis) {
  auto run = typedRun(
      "class O {\n"
      "  int v = 2;\n"
      "  int get() { return this.v; }\n"
      "  int sum() { return this.v + this.v; }\n"
      "}\n"
      "O make() { return new O(); }\n"
      "O o = new O();\n"
      "int a = o.get();\n"
      "int b = make().get();\n"
      "int c = o.sum();\n"
      "int d = make().sum();\n");
  ASSERT_TRUE(run);
  markLibraryInline(*run, {"O.get", "O.sum"});
  inlineAll(*run);
  EXPECT_EQ(initializerOf(*run, "a"), "o.v");
  EXPECT_EQ(initializerOf(*run, "b"), "make().v");
  EXPECT_EQ(initializerOf(*run, "c"), "o.v + o.v");
  EXPECT_EQ(initializerOf(*run, "d"), "function () { return $1.v + $1.v; }.call(this, make())");
}

// Methods returning a bare name: the copied body is that one name, replaced by the argument (or
// kept) where the call was.
TEST(Inliner, MethodsReturningANameReadTheArgumentOrTheName) {
  auto run = typedRun(
      "int g = 3;\n"
      "int count = 0;\n"
      "int f() { count = count + 1; return count; }\n"
      "class O {\n"
      "  int v = 2;\n"
      "  int pick(int x) { return x; }\n"
      "  int global() { return g; }\n"
      "}\n"
      "O make() { return new O(); }\n"
      "O o = new O();\n"
      "int a = o.pick(5);\n"
      "int b = o.global();\n"
      "int c = make().pick(f());\n");
  ASSERT_TRUE(run);
  markLibraryInline(*run, {"O.pick", "O.global"});
  inlineAll(*run);
  struct Case {
    const char* variable;
    const char* expected;
  };
  // In a and b the receiver o disappears, since reading a variable has no effect that could be
  // lost. In c the body never reads the object, yet make() still has to be called.
  for (const Case& c : std::vector<Case>{
           {"a", "5"},
           {"b", "g"},
           {"c", "function () { return $1; }.call(this, make(), f())"},  // both still run, in order
       }) {
    EXPECT_EQ(initializerOf(*run, c.variable), c.expected) << c.variable;
  }
}

// A constant is handled like a function returning its value: the reader gets a copy of the
// initializer.
TEST(Inliner, ForceInlineConstantsReadTheirValue) {
  auto run = typedRun("int K = 127;\nint k = K + 1;\n");
  ASSERT_TRUE(run);
  markLibraryInline(*run, {"K"});
  inlineAll(*run);
  EXPECT_EQ(initializerOf(*run, "k"), "127 + 1");
}

TEST(Inliner, UserFunctionsAndBodiesOfOtherShapesStayCalls) {
  auto run = typedRun(
      "int count = 0;\n"
      "int twice(int x) { return x + x; }\n"
      "int steps(int x) { count = x; return x; }\n"
      "int a = twice(2);\n"
      "int b = steps(2);\n");
  ASSERT_TRUE(run);
  // twice keeps its location: written by the user, never inlined. steps has a statement the
  // copied expression would lose.
  annotation::setForceInline(*declarationNamed(run->main(), "twice"));
  // With its location released and the mark set, steps meets both conditions on the declaration,
  // so only the shape of its body keeps the call. Reducing it to x would lose the assignment to
  // count.
  markLibraryInline(*run, {"steps"});
  inlineAll(*run);
  EXPECT_EQ(initializerOf(*run, "a"), "twice(2)");
  EXPECT_EQ(initializerOf(*run, "b"), "steps(2)");
}

// The bodies and initializers of the main program, as text with internal names numbered.
std::vector<std::string> loweredTexts(LoweringRun& run) {
  // Blocks and declarators together cover function bodies as well as top-level values. A
  // declarator inside a body is listed twice, within the block's text and on its own, which does
  // no harm as both sides of a comparison are built alike.
  std::vector<std::string> texts;
  for (parser::Node* node : collect(run.main(), [](parser::Node& n) {
         return n.nodeKind() == NodeKind::BlockStatement || n.nodeKind() == NodeKind::VariableDeclarator;
       })) {
    const parser::Node* shown = node;
    if (auto* declarator = parser::nodeAs<parser::VariableDeclarator>(node)) shown = declarator->init.get();
    // Only a block standing directly in another block is left out.
    if (node->nodeKind() == NodeKind::BlockStatement && node->parent &&
        node->parent->nodeKind() == NodeKind::BlockStatement) {
      continue;  // shown within the enclosing block
    }
    texts.push_back(normalized(text(shown)));
  }
  return texts;
}

// Packing variadic arguments and passing exception stacks in the inliner's walk leaves what
// their own walk before it leaves: the inliner copies rewritten bodies and constants, the
// constructors it asks about are judged as rewritten.
TEST(Inliner, CallSitesRewrittenInTheWalkMatchTheirOwnWalk) {
  // The source is compiled twice, and inlined names the declarations to be marked as library ones
  // in both rounds.
  struct Case {
    const char* source;
    std::vector<std::string> inlined;
  };
  const Case cases[] = {
      {"int sum(...int xs) { return xs.length; }\n"
       "int twice(int x) { return sum(x, x); }\n"
       "int r = twice(sum(1, 2, 3));\n",
       {"twice"}},
      // The constant is read before the walk reaches its value, and after.
      {"int sum(...int xs) { return xs.length; }\n"
       "int early() { return K; }\n"
       "int K = sum(1, 2);\n"
       "int late = K + early();\n",
       {"K"}},
      {"import System;\n"
       "class E : Exception { int c; E(int x) { super(\"m\"); c = x; } int code() { return c; } }\n"
       "int sum(...int xs) { return xs.length; }\n"
       "E make(int x) { return new E(sum(x, x)); }\n"
       "int r = make(1).code();\n",
       {"make"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts[2];
    for (int riding = 0; riding < 2; ++riding) {
      // The flag asks for the standard library, which the case deriving from Exception needs.
      // Without it no run comes back and the test is skipped.
      auto run = typedRun(c.source, true);
      if (!run) GTEST_SKIP() << "no embedded library";
      markLibraryInline(*run, c.inlined);
      auto variadic = createVariadicParametersConverter(run->stdlib(), *run->wrappers, *run->helper);
      auto exceptions = createExceptionsStackGenerator(run->stdlib(), *run->helper, *run->utils);
      // The same rewriters serve both rounds, with the variadic one first. The one for exceptions
      // joins only when it is active for this program.
      std::vector<ICallSiteRewriter*> callSites{variadic.get()};
      if (exceptions->isActive()) callSites.push_back(exceptions.get());
      NoConversions conversions;
      TypeUnifier unifier(&run->stdlib());
      if (riding) {
        // At this point the call sites are still as written, so the count has to be told which
        // constructors the later walk will rewrite. The other branch needs no such question,
        // because there the rewriting is already done.
        countParameterUsages(run->programs(), run->modifiers, conversions,
                             [&](const parser::ConstructorDeclaration& constructor) {
                               return exceptions->rewritesConstructor(constructor);
                             });
        // The empty argument is the callback for functions, unused here. The rewriters after it
        // make the inliner change the call sites during its own walk.
        inlineCalls(run->programs(), run->stdlib(), run->modifiers, *run->typeUtils, *run->helper, unifier, {},
                    callSites);
      } else {
        // The order matters: rewriting first, then counting, then inlining, so that the later two
        // see only rewritten calls and constructors.
        rewriteCallSites(run->programs(), callSites);
        countParameterUsages(run->programs(), run->modifiers, conversions);
        inlineCalls(run->programs(), run->stdlib(), run->modifiers, *run->typeUtils, *run->helper, unifier);
      }
      texts[riding] = loweredTexts(*run);
    }
    // Round 0, with separate walks, is the reference for round 1.
    EXPECT_EQ(texts[1], texts[0]) << c.source;
  }
}

parser::ConstructorDeclaration* constructorOf(LoweringRun& run, const std::string& className) {
  // Searches only below the class's declaration, so the constructors of other classes in the same
  // source are not picked up.
  auto found = ofKind(*declarationNamed(run.main(), className), NodeKind::ConstructorDeclaration);
  return found.empty() ? nullptr : static_cast<parser::ConstructorDeclaration*>(found.front());
}

// Each rejected class breaks one condition. P stores x + 1 instead of x, Q assigns the field
// twice, T has a second field, U has a second parameter, and V adds to the old value instead of
// replacing it.
TEST(PureSetConstructors, OnlyAConstructorStoringItsOneParameterInTheOnlyFieldIsRecognised) {
  auto run = typedRun(
      "class W { int v; W(int x) { this.v = x; } }\n"
      "class P { int v; P(int x) { this.v = x + 1; } }\n"
      "class Q { int v; Q(int x) { this.v = x; this.v = x; } }\n"
      "class T { int v; int w; T(int x) { this.v = x; } }\n"
      "class U { int v; U(int x, int y) { this.v = x; } }\n"
      "class V { int v; V(int x) { this.v += x; } }\n"
      "W w = new W(1);\n",
      true);
  if (!run) GTEST_SKIP() << "no embedded library";
  NoConversions conversions;
  // This step marks the constructors and fills in the parameter infos, so it has to run before
  // either is read.
  countParameterUsages(run->programs(), run->modifiers, conversions);
  auto* w = constructorOf(*run, "W");
  ASSERT_TRUE(w);
  EXPECT_TRUE(annotation::isPureSetConstructor(*w));
  auto* info = transformation_annotation::getParamInfo(*w->params.front());
  ASSERT_TRUE(info);
  // The parameter is tied to the field it is stored in, named together with its class.
  EXPECT_EQ(info->value->name, "W.v");
  for (const char* name : {"P", "Q", "T", "U", "V"}) {
    EXPECT_FALSE(annotation::isPureSetConstructor(*constructorOf(*run, name))) << name;
  }
}

// Answers for the conversions listed: the left operand of x + '' or x | 0.
struct ListedConversions : NoConversions {
  // Holds plain pointers into a run's tree, so the run has to outlive this object and the listed
  // nodes must not be replaced before the count.
  std::vector<parser::Expression*> made;
  parser::Expression* findConvertedType(parser::Expression* expression) const override {
    for (auto* each : made) {
      // Compares identity, not shape: an equal-looking operation elsewhere in the program is not
      // found. For a listed x + "" the answer is its left operand, x.
      if (each == expression) return static_cast<parser::BinaryExpression*>(expression)->left.get();
    }
    return nullptr;
  }
};

// The library's wrappers store their parameter converted to its own type (initialValue + ''):
// the stored value is the parameter's when the conversion generator made that conversion, and
// an operation of the same shape written in the program is not one.
TEST(PureSetConstructors, TheStoredValueIsSeenThroughAConversionMade) {
  // Both constructors store the result of a binary operation on their parameter. Only the one in S
  // will be listed as a conversion, so the list alone decides between them.
  auto run = typedRun(
      "class S { string v; S(string x) { this.v = x + \"\"; } }\n"
      "class P { int v; P(int x) { this.v = x | 0; } }\n"
      "S s = new S(\"a\");\nP p = new P(1);\n",
      true);
  if (!run) GTEST_SKIP() << "no embedded library";
  ListedConversions conversions;
  for (auto* node : ofKind(*declarationNamed(run->main(), "S"), NodeKind::BinaryExpression)) {
    conversions.made.push_back(static_cast<parser::Expression*>(node));
  }
  // Exactly one operation must have been found, or the checks below would not be about x + "".
  ASSERT_EQ(conversions.made.size(), 1u);
  countParameterUsages(run->programs(), run->modifiers, conversions);
  auto* s = constructorOf(*run, "S");
  ASSERT_TRUE(s);
  EXPECT_TRUE(annotation::isPureSetConstructor(*s));
  auto* info = transformation_annotation::getParamInfo(*s->params.front());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->value->name, "S.v");
  // x | 0 was not listed, so it counts as a computation of the program and the stored value is not
  // the parameter.
  EXPECT_FALSE(annotation::isPureSetConstructor(*constructorOf(*run, "P")));
}

TEST(PureSetConstructors, TheDirectiveAdmitsAClassWithMoreFields) {
  auto run = typedRun("class T { int v; int w; T(int x) { this.v = x; } }\nT t = new T(1);\n", true);
  if (!run) GTEST_SKIP() << "no embedded library";
  auto* t = constructorOf(*run, "T");
  // Set before the count, which otherwise turns this class down for its second field w. With the
  // mark in place the parameter still gets its info, naming the field v that the constructor
  // assigns.
  annotation::setPureSetConstructor(*t);
  NoConversions conversions;
  countParameterUsages(run->programs(), run->modifiers, conversions);
  auto* info = transformation_annotation::getParamInfo(*t->params.front());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->value->name, "T.v");
}

}  // namespace
}  // namespace kelv::frontend::testing
