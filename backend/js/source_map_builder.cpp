#include "backend/js/source_map_builder.h"

#include <algorithm>

#include "common/file_system.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::backend::js {

SourceMapBuilder::SourceMapBuilder() : sourceMap("", "", false) {}

void SourceMapBuilder::addStartMapping(const parser::Node& node, const symbol_table::Symbol* symbol) {
  record(node, symbol, true);
}

void SourceMapBuilder::addEndMapping(const parser::Node& node, const symbol_table::Symbol* symbol) {
  record(node, symbol, false);
}

// A start beats an end; then an identifier beats any other node; then the first start and
// the last end win, which keeps the outermost node at a shared position. The rule picks the
// same entry whichever way a position's entries are grouped, as long as their order stays.
bool SourceMapBuilder::replaces(const Entry& incoming, const Entry& existing) {
  if (incoming.start != existing.start) return incoming.start;
  if (incoming.identifier != existing.identifier) return incoming.identifier;
  return !incoming.start;
}

void SourceMapBuilder::record(const parser::Node& node, const symbol_table::Symbol* symbol, bool start) {
  if (parser::hasNoLocation(node) || !positions_) return;
  const common::SourceLocation& location = node.getLocation();
  Entry entry;
  entry.start = start;
  entry.identifier = node.nodeKind() == parser::NodeKind::Identifier;
  // Nodes of one file follow each other: a new index only where the file changes.
  const std::string* path = location.file.get();
  if (paths_.empty() || paths_.back() != path) paths_.push_back(path);
  entry.path = static_cast<std::uint32_t>(paths_.size() - 1);
  if (symbol) {
    entry.name = &symbol->name;
  } else if (entry.identifier) {
    const std::string& text = static_cast<const parser::Identifier&>(node).name;
    entry.name = &text;
  }
  entry.original.line = static_cast<std::int32_t>(start ? location.startLine : location.endLine);
  entry.original.column = static_cast<std::int32_t>(start ? location.startColumn : location.endColumn);
  entry.generated = sourcemap::Position{static_cast<std::int32_t>(positions_->currentLine()),
                                        static_cast<std::int32_t>(positions_->currentColumn())};
  if (!entries_.empty()) {
    Entry& last = entries_.back();
    if (samePosition(entry.generated, last.generated)) {
      if (replaces(entry, last)) last = entry;
      return;
    }
    if (positionLess(entry.generated, last.generated)) inOrder_ = false;
  }
  entries_.push_back(entry);
}

void SourceMapBuilder::finish() {
  if (!inOrder_) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return positionLess(a.generated, b.generated); });
    std::size_t kept = 0;
    for (const Entry& entry : entries_) {
      if (kept > 0 && samePosition(entries_[kept - 1].generated, entry.generated)) {
        if (replaces(entry, entries_[kept - 1])) entries_[kept - 1] = entry;
      } else {
        entries_[kept++] = entry;
      }
    }
    entries_.resize(kept);
    inOrder_ = true;
  }
  // Entries of one file follow each other: its address is turned into a URI once per run.
  // The map reads the texts and keeps indexes, so no mapping holds a copy of them.
  static const std::string kNoName;
  const std::string* uriPath = nullptr;
  std::string uri;
  static_assert(sizeof(Entry) <= 32, "an entry per output position: kept small");
  sourceMap.reserveMappings(entries_.size());
  for (const Entry& entry : entries_) {
    const std::string* path = paths_[entry.path];
    if (path != uriPath) {
      uri = common::toFileUri(*path);
      uriPath = path;
    }
    sourceMap.addMapping(entry.generated, entry.original, uri, entry.name ? *entry.name : kNoName);
  }
  entries_.clear();
  entries_.shrink_to_fit();
  paths_.clear();
  paths_.shrink_to_fit();
}

}  // namespace kelv::backend::js
