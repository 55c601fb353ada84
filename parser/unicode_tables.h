#pragma once
#include <set>

#include "parser/char_classes.h"

namespace kelv::parser {

// Non-ASCII identifier characters (generated, see scripts/gen_unicode_tables.py).
extern const std::set<CodePointRange> identifierStartRanges;
extern const std::set<CodePointRange> identifierPartRanges;

}  // namespace kelv::parser
