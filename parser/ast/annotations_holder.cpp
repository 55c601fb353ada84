#include "parser/ast/annotations_holder.h"

#include <stdexcept>

namespace kelv::parser {

AnnotationsHolder::~AnnotationsHolder() {
  // The entries' memory belongs to the arena; only what they own is released here.
  for (Entry* entry = first_; entry != nullptr;) {
    Entry* next = entry->next;
    entry->~Entry();
    entry = next;
  }
}

AnnotationsHolder::Entry* AnnotationsHolder::findEntry(std::string_view key) const {
  for (Entry* entry = first_; entry != nullptr; entry = entry->next) {
    if (entry->key == key) return entry;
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
  common::Arena& arena = common::Arena::current();
  void* memory = arena.allocate(sizeof(Entry), alignof(Entry));
  auto* entry = new (memory) Entry{std::string_view(arena.copy(key.data(), key.size()), key.size()),
                                   std::move(annotation), nullptr};
  Entry** tail = &first_;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
}

void AnnotationsHolder::copyAnnotationsFrom(const AnnotationsHolder& source) {
  for (Entry* entry = source.first_; entry != nullptr; entry = entry->next) {
    if (Entry* existing = findEntry(entry->key)) {
      existing->annotation = entry->annotation->clone();
    } else {
      append(entry->key, entry->annotation->clone());
    }
  }
}

std::size_t AnnotationsHolder::annotationCount() const {
  std::size_t count = 0;
  for (Entry* entry = first_; entry != nullptr; entry = entry->next) ++count;
  return count;
}

}  // namespace kelv::parser
