/*
 * Finds a free name by adding `$` signs to a base, keeping a count per base and side between
 * calls.
 */
#include "backend/js/dollar_names.h"

namespace kelv::backend::js {

std::string DollarNames::firstFree(const std::string& base, const NameSet& taken, Side side) {
  std::size_t& count = (side == Side::Suffix ? suffixCounts_ : prefixCounts_)[base];
  std::string name;
  name.reserve(base.size() + count + 1);
  if (side == Side::Prefix) name.append(count, '$');
  name += base;
  if (side == Side::Suffix) name.append(count, '$');
  for (;;) {
    ++probes_;
    // With `a` and `a$` taken, a suffix search returns `a$$` and leaves the count at 2.
    if (!taken.contains(name)) return name;
    ++count;
    if (side == Side::Suffix) {
      name += '$';
    } else {
      name.insert(name.begin(), '$');
    }
  }
}

}  // namespace kelv::backend::js
