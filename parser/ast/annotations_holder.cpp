#include "parser/ast/annotations_holder.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace kelv::parser {

namespace {

// Never destroyed: annotations of nodes that outlive static destruction still carry numbers.
struct KeyRegistry {
  KeyRegistry() {
    for (const char* key : kFrequentKeys) keys.emplace(key, static_cast<std::uint16_t>(keys.size() + 1));
  }
  std::mutex mutex;
  std::map<std::string, std::uint16_t, std::less<>> keys;
};

KeyRegistry& keyRegistry() {
  static KeyRegistry* const registry = new KeyRegistry();
  return *registry;
}

bool sameText(const std::string& text, std::string_view key) {
  return text.size() == key.size() && std::memcmp(text.data(), key.data(), key.size()) == 0;
}

// Key numbers take 9 bits of an annotation's link word.
constexpr std::size_t kMaxKeys = 511;

using Registered = std::map<std::string, std::uint16_t, std::less<>>::value_type;

// The registered key of the text; with `add` false, null when the text has none.
const Registered* registeredKey(std::string_view key, bool add) {
  // Callers pass the same few literals over and over: a small cache on the text's address,
  // checked against the text itself, spares the shared table and its lock.
  constexpr std::size_t kSlots = 64;
  thread_local const Registered* recent[kSlots] = {};
  const std::size_t slot = (reinterpret_cast<std::uintptr_t>(key.data()) >> 3) % kSlots;
  if (const Registered* cached = recent[slot]; cached != nullptr && sameText(cached->first, key)) return cached;
  KeyRegistry& registry = keyRegistry();
  const std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.keys.find(key);
  if (found == registry.keys.end()) {
    if (!add) return nullptr;
    if (registry.keys.size() >= kMaxKeys) throw std::runtime_error("Internal Error: too many AST annotation keys.");
    found = registry.keys.emplace(std::string(key), static_cast<std::uint16_t>(registry.keys.size() + 1)).first;
  }
  recent[slot] = &*found;
  return &*found;
}

}  // namespace

const std::string* internKey(std::string_view key) { return &registeredKey(key, true)->first; }

std::uint16_t internKeyNumber(std::string_view key) { return registeredKey(key, true)->second; }

namespace {
// Constant-initialized, so never constructed nor destroyed: annotations of nodes that outlive
// static destruction are still destroyed through it. Entries are written once, before their
// number is handed out.
constexpr std::size_t kClassCapacity = 128;  // class numbers take 7 bits, 0 unused
std::mutex classMutex;
std::size_t classCount = sizeof kFrequentKeys / sizeof kFrequentKeys[0] + 1;  // after the frequent ones
AnnotationsHolder::AnnotationClass classEntries[kClassCapacity] = {};
}  // namespace

std::uint8_t AnnotationsHolder::registerClass(std::uint8_t number, AnnotationClass entry) {
  const std::lock_guard<std::mutex> lock(classMutex);
  if (number != 0) {
    AnnotationClass& existing = classEntries[number];
    if (existing.identity != nullptr && existing.identity != entry.identity) {
      throw std::runtime_error("Internal Error: two AST annotation classes name one key.");
    }
    existing = entry;
    return number;
  }
  if (classCount >= kClassCapacity) throw std::runtime_error("Internal Error: too many AST annotation classes.");
  classEntries[classCount] = entry;
  return static_cast<std::uint8_t>(classCount++);
}

const AnnotationsHolder::AnnotationClass& AnnotationsHolder::classEntry(std::uint8_t number) {
  return classEntries[number];
}

void AnnotationsHolder::destroy(Annotation* annotation) { classEntry(annotation->classNumber()).destroy(annotation); }

AnnotationsHolder::~AnnotationsHolder() {
  for (Annotation* annotation = first(); annotation != nullptr;) {
    Annotation* next = annotation->next();
    destroy(annotation);
    annotation = next;
  }
}

AnnotationsHolder::Annotation* AnnotationsHolder::find(std::string_view key) const {
  // A text never inserted under has no number, and no annotation carries it.
  const Registered* registered = registeredKey(key, false);
  return registered == nullptr ? nullptr : findInterned(registered->second);
}

void AnnotationsHolder::throwIfPresent(std::uint16_t key) const {
  if (findInterned(key) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
}

void AnnotationsHolder::throwUnlinkable() {
  throw std::runtime_error("Internal Error: AST annotation address beyond 48 bits.");
}

void AnnotationsHolder::copyAnnotationsFrom(const AnnotationsHolder& source) {
  if (first() == nullptr && &source != this) {
    // A fresh holder (every clone's): the copies keep the source's order and keys, so they
    // are linked in one pass and take the source's presence filter.
    Annotation* last = nullptr;
    for (Annotation* annotation = source.first(); annotation != nullptr; annotation = annotation->next()) {
      Annotation* copy = classEntry(annotation->classNumber()).clone(*annotation);
      checkLinkable(copy);
      copy->link_ = annotation->link_ & ~Annotation::kNextMask;
      if (last == nullptr) {
        setFirst(copy);
      } else {
        last->setNext(copy);
      }
      last = copy;
    }
    head_ = (source.head_ & ~Annotation::kNextMask) | (head_ & Annotation::kNextMask);
    return;
  }
  // The next one is taken first: a holder copied onto itself replaces what it walks.
  for (Annotation *annotation = source.first(), *next = nullptr; annotation != nullptr; annotation = next) {
    next = annotation->next();
    const std::uint16_t key = annotation->keyNumber();
    const std::uint8_t classNumber = annotation->classNumber();
    Annotation* replaced = findInterned(key);
    Annotation* copy = classEntry(classNumber).clone(*annotation);
    if (replaced == nullptr) {
      append(key, classNumber, copy);
      continue;
    }
    checkLinkable(copy);
    // The replaced one's key and place, the copy's class.
    copy->link_ = (replaced->link_ & ~Annotation::kClassMask) | (annotation->link_ & Annotation::kClassMask);
    if (first() == replaced) {
      setFirst(copy);
    } else {
      Annotation* before = first();
      while (before->next() != replaced) before = before->next();
      before->setNext(copy);
    }
    destroy(replaced);
  }
}

void AnnotationsHolder::moveAnnotationsFrom(AnnotationsHolder& source) {
  if (first() != nullptr || &source == this) {
    copyAnnotationsFrom(source);
    return;
  }
  // The list and its presence filter together.
  head_ = std::exchange(source.head_, 0);
}

std::size_t AnnotationsHolder::annotationCount() const {
  std::size_t count = 0;
  for (Annotation* annotation = first(); annotation != nullptr; annotation = annotation->next()) ++count;
  return count;
}

}  // namespace kelv::parser
