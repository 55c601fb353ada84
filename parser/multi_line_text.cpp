/*
 * Trims and unindents multi-line text, and writes text as a double-quoted literal with escapes.
 * Normalizing splits the value into lines, drops blank lines at both ends, strips the first
 * remaining line's indentation and joins the rest with their own line ends.
 */
#include "parser/multi_line_text.h"

#include "common/string_utils.h"

namespace kelv::parser {

namespace {

// terminators[i] is the line end after lines[i], so there is always one line more than
// terminators; a text ending in a line end yields an empty last line.
void split(MultiLineText& m) {
  const std::string& v = m.text;
  std::string line;
  for (std::size_t i = 0; i < v.size();) {
    std::size_t terminator = 0;
    // The UTF-8 bytes of U+2028 and U+2029. "\r\n" is tested before a lone '\r' so that it counts
    // as one line end.
    if (v.compare(i, 3, "\xE2\x80\xA8") == 0 || v.compare(i, 3, "\xE2\x80\xA9") == 0) {
      terminator = 3;
    } else if (v.compare(i, 2, "\r\n") == 0) {
      terminator = 2;
    } else if (v[i] == '\r' || v[i] == '\n') {
      terminator = 1;
    }
    if (terminator == 0) {
      line += v[i++];
      continue;
    }
    m.lines.push_back(std::move(line));
    m.terminators.push_back(v.substr(i, terminator));
    line.clear();
    i += terminator;
  }
  m.lines.push_back(std::move(line));
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

std::string normalizeMultiLine(const std::string& value) {
  if (value.empty()) return {};
  MultiLineText m;
  m.text = value;
  split(m);

  std::size_t first = m.lines.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    if (isBlank(m.lines[i])) continue;
    // lines.size() stands for no non-blank line found yet.
    if (first == m.lines.size()) first = i;
    last = i;
  }
  if (first == m.lines.size()) return {};

  const std::string& firstLine = m.lines[first];
  const std::string prefix = firstLine.substr(0, firstLine.find_first_not_of(" \t"));
  if (!prefix.empty()) {
    for (auto& line : m.lines) line = common::stripPrefix(line, prefix);
  }

  std::string result = m.lines[first];
  for (std::size_t i = first + 1; i <= last; ++i) {
    // Line ends are kept as written, and the one after the last non-blank line is dropped.
    result += m.terminators[i - 1];
    result += m.lines[i];
  }
  return result;
}

std::string toDoubleQuotedLiteral(const std::string& value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (value.compare(i, 3, "\xE2\x80\xA8") == 0) {
      out += "\\u2028";
      // The character has three bytes; the loop's own step passes the third.
      i += 2;
    } else if (value.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace kelv::parser
