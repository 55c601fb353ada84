/*
 * Prints a Variant as its kind and value, calling itself for the items of an array. GoogleTest
 * finds PrintTo by argument-dependent lookup, so it must stay in the namespace of Variant.
 */
#pragma once
// Readable variants in test failure messages.
#include <ostream>

#include "variant/variant.h"

namespace luahelm {

inline void PrintTo(const Variant& v, std::ostream* os) {
  switch (v.kind()) {
    case Variant::Kind::Null:
      *os << "Null";
      break;
    case Variant::Kind::Boolean:
      *os << "Boolean(" << (v.boolValue() ? "true" : "false") << ")";
      break;
    case Variant::Kind::Integer:
      *os << "Integer(" << v.intValue() << ")";
      break;
    case Variant::Kind::Double:
      *os << "Double(" << formatNumber(v.doubleValue()) << ")";
      break;
    case Variant::Kind::String:
      *os << "String(\"" << v.stringValue() << "\")";
      break;
    case Variant::Kind::Array:
      *os << "Array[";
      // A space follows each item, the last included: Array[Integer(1) Integer(2) ].
      for (const Variant& item : v.arrayValue()) {
        PrintTo(item, os);
        *os << " ";
      }
      *os << "]";
      break;
  }
}

}  // namespace luahelm
