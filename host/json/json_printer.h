#pragma once
// The host's fixed JSON text layout: CRLF line breaks, one space per nesting
// level, pure ASCII output.
#include <cstddef>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace luahelm::json {

void printIndented(const rapidjson::Value& value, std::string& out);
// printIndented, unless the text would pass maxBytes or nest values deeper
// than maxDepth (the top value is at depth 0): then false, out as it was,
// and no more than about maxBytes spent.
bool printIndentedWithin(const rapidjson::Value& value, std::size_t maxBytes, int maxDepth, std::string& out);
void printCompact(const rapidjson::Value& value, std::string& out);

// Appends the quoted, escaped form of a UTF-8 string.
void appendQuoted(std::string_view utf8, std::string& out);

// Doubles always show a fraction or an exponent so they read back as doubles;
// non-finite values have no JSON form and print as null.
std::string formatJsonDouble(double v);

}  // namespace luahelm::json
