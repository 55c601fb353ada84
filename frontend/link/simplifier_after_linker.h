#pragma once
#include <memory>
#include <vector>

namespace kelv::parser {
struct BlockStatement;
struct VariableDeclarator;
}  // namespace kelv::parser

namespace kelv::frontend {

// Removes the syntax the library's directives leave behind once linking has read them.
class ISimplifierAfterLinker {
 public:
  virtual ~ISimplifierAfterLinker() = default;
  // (FORCE_INLINE, value) initializers become the value.
  virtual void unwrap(const std::vector<parser::VariableDeclarator*>& declarators) = 0;
  // Statements carrying the directive mark leave their blocks; the others keep their order.
  virtual void removeMarkedStatements(const std::vector<parser::BlockStatement*>& blocks) = 0;
};

std::unique_ptr<ISimplifierAfterLinker> createSimplifierAfterLinker();

}  // namespace kelv::frontend
