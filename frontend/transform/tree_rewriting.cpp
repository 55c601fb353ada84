/*
 * Holds lookups and scope tracking for passes that rewrite the tree: the init functions of a
 * class, the function and method around a node, and sets of modifier ids.
 */
#include "frontend/transform/tree_rewriting.h"

#include <bitset>
#include <stdexcept>

#include "frontend/link/native_polyfills.h"
#include "parser/ast/global_annotations.h"

namespace kelv::frontend {

const std::vector<parser::FunctionDeclaration*>& initFunctionsOf(const ConstructorStatementRecord& record,
                                                                 const parser::Node& classDeclaration) {
  // One shared empty list, so a reference can be returned for a class without an entry.
  static const std::vector<parser::FunctionDeclaration*> none;
  const auto found = record.initFunctionsByClass.find(&classDeclaration);
  return found == record.initFunctionsByClass.end() ? none : found->second;
}

EnclosingFunctionStack::EnclosingFunctionStack(parser::Node* root) {
  stack_.push_back(root);
  if (root && isMethod(*root)) currentMethod_ = root;
}

// The caller must run the returned function exactly once, innermost scope first, as it pops
// whatever is on top. It captures this, so the stack object must stay in place until then.
std::function<void()> EnclosingFunctionStack::pushScoped(parser::Node* node) {
  stack_.push_back(node);
  const bool method = node && isMethod(*node);
  if (method) currentMethod_ = node;
  return [this, method] {
    stack_.pop_back();
    // Not back to an outer method: methods do not nest in the trees lowering walks.
    if (method) currentMethod_ = nullptr;
  };
}

// A function without an owner class is no method, so pushing one leaves currentMethod_ as it was.
bool EnclosingFunctionStack::isMethod(const parser::Node& node) {
  if (node.nodeKind() == parser::NodeKind::ConstructorDeclaration) return true;
  return node.nodeKind() == parser::NodeKind::FunctionDeclaration && global_annotation::hasOwnerClass(node);
}

const std::vector<std::uint32_t>& modifierIdentifiers() {
  static const std::vector<std::uint32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  return ids;
}

// The result is ascending whatever the input order, and duplicates do no harm: {2, 0, 2} gives 1
// and 3 to 10. Kinds from 11 to 63 are accepted without effect.
std::vector<std::uint32_t> complementOfKinds(const std::vector<std::uint32_t>& kinds) {
  std::bitset<64> given;
  for (const std::uint32_t kind : kinds) given.set(kind);  // throws std::out_of_range from 64 on
  std::vector<std::uint32_t> rest;
  for (const std::uint32_t id : modifierIdentifiers()) {
    if (!given.test(id)) rest.push_back(id);
  }
  return rest;
}

bool isPolyfilledNativeMethod(const std::string& nativeFqn) { return hasPolyfill(nativeFqn); }

}  // namespace kelv::frontend
