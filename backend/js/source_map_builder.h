#pragma once
#include <cstdint>
#include <map>
#include <string>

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
    sourcemap::Position original;
    const std::string* path = nullptr;
    const std::string* name = nullptr;
    const parser::Node* node = nullptr;
    bool start = false;
  };
  struct PositionLess {
    bool operator()(const sourcemap::Position& a, const sourcemap::Position& b) const {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    }
  };

  void record(const parser::Node& node, const symbol_table::Symbol* symbol, bool start);
  static bool replaces(const Entry& incoming, const Entry& existing);

  IPositionManager* positions_ = nullptr;
  std::map<sourcemap::Position, Entry, PositionLess> entries_;
};

}  // namespace kelv::backend::js
