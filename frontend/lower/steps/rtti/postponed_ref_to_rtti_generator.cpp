/*
 * Walks the programs and replaces object literals that carry a recorded type with the descriptor
 * expression the rtti helper builds for that type. The base visitor supplies the slot that owns
 * the current expression and the stack handed to the helper, so each replacement is written
 * straight into the tree.
 */
#include "frontend/lower/steps/rtti/postponed_ref_to_rtti_generator.h"

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/rtti/enclosing_function_visitor.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

class PostponedRefToRttiGeneratorImpl final : public IPostponedRefToRttiGenerator, EnclosingFunctionVisitor {
 public:
  PostponedRefToRttiGeneratorImpl(TransformationHelper& helper, IRttiGeneratorHelper& rtti)
      : nodes_(helper.nodeCreator()), rtti_(rtti) {
    // The replacement goes through expressionSlots, and the object visitor gives up when that list
    // is empty.
    trackExpressionSlots = true;
  }

  void run(Programs& programs) override {
    if (!rtti_.hasPostponedReferences()) return;
    for (auto& program : programs) program->accept(*this);
  }

 private:
  using EnclosingFunctionVisitor::visit;

  // A descriptor asked for before the function had its hidden parameters: {} recording the
  // generic parameter's type.
  void visit(parser::ObjectExpression& node) override {
    // Children come first because the assignment at the end destroys this node together with
    // whatever is still below it.
    visitChildren(node);
    auto type = transformation_annotation::getExpressionType(node);
    if (!type || expressionSlots.empty()) return;
    std::unique_ptr<parser::Expression>& slot = *expressionSlots.back();
    // The innermost recorded slot can belong to another expression; writing to it then would
    // replace the wrong node.
    if (slot.get() != &node) return;
    auto descriptor = rtti_.createTypeDescriptor(*type, node.scope, stack_);
    if (!descriptor) return;
    // Read before the move below, which frees node.
    parser::Node* parent = node.parent;
    descriptor->parent = parent;
    slot = std::move(descriptor);
  }

  TypedNodeCreator& nodes_;
  IRttiGeneratorHelper& rtti_;
};

}  // namespace

std::unique_ptr<IPostponedRefToRttiGenerator> createPostponedRefToRttiGenerator(TransformationHelper& helper,
                                                                                IRttiGeneratorHelper& rtti) {
  return std::make_unique<PostponedRefToRttiGeneratorImpl>(helper, rtti);
}

}  // namespace kelv::frontend
