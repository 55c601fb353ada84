/*
 * Keeps two sets of declaration nodes, compared by address, and answers a method query by looking
 * at the method's owner first and then climbing through its parent methods.
 */
#include "frontend/dce/multi_impl_interface_info.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

void MultiImplInterfaceInfo::addMultiImplInterface(const parser::Node* interfaceDeclaration) {
  interfaces_.insert(interfaceDeclaration);
}

void MultiImplInterfaceInfo::excludeMethod(const parser::Node* methodDeclaration) {
  excluded_.insert(methodDeclaration);
}

// The exclusion test runs again at each level of the recursion, so an excluded parent ends its own
// path while the remaining parents are still tried.
bool MultiImplInterfaceInfo::isMultiImplInterfaceMethod(const parser::Node* method) const {
  // Asked of every method the code generator names: most programs have no such interface.
  if (!method || interfaces_.empty() || excluded_.count(method) != 0) return false;
  const auto* owner = global_annotation::findOwnerClass(*method);
  if (!owner || !*owner) return false;
  const auto* ownerDeclaration = parser::symbolNode(**owner);
  // A method owned by a class fails this test even if the class implements such an interface; its
  // answer comes from the parent methods below.
  if (ownerDeclaration && ownerDeclaration->nodeKind() == parser::NodeKind::InterfaceDeclaration &&
      interfaces_.count(ownerDeclaration) != 0) {
    return true;
  }
  for (const auto& parentMethod : global_annotation::getParentMethods(*method)) {
    if (parentMethod && isMultiImplInterfaceMethod(parser::symbolNode(*parentMethod))) return true;
  }
  return false;
}

}  // namespace kelv::frontend
