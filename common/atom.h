#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelv::common {

class AtomTable;

// One interned text: the table keeps a single record per distinct text.
struct AtomRecord {
  std::string text;
  std::uint64_t hash;
  const AtomTable* table;
  std::uint32_t id;  // the order of interning in its table, from 1; 0 for the empty text
  // The text holds a '.' (a qualified name): name lookups ask at every reference, and the
  // answer fits in the record's padding.
  bool dotted = false;
};

// An identifier text interned once per compilation (in the table of the current arena), so
// that tables look names up by record rather than by hashing and comparing texts. Reads as
// the `const std::string&` it stands for; atoms of one table compare by address, atoms of
// different tables by text.
class Atom {
 public:
  Atom();
  explicit Atom(const std::string& text);
  explicit Atom(std::string_view text);
  // Implicit, so that `cond ? node.name : ""` reads as it did with strings.
  Atom(const char* text);  // NOLINT
  explicit Atom(const AtomRecord* record) : record_(record) {}
  // Assigning a text interns it, as the string fields atoms replace were assigned.
  Atom& operator=(const std::string& text) { return *this = Atom(text); }
  Atom& operator=(std::string_view text) { return *this = Atom(text); }
  Atom& operator=(const char* text) { return *this = Atom(text); }
  Atom(const Atom&) = default;
  Atom& operator=(const Atom&) = default;

  operator const std::string&() const { return record_->text; }  // NOLINT
  const std::string& str() const { return record_->text; }
  const AtomRecord* record() const { return record_; }
  std::uint64_t hash() const { return record_->hash; }

  bool empty() const { return record_->text.empty(); }
  bool dotted() const { return record_->dotted; }
  std::size_t size() const { return record_->text.size(); }
  std::size_t length() const { return record_->text.size(); }
  const char* c_str() const { return record_->text.c_str(); }
  const char* data() const { return record_->text.data(); }
  char operator[](std::size_t i) const { return record_->text[i]; }
  char front() const { return record_->text.front(); }
  char back() const { return record_->text.back(); }
  std::string::const_iterator begin() const { return record_->text.begin(); }
  std::string::const_iterator end() const { return record_->text.end(); }
  std::size_t find(const std::string& s, std::size_t pos = 0) const { return record_->text.find(s, pos); }
  std::size_t find(const char* s, std::size_t pos = 0) const { return record_->text.find(s, pos); }
  std::size_t find(char c, std::size_t pos = 0) const { return record_->text.find(c, pos); }
  std::size_t rfind(char c, std::size_t pos = std::string::npos) const { return record_->text.rfind(c, pos); }
  std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const {
    return record_->text.substr(pos, n);
  }
  int compare(const std::string& s) const { return record_->text.compare(s); }

  bool operator==(const Atom& other) const {
    return record_ == other.record_ || (record_->table != other.record_->table && record_->text == other.record_->text);
  }
  bool operator!=(const Atom& other) const { return !(*this == other); }
  bool operator<(const Atom& other) const { return record_->text < other.record_->text; }

 private:
  const AtomRecord* record_;
};

// Templates deduced only for Atom itself, so that no text is ever converted to an atom
// just to be compared.
template <typename A>
using IfAtom = std::enable_if_t<std::is_same_v<A, Atom>, int>;

#define KELV_ATOM_COMPARISONS(Other)                         \
  template <typename A, IfAtom<A> = 0>                       \
  bool operator==(const A& a, Other b) {                     \
    return std::string_view(a.str()) == std::string_view(b); \
  }                                                          \
  template <typename A, IfAtom<A> = 0>                       \
  bool operator==(Other b, const A& a) {                     \
    return std::string_view(a.str()) == std::string_view(b); \
  }                                                          \
  template <typename A, IfAtom<A> = 0>                       \
  bool operator!=(const A& a, Other b) {                     \
    return !(a == b);                                        \
  }                                                          \
  template <typename A, IfAtom<A> = 0>                       \
  bool operator!=(Other b, const A& a) {                     \
    return !(a == b);                                        \
  }                                                          \
  template <typename A, IfAtom<A> = 0>                       \
  bool operator<(const A& a, Other b) {                      \
    return std::string_view(a.str()) < std::string_view(b);  \
  }                                                          \
  template <typename A, IfAtom<A> = 0>                       \
  bool operator<(Other b, const A& a) {                      \
    return std::string_view(b) < std::string_view(a.str());  \
  }
KELV_ATOM_COMPARISONS(const std::string&)
KELV_ATOM_COMPARISONS(const char*)
KELV_ATOM_COMPARISONS(std::string_view)
#undef KELV_ATOM_COMPARISONS

