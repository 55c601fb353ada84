/*
 * Checks the JavaScript that the conversion generator produces when a value moves into another
 * type, when a type needs a default value and when a function receives primitive parameters. Each
 * test compiles a short program, picks an initializer or function from its tree, has the generator
 * rewrite it in place and compares the printed result. Because the rewriting is in place, repeated
 * conversions of one variable build on each other unless the test puts the initial expression
 * back.
 */
#include "frontend/lower/services/conversions/conversion_generator.h"

#include <gtest/gtest.h>

#include "frontend/type/creation/type_creator.h"
#include "tests/frontend/lower/services/conversions/conversion_support.h"

namespace kelv::frontend::testing {
namespace {

using ExpressionPtr = std::unique_ptr<parser::Expression>;
using Statements = std::vector<std::unique_ptr<parser::Statement>>;

// Converts the initializer of `name` to `target` and prints the result.
std::string converted(ConversionRun& run, const std::string& name, const KelvType& target, int flags = 0) {
  // A reference to the owning pointer, so that the generator can wrap the expression and store the
  // result in the same place. The parent is read first because the node in the slot may be
  // replaced.
  ExpressionPtr& slot = initializerOf(run.main(), name);
  parser::Node* parent = slot->parent;
  Statements statements;
  run.conversions->convert(slot, target, &statements, flags);
  EXPECT_TRUE(statements.empty()) << "a conversion that needs statements before the expression";
  EXPECT_EQ(slot->parent, parent);
  return js(slot.get());
}

TEST(ConversionGenerator, ExternalValuesIntoPrimitivesKeepTheirRange) {
  auto run = conversionRun("external e;\nvar x = e;\n");
  ASSERT_TRUE(run);
  // Integer targets wrap as their width demands: 300 into a byte is 300 & 255 = 44, and 200 into a
  // signed byte is (200 << 24) >> 24 = -56. The second argument of makeOptional decides what an
  // absent value turns into: 0 gives null, 1 gives undefined and 2 keeps whichever of the two e
  // held. A plain string has no absent value and falls back to ''.
  const struct {
    KelvType target;
    const char* expected;
  } cases[] = {
      {KelvType::intType(), "(e | 0)"},
      {KelvType::unsignedIntType(), "(e >>> 0)"},
      {KelvType::byteType(), "(e & 255)"},
      {KelvType::signedByteType(), "((e << 24) >> 24)"},
      {KelvType::shortType(), "((e << 16) >> 16)"},
      {KelvType::unsignedShortType(), "(e & 65535)"},
      {KelvType::charType(), "(e & 65535)"},
      {KelvType::boolType(), "!!e"},
      {KelvType::doubleType(), "+e"},
      {KelvType::longType(), "e"},
      {KelvType::floatType(), "e"},
      {KelvType::voidType(), "void(e)"},
      {KelvType::stringType(), "((e != null) ? (e + '') : '')"},
      {TypeCreator::makeOptional(KelvType::stringType(), 0), "((e != null) ? (e + '') : null)"},
      {TypeCreator::makeOptional(KelvType::stringType(), 1), "((e != null) ? (e + '') : undefined)"},
      {TypeCreator::makeOptional(KelvType::stringType(), 2), "((e != null) ? (e + '') : e)"},
      {TypeCreator::makeOptional(KelvType::intType(), 0), "((e != null) ? (e | 0) : null)"},
  };
  for (const auto& c : cases) {
    // Each case converts a fresh copy of the initializer.
    ExpressionPtr& slot = initializerOf(run->main(), "x");
    // Copied before the conversion, which overwrites the slot. Without the copy the next case
    // would wrap this case's result instead of e.
    ExpressionPtr original = dynamicCastExpression(*slot);
    EXPECT_EQ(converted(*run, "x", c.target), c.expected) << c.target.toString();
    // The converted expression still holds the right parent, so it has to be read before the slot
    // is overwritten.
    original->parent = slot->parent;
    slot = std::move(original);
  }
}

TEST(ConversionGenerator, SameTypeIsCoercedOnlyWhenAskedAndOnlyOnce) {
  auto run = conversionRun(
      "int i = 1;\nint a = i + 1;\ndouble d = 5;\nstring s = 'x';\nint b = i;\nstring t = s;\n"
      "double e = d;\nint c = -7;\n");
  ASSERT_TRUE(run);
  // These three calls work on the same slot in turn, so their order matters: untouched, coerced,
  // then coerced again without a second | 0.
  EXPECT_EQ(converted(*run, "a", KelvType::intType()), "(i + 1)");
  // The sum of two ints can leave the int range: 2147483647 + 1 is 2147483648 in JavaScript, and |
  // 0 wraps it to -2147483648.
  EXPECT_EQ(converted(*run, "a", KelvType::intType(), kCoerceSameType), "((i + 1) | 0)");
  EXPECT_EQ(converted(*run, "a", KelvType::intType(), kCoerceSameType), "((i + 1) | 0)") << "converted twice";
  EXPECT_EQ(converted(*run, "d", KelvType::doubleType(), kCoerceSameType), "5");
  EXPECT_EQ(converted(*run, "s", KelvType::stringType(), kCoerceSameType), "'x'");
  // Already of the type: a local of the function, converted where it was stored; a string or a
  // double; an integer literal in range.
  EXPECT_EQ(converted(*run, "b", KelvType::intType(), kCoerceSameType), "i");
  EXPECT_EQ(converted(*run, "t", KelvType::stringType(), kCoerceSameType), "s");
  EXPECT_EQ(converted(*run, "e", KelvType::doubleType(), kCoerceSameType), "d");
  EXPECT_EQ(converted(*run, "c", KelvType::intType(), kCoerceSameType), "-7");
  // A value into a type with no conversion stays, unless the unsafe fallback is asked for.
  EXPECT_EQ(converted(*run, "b", KelvType::externalType()), "i");
  // The call above left a bare i in the slot, so the fallback wraps just that.
  EXPECT_EQ(converted(*run, "b", KelvType::externalType(), kUnsafeCastFallback), "unsafe_cast(i)");
}

// Despite its name, findConvertedType returns an expression: the operand inside a conversion if
// that operand already had the target type, otherwise null.
TEST(ConversionGenerator, FindsTheOperandOfItsConversions) {
  auto run = conversionRun("signed byte v = 1;\nint w = 2;\nsigned byte a = v;\nint b = w;\n");
  ASSERT_TRUE(run);
  ExpressionPtr& a = initializerOf(run->main(), "a");
  run->conversions->coerceGenericResult(a, KelvType::signedByteType());
  ASSERT_NE(run->conversions->findConvertedType(a.get()), nullptr);
  EXPECT_EQ(js(run->conversions->findConvertedType(a.get())), "v");
  ExpressionPtr& b = initializerOf(run->main(), "b");
  // The target is the same as for a, but w is an int, so dropping the conversion would change
  // values such as 200.
  run->conversions->coerceGenericResult(b, KelvType::signedByteType());
  EXPECT_EQ(run->conversions->findConvertedType(b.get()), nullptr) << "an int operand is not the byte's";
  EXPECT_EQ(run->conversions->findConvertedType(initializerOf(run->main(), "v").get()), nullptr);
}

// The primitive conversions are found by the target's kind: a target of no such kind (a
// primitive past the table's end among them) gets none, and the value stays as it was.
TEST(ConversionGenerator, TargetsWithoutAPrimitiveConversionLeaveTheValue) {
  auto run = conversionRun("int i = 1;\nint a = i;\n");
  ASSERT_TRUE(run);
  // The optional int belongs here although int itself has a conversion: the kind looked up is that
  // of the optional, not of the type it wraps.
  const KelvType targets[] = {KelvType::noneType(), KelvType::externalType(),
                              KelvType::nullType(), KelvType::autoType(),
                              KelvType::starType(), TypeCreator::makeOptional(KelvType::intType(), 0)};
  for (const KelvType& target : targets) {
    SCOPED_TRACE(target.toString());
    ExpressionPtr& a = initializerOf(run->main(), "a");
    // Comparing the pointer shows that the node was not replaced, and the printed text below shows
    // that it was not altered. As the slot stays untouched, the loop needs no restoring between
    // targets.
    const parser::Expression* before = a.get();
    run->conversions->coerceGenericResult(a, target);
    EXPECT_EQ(a.get(), before);
    EXPECT_EQ(js(a.get()), "i");
    EXPECT_EQ(run->conversions->findConvertedType(a.get()), nullptr);
  }
}

TEST(ConversionGenerator, DefaultValues) {
  auto run = conversionRun("var x = 1;\n");
  ASSERT_TRUE(run);
  // The variable x serves only to supply a scope for the new literals.
  auto scope = initializerOf(run->main(), "x")->scope.lock();
  // A char defaults to the number 0, not to a string, because its values are numeric. Optional
  // types default to their own absent value, null or undefined, rather than to the default of the
  // wrapped type.
  const struct {
    KelvType type;
    const char* expected;
  } cases[] = {
      // 0 is in every integer type's range: no conversion.
      {KelvType::intType(), "0"},
      {KelvType::unsignedIntType(), "0"},
      {KelvType::charType(), "0"},
      {KelvType::doubleType(), "0"},
      {KelvType::longType(), "0"},
      {KelvType::stringType(), "''"},
      {KelvType::boolType(), "false"},
      {KelvType::externalType(), "undefined"},
      {KelvType::voidType(), "undefined"},
      {TypeCreator::makeOptional(KelvType::intType(), 0), "null"},
      {TypeCreator::makeOptional(KelvType::intType(), 1), "undefined"},
      {TypeCreator::makeArray(KelvType::intType(), 1, NoVariance), "[]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(js(run->conversions->topCast(c.type, scope).get()), c.expected) << c.type.toString();
}

TEST(ConversionGenerator, PrimitiveParametersAreConvertedOnEntry) {
  auto run = conversionRun("class Foo {}\nvoid f(int a, string b, Foo c, float d) { var x = 1; }\nvoid g(byte a) {}\n");
  ASSERT_TRUE(run);
  for (const char* name : {"f", "g"}) {
    auto found = collect(run->main(), [&](parser::Node& node) {
      auto* function = parser::nodeAs<parser::FunctionDeclaration>(&node);
      return function && function->name->name.str() == name;
    });
    ASSERT_EQ(found.size(), 1u);
    auto& function = static_cast<parser::FunctionDeclaration&>(*found.front());
    // The assignments go in front of the existing statements, so the body reads only converted
    // values. Each new statement needs the body as its parent, just like those already there.
    run->conversions->convertParameters(function.params, *function.body, 0);
    for (auto& statement : function.body->body) EXPECT_EQ(statement->parent, function.body.get());
  }
  auto functions =
      collect(run->main(), [](parser::Node& node) { return node.nodeKind() == parser::NodeKind::FunctionDeclaration; });
  // Indexing works because Foo declares no methods, which leaves f and g as the only function
  // declarations, in source order.
  auto& f = static_cast<parser::FunctionDeclaration&>(*functions[0]);
  auto& g = static_cast<parser::FunctionDeclaration&>(*functions[1]);
  // A string or float parameter already holds its representation: only integers are converted.
  EXPECT_EQ(js(f.body.get()), "{ a = (a | 0); var x = 1; }");
  // An empty body still gets its conversion: an argument of 256 is stored as 0, and -1 as 255.
  EXPECT_EQ(js(g.body.get()), "{ a = (a & 255); }");
}

}  // namespace
}  // namespace kelv::frontend::testing
