/*
 * Fills the keyword table on the first call of instance(); afterwards it is only read. A word
 * whose slot is taken moves on to the next free one, wrapping at the end, which is the path find()
 * follows.
 */
#include "parser/keyword_table.h"

#include <cstring>
#include <stdexcept>

#include "parser/ast/keywords.h"

namespace kelv::parser {

const KeywordTable& KeywordTable::instance() {
  static const KeywordTable table;
  return table;
}

KeywordTable::KeywordTable() {
  for (const std::string& word : keywords()) {
    // slotOf reads the first and last byte, and an entry's text holds kLongest bytes.
    if (word.empty() || word.size() > kLongest) throw std::logic_error("keyword table: a keyword of this length");
    std::size_t i = slotOf(word.data(), word.size());
    while (entries_[i].size != 0) i = (i + 1) & (kSlots - 1);
    Entry& entry = entries_[i];
    entry.size = static_cast<std::uint8_t>(word.size());
    entry.classes = keywordClassesOf(word);
    const auto modifier = modifierKeywords.find(word);
    if (modifier != modifierKeywords.end()) {
      // 0xff marks an entry without a modifier, so a code must stay below it.
      if (modifier->second >= kNoEntryModifier) throw std::logic_error("keyword table: a modifier code out of range");
      entry.modifier = static_cast<std::uint8_t>(modifier->second);
    }
    std::memcpy(entry.text, word.data(), word.size());
  }
}

}  // namespace kelv::parser
