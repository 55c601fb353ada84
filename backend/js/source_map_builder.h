#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sourcemap/source_map.h"

namespace kelv::parser {
struct Node;
}
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::backend::js {

// Collects, while JavaScript is written, which output position belongs to which source
// position; at most one mapping per output position.
class SourceMapBuilder {
 public:
  // Where the writer stands; implemented by the code generator.
  class IPositionManager {
   public:
    virtual ~IPositionManager() = default;
    virtual std::uint32_t currentLine() = 0;
    virtual std::uint32_t currentColumn() = 0;
  };

  SourceMapBuilder();

  void setPositionManager(IPositionManager* manager) { positions_ = manager; }
  void addStartMapping(const parser::Node& node, const symbol_table::Symbol* symbol);
  void addEndMapping(const parser::Node& node, const symbol_table::Symbol* symbol);
  // Turns the recorded positions into the map's mappings; called once, after the last output.
  void finish();

  sourcemap::SourceMap sourceMap;

 private:
  struct Entry {
    sourcemap::Position generated;
    sourcemap::Position original;
    const std::string* name = nullptr;
    std::uint32_t path = 0;  // index into paths_: keeps an entry at 32 bytes
    bool start = false;
    bool identifier = false;
  };

  void record(const parser::Node& node, const symbol_table::Symbol* symbol, bool start);
  static bool replaces(const Entry& incoming, const Entry& existing);
  static bool samePosition(const sourcemap::Position& a, const sourcemap::Position& b) {
    return a.line == b.line && a.column == b.column;
  }
  static bool positionLess(const sourcemap::Position& a, const sourcemap::Position& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  }

  IPositionManager* positions_ = nullptr;
  // The files entries point into, in order of first use; the last is the one met last.
  std::vector<const std::string*> paths_;
  // One entry per output position, in order of arrival. The writer only moves forward, so
  // entries arrive in position order and one at the same position as the last is settled
  // against it at once; should one arrive earlier, finish sorts them (keeping arrival order
  // among equals) and settles those that share a position.
  std::vector<Entry> entries_;
  bool inOrder_ = true;
};

}  // namespace kelv::backend::js
