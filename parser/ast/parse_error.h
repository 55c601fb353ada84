#pragma once
#include <cstdint>
#include <string>

namespace kelv::parser {

// The one exception of the scanner and parser. Columns count from 1 (node locations from 0).
struct ParseError {
  std::string message;  // "Line <line>: <text>", or the bare text when the line is unknown
  std::int64_t index = -1;
  std::int64_t line = -1;
  std::int64_t column = -1;

  ParseError() = default;
  ParseError(const std::string& text, std::int64_t index, std::int64_t line, std::int64_t column);

  // The message without its "Line n: " prefix.
  std::string text() const;
};

}  // namespace kelv::parser
