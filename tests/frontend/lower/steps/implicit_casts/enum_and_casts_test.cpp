// Enumeration checks, implicit casts and coercions of generic results.
#include <gtest/gtest.h>

#include "frontend/dce/dce_result.h"
#include "frontend/lower/kit/program_counts.h"
#include "frontend/lower/services/internal_functions/internal_func_generator.h"
#include "frontend/lower/services/tostring/to_string_generator.h"
#include "frontend/lower/steps/coercions/coercion_inserter.h"
#include "frontend/lower/steps/implicit_casts/implicit_casts.h"
#include "frontend/lower/steps/inline/inliner.h"
#include "frontend/lower/steps/library_refs/library_ref_replacer.h"
#include "frontend/lower/steps/preprocess/preprocess.h"
#include "tests/frontend/lower/services/conversions/conversion_support.h"

namespace kelv::frontend::testing {
namespace {

using ExpressionPtr = std::unique_ptr<parser::Expression>;
using Statements = std::vector<std::unique_ptr<parser::Statement>>;

// The function whose body holds the text, or null.
parser::FunctionDeclaration* helperWith(ConversionRun& run, const std::string& part) {
  // The first helper whose printed body holds the text wins, so the text has to be specific enough
  // to tell one helper from another.
  for (auto* helper : helperFunctions(run)) {
    if (js(helper->body.get()).find(part) != std::string::npos) return helper;
  }
  return nullptr;
}

// The three enumerations differ in how their values lie: 0 to 2, scattered over 1, 5 and 9, and 3
// to 5. Each calls for another form of range check, and i = 7 is a member of none of them.
TEST(EnumConversion, TheRangeCheckRunsWhereTheValueIsConverted) {
  auto run = conversionRun(
      "enum Color { Red, Green, Blue }\nenum Sparse { A = 1, B = 5, C = 9 }\nenum Shifted { X = 3, Y = 4, Z = 5 }\n"
      "int i = 7;\nbool b = true;\nColor c = b ? (Color) i : Color.Red;\nSparse s = (Sparse) i;\nShifted t = (Shifted) "
      "i;\n",
      true);
  ASSERT_TRUE(run);
  auto& conditional = static_cast<parser::ConditionalExpression&>(*initializerOf(run->main(), "c"));
  auto& cast = static_cast<parser::CastExpression&>(*conditional.consequent);
  const KelvType color = global_annotation::getTypeOrNone(cast);
  ASSERT_EQ(color.getTag(), KelvType::Enum);
  // The cast is one branch of b ? (Color) i : Color.Red. A check put into this list would run
  // ahead of the whole expression, and could throw for i even when b is false, so the list has to
  // stay empty.
  Statements statements;
  run->conversions->convert(cast.expression, color, &statements, 0);
  EXPECT_TRUE(statements.empty()) << "the check must not leave the branch it guards";
  for (const char* name : {"s", "t"}) {
    auto& other = static_cast<parser::CastExpression&>(*initializerOf(run->main(), name));
    run->conversions->convert(other.expression, global_annotation::getTypeOrNone(other), &statements, 0);
  }
  // All three conversions are requested before finish, and the helper functions are looked up only
  // after it.
  run->conversions->finish();

  auto* check = helperWith(*run, "return");
  ASSERT_TRUE(check);
  // The printed body quotes its strings with single quotes, so the quotes around the enumeration's
  // name appear there with a backslash, which the search text has to include.
  auto* thrower = helperWith(*run, "is not in range for enum \\'Color\\'");
  ASSERT_TRUE(thrower) << js(cast.expression.get()) << js(&run->internal());
  // The parameter's name is read from the tree, not assumed, and then used to build the expected
  // message and return statement.
  const std::string x = js(thrower->params[0].get());
  const std::string body = js(thrower->body.get());
  EXPECT_NE(body.find("(('Value \\'' + " + x + ") + '\\' is not in range for enum \\'Color\\'')"), std::string::npos)
      << body;
  // The exception is identified by the symbol of its constructor rather than by printed text, so a
  // class that merely has the same name would not pass.
  auto news = collect(*thrower, [](parser::Node& node) { return node.nodeKind() == parser::NodeKind::NewExpression; });
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(global_annotation::getSymbol(*static_cast<parser::NewExpression*>(news[0])->callee),
            run->stdlib().getCastExceptionConstructor());
  // The helper hands back the value it was given, which lets its call stand exactly where the bare
  // value stood.
  EXPECT_NE(body.find("return " + x + ";"), std::string::npos) << body;
  // Both searches must give the same position: the first "<" in the converted text has to be where
  // the call of the thrower with i begins.
  EXPECT_EQ(js(cast.expression.get()).find(js(thrower->name.get()) + "(i)"), js(cast.expression.get()).find("<"))
      << js(cast.expression.get());

  // The shapes of the checks: a range from 0, a switch over sparse values, a range elsewhere.
  EXPECT_TRUE(helperWith(*run, " >>> 0) <= 2);")) << "Color";
  // Color needs one unsigned comparison, since -1 >>> 0 is 4294967295 and so fails <= 2 as well.
  // Sparse has gaps between its values, which a comparison of bounds would let through: 2 lies
  // between 1 and 9 but is no member.
  EXPECT_TRUE(helperWith(*run, "case 1: case 5: case 9: return true; default: return false;")) << "Sparse";
  // Shifted has no gaps but starts at 3, so its lower bound has to be compared too.
  EXPECT_TRUE(helperWith(*run, "((3 <= ")) << "Shifted";
}

// Covers both sides of the rule: places where the expected type asks for a cast, and places where
// the types differ but the expression must stay untouched.
TEST(ImplicitCasts, RepresentationChangesBecomeCasts) {
  auto run = conversionRun(
      "external e;\nclass Base {}\nclass Derived : Base {}\nclass Other {}\n"
      "void takeText(string t) {}\nvoid takeBase(Base b) {}\nvoid takeDerived(Derived d) {}\n"
      "string s = e;\nint n = e;\nDerived d = new Derived();\nBase b = d;\n"
      "void f() { takeText(e); takeBase(d); if (d) {} if (e) {} }\n");
  ASSERT_TRUE(run);
  insertImplicitCasts(run->programs(), run->stdlib(), *run->wrappers, *run->helper, *run->utils);
  EXPECT_EQ(js(initializerOf(run->main(), "s").get()), "(string) e");
  // An external goes to int without a cast, unlike the string above it.
  EXPECT_EQ(js(initializerOf(run->main(), "n").get()), "e");
  EXPECT_EQ(js(initializerOf(run->main(), "b").get()), "d") << "a subclass where its base is expected";
  auto calls = collect(run->main(), [](parser::Node& node) {
    // A prefix match: rfind with position 0 can only find the text at the very start, so a call
    // counts only when its own text begins with take.
    return node.nodeKind() == parser::NodeKind::CallExpression && js(&node).rfind("take", 0) == 0;
  });
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(js(calls[0]), "takeText((string) e)");
  EXPECT_EQ(js(calls[1]), "takeBase(d)");
  auto ifs = collect(run->main(), [](parser::Node& node) { return node.nodeKind() == parser::NodeKind::IfStatement; });
  ASSERT_EQ(ifs.size(), 2u);
  // An object used as a condition is cast to bool, whereas the external in the second if is tested
  // as it is.
  EXPECT_EQ(js(static_cast<parser::IfStatement*>(ifs[0])->test.get()), "(bool) d");
  EXPECT_EQ(js(static_cast<parser::IfStatement*>(ifs[1])->test.get()), "e");
  for (parser::Node* cast :
       collect(run->main(), [](parser::Node& node) { return node.nodeKind() == parser::NodeKind::CastExpression; })) {
    // Wrapping puts a new node between an expression and its holder, so two links have to be right
    // afterwards: the cast must have a parent, and the wrapped expression must point to the cast.
    EXPECT_NE(cast->parent, nullptr);
    EXPECT_EQ(static_cast<parser::CastExpression*>(cast)->expression->parent, cast);
  }
}

// The statements and initializers of the main program, as text.
std::vector<std::string> mainTexts(ConversionRun& run) {
  // Only expression statements and initializers are gathered, in the order of the walk, so two
  // runs of one source can be compared entry by entry.
  std::vector<std::string> texts;
  for (parser::Node* node : collect(run.main(), [](parser::Node& n) {
         return n.nodeKind() == parser::NodeKind::ExpressionStatement ||
                n.nodeKind() == parser::NodeKind::VariableDeclarator;
       })) {
    if (node->nodeKind() == parser::NodeKind::ExpressionStatement) {
      texts.push_back(js(node));
    } else {
      texts.push_back(js(static_cast<parser::VariableDeclarator*>(node)->init.get()));
    }
  }
  return texts;
}

// The specialised library references done in the casts' walk leave the tree that their own
// walk followed by the casts' leaves: the casts see the rewritten calls and members.
TEST(ImplicitCasts, LibraryReferencesRidingOnTheWalkMatchTheirOwnWalk) {
  const std::string source =
      "import System;\n"
      "class P { }\n"
      "external x;\n"
      "P p = new P();\n"
      "int[] n = [3, 1];\n"
      "Console.log(p, n.toString());\n"
      "Console.log(n);\n"
      "Console.trace(p);\n"
      "Console.error(x ? p : new P());\n"
      "string s = n.join(\"-\") + n.toString();\n"
      "string t = x;\n"
      "bool b = x && p;\n"
      "n.sort();\n";
  // Entry 0 holds the result of two separate walks, entry 1 that of the combined one. Each round
  // builds its own run because the steps change the tree in place.
  std::vector<std::string> texts[2];
  for (int riding = 0; riding < 2; ++riding) {
    auto run = conversionRun(source, true);
    ASSERT_TRUE(run);
    TypeUnifier unifier(&run->stdlib());
    auto toStrings = ToStringGenerator::create(run->stdlib(), *run->wrappers, *run->helper, unifier);
    auto internalFunctions = createInternalFuncGenerator(run->stdlib(), *run->helper);
    const ProgramCounts counts = countProgramsPerFileName(run->programs());
    auto refs = FuncSpecializedRefReplacer::create(run->stdlib(), *run->wrappers, *run->helper, *toStrings,
                                                   *internalFunctions, counts);
    // Left empty in the first round, so the casts' walk then does nothing besides its own work.
    RidingHooks hooks;
    if (riding) {
      hooks.beforeCall = [&](parser::CallExpression& call) { refs->beforeCall(call); };
      hooks.afterMember = [&](parser::MemberExpression& member) { refs->afterMember(member); };
    } else {
      // Has to come before the casts are inserted, since these are chosen from the rewritten calls
      // and members.
      refs->run(run->programs());
    }
    insertImplicitCasts(run->programs(), run->stdlib(), *run->wrappers, *run->helper, *run->utils, hooks);
    texts[riding] = mainTexts(*run);
  }
  EXPECT_EQ(texts[1], texts[0]);
  const std::string all = [&] {
    std::string joined;
    for (const auto& text : texts[0]) joined += text + "\n";
    return joined;
  }();
  for (const char* part : {"(p.toString(), ", "(n.<", "'main.kelv:8:0:'", "(string) x", "(x && (external) p)"}) {
    EXPECT_NE(all.find(part), std::string::npos) << part << " in\n" << all;
  }
}

// Each function's parameter conversions, as the bodies read afterwards.
std::vector<std::string> functionBodies(ConversionRun& run) {
  std::vector<std::string> bodies;
  for (parser::Node* node : collect(run.main(), [](parser::Node& n) {
         return n.nodeKind() == parser::NodeKind::FunctionDeclaration ||
                n.nodeKind() == parser::NodeKind::FunctionExpression ||
                n.nodeKind() == parser::NodeKind::ConstructorDeclaration;
       })) {
    // The three kinds of function are separate node types, each with its own body member, so each
    // needs its own cast. A nested function's text also appears inside the body that holds it.
    if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(node)) {
      bodies.push_back(js(function->body.get()));
    } else if (auto* expression = parser::nodeAs<parser::FunctionExpression>(node)) {
      bodies.push_back(js(expression->body.get()));
    } else {
      bodies.push_back(js(static_cast<parser::ConstructorDeclaration*>(node)->body.get()));
    }
  }
  return bodies;
}

// The conversions made during the inliner's last walk are those of their own walk, in every
// kind of function, nested ones included.
TEST(Coercions, ParameterConversionsOnTheInlinersWalkMatchTheirOwnWalk) {
  // Holds a plain function, a method, constructors with and without delegation, and a function
  // expression within another, so a kind that the combined walk missed would show up as a
  // difference.
  const std::string source =
      "class A { A(int x) {} }\n"
      "class B : A { B(int a, byte b) { super(a); var k = 1; } int m(short s) { return s; } }\n"
      "int outer(int n) { var f = function(byte v) { var g = function(int w) { return w; }; return v; }; return n; }\n";
  // Two runs of the same source, because each way of converting changes its tree.
  auto own = conversionRun(source, true);
  auto riding = conversionRun(source, true);
  ASSERT_TRUE(own && riding);
  createCoercionInserter(*own->typeUtils, *own->helper, *own->conversions)->insertParameterConversions(own->programs());
  auto inserter = createCoercionInserter(*riding->typeUtils, *riding->helper, *riding->conversions);
  TypeUnifier unifier(&riding->stdlib());
  // The callback converts the parameters of one function at a time as the inliner comes to it, in
  // place of the pass over whole programs used for the other run.
  const bool converted =
      inlineCalls(riding->programs(), riding->stdlib(), riding->modifiers, *riding->typeUtils, *riding->helper, unifier,
                  [&](parser::Node& function) { inserter->convertParametersOf(function); });
  ASSERT_TRUE(converted);
  const std::vector<std::string> expected = functionBodies(*own);
  EXPECT_EQ(functionBodies(*riding), expected);
  // Guards against both runs missing the innermost function alike: w belongs to g, two function
  // expressions deep, and its conversion must be in the expected text.
  bool convertedNested = false;
  for (const auto& body : expected) convertedNested = convertedNested || body.find("w = (w | 0)") != std::string::npos;
  EXPECT_TRUE(convertedNested);
}

TEST(Coercions, ConstructorParametersAreConvertedAfterTheDelegation) {
  auto run = conversionRun("class A { A(int x) {} }\nclass B : A { B(int a, byte b) { super(a); var k = 1; } }\n");
  ASSERT_TRUE(run);
  auto inserter = createCoercionInserter(*run->typeUtils, *run->helper, *run->conversions);
  inserter->insertParameterConversions(run->programs());
  auto constructors = collect(
      run->main(), [](parser::Node& node) { return node.nodeKind() == parser::NodeKind::ConstructorDeclaration; });
  parser::ConstructorDeclaration* b = nullptr;
  for (parser::Node* node : constructors) {
    auto* constructor = static_cast<parser::ConstructorDeclaration*>(node);
    // Told apart by parameter count: A takes one parameter and B two.
    if (constructor->params.size() == 2) b = constructor;
  }
  ASSERT_TRUE(b);
  const std::string body = js(b->body.get());
  // Each conversion follows the parameter's type: | 0 brings a to a 32-bit integer, and & 255
  // keeps the low eight bits of b, so 256 would become 0.
  EXPECT_NE(body.find("a = (a | 0); b = (b & 255); var k = 1;"), std::string::npos) << body;
  // The first "); " in the body must be the end of super(a), and the conversion starts right after
  // those three characters. Were a converted ahead of the delegation, the first match would be the
  // end of that conversion and the positions would differ.
  EXPECT_EQ(body.find("a = (a | 0)"), body.find("); ") + 3) << "right after super(a): " << body;
}

}  // namespace
}  // namespace kelv::frontend::testing
