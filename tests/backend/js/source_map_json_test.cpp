// The map of `-d` as a reader sees it: version 3 JSON (read back with RapidJSON), sources as
// percent-encoded file URIs, and mappings (decoded here) that land inside their source's lines, at
// the UTF-16 column of the code they belong to, also on lines with non-ASCII text.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"

namespace kelv::backend::js {
namespace {

// Compiles two small sources in debug mode, parses the resulting source map and checks where its
// segments point. The decoder turns the mappings text into absolute positions by adding up the
// differences stored there, and the test then walks those positions twice. The first walk holds
// every segment to the one generated code line and to the line range of its source. The second
// looks for the segment at one known call that follows non-ASCII text and compares its original
// position.
struct Segment {
  int generatedLine;  // from 0
  int generatedColumn;
  int source = -1;
  int originalLine = 0;  // from 0
  int originalColumn = 0;
};

// Decodes the "mappings" string of a version 3 map.
std::vector<Segment> decodeMappings(const std::string& mappings) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<Segment> segments;
  int line = 0, column = 0, source = 0, originalLine = 0, originalColumn = 0, name = 0;
  std::size_t at = 0;
  // Each base64 digit carries five value bits, lowest group first, and its bit 32 says that
  // another digit follows. The lowest bit of the finished number is the sign: "gB" reads as 0 + (1
  // << 5) = 32, which gives 16, while "D" is 3 and gives -1.
  const auto vlq = [&] {
    int value = 0, shift = 0, digit = 0;
    do {
      digit = static_cast<int>(alphabet.find(mappings[at++]));
      value |= (digit & 31) << shift;
      shift += 5;
    } while (digit & 32);
    return (value & 1) ? -(value >> 1) : (value >> 1);
  };
  while (at < mappings.size()) {
    if (mappings[at] == ';') {
      ++line;
      // Only the generated column starts over on a new line; source, original line and original
      // column keep counting across lines.
      column = 0;
      ++at;
      continue;
    }
    if (mappings[at] == ',') ++at;
    std::vector<int> fields;
    while (at < mappings.size() && mappings[at] != ',' && mappings[at] != ';') fields.push_back(vlq());
    column += fields.at(0);
    Segment segment{line, column};
    // A segment with a single field has no origin and keeps source -1, which the test's lower
    // bound on source rejects.
    if (fields.size() >= 4) {
      source += fields[1];
      originalLine += fields[2];
      originalColumn += fields[3];
      segment.source = source;
      segment.originalLine = originalLine;
      segment.originalColumn = originalColumn;
    }
    if (fields.size() == 5) name += fields[4];
    segments.push_back(segment);
  }
  return segments;
}

// Starts from 1, so text that ends in a newline also counts the empty line after it: "a\n" has 2
// lines.
int lineCount(const std::string& text) {
  int lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(SourceMapJson, DebugOutputIsAVersion3MapThatLandsInsideItsSources) {
  const std::string folder = "/t/my dir #1/100% \xC3\xBC";
  const std::string encoded = "file:///t/my%20dir%20%231/100%25%20%C3%BC";
  const std::vector<compiler::SourceFile> files{
      {folder + "/a b.kelv",
       "import M;\nexternal console;\nvar s = \"\xC3\xA9\xF0\x9F\x98\x80\xC3\xBC\"; console.log(s);\n"
       "console.log(M.f());\n",
       false},
      {folder + "/m.kelv", "module M {\n  int f() {\n    return 2;\n  }\n}\n", false}};
  auto compiler = compiler::ICompiler::create();
  compiler->disableStandardLibrary();
  compiler::CompileResult result;
  std::string text;
  compiler->compile(result, files, text, true);
  // The message is evaluated only when the assertion fails, so front() is not called on an empty
  // list.
  ASSERT_TRUE(result.diagnostics.errors.empty()) << result.diagnostics.errors.front().message;
  const std::string json = result.sourceMap.toString();

  rapidjson::Document map;
  map.Parse(json.c_str(), json.size());
  ASSERT_FALSE(map.HasParseError()) << json;
  ASSERT_TRUE(map.IsObject());
  std::vector<std::string> members;
  for (auto it = map.MemberBegin(); it != map.MemberEnd(); ++it) members.push_back(it->name.GetString());
  EXPECT_EQ(members, (std::vector<std::string>{"version", "sources", "names", "mappings"}));
  ASSERT_TRUE(map["version"].IsInt());
  EXPECT_EQ(map["version"].GetInt(), 3);
  ASSERT_TRUE(map["sources"].IsArray() && map["names"].IsArray() && map["mappings"].IsString());
  std::vector<std::string> sources;
  for (const auto& source : map["sources"].GetArray()) {
    ASSERT_TRUE(source.IsString());
    sources.push_back(source.GetString());
  }
  // The imported module comes first, although it was passed second; sourceLines below has to
  // follow this order, as segments index it by source.
  EXPECT_EQ(sources, (std::vector<std::string>{encoded + "/m.kelv", encoded + "/a%20b.kelv"}));
  for (const auto& name : map["names"].GetArray()) EXPECT_TRUE(name.IsString());

  const std::vector<Segment> segments = decodeMappings(map["mappings"].GetString());
  ASSERT_FALSE(segments.empty());
  const int sourceLines[] = {lineCount(files[1].content), lineCount(files[0].content)};
  for (const auto& segment : segments) {
    EXPECT_EQ(segment.generatedLine, 2) << "the code is the third line";
    // Both bounds are fatal checks because source is used as an array index right after them.
    ASSERT_GE(segment.source, 0);
    ASSERT_LT(segment.source, 2);
    EXPECT_LT(segment.originalLine, sourceLines[segment.source]);
  }
  // "console.log(s)" after the non-ASCII string: generated and original columns in UTF-16 units.
  const std::string line = text.substr(text.find("!function(){"));
  // The offset found is in bytes. The string before the call has 2 + 4 + 2 bytes but 1 + 2 + 1
  // units, hence the 4 taken off below.
  const std::size_t bytes = line.find("console.log(s)");
  ASSERT_NE(bytes, std::string::npos);
  // é and ü are two bytes and one unit each, 😀 four bytes and two units.
  const int generatedColumn = static_cast<int>(bytes) - 4;
  bool found = false;
  for (const auto& segment : segments) {
    if (segment.generatedColumn != generatedColumn) continue;
    found = true;
    EXPECT_EQ(segment.source, 1);
    EXPECT_EQ(segment.originalLine, 2);
    // The opening quote is at 8, the string's text covers 9 to 12, then come the closing quote,
    // semicolon and space, so the call starts at 16.
    EXPECT_EQ(segment.originalColumn, 16);
  }
  // Without this the loop would pass when no segment starts at the call.
  EXPECT_TRUE(found) << json << "\n" << line;
}

}  // namespace
}  // namespace kelv::backend::js
