#pragma once
#include <unordered_set>

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class StdlibSymbols;

// The generic interfaces that one class implements with two or more different
// instantiations. Methods of such interfaces are named per type argument list in the output,
// so that the implementations for different instantiations do not collide.
class MultiImplInterfaceInfo {
 public:
  MultiImplInterfaceInfo() = default;
  // Kept while callers still hand the library service; it is not needed.
  explicit MultiImplInterfaceInfo(StdlibSymbols&) {}

  void addMultiImplInterface(const parser::Node* interfaceDeclaration);
  // A dispatch method (or an override of one) is never multiply implemented.
  void excludeMethod(const parser::Node* methodDeclaration);

  // The method belongs to such an interface, directly or through the methods it overrides
  // or implements.
  bool isMultiImplInterfaceMethod(const parser::Node* methodDeclaration) const;

  bool isMultiImplInterface(const parser::Node* interfaceDeclaration) const {
    return interfaces_.count(interfaceDeclaration) != 0;
  }

 private:
  std::unordered_set<const parser::Node*> interfaces_;
  std::unordered_set<const parser::Node*> excluded_;
};

}  // namespace kelv::frontend
