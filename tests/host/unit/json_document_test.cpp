/*
 * Pins down how JSON text is parsed, stored, read by kind and printed, mostly by building a
 * document, changing it and comparing the exact output. Printed text matters byte for byte here:
 * line ends, indentation, escapes and the form of numbers. Number reading is compared with
 * RapidJSON's full-precision parser as an independent reference. Other tests fix the limits on
 * nesting, number range and output size, and the state of a document after a failed parse, which
 * lasts until clear().
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "json/json_document.h"
#include "json/json_printer.h"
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
  // Covers filled and empty containers at several levels: an empty array or object stays on one
  // line, while a filled one puts its closing bracket at the indentation of the line that opened
  // it.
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
  // The length 18 is given because the text holds a zero byte, where a plain C string would end.
  // The four-byte character becomes the surrogate pair d83d and de00, and byte 7f is printed as it
  // is, being ASCII already. The name gets the same escapes as the value.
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
  // Neither the null above nor this array is stored, and neither call throws.
  doc->setValue("a", Variant::array({Variant::integer(1)}));
  // The new value has another kind but keeps the first position in the printed order.
  doc->setValue("i", Variant::string("five"));
  EXPECT_FALSE(doc->hasPath("n"));
  EXPECT_FALSE(doc->hasPath("a"));
  EXPECT_EQ(doc->text(), "{\r\n \"i\": \"five\",\r\n \"d\": 2.0,\r\n \"b\": false\r\n}");
}

TEST(JsonDocument, ReadsValuesByKindWithDefaults) {
  auto doc = makeJsonDocument(
      R"({"n":null,"arr":[1],"obj":{},"x":1.5,"i":5,"big":18446744073709551615,"s":"t","t":true,"a.b":3})");
  // No field holds 7, so getting it back proves that the default was used. Null, arrays and
  // objects give the default just as a missing name does.
  const Variant seven = Variant::integer(7);
  EXPECT_EQ(doc->getValue("n", seven), seven);
  EXPECT_EQ(doc->getValue("arr", seven), seven);
  EXPECT_EQ(doc->getValue("obj", seven), seven);
  EXPECT_EQ(doc->getValue("missing", seven), seven);
  EXPECT_EQ(doc->getValue("x", seven), Variant::real(1.5));
  EXPECT_EQ(doc->getValue("i", seven), Variant::integer(5));
  // The value is above the largest signed 64-bit integer, so it comes back as a real, rounded to
  // the nearest double.
  EXPECT_EQ(doc->getValue("big", seven), Variant::real(18446744073709551615.0));
  EXPECT_EQ(doc->getValue("s", seven), Variant::string("t"));
  EXPECT_EQ(doc->getValue("t", seven), Variant::boolean(true));
  // Names are literal: a dot is part of the name, not a path.
  EXPECT_EQ(doc->getValue("a.b", seven), Variant::integer(3));
  // value() takes no default of its own: it gives null until a global default is set.
  EXPECT_EQ(doc->value("missing"), Variant());
  doc->setGlobalDefaultValue(Variant::string("d"));
  EXPECT_EQ(doc->value("missing"), Variant::string("d"));
}

TEST(JsonDocument, NumbersPrintSoThatTheyReadBackTheSame) {
  // Reading back must keep the kind as well as the value, so 2.0 may not be printed as 2. The last
  // entry is the smallest positive double.
  for (double d : {2.0, 2.5, 0.1, -1e300, 1e21, 5e-324}) {
    auto doc = makeJsonDocument();
    doc->setValue("v", Variant::real(d));
    auto again = makeJsonDocument(doc->text());
    EXPECT_EQ(again->getValue("v", Variant()), Variant::real(d)) << doc->text();
  }
  auto doc = makeJsonDocument();
  // JSON has no infinity, so it is printed as null and does not survive a round trip.
  doc->setValue("inf", Variant::real(1.0 / 0.0));
  EXPECT_EQ(doc->text(), "{\r\n \"inf\": null\r\n}");
}

TEST(JsonDocument, UnquotedTextKeepsTheTrailingComma) {
  // Only the outermost names lose their quotes. Nested values are printed compactly with quotes
  // kept, as the second case shows with {"c":true}.
  EXPECT_EQ(makeJsonDocument(R"({"a":1})")->textUnquoted(), "{\r\na: 1,}");
  EXPECT_EQ(makeJsonDocument(R"({"a":[1,"x"],"b":{"c":true}})")->textUnquoted(),
            "{\r\na: [1,\"x\"],\r\nb: {\"c\":true},}");
}

TEST(JsonDocument, BadTextFailsEveryLaterUse) {
  EXPECT_THROW(makeJsonDocument("{\"a\":"), JsonError);
  EXPECT_THROW(makeJsonDocument(std::string(100000, '[')), JsonError);
  auto doc = makeJsonDocument(R"({"a":1})");
  // The failed text also takes away the content that parsed before: reading, writing and printing
  // all throw from here on, and clear() brings back a usable empty document.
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
  // Printing is included because it has to manage the same depth that parsing accepts.
  EXPECT_NO_THROW(makeJsonDocument(deep)->text());
}

TEST(JsonDocument, NestingIsBoundedWhateverCommentsHold) {
  // The third prefix below holds as many closing brackets as there are opening ones here, so a raw
  // count would come out at zero. Depth has to be counted on real tokens only.
  const std::string deep(200000, '[');
  // Each prefix hides a quote or a closing bracket from a scan of the raw text.
  for (const std::string& prefix : {std::string("/*\"*/"), std::string("//\"\n"),
                                    "/*" + std::string(200000, ']') + "*/", std::string("\"\\\"\" /* ] */")}) {
    EXPECT_THROW(makeJsonDocument(prefix + deep), JsonError) << prefix.substr(0, 8);
  }
  const std::string atLimit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_NO_THROW(makeJsonDocument("/*\"*/" + atLimit));
  // One level more than atLimit, which passes on the line above: the limit itself is allowed.
  EXPECT_THROW(makeJsonDocument("[" + atLimit + "]"), JsonError);
  EXPECT_THROW(makeJsonDocument(std::string(kMaxJsonDepth + 1, '{')), JsonError);
}

