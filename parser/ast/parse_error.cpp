/*
 * Builds a message whose line prefix can be stripped again, with line -1 telling both sides that
 * there is none.
 */
#include "parser/ast/parse_error.h"

namespace kelv::parser {

ParseError::ParseError(const std::string& text, std::int64_t index, std::int64_t line, std::int64_t column)
    : message(line == -1 ? text : "Line " + std::to_string(line) + ": " + text),
      index(index),
      line(line),
      column(column) {}

std::string ParseError::text() const {
  if (line == -1) return message;
  const auto colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

}  // namespace kelv::parser
