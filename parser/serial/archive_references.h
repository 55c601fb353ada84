#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "parser/build_symbol_table.h"

namespace kelv::parser {

// The outcome of the library files' references (KnownReferences), as the build step lays it out
// beside the archive so that loading does not look them up again: a check word over the rest,
// the archive's size, the number of programs, then per program the number of its references,
// the number of those unresolved and their ordinals.
std::vector<std::uint32_t> layOutReferences(const std::vector<RecordedReferences>& programs,
                                            std::size_t archiveSize);

// Each program's part of such a table; empty where the table is missing or damaged, or was laid
// out for another archive size or number of programs. Whether a part fits its program is the
// symbol-table build's to find.
std::vector<KnownReferences> readReferences(const std::uint32_t* words, std::size_t size, std::size_t archiveSize,
                                            std::size_t programCount);

}  // namespace kelv::parser
