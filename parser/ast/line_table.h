#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/arena.h"
#include "common/source_location.h"

namespace kelv::parser {

// Where each line of one parsed file starts, so that a node's line and column can be made from
// its offsets when first asked for rather than kept for every node. Offsets and columns count
// UTF-16 code units, lines count from 1. The arena that holds the file's nodes keeps the table.
class LineTable {
 public:
  // The table of the text, kept by the current arena.
  static const LineTable* make(const std::string& text, const common::SourcePath& file, bool library);

  // Whether the table puts the offset at that line and column: only then may a location be
  // made from the offset.
  bool agrees(std::int64_t offset, std::uint64_t line, std::uint64_t column) const {
    if (offset < 0 || line == 0 || line > lineStarts_.size() || column > static_cast<std::uint64_t>(offset))
      return false;
    if (lineStarts_[line - 1] != static_cast<std::uint64_t>(offset) - column) return false;
    return line == lineStarts_.size() || lineStarts_[line] > static_cast<std::uint64_t>(offset);
  }
  // The line and the column of an offset by the table.
  struct Position {
    std::uint64_t line;
    std::uint64_t column;
  };
  Position at(std::int32_t offset) const;
  // The location of the span by the table.
  common::SourceLocation locate(std::int32_t start, std::int32_t end) const;
  const common::SourcePath& file() const { return file_; }
  bool library() const { return library_; }
  common::Arena& arena() const { return *arena_; }

 private:
  LineTable(const common::SourcePath& file, bool library, common::Arena* arena)
      : file_(file), library_(library), arena_(arena) {}

  std::uint64_t lineOf(std::int32_t offset) const;

  std::vector<std::uint32_t> lineStarts_;  // of line i + 1 at [i]
  common::SourcePath file_;
  bool library_;
  common::Arena* arena_;
};

}  // namespace kelv::parser
