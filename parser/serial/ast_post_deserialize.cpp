#include "parser/serial/ast_post_deserialize.h"

#include <vector>

#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::parser {

namespace {

// Every visit links the node to the node on top of the stack, then descends with itself on
// top. The default child visits decide what is reached, with the exceptions below.
class AstPostDeserializeImpl final : public IAstPostDeserialize, private Visitor {
 public:
  void run(std::vector<std::unique_ptr<Program>>& programs) override {
    for (auto& program : programs) {
      if (!program) continue;
      stack_.clear();
      stack_.push_back(nullptr);
      visit(*program);
    }
  }

 private:
  template <typename T>
  void link(T& node) {
    node.parent = stack_.back();
    stack_.push_back(&node);
    descend(node);
    stack_.pop_back();
  }

  template <typename T>
  void descend(T& node) {
    visitChildren(node);
  }

  // Parameter names are not among the default children, yet they belong to the callback type.
  void descend(CallbackType& node) {
    visitChildren(node);
    for (auto& name : node.paramNames) {
      if (name) visit(*name);
    }
  }

  // The where clauses of a generic method hang off the function, as in parsed trees, so
  // that upward queries from their constraint types reach it.
  void descend(FunctionDeclaration& node) {
    visitChildren(node);
    visitGenericParameters(node.externalGenericConstraints);
  }

  // The linked declaration is owned elsewhere: re-parenting it would break its own tree.
  void descend(FunctionDeclarationLink&) {}

#define KELV_LINK_VISIT(Name) \
  void visit(Name& node) override { link(node); }
  KELV_VISIT_ORDER(KELV_LINK_VISIT)
#undef KELV_LINK_VISIT

  std::vector<Node*> stack_;
};

}  // namespace

std::unique_ptr<IAstPostDeserialize> createAstPostDeserialize() { return std::make_unique<AstPostDeserializeImpl>(); }

}  // namespace kelv::parser
