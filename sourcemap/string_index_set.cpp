#include "sourcemap/source_map.h"

namespace kelv::sourcemap {

std::size_t StringIndexSet::add(const std::string& text) {
  // Looked up first: most texts are there already, and emplacing would build a node each time.
  auto it = index_.find(text);
  if (it != index_.end()) return it->second;
  const std::size_t index = items_.size();
  index_.emplace(text, index);
  items_.push_back(text);
  return index;
}

std::size_t StringIndexSet::indexOf(const std::string& text) const {
  auto it = index_.find(text);
  if (it == index_.end()) throw SourceMapException("\"" + text + " is not in the set.");
  return it->second;
}

}  // namespace kelv::sourcemap