// The values the full-precision reader gives for these texts, read the same way.
TEST(JsonDocument, NumbersReadAsTheFullPrecisionReaderReadsThem) {
  // Gathers values on both sides of the 32-bit, signed 64-bit and unsigned 64-bit limits, the
  // edges of the double range and decimals that are hard to round. For example 9007199254740993 is
  // kept exactly as an integer, but with .0 it becomes the double 9007199254740992.
  const char* const texts[] = {"0",
                               "-0",
                               "-0.0",
                               "1",
                               "-1",
                               "2147483647",
                               "2147483648",
                               "-2147483649",
                               "4294967296",
                               "9223372036854775807",
                               "-9223372036854775808",
                               "9223372036854775808",
                               "18446744073709551615",
                               "18446744073709551616",
                               "-9223372036854775809",
                               "123456789012345678901234567890",
                               "0.1",
                               "2.5",
                               "1e21",
                               "1E-7",
                               "2.2250738585072011e-308",
                               "2.2250738585072014e-308",
                               "4.9e-324",
                               "2.4703282292062328e-324",
                               "1.7976931348623157e308",
                               "9007199254740993",
                               "9007199254740993.0",
                               "0.30000000000000004441",
                               "1.00000000000000011102230246251565404236316680908203125",
                               "7.0e-10",
                               "-1.5E+3",
                               "1e-400"};
  for (const char* t : texts) {
    rapidjson::Document reference;
    // The flag is needed for a fair reference: RapidJSON's default number parsing may differ in
    // the last bits.
    reference.Parse<rapidjson::kParseFullPrecisionFlag>((std::string("{\"v\":") + t + "}").c_str());
    ASSERT_FALSE(reference.HasParseError()) << t;
    const rapidjson::Value& r = reference["v"];
    const Variant expected = r.IsInt64() ? Variant::integer(r.GetInt64()) : Variant::real(r.GetDouble());
    auto doc = makeJsonDocument(std::string("{\"v\":") + t + "}");
    EXPECT_EQ(doc->getValue("v", Variant()), expected) << t;
    // Printing keeps more than getValue gives: 18446744073709551615 is read as a real above, yet
    // its digits are printed exactly, as an unsigned integer.
    EXPECT_EQ(doc->text(), [&] {
      std::string out = "{\r\n \"v\": ";
      if (r.IsInt64())
        out += std::to_string(r.GetInt64());
      else if (r.IsUint64())
        out += std::to_string(r.GetUint64());
      else
        out += formatJsonDouble(r.GetDouble());
      return out + "\r\n}";
    }()) << t;
  }
}

TEST(JsonDocument, LongDigitRunsReadWithoutOverflow) {
  // 350 digits exceed the decimal range of a double, so a reader that scales by a plain power of
  // ten would overflow or reach zero. In the last case 350 zeros and a 1 make 1e-351, which the
  // exponent 351 brings back to 1.0.
  const std::string zeros(350, '0');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0." + zeros + "1", 0.0},
      {"1." + zeros + "1", 1.0},
      {"-0." + std::string(400000, '0') + "1", -0.0},
      {"0.1" + std::string(100000, '0') + "1", 0.1},
      {"0." + zeros + "1e351", 1.0},
  };
  for (const auto& c : cases) {
    auto doc = makeJsonDocument("{\"v\":[" + c.text + "]}");
    EXPECT_EQ(doc->text(), "{\r\n \"v\": [\r\n  " + formatJsonDouble(c.value) + "\r\n ]\r\n}") << c.text.substr(0, 20);
  }
  // The size of the result decides, not the exponent as written: the last text is 1e-351 times
  // 1e660, or 1e309, above the largest double of about 1.8e308.
  for (const std::string& tooBig : {"1" + zeros, std::string("1e309"), std::string("-1.8e308"), "0." + zeros + "1e660"})
    EXPECT_THROW(makeJsonDocument("[" + tooBig + "]"), JsonError) << tooBig.substr(0, 20);
}

TEST(JsonDocument, BoundedTextRefusesLongOrDeepPrints) {
  auto doc = makeJsonDocument(R"({"a":[1,{"b":"x\u00e9"}],"c":"tail"})");
  const std::string full = doc->text();
  // Both limits are inclusive: the exact size and depth pass, and one less of either gives
  // nullopt.
  EXPECT_EQ(doc->textWithin(full.size(), 3), full);
  EXPECT_EQ(doc->textWithin(full.size() - 1, 3), std::nullopt);
  EXPECT_EQ(doc->textWithin(full.size(), 2), std::nullopt);  // "x\u00e9" sits at depth 3
  // A long string is cut off while it is printed, not after.
  auto wide = makeJsonDocument("[\"" + std::string(100000, 'x') + "\"]");
  EXPECT_EQ(wide->textWithin(1000, 4), std::nullopt);
  EXPECT_EQ(wide->textWithin(200000, 4)->size(), wide->text().size());
}

}  // namespace
}  // namespace luahelm::json
