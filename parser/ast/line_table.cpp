#include "parser/ast/line_table.h"

#include <algorithm>
#include <cstring>

namespace kelv::parser {

namespace {

// Whether the text is ASCII without a CR, eight bytes at a time.
bool isPlainAscii(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kCarriageReturns = kOnes * '\r';
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t cr = word ^ kCarriageReturns;
    // A high bit set, or a byte equal to CR (a zero byte of `cr`).
    if (((word | ((cr - kOnes) & ~cr)) & kHighBits) != 0) return false;
  }
  for (; p != end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x80 || byte == '\r') return false;
  }
  return true;
}

}  // namespace

const LineTable* LineTable::make(const std::string& text, const common::SourcePath& file, bool library) {
  common::Arena& arena = common::Arena::current();
  std::shared_ptr<LineTable> table(new LineTable(file, library, &arena));
  std::vector<std::uint32_t>& starts = table->lineStarts_;
  starts.push_back(0);
  // Line breaks as the scanner counts them: LF, CR (CR LF as one), U+2028 and U+2029. An offset
  // counts UTF-16 units: a lead byte of a 4-byte sequence counts two, other lead bytes one.
  const char* p = text.data();
  const char* const end = p + text.size();
  if (isPlainAscii(p, end)) {
    // Offsets are byte offsets and only LF breaks lines.
    for (const char* at = p; (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr;) {
      ++at;
      starts.push_back(static_cast<std::uint32_t>(at - p));
    }
    starts.shrink_to_fit();
    arena.keep(table);
    return table.get();
  }
  std::uint32_t offset = 0;
  while (p != end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      ++p;
      ++offset;
      if (byte == '\n') {
        starts.push_back(offset);
      } else if (byte == '\r') {
        if (p != end && *p == '\n') {
          ++p;
          ++offset;
        }
        starts.push_back(offset);
      }
      continue;
    }
    if (byte == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
        (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
      p += 3;
      ++offset;
      starts.push_back(offset);
      continue;
    }
    if ((byte & 0xC0) != 0x80) offset += byte >= 0xF0 ? 2 : 1;
    ++p;
  }
  starts.shrink_to_fit();
  arena.keep(table);
  return table.get();
}

std::uint64_t LineTable::lineOf(std::int32_t offset) const {
  return static_cast<std::uint64_t>(
      std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<std::uint32_t>(offset)) -
      lineStarts_.begin());
}

LineTable::Position LineTable::at(std::int32_t offset) const {
  const std::uint64_t line = lineOf(offset);
  return {line, static_cast<std::uint64_t>(offset) - lineStarts_[line - 1]};
}

common::SourceLocation LineTable::locate(std::int32_t start, std::int32_t end) const {
  common::SourceLocation location;
  const Position from = at(start);
  // Most spans end on the line they start on.
  const bool oneLine =
      end >= start && (from.line == lineStarts_.size() || static_cast<std::uint32_t>(end) < lineStarts_[from.line]);
  const Position to = oneLine ? Position{from.line, from.column + static_cast<std::uint64_t>(end - start)} : at(end);
  location.startLine = from.line;
  location.startColumn = from.column;
  location.endLine = to.line;
  location.endColumn = to.column;
  location.file = file_;
  location.library = library_;
  return location;
}

}  // namespace kelv::parser
