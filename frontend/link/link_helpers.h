#pragma once
#include <cstdint>
#include <memory>
#include <utility>

namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Node;
struct Named;
}  // namespace kelv::parser

namespace kelv::frontend {

// The identifier naming a declaration; null for other nodes and anonymous function expressions.
parser::Node* getDeclarationNameNode(parser::Node& node);

// Whether the name as written around the reference (qualifiedTypeNameOfType) has one part,
// told without making it.
bool isWrittenAsOnePart(parser::Named& reference);

// parser::hasQualifiedTypeName: whether the name as written, from `symbol` on, denotes
// something. Only a module, class, interface or enumeration has members to look the rest up
// in, and an external takes any rest: for every other symbol the answer comes without making
// the name.
bool hasQualifiedName(parser::Named& reference, const std::shared_ptr<symbol_table::Symbol>& symbol,
                      std::uint32_t flags);

// Saves a shared-pointer variable and restores it when the guard ends. The variable is left
// empty until the caller sets it.
template <typename T = symbol_table::Symbol>
class ScopedClassGuard {
 public:
  explicit ScopedClassGuard(std::shared_ptr<T>* variable) : saved(std::move(*variable)), slot(variable) {}
  ScopedClassGuard(const ScopedClassGuard&) = delete;
  ScopedClassGuard& operator=(const ScopedClassGuard&) = delete;
  ~ScopedClassGuard() {
    if (slot) {
      *slot = std::move(saved);
      slot = nullptr;
    }
    saved.reset();
  }

  std::shared_ptr<T> saved;
  std::shared_ptr<T>* slot;
};

}  // namespace kelv::frontend
