#include "sourcemap/source_map.h"

namespace kelv::sourcemap {

void StringIndexSet::add(const std::string& text) {
  if (index_.emplace(text, items_.size()).second) items_.push_back(text);
}

std::size_t StringIndexSet::indexOf(const std::string& text) const {
  auto it = index_.find(text);
  if (it == index_.end()) throw SourceMapException("\"" + text + " is not in the set.");
  return it->second;
}

}  // namespace kelv::sourcemap
