#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "parser/ast/node_creator.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class TransformationHelper;
class TypedNodeCreator;

// Child insertion that keeps parent links right (through the creator's parent linking).
template <typename T, typename U>
void insertChildWithParent(const parser::NodeCreator& creator, parser::Node& parent,
                           std::vector<std::unique_ptr<T>>& children, std::size_t position, std::unique_ptr<U> node) {
  parser::Node* child = node.get();
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
  parser::setParent(creator, &parent, child);
}

// Moves the list, in order, into the children at the position; the list is left empty.
template <typename T, typename U>
void insertStatementsWithParent(const parser::NodeCreator& creator, parser::Node& parent,
                                std::vector<std::unique_ptr<T>>& children, std::size_t position,
                                std::vector<std::unique_ptr<U>>& list) {
  for (auto& node : list) parser::setParent(creator, &parent, node.get());
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(list.begin()),
                  std::make_move_iterator(list.end()));
  list.clear();
}

// The slot receives the node (its old child is destroyed) and the node's parent is set.
template <typename T, typename U>
void setChildWithParent(const parser::NodeCreator& creator, parser::Node& parent, std::unique_ptr<T>& slot,
                        std::unique_ptr<U> node) {
  parser::Node* child = node.get();
  slot = std::move(node);
  parser::setParent(creator, &parent, child);
}

// Where the overload-constructors lowering put the functions it made from constructors, so
// that the field initialization can put its statements at their heads.
struct ConstructorStatementRecord {
  explicit ConstructorStatementRecord(TransformationHelper& helper) : helper(&helper) {}

  TransformationHelper* helper;
  // Keyed by the class declaration node.
  std::unordered_map<const parser::Node*, std::vector<parser::FunctionDeclaration*>> initFunctionsByClass;
  // Keyed by the init function: how many head statements its body already holds.
  std::unordered_map<const parser::Node*, std::size_t> headOffsets;
};

void recordInitFunction(ConstructorStatementRecord& record, parser::ConstructorDeclaration& constructor,
                        parser::FunctionDeclaration& initFunction);
const std::vector<parser::FunctionDeclaration*>& initFunctionsOf(const ConstructorStatementRecord& record,
                                                                 const parser::Node& classDeclaration);
// True when the function's first statement calls another init function of the class of its
// first parameter.
bool startsWithInitFunctionCall(const ConstructorStatementRecord& record, const parser::Node& function);
void insertAtInitFunctionHead(ConstructorStatementRecord& record,
                              std::vector<std::unique_ptr<parser::Statement>>& statements,
                              parser::FunctionDeclaration& initFunction);

namespace simple_symbol_replacer {
using SymbolMap = std::unordered_map<const symbol_table::Symbol*, std::shared_ptr<symbol_table::Symbol>>;
// Rewrites a constructor body moved into a function with a leading self parameter: mapped
// references, this and super become self, and every own return returns self.
void replaceSymbols(parser::Node& node, const SymbolMap& symbols, const std::shared_ptr<symbol_table::Symbol>& self,
                    TransformationHelper& helper);
}  // namespace simple_symbol_replacer

// The functions around the node a walk is at, and the innermost method among them.
class EnclosingFunctionStack {
 public:
  explicit EnclosingFunctionStack(parser::Node* root);

  // Pops what pushScoped pushed when called, once; a default-made one pops nothing. A plain
  // object rather than a std::function: every function and constructor of each walk makes one.
  class Pop {
   public:
    Pop() = default;
    void operator()() {
      if (stack_ == nullptr) return;
      stack_->pop(method_);
      stack_ = nullptr;
    }
    explicit operator bool() const { return stack_ != nullptr; }

   private:
    friend class EnclosingFunctionStack;
    Pop(EnclosingFunctionStack* stack, bool method) : stack_(stack), method_(method) {}
    EnclosingFunctionStack* stack_ = nullptr;
    bool method_ = false;
  };

  // Pushes the node; running the returned guard pops it.
  Pop pushScoped(parser::Node* node);
  parser::Node* currentMethod() const { return currentMethod_; }
  parser::Node* innermost() const { return stack_.empty() ? nullptr : stack_.back(); }
  // Inside a function nested in the current method, whose own `this` is not the method's: for
  // walks that push function expressions as well as declarations.
  bool insideNestedFunction() const { return currentMethod_ != nullptr && innermost() != currentMethod_; }
  const std::vector<parser::Node*>& nodes() const { return stack_; }

  // A constructor, or a function declaration with an owner class.
  static bool isMethod(const parser::Node& node);

 private:
  void pop(bool method);

  std::vector<parser::Node*> stack_;
  parser::Node* currentMethod_ = nullptr;
};

// Every modifier id, ascending.
const std::vector<std::uint32_t>& modifierIdentifiers();
// The modifier ids not in the list, ascending; an id of 64 or more throws std::out_of_range.
std::vector<std::uint32_t> complementOfKinds(const std::vector<std::uint32_t>& kinds);
// The native methods ("Class.method") the library gives a polyfill for.
bool isPolyfilledNativeMethod(const std::string& nativeFqn);

}  // namespace kelv::frontend
