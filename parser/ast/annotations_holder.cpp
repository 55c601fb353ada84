#include "parser/ast/annotations_holder.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

namespace kelv::parser {

namespace {

// Never destroyed: entries of nodes that outlive static destruction still point into it.
struct KeyRegistry {
  std::mutex mutex;
  std::set<std::string, std::less<>> keys;
};

KeyRegistry& keyRegistry() {
  static KeyRegistry* const registry = new KeyRegistry();
  return *registry;
}

bool sameText(const std::string& text, std::string_view key) {
  return text.size() == key.size() && std::memcmp(text.data(), key.data(), key.size()) == 0;
}

}  // namespace

const std::string* internKey(std::string_view key) {
  // Callers pass the same few literals over and over: a small cache on the text's address,
  // checked against the text itself, spares the shared table and its lock.
  constexpr std::size_t kSlots = 64;
  thread_local const std::string* recent[kSlots] = {};
  const std::size_t slot = (reinterpret_cast<std::uintptr_t>(key.data()) >> 3) % kSlots;
  if (const std::string* cached = recent[slot]; cached != nullptr && sameText(*cached, key)) return cached;
  KeyRegistry& registry = keyRegistry();
  const std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.keys.find(key);
  if (found == registry.keys.end()) found = registry.keys.emplace(key).first;
  recent[slot] = &*found;
  return &*found;
}

AnnotationsHolder::~AnnotationsHolder() {
  // The entries' memory belongs to the arena; only what they own is released here.
  for (Entry* entry = first_; entry != nullptr;) {
    Entry* next = entry->next;
    entry->~Entry();
    entry = next;
  }
}

AnnotationsHolder::Entry* AnnotationsHolder::findEntry(std::string_view key) const {
  // By text: interning the asked key would cost more than the few comparisons of a node's list.
  for (Entry* entry = first_; entry != nullptr; entry = entry->next) {
    if (sameText(*entry->key, key)) return entry;
  }
  return nullptr;
}

AnnotationsHolder::Annotation* AnnotationsHolder::find(std::string_view key) const {
  Entry* entry = findEntry(key);
  return entry == nullptr ? nullptr : entry->annotation.get();
}

void AnnotationsHolder::throwIfPresent(std::string_view key) const {
  if (findEntry(key) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
}

void AnnotationsHolder::append(std::string_view key, std::unique_ptr<Annotation> annotation) {
  void* memory = common::Arena::current().allocate(sizeof(Entry), alignof(Entry));
  auto* entry = new (memory) Entry{internKey(key), std::move(annotation), nullptr};
  Entry** tail = &first_;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
}

void AnnotationsHolder::copyAnnotationsFrom(const AnnotationsHolder& source) {
  for (Entry* entry = source.first_; entry != nullptr; entry = entry->next) {
    if (Entry* existing = findEntry(*entry->key)) {
      existing->annotation = entry->annotation->clone();
    } else {
      append(*entry->key, entry->annotation->clone());
    }
  }
}

std::size_t AnnotationsHolder::annotationCount() const {
  std::size_t count = 0;
  for (Entry* entry = first_; entry != nullptr; entry = entry->next) ++count;
  return count;
}

}  // namespace kelv::parser
