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
  for (Annotation* annotation = first_; annotation != nullptr;) {
    Annotation* next = annotation->next_;
    delete annotation;
    annotation = next;
  }
}

AnnotationsHolder::Annotation* AnnotationsHolder::find(std::string_view key) const {
  // By text: interning the asked key would cost more than the few comparisons of a node's list.
  for (Annotation* annotation = first_; annotation != nullptr; annotation = annotation->next_) {
    if (sameText(*annotation->key_, key)) return annotation;
  }
  return nullptr;
}

void AnnotationsHolder::throwIfPresent(const std::string* key) const {
  if (findInterned(key) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
}

void AnnotationsHolder::append(const std::string* key, Annotation* annotation) {
  annotation->key_ = key;
  annotation->next_ = nullptr;
  Annotation** tail = &first_;
  while (*tail != nullptr) tail = &(*tail)->next_;
  *tail = annotation;
}

void AnnotationsHolder::copyAnnotationsFrom(const AnnotationsHolder& source) {
  // The next one is taken first: a holder copied onto itself replaces what it walks.
  for (Annotation* annotation = source.first_, *next = nullptr; annotation != nullptr; annotation = next) {
    next = annotation->next_;
    Annotation* copy = annotation->clone().release();
    Annotation** link = &first_;
    while (*link != nullptr && (*link)->key_ != annotation->key_) link = &(*link)->next_;
    if (Annotation* replaced = *link) {
      copy->key_ = replaced->key_;
      copy->next_ = replaced->next_;
      *link = copy;
      delete replaced;
    } else {
      copy->key_ = annotation->key_;
      *link = copy;
    }
  }
}

std::size_t AnnotationsHolder::annotationCount() const {
  std::size_t count = 0;
  for (Annotation* annotation = first_; annotation != nullptr; annotation = annotation->next_) ++count;
  return count;
}

}  // namespace kelv::parser
