#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/source_location.h"

namespace kelv::parser {

// Names no generated JavaScript identifier may take.
const std::unordered_set<std::string>& reservedIdentifiers();

// A fixed list of texts, read in place.
struct TextRange {
  const std::string_view* first;
  const std::string_view* last;
  const std::string_view* begin() const { return first; }
  const std::string_view* end() const { return last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};
// The same names as a list, without building a set (a few names are listed twice).
TextRange reservedIdentifierTexts();

// The text escaped for a place between JavaScript quotes.
std::string escapeJsStringLiteral(const std::string& text);

// By start line, then start column; equal starts in no fixed order.
void sortLocations(std::vector<common::SourceLocation>& locations);

}  // namespace kelv::parser

namespace kelv::common {

// Code points of a UTF-8 text; -1 for an invalid sequence. A sequence cut off by the end
// of the text, or an invalid code point, raises the decoder's exception.
std::int64_t utf8Length(const std::string& text);

// The text must not be empty.
std::uint32_t firstCodePoint(const std::string& text);

}  // namespace kelv::common
