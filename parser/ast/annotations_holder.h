#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/arena.h"

namespace kelv::parser {

// Per-node side tables: each phase keeps its facts about a node under a key of its own.
// Entries and annotations live in the current arena (see Node); a node holds few of them,
// kept in a list in the order inserted.
class AnnotationsHolder {
 public:
  class Annotation {
   public:
    virtual ~Annotation() = default;
    // A new object of the same class: values copied, shared and plain pointers copied as they are.
    virtual std::unique_ptr<Annotation> clone() const = 0;

    static void* operator new(std::size_t size) {
      return common::Arena::current().allocate(size, alignof(std::max_align_t));
    }
    static void operator delete(void* address, std::size_t size) noexcept {
      common::poisonArenaMemory(address, size);
    }
  };

  AnnotationsHolder() = default;
  AnnotationsHolder(const AnnotationsHolder&) = delete;
  AnnotationsHolder& operator=(const AnnotationsHolder&) = delete;
  ~AnnotationsHolder();

  Annotation* find(std::string_view key) const;

  template <typename C>
  C* get(std::string_view key) const {
    return dynamic_cast<C*>(find(key));
  }

  // Throws the internal error when the key is present; the argument is then left untouched
  // (taken as its own class, so that no converted temporary swallows it).
  template <typename C>
  void insert(std::string_view key, std::unique_ptr<C>&& annotation) {
    static_assert(std::is_base_of_v<Annotation, C>, "annotations derive from Annotation");
    throwIfPresent(key);
    append(key, std::move(annotation));
  }

  template <typename C>
  C& getOrCreate(std::string_view key) {
    if (C* existing = get<C>(key)) return *existing;
    auto created = std::make_unique<C>();
    C& result = *created;
    insert(key, std::move(created));
    return result;
  }

  // Stores a clone of every annotation of the source, replacing same-keyed entries.
  void copyAnnotationsFrom(const AnnotationsHolder& source);

  std::size_t annotationCount() const;

 private:
  struct Entry {
    const std::string* key;  // the process's one copy of the text (see internKey)
    std::unique_ptr<Annotation> annotation;
    Entry* next;
  };

  void throwIfPresent(std::string_view key) const;
  Entry* findEntry(std::string_view key) const;
  void append(std::string_view key, std::unique_ptr<Annotation> annotation);

  Entry* first_ = nullptr;
};

// The process's one copy of a key text: entries point at it instead of each holding a copy.
// Keys are the few names the passes declare.
const std::string* internKey(std::string_view key);

// The two shapes of every accessor, for annotation classes that name their key as `key`:
// a reader that creates nothing, and a writer that creates the annotation on first use.
template <typename C>
C* readAnnotation(const AnnotationsHolder& holder) {
  return holder.get<C>(C::key);
}
template <typename C>
C& writeAnnotation(AnnotationsHolder& holder) {
  return holder.getOrCreate<C>(C::key);
}

// Gives an annotation class its clone operation.
#define KELV_ANNOTATION_CLONE(Class)                                               \
  std::unique_ptr<::kelv::parser::AnnotationsHolder::Annotation> clone() const override { \
    return std::make_unique<Class>(*this);                                          \
  }

}  // namespace kelv::parser
