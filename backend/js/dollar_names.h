#pragma once
// Names made unique by `$` signs: a base name gets one more `$` for each earlier declaration
// that took it, a name set only ever grows, so the count found free for a base is remembered
// and the next search starts there. Each request then probes about once, not once per earlier
// holder of the base, and the names are those the search from zero gives.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "backend/js/name_set.h"

namespace kelv::backend::js {

class DollarNames {
 public:
  enum class Side { Suffix, Prefix };

  // The first of base, base with one `$`, two, ... (added at `side`) that `taken` lacks.
  // `taken` must not lose names between calls; it is not changed here.
  std::string firstFree(const std::string& base, const NameSet& taken, Side side);

  // Names looked up in `taken` so far: the work the cost model counts.
  std::size_t probes() const { return probes_; }

 private:
  std::unordered_map<std::string, std::size_t> suffixCounts_;
  std::unordered_map<std::string, std::size_t> prefixCounts_;
  std::size_t probes_ = 0;
};

}  // namespace kelv::backend::js
