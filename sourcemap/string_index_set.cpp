#include "sourcemap/source_map.h"

namespace kelv::sourcemap {

void StringIndexSet::add(const std::string& text) {
  // Looked up first: most texts are there already, and emplacing would build a node each time.
  if (index_.find(text) != index_.end()) return;
  index_.emplace(text, items_.size());
  items_.push_back(text);
}

std::size_t StringIndexSet::indexOf(const std::string& text) const {
  auto it = index_.find(text);
  if (it == index_.end()) throw SourceMapException("\"" + text + " is not in the set.");
  return it->second;
}

}  // namespace kelv::sourcemap
