/*
 * One reported message with its kind, code and places, comparable and hashable so that a set can
 * hold it.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/source_location.h"

namespace kelv::common {

enum DiagnosticKind : std::uint32_t { PlainText = 0, Error = 1, Warning = 2 };

struct Diagnostic {
  std::uint32_t kind = PlainText;
  std::uint32_t code = 0;
  std::string message;
  std::vector<SourceLocation> locations;

  bool operator==(const Diagnostic& other) const;
  std::uint64_t hash() const;
};

// Lets a std::unordered_set key on the whole diagnostic.
struct DiagnosticHash {
  std::size_t operator()(const Diagnostic& d) const { return static_cast<std::size_t>(d.hash()); }
};

}  // namespace kelv::common
