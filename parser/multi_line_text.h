#pragma once
#include <string>
#include <vector>

namespace kelv::parser {

// The lines of a triple-quoted string with the terminators that ended them, as written.
struct MultiLineText {
  std::string text;
  std::vector<std::string> lines;
  std::vector<std::string> terminators;
};

// The value of a triple-quoted string: the common indentation of the first non-blank line is
// removed and the blank lines around the text are dropped.
std::string normalizeMultiLine(const std::string& value);

// A double-quoted JavaScript literal for the value.
std::string toDoubleQuotedLiteral(const std::string& value);

}  // namespace kelv::parser
