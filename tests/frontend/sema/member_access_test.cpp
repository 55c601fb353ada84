// The allow_private directive (a library-only intrinsic) opens every protection level of the
// member reached through it; the same access without it is reported.
#include <gtest/gtest.h>

#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "tests/frontend/sema/sema_support.h"

namespace kelv::frontend::testing {
namespace {

// Binds `open(b).secret` to the field the call's result holds, and marks the call as the
// linker marks allow_private.
class PrivateReach : public parser::VisitorVisitChildrenByDefault {
 public:
  PrivateReach(std::shared_ptr<Symbol> box, std::shared_ptr<Symbol> field, bool allow)
      : box_(std::move(box)), field_(std::move(field)), allow_(allow) {}
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::MemberExpression& node) override {
    visitChildren(node);
    if (!node.object || node.object->kind != parser::NodeKind::CallExpression) return;
    global_annotation::setSymbol(node, field_);
    global_annotation::setType(*node.object, TypeCreator::makeStructType(box_, nullptr));
    if (allow_) annotation::markAllowPrivate(*node.object);
  }

 private:
  std::shared_ptr<Symbol> box_;
  std::shared_ptr<Symbol> field_;
  bool allow_;
};

TEST(MemberAccess, AllowPrivateOpensEveryLevel) {
  const char* source =
      "class Box {\n private int secret = 1;\n}\nBox open(Box b) { return b; }\n"
      "class Peek {\n int look(Box b) { return open(b).secret; }\n}\n";
  const Diagnostic denied{141, "`Box.secret' cannot be accessed due to its protection level", "6:26 2:13"};
  for (bool allow : {false, true}) {
    auto run = analyse({{"/p/a.kelv", source}}, false, true, [&](Programs& programs) {
      auto box = programs.front()->scope.lock()->lookup("Box", 0);
      PrivateReach reach(box, memberOf(box, "secret"), allow);
      programs.front()->accept(reach);
    });
    ASSERT_TRUE(run);
    const std::vector<Diagnostic> expected = allow ? std::vector<Diagnostic>{} : std::vector<Diagnostic>{denied};
    EXPECT_EQ(run->errors(), expected) << (allow ? "with" : "without") << " the directive";
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
