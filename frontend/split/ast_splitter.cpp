/*
 * Supplies a splitter whose three split overloads, for programs, one statement and a list of
 * statements, change nothing.
 */
#include "frontend/split/ast_splitter.h"

namespace kelv::frontend {
namespace {

class AstSplitterImpl : public IAstSplitter {
 public:
  // Both arguments are held by reference, so the helper and the resolver must outlive the
  // splitter.
  AstSplitterImpl(TransformationHelper& helper, ModifiersResolver& modifiers) : helper_(helper), modifiers_(modifiers) {}
  void split(Programs&) override {}
  void split(parser::Statement&) override {}
  void split(const std::vector<parser::Statement*>&) override {}

 private:
  [[maybe_unused]] TransformationHelper& helper_;
  [[maybe_unused]] ModifiersResolver& modifiers_;
};

}  // namespace

std::unique_ptr<IAstSplitter> createAstSplitter(TransformationHelper& helper, ModifiersResolver& modifiers) {
  return std::make_unique<AstSplitterImpl>(helper, modifiers);
}

}  // namespace kelv::frontend
