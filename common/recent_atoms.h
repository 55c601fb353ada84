#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/atom.h"

namespace kelv::common {

// Interns texts that live in long-kept strings (a symbol's name) and are interned again and
// again: a few slots by the text's address remember the atom last made from it. A slot is
// trusted only when its atom's text still equals the text and its table is the current one (by
// serial number, not address: a later table can take a freed one's address), so a string changed
// or reused at the same address only misses.
class RecentAtoms {
 public:
  Atom intern(std::string_view text) {
    if (text.empty()) return Atom();
    Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % kSlots];
    AtomTable& table = AtomTable::current();
    // The table first: a record of another table is not read at all.
    if (slot.data == text.data() && slot.table == table.serial()) {
      const AtomRecord* record = slot.record;
      if (record->text.size() == text.size() && std::memcmp(record->text.data(), text.data(), text.size()) == 0) {
        return Atom(record);
      }
    }
    const Atom atom = table.intern(text);
    slot.data = text.data();
    slot.table = table.serial();
    slot.record = atom.record();
    return atom;
  }

 private:
  static constexpr std::size_t kSlots = 256;
  struct Slot {
    const char* data = nullptr;
    std::uint64_t table = 0;  // the serial number; tables start at 1
    const AtomRecord* record = nullptr;
  };
  Slot slots_[kSlots];
};

}  // namespace kelv::common
