#include "backend/js/source_map_builder.h"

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
// the last end win, which keeps the outermost node at a shared position.
bool SourceMapBuilder::replaces(const Entry& incoming, const Entry& existing) {
  if (incoming.start != existing.start) return incoming.start;
  const bool incomingIdentifier = incoming.node->nodeKind() == parser::NodeKind::Identifier;
  const bool existingIdentifier = existing.node->nodeKind() == parser::NodeKind::Identifier;
  if (incomingIdentifier != existingIdentifier) return incomingIdentifier;
  return !incoming.start;
}

void SourceMapBuilder::record(const parser::Node& node, const symbol_table::Symbol* symbol, bool start) {
  if (parser::hasNoLocation(node) || !positions_) return;
  const common::SourceLocation& location = node.getLocation();
  Entry entry;
  entry.start = start;
  entry.node = &node;
  entry.path = location.file.get();
  if (symbol) {
    entry.name = &symbol->name;
  } else if (node.nodeKind() == parser::NodeKind::Identifier) {
    const std::string& text = static_cast<const parser::Identifier&>(node).name;
    entry.name = &text;
  }
  entry.original.line = static_cast<std::int32_t>(start ? location.startLine : location.endLine);
  entry.original.column = static_cast<std::int32_t>(start ? location.startColumn : location.endColumn);
  const sourcemap::Position generated{static_cast<std::int32_t>(positions_->currentLine()),
                                      static_cast<std::int32_t>(positions_->currentColumn())};
  auto [it, inserted] = entries_.emplace(generated, entry);
  if (!inserted && replaces(entry, it->second)) it->second = entry;
}

void SourceMapBuilder::finish() {
  for (const auto& [generated, entry] : entries_) {
    sourceMap.addMapping(sourcemap::Mapping(generated, entry.original, common::toFileUri(*entry.path),
                                            entry.name ? *entry.name : std::string()));
  }
}

}  // namespace kelv::backend::js
