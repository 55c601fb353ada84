/*
 * Interns texts in an open-addressed table whose slots point at records held in separate blocks,
 * so an atom is one pointer that stays valid while its table lives. A lookup hashes the text once
 * and probes from the hash's low bits; on a miss the same hash goes on to the insertion, which may
 * first double the slots. The empty text never enters a table: it resolves to one static record.
 * Atoms built from other texts use the table of the arena current on the calling thread.
 */
#include "common/atom.h"

#include <atomic>
#include <cstring>
#include <new>
#include <ostream>

#include "common/arena.h"

namespace kelv::common {

namespace {

const AtomRecord& emptyRecord() { return detail::emptyAtomRecord(); }

}  // namespace

Atom::Atom(const std::string& text) : Atom(std::string_view(text)) {}
Atom::Atom(const char* text) : Atom(std::string_view(text)) {}
Atom::Atom(std::string_view text)
    : record_(text.empty() ? &emptyRecord() : AtomTable::current().intern(text).record()) {}

std::ostream& operator<<(std::ostream& out, const Atom& atom) { return out << atom.str(); }

AtomTable& AtomTable::current() { return Arena::current().atoms(); }

AtomTable::AtomTable() : slots_(256, nullptr) {
  // Atomic because tables may be made on several threads at once. Serials start at 1, so 0 matches
  // no table.
  static std::atomic<std::uint64_t> tables{0};
  serial_ = ++tables;
}

std::uint64_t AtomTable::hashText(std::string_view text) {
  // FNV-1a, then mixed so that the low bits spread over the slots. Four bytes a round: the
  // same value as one at a time (the order of hashes decides the order of some tables), with
  // a quarter of the loop's own steps.
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t h = 1469598103934665603ULL;
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = c + text.size();
  for (; end - c >= 4; c += 4) {
    h = (h ^ c[0]) * kPrime;
    h = (h ^ c[1]) * kPrime;
    h = (h ^ c[2]) * kPrime;
    h = (h ^ c[3]) * kPrime;
  }
  for (; c != end; ++c) h = (h ^ *c) * kPrime;
  return h ^ (h >> 29);
}

namespace {
// Names are short: word compares in place, rather than a call to the library's compare.
bool sameBytes(const char* a, const char* b, std::size_t size) {
  for (; size >= 8; a += 8, b += 8, size -= 8) {
    std::uint64_t x;
    std::uint64_t y;
    // Copied rather than read through a cast pointer, since a text may start at any alignment.
    // Eleven bytes take one word compare, then three single ones.
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; size != 0; ++a, ++b, --size) {
    if (*a != *b) return false;
  }
  return true;
}
}  // namespace

const AtomRecord* AtomTable::findHashed(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const AtomRecord* const* slots = slots_.data();
  // Ends without a bound because add keeps at least half of the slots null.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const AtomRecord* record = slots[i];
    if (record == nullptr) return nullptr;
    if (record->hash == hash && record->text.size() == text.size() &&
        sameBytes(record->text.data(), text.data(), text.size())) {
      return record;
    }
  }
}

const AtomRecord* AtomTable::find(std::string_view text) const {
  if (text.empty()) return &emptyRecord();
  return findHashed(text, hashText(text));
}

Atom AtomTable::intern(std::string_view text) {
  if (text.empty()) return Atom();
  const std::uint64_t hash = hashText(text);
  if (const AtomRecord* found = findHashed(text, hash)) return Atom(found);
  return Atom(add(text, hash));
}

namespace {
constexpr std::size_t kFirstBlockRecords = 64;
constexpr std::size_t kLargestBlockRecords = 4096;
}  // namespace

void AtomTable::RecordBlock::operator()(AtomRecord* records) const { ::operator delete(records); }

AtomTable::~AtomTable() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    // The block deleter frees raw memory only, so the records' destructors must run here, before
    // blocks_ is destroyed.
    for (std::size_t i = 0, filled = filledIn(b); i < filled; ++i) blocks_[b].get()[i].~AtomRecord();
  }
}

std::size_t AtomTable::blockCapacityAt(std::size_t block) {
  // Blocks 0 to 5 hold 64 to 2048 records, doubling; later ones hold 4096.
  return block >= 6 ? kLargestBlockRecords : kFirstBlockRecords << block;
}

AtomRecord* AtomTable::nextRecordRoom() {
  // Also true before any block exists, as all three are then 0.
  if (count_ == blockStart_ + blockCapacity_) {
    blockStart_ = count_;
    blockCapacity_ = blockCapacityAt(blocks_.size());
    std::unique_ptr<AtomRecord, RecordBlock> block(
        static_cast<AtomRecord*>(::operator new(blockCapacity_ * sizeof(AtomRecord))));
    blocks_.push_back(std::move(block));
  }
  return blocks_.back().get() + (count_ - blockStart_);
}

const AtomRecord* AtomTable::add(std::string_view text, std::uint64_t hash) {
  // Must precede the probe, whose mask depends on the slot count. With 256 slots, the 129th record
  // gives 258 and doubles them to 512.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const AtomRecord* record = new (nextRecordRoom()) AtomRecord{
      std::string(text), hash, this, static_cast<std::uint32_t>(count_ + 1), text.find('.') != std::string_view::npos};
  ++count_;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != nullptr) i = (i + 1) & mask;
  slots_[i] = record;
  return record;
}

void AtomTable::grow() {
  std::vector<const AtomRecord*> larger(slots_.size() * 2, nullptr);
  const std::size_t mask = larger.size() - 1;
  // In order of interning, as the slots were first filled.
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const AtomRecord* const records = blocks_[b].get();
    // Records are distinct and carry their hashes, so no text is hashed or compared again, and
    // none moves.
    for (const AtomRecord* record = records; record != records + filledIn(b); ++record) {
      std::size_t i = record->hash & mask;
      while (larger[i] != nullptr) i = (i + 1) & mask;
      larger[i] = record;
    }
  }
  slots_.swap(larger);
}

}  // namespace kelv::common
