#include <gtest/gtest.h>

#include "json/json_document.h"
#include "variant_print.h"

namespace luahelm::json {
namespace {

TEST(JsonDocument, EmptyTextIsAnEmptyObject) {
  auto doc = makeJsonDocument("");
  EXPECT_EQ(doc->text(), "{}");
  EXPECT_EQ(doc->count(), 0u);
  EXPECT_EQ(doc->textUnquoted(), "{}");
}

TEST(JsonDocument, PrintsCrlfAndOneSpacePerLevel) {
  auto doc = makeJsonDocument(R"({"a":1,"b":{"c":[true,null,[]],"d":{}},"e":"x"})");
  EXPECT_EQ(doc->text(),
            "{\r\n"
            " \"a\": 1,\r\n"
            " \"b\": {\r\n"
            "  \"c\": [\r\n"
            "   true,\r\n"
            "   null,\r\n"
            "   []\r\n"
            "  ],\r\n"
            "  \"d\": {}\r\n"
            " },\r\n"
            " \"e\": \"x\"\r\n"
            "}");
}

TEST(JsonDocument, EscapesToPureAscii) {
  auto doc = makeJsonDocument();
  doc->setValue("k\"/", Variant::string(std::string("\b\t\n\f\r\"\\/\x01\x7f\xC3\xA9\xF0\x9F\x98\x80\0z", 18)));
  EXPECT_EQ(doc->text(),
            "{\r\n \"k\\\"\\/\": \"\\b\\t\\n\\f\\r\\\"\\\\\\/\\u0001\x7f\\u00e9\\ud83d\\ude00\\u0000z\"\r\n}");
}

TEST(JsonDocument, StoresOnlyScalarKindsAndReplacesInPlace) {
  auto doc = makeJsonDocument();
  doc->setValue("i", Variant::integer(5));
  doc->setValue("d", Variant::real(2.0));
  doc->setValue("b", Variant::boolean(false));
  doc->setValue("n", Variant());
  doc->setValue("a", Variant::array({Variant::integer(1)}));
  doc->setValue("i", Variant::string("five"));
  EXPECT_FALSE(doc->hasPath("n"));
  EXPECT_FALSE(doc->hasPath("a"));
  EXPECT_EQ(doc->text(), "{\r\n \"i\": \"five\",\r\n \"d\": 2.0,\r\n \"b\": false\r\n}");
}

TEST(JsonDocument, ReadsValuesByKindWithDefaults) {
  auto doc = makeJsonDocument(
      R"({"n":null,"arr":[1],"obj":{},"x":1.5,"i":5,"big":18446744073709551615,"s":"t","t":true,"a.b":3})");
  const Variant seven = Variant::integer(7);
  EXPECT_EQ(doc->getValue("n", seven), seven);
  EXPECT_EQ(doc->getValue("arr", seven), seven);
  EXPECT_EQ(doc->getValue("obj", seven), seven);
  EXPECT_EQ(doc->getValue("missing", seven), seven);
  EXPECT_EQ(doc->getValue("x", seven), Variant::real(1.5));
  EXPECT_EQ(doc->getValue("i", seven), Variant::integer(5));
  EXPECT_EQ(doc->getValue("big", seven), Variant::real(18446744073709551615.0));
  EXPECT_EQ(doc->getValue("s", seven), Variant::string("t"));
  EXPECT_EQ(doc->getValue("t", seven), Variant::boolean(true));
  // Names are literal: a dot is part of the name, not a path.
  EXPECT_EQ(doc->getValue("a.b", seven), Variant::integer(3));
  EXPECT_EQ(doc->value("missing"), Variant());
  doc->setGlobalDefaultValue(Variant::string("d"));
  EXPECT_EQ(doc->value("missing"), Variant::string("d"));
}

TEST(JsonDocument, NumbersPrintSoThatTheyReadBackTheSame) {
  for (double d : {2.0, 2.5, 0.1, -1e300, 1e21, 5e-324}) {
    auto doc = makeJsonDocument();
    doc->setValue("v", Variant::real(d));
    auto again = makeJsonDocument(doc->text());
    EXPECT_EQ(again->getValue("v", Variant()), Variant::real(d)) << doc->text();
  }
  auto doc = makeJsonDocument();
  doc->setValue("inf", Variant::real(1.0 / 0.0));
  EXPECT_EQ(doc->text(), "{\r\n \"inf\": null\r\n}");
}

TEST(JsonDocument, UnquotedTextKeepsTheTrailingComma) {
  EXPECT_EQ(makeJsonDocument(R"({"a":1})")->textUnquoted(), "{\r\na: 1,}");
  EXPECT_EQ(makeJsonDocument(R"({"a":[1,"x"],"b":{"c":true}})")->textUnquoted(),
            "{\r\na: [1,\"x\"],\r\nb: {\"c\":true},}");
}

TEST(JsonDocument, BadTextFailsEveryLaterUse) {
  EXPECT_THROW(makeJsonDocument("{\"a\":"), JsonError);
  EXPECT_THROW(makeJsonDocument(std::string(100000, '[')), JsonError);
  auto doc = makeJsonDocument(R"({"a":1})");
  EXPECT_THROW(doc->setText("nope"), JsonError);
  EXPECT_THROW(doc->text(), JsonError);
  EXPECT_THROW(doc->getValue("a", Variant()), JsonError);
  EXPECT_THROW(doc->setValue("a", Variant::integer(1)), JsonError);
  doc->clear();
  EXPECT_EQ(doc->text(), "{}");
}

TEST(JsonDocument, AcceptsCommentsAndNestingUpToTheLimit) {
  EXPECT_EQ(makeJsonDocument("/* c */ {\"a\": 1 // c\n}")->count(), 1u);
  const std::string deep = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_NO_THROW(makeJsonDocument(deep)->text());
}

}  // namespace
}  // namespace luahelm::json
