#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/atom.h"

namespace kelv::parser {

// The atoms of the names a parse reads, short ones answered from a small direct-mapped cache
// in front of the atom table: the files of a program name the same locals, members and types
// again and again, and each look-up of the table hashes the text and probes. One cache per
// thread serves every parse of it, as long as the same table is current.
class IdentifierAtoms {
 public:
  static IdentifierAtoms& forCurrentTable() {
    thread_local IdentifierAtoms atoms;
    const common::AtomTable& table = common::AtomTable::current();
    if (atoms.tableSerial_ != table.serial()) {
      atoms.entries_.fill(Entry{});
      atoms.tableSerial_ = table.serial();
    }
    return atoms;
  }

  common::Atom intern(const std::string& text) {
    const std::size_t size = text.size();
    if (size == 0 || size > kLongest) return common::Atom(text);
    // The word, zero beyond the text, tells its length too; a text holding a zero byte would
    // share another's word, so it goes to the table.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == 0) return common::Atom(text);
      word |= std::uint64_t{byte} << (8 * i);
    }
    Entry& entry = entries_[slotOf(word)];
    if (entry.word == word && entry.record != nullptr) return common::Atom(entry.record);
    const common::Atom atom(text);
    entry = Entry{word, atom.record()};
    return atom;
  }

 private:
  IdentifierAtoms() = default;
  static constexpr std::size_t kLongest = 8;  // the text fits in one word
  static constexpr std::size_t kSlotBits = 9;
  struct Entry {
    std::uint64_t word = 0;
    const common::AtomRecord* record = nullptr;
  };
  static std::size_t slotOf(std::uint64_t word) {
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits));
  }

  std::uint64_t tableSerial_ = 0;
  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

}  // namespace kelv::parser