template <typename A, IfAtom<A> = 0>
std::string operator+(const A& a, const std::string& b) {
  return a.str() + b;
}
template <typename A, IfAtom<A> = 0>
std::string operator+(const std::string& b, const A& a) {
  return b + a.str();
}
template <typename A, IfAtom<A> = 0>
std::string operator+(std::string&& b, const A& a) {
  return std::move(b) + a.str();
}
template <typename A, IfAtom<A> = 0>
std::string operator+(const A& a, const char* b) {
  return a.str() + b;
}
template <typename A, IfAtom<A> = 0>
std::string operator+(const char* b, const A& a) {
  return b + a.str();
}
template <typename A, IfAtom<A> = 0>
std::string operator+(const A& a, char c) {
  return a.str() + c;
}
template <typename A, IfAtom<A> = 0>
std::string operator+(char c, const A& a) {
  return c + a.str();
}
template <typename A, IfAtom<A> = 0>
std::string operator+(const A& a, const A& b) {
  return a.str() + b.str();
}
std::ostream& operator<<(std::ostream& out, const Atom& atom);

// The records of one compilation. Texts keep their order of first interning.
class AtomTable {
 public:
  AtomTable();
  AtomTable(const AtomTable&) = delete;
  AtomTable& operator=(const AtomTable&) = delete;
  ~AtomTable();

  Atom intern(std::string_view text);
  // The record of the text when it was interned here; null otherwise.
  const AtomRecord* find(std::string_view text) const;
  std::size_t size() const { return count_; }
  // Distinct for every table the process makes, even one at a freed table's address: a cache
  // that compares it never trusts a record of a table that is gone.
  std::uint64_t serial() const { return serial_; }

  // The table of the current arena.
  static AtomTable& current();

  static std::uint64_t hashText(std::string_view text);

  // The atom of a small number's decimal text, made once per table: lowering writes the same
  // few constants (0, 16, 24, 255) over and over. A cache outside the table could outlive it.
  static constexpr std::uint64_t kSmallNumbers = 256;
  Atom smallNumber(std::uint64_t value) {
    const AtomRecord*& slot = smallNumbers_[value];
    if (slot == nullptr) slot = intern(std::to_string(value)).record();
    return Atom(slot);
  }
  // The atom of "<FAKE>", the name every type node made by lowering carries, interned once per
  // table for the same reason.
  Atom fakeTypeName() {
    if (fakeTypeName_ == nullptr) fakeTypeName_ = intern("<FAKE>").record();
    return Atom(fakeTypeName_);
  }

 private:
  const AtomRecord* findHashed(std::string_view text, std::uint64_t hash) const;
  // A new record, for a text findHashed did not find. Apart, so that finding, by far the more
  // frequent, pays for none of its frame.
  [[gnu::noinline]] const AtomRecord* add(std::string_view text, std::uint64_t hash);
  void grow();
  // Room for the next record, in a new block when the newest is full.
  AtomRecord* nextRecordRoom();
  static std::size_t blockCapacityAt(std::size_t block);
  // The records made in the block: all it has room for, but in the newest.
  std::size_t filledIn(std::size_t block) const {
    return block + 1 < blocks_.size() ? blockCapacityAt(block) : count_ - blockStart_;
  }

  // Records stay where they were made (atoms point at them), in blocks that double up to a
  // cap: a compilation interns tens of thousands of names, and a block per few records (as a
  // deque's) would cost an allocation each time.
  struct RecordBlock {
    void operator()(AtomRecord* records) const;
  };
  std::vector<std::unique_ptr<AtomRecord, RecordBlock>> blocks_;
  std::size_t count_ = 0;
  std::size_t blockStart_ = 0;            // the number of records in the blocks before the newest
  std::size_t blockCapacity_ = 0;         // the newest block's
  std::vector<const AtomRecord*> slots_;  // open addressing, a power of two
  const AtomRecord* smallNumbers_[kSmallNumbers] = {};
  const AtomRecord* fakeTypeName_ = nullptr;
  std::uint64_t serial_;
};

namespace detail {
// The one record of the empty text, shared by every table. Inline: every default atom (a
// fresh name field of each node made) asks for it.
[[gnu::always_inline]] inline const AtomRecord& emptyAtomRecord() {
  static const AtomRecord record{std::string(), AtomTable::hashText({}), nullptr, 0};
  return record;
}
}  // namespace detail

inline Atom::Atom() : record_(&detail::emptyAtomRecord()) {}

}  // namespace kelv::common

template <>
struct std::hash<kelv::common::Atom> {
  std::size_t operator()(const kelv::common::Atom& atom) const { return static_cast<std::size_t>(atom.hash()); }
};
