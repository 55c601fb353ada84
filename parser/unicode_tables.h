#pragma once
#include <cstddef>
#include <iterator>

#include "parser/char_classes.h"

namespace kelv::parser {

// Disjoint elements in ascending order, laid out when kelvar is compiled so that starting it
// builds nothing.
struct CodePointRanges {
  const CodePointRange* elements;
  std::size_t count;

  const CodePointRange* begin() const { return elements; }
  const CodePointRange* end() const { return elements + count; }
  std::reverse_iterator<const CodePointRange*> rbegin() const { return std::reverse_iterator(end()); }
  std::size_t size() const { return count; }
};

// Non-ASCII identifier characters (generated, see scripts/gen_unicode_tables.py).
extern const CodePointRanges identifierStartRanges;
extern const CodePointRanges identifierPartRanges;

}  // namespace kelv::parser
