#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/arena.h"

namespace kelv::parser {

// The process's one copy of a key text. Keys are the few names the passes declare.
const std::string* internKey(std::string_view key);
// The number of a key text, from 1, the same for every copy of the text.
std::uint16_t internKeyNumber(std::string_view key);

// The most read keys, numbered 1, 2, ... in this order before any other: their numbers are
// known when compiling, and each has a bit of its own in a holder's presence filter. A key
// left out is only slower to find.
inline constexpr const char* kFrequentKeys[] = {
    "type-info-global",
    "symbol-info-global",
    "func-info",
    "function-info-global",
    "node-info",
    "name-kind-info-global",
    "bin-expr-info",
    "expression-info-global",
    "declaration-node-info",
    "expression_info-ast_transformation",
    "class_info-type",
    "function_info-ast_transformation",
    "declaration-info-global",
    "class-info",
    "tc_expression_info",
};

constexpr bool sameKeyText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The number of a frequent key, else 0.
constexpr std::uint16_t frequentKeyNumber(const char* key) {
  for (std::size_t i = 0; i < sizeof kFrequentKeys / sizeof kFrequentKeys[0]; ++i) {
    if (sameKeyText(kFrequentKeys[i], key)) return static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

// Per-node side tables: each phase keeps its facts about a node under a key of its own.
// Annotations live in the current arena (see Node); a node holds few of them, linked
// through the annotations themselves, the latest inserted first.
class AnnotationsHolder {
 public:
  class Annotation {
   public:
    Annotation() = default;
    // A copy takes the values, never the place in its holder's list.
    Annotation(const Annotation&) noexcept {}
    Annotation& operator=(const Annotation&) noexcept { return *this; }

    // Annotations hold words, pointers and types: word alignment packs them tightly (checked
    // for every class by KELV_ANNOTATION_CLONE).
    static constexpr std::size_t kAlignment = alignof(void*);
    static void* operator new(std::size_t size) { return common::Arena::current().allocate(size, kAlignment); }
    static void operator delete(void* address, std::size_t size) noexcept {
      common::Arena::current().release(address, size);
    }

   protected:
    // Not virtual: a holder destroys and copies an annotation through the entry of its class,
    // whose number the annotation carries, so that no annotation pays for a table pointer.
    ~Annotation() = default;

   private:
    friend class AnnotationsHolder;
    static constexpr unsigned kKeyShift = 48;
    static constexpr std::uint64_t kNextMask = (std::uint64_t{1} << kKeyShift) - 1;
    static constexpr unsigned kClassBits = 7;
    static constexpr unsigned kKeyNumberShift = kKeyShift + kClassBits;
    static constexpr std::uint64_t kClassMask = ((std::uint64_t{1} << kClassBits) - 1) << kKeyShift;

    std::uint16_t keyNumber() const { return static_cast<std::uint16_t>(link_ >> kKeyNumberShift); }
    std::uint8_t classNumber() const { return static_cast<std::uint8_t>((link_ & kClassMask) >> kKeyShift); }
    Annotation* next() const { return reinterpret_cast<Annotation*>(static_cast<std::uintptr_t>(link_ & kNextMask)); }
    void setNext(Annotation* next) { link_ = (link_ & ~kNextMask) | reinterpret_cast<std::uintptr_t>(next); }

    // The key's number (see internKeyNumber, 9 bits) and the class's (7 bits) above the next
    // annotation of the holder's list: user-space addresses take 48 bits (checked when linked),
    // and a node holds many annotations of few kinds, so one word serves for all three.
    std::uint64_t link_ = 0;
  };

  // What a holder does with an annotation of one class.
  struct AnnotationClass {
    const void* identity;  // one per class, so that two classes never share a number
    void (*destroy)(Annotation*);
    // A new object of the same class: values copied, shared and plain pointers copied as they are.
    Annotation* (*clone)(const Annotation&);
  };
  // The class's number: a class whose own key is frequent has that key's number, known when
  // compiling; the others are numbered from kFilterSlots when first asked.
  template <typename C>
  static std::uint8_t annotationClassNumber() {
    constexpr std::uint16_t frequent = frequentKeyNumber(C::key);
    if constexpr (frequent != 0) {
      return static_cast<std::uint8_t>(frequent);
    } else {
      static const std::uint8_t number = registerClass(0, entryOf<C>());
      return number;
    }
  }
  // As annotationClassNumber, and the class's entry is there: writers ask this one.
  template <typename C>
  static std::uint8_t registeredClassNumber() {
    constexpr std::uint16_t frequent = frequentKeyNumber(C::key);
    if constexpr (frequent != 0) {
      static const std::uint8_t number = registerClass(static_cast<std::uint8_t>(frequent), entryOf<C>());
      return number;
    } else {
      return annotationClassNumber<C>();
    }
  }

  AnnotationsHolder() = default;
  AnnotationsHolder(const AnnotationsHolder&) = delete;
  AnnotationsHolder& operator=(const AnnotationsHolder&) = delete;
  ~AnnotationsHolder();

  Annotation* find(std::string_view key) const;

  template <typename C>
  C* get(std::string_view key) const {
    return as<C>(find(key));
  }

  // Throws the internal error when the key is present; the argument is then left untouched
  // (taken as its own class, so that no converted temporary swallows it).
  template <typename C>
  void insert(std::string_view key, std::unique_ptr<C>&& annotation) {
    static_assert(std::is_base_of_v<Annotation, C>, "annotations derive from Annotation");
    insertInterned(internKeyNumber(key), std::move(annotation));
  }

  template <typename C>
  C& getOrCreate(std::string_view key) {
    return getOrCreateInterned<C>(internKeyNumber(key));
  }

  // As find, get, insert and getOrCreate, given the key's number.
  Annotation* findInterned(std::uint16_t key) const {
    // Most reads ask for a key the node does not hold: the filter answers those without
    // touching the annotations, which sit far from the node.
    if ((head_ & presenceBit(key)) == 0) return nullptr;
    for (Annotation* annotation = first(); annotation != nullptr; annotation = annotation->next()) {
      if (annotation->keyNumber() == key) return annotation;
    }
    return nullptr;
  }
  template <typename C>
  C* getInterned(std::uint16_t key) const {
    return as<C>(findInterned(key));
  }
  template <typename C>
  void insertInterned(std::uint16_t key, std::unique_ptr<C>&& annotation) {
    static_assert(std::is_base_of_v<Annotation, C>, "annotations derive from Annotation");
    throwIfPresent(key);
    const std::uint8_t classNumber = registeredClassNumber<C>();
    append(key, classNumber, annotation.release());
  }
  template <typename C>
  C& getOrCreateInterned(std::uint16_t key) {
    // One walk: a key held by another class is the error throwIfPresent reports.
    if (Annotation* existing = findInterned(key)) {
      if (C* same = as<C>(existing)) return *same;
      throwIfPresent(key);
    }
    const std::uint8_t classNumber = registeredClassNumber<C>();
    C* created = new C();
    append(key, classNumber, created);
    return *created;
  }

  // Stores a clone of every annotation of the source, replacing same-keyed entries.
  void copyAnnotationsFrom(const AnnotationsHolder& source);
  // The same for a source about to be destroyed (a node replaced by this one): a holder that
  // holds none yet takes the source's annotations themselves, leaving it none, rather than
  // cloning each one only for the source to destroy it.
  void moveAnnotationsFrom(AnnotationsHolder& source);

  std::size_t annotationCount() const;

 private:
  // The annotation as class C, or null: annotation classes derive from Annotation alone, so
  // the class is C exactly or another one.
  template <typename C>
  static C* as(Annotation* annotation) {
    if (annotation == nullptr || annotation->classNumber() != annotationClassNumber<C>()) return nullptr;
    return static_cast<C*>(annotation);
  }
  template <typename C>
  static void destroyAs(Annotation* annotation) {
    delete static_cast<C*>(annotation);
  }
  template <typename C>
  static inline char classIdentity = 0;
  template <typename C>
  static AnnotationClass entryOf() {
    return {&classIdentity<C>, &destroyAs<C>, &C::cloneAnnotation};
  }
  // With `number` 0, the next free number; else that (frequent) number, which must be free or
  // already the class's.
  static std::uint8_t registerClass(std::uint8_t number, AnnotationClass entry);
  static const AnnotationClass& classEntry(std::uint8_t number);
  // Through its class's entry.
  static void destroy(Annotation* annotation);

  // The filter bit of a key: the frequent keys have one each, the others share the last.
  static constexpr unsigned kFilterSlots = 16;
  static_assert(sizeof kFrequentKeys / sizeof kFrequentKeys[0] < kFilterSlots, "one filter bit is shared");
  static std::uint64_t presenceBit(std::uint16_t key) {
    const unsigned slot = key < kFilterSlots ? key - 1u : kFilterSlots - 1u;
    return std::uint64_t{1} << (Annotation::kKeyShift + slot);
  }
  Annotation* first() const {
    return reinterpret_cast<Annotation*>(static_cast<std::uintptr_t>(head_ & Annotation::kNextMask));
  }
  void setFirst(Annotation* annotation) {
    head_ = (head_ & ~Annotation::kNextMask) | reinterpret_cast<std::uintptr_t>(annotation);
  }

  void throwIfPresent(std::uint16_t key) const;
  // Takes ownership. Inline, and at the front, with no walk: every annotation made comes
  // through here, and nothing reads a holder's list in order.
  void append(std::uint16_t key, std::uint8_t classNumber, Annotation* annotation) {
    checkLinkable(annotation);
    annotation->link_ = std::uint64_t{key} << Annotation::kKeyNumberShift |
                        std::uint64_t{classNumber} << Annotation::kKeyShift | (head_ & Annotation::kNextMask);
    head_ = (head_ & ~Annotation::kNextMask) | presenceBit(key) | reinterpret_cast<std::uintptr_t>(annotation);
  }
  static void checkLinkable(const void* annotation) {
    if (reinterpret_cast<std::uintptr_t>(annotation) >> Annotation::kKeyShift != 0) throwUnlinkable();
  }
  [[noreturn]] static void throwUnlinkable();

  // The first annotation of the list below the presence filter of the keys held: like the
  // links, one word for both.
  std::uint64_t head_ = 0;
};

// The number of the key of an annotation class that names its key as `key`, looked up once.
template <typename C>
std::uint16_t annotationKey() {
  constexpr std::uint16_t frequent = frequentKeyNumber(C::key);
  if constexpr (frequent != 0) {
    return frequent;
  } else {
    static const std::uint16_t key = internKeyNumber(C::key);
    return key;
  }
}

// The two shapes of every accessor, for annotation classes that name their key as `key`:
// a reader that creates nothing, and a writer that creates the annotation on first use.
template <typename C>
C* readAnnotation(const AnnotationsHolder& holder) {
  return holder.getInterned<C>(annotationKey<C>());
}
template <typename C>
C& writeAnnotation(AnnotationsHolder& holder) {
  return holder.getOrCreateInterned<C>(annotationKey<C>());
}

// Gives an annotation class its clone operation.
#define KELV_ANNOTATION_CLONE(Class)                                                           \
  static ::kelv::parser::AnnotationsHolder::Annotation* cloneAnnotation(                       \
      const ::kelv::parser::AnnotationsHolder::Annotation& source) {                           \
    static_assert(alignof(Class) <= ::kelv::parser::AnnotationsHolder::Annotation::kAlignment, \
                  "annotations are allocated at word alignment");                              \
    return new Class(static_cast<const Class&>(source));                                       \
  }

}  // namespace kelv::parser
