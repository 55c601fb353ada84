#pragma once
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
struct CallExpression;
struct NewExpression;
struct ConstructorDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

// A pass that rewrites calls, constructions and constructors once their children are done,
// and touches nothing else. Each hook may change only the node it is given and what lies
// below it.
class ICallSiteRewriter {
 public:
  virtual ~ICallSiteRewriter() = default;
  virtual void afterCall(parser::CallExpression&) {}
  virtual void afterNew(parser::NewExpression&) {}
  virtual void afterConstructor(parser::ConstructorDeclaration&) {}
};

// One walk for several such passes, in their order at every node: the result is that of
// running them one after the other as long as no pass decides on a node by what a later one
// changes elsewhere in the tree. Nodes a hook creates are not walked.
void rewriteCallSites(Programs& programs, const std::vector<ICallSiteRewriter*>& rewriters);
// The same over one subtree, its root included.
void rewriteCallSitesIn(parser::Node& root, const std::vector<ICallSiteRewriter*>& rewriters);

}  // namespace kelv::frontend
