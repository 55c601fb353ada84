#include "common/atom.h"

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

AtomTable::AtomTable() : slots_(256, nullptr) {}

std::uint64_t AtomTable::hashText(std::string_view text) {
  // FNV-1a, then mixed so that the low bits spread over the slots.
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  return h ^ (h >> 29);
}

const AtomRecord* AtomTable::findHashed(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const AtomRecord* record = slots_[i];
    if (record == nullptr) return nullptr;
    if (record->hash == hash && record->text == text) return record;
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
  if ((records_.size() + 1) * 2 > slots_.size()) grow();
  records_.push_back(AtomRecord{std::string(text), hash, this, static_cast<std::uint32_t>(records_.size() + 1),
                                text.find('.') != std::string_view::npos});
  const AtomRecord* record = &records_.back();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != nullptr) i = (i + 1) & mask;
  slots_[i] = record;
  return Atom(record);
}

void AtomTable::grow() {
  std::vector<const AtomRecord*> larger(slots_.size() * 2, nullptr);
  const std::size_t mask = larger.size() - 1;
  for (const AtomRecord& record : records_) {
    std::size_t i = record.hash & mask;
    while (larger[i] != nullptr) i = (i + 1) & mask;
    larger[i] = &record;
  }
  slots_.swap(larger);
}

}  // namespace kelv::common
