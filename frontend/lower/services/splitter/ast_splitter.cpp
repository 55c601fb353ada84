/*
 * Runs a SplitVisitor over whole programs or over chosen statements. Each call makes its own
 * visitor, so the only result kept between calls is wrapped_, into which every visitor records.
 * Program-wide calls pass no flags and leave the choice to the marks, while statement calls pass
 * kSplitAll.
 */
#include "frontend/lower/services/splitter/ast_splitter.h"

#include "frontend/lower/kit/marker_record.h"
#include "frontend/lower/services/splitter/split_visitor.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {
namespace {

class AstSplitterImpl : public IAstSplitter {
 public:
  AstSplitterImpl(TransformationHelper& helper, ModifiersResolver& modifiers)
      : helper_(helper), modifiers_(modifiers) {}

  void split(Programs& programs) override {
    SplitVisitor visitor(helper_, modifiers_, 0);
    visitor.recordWrapsIn(wrapped_);
    for (auto& program : programs) visitor.visit(*program);
  }

  void split(Programs& programs, const MarkedDeclarations& marks) override {
    SplitVisitor visitor(helper_, modifiers_, 0);
    // The restriction has to be set before the first visit to take effect.
    visitor.onlyWithin(marks);
    visitor.recordWrapsIn(wrapped_);
    for (auto& program : programs) visitor.visit(*program);
  }

  void split(parser::Statement& statement) override {
    SplitVisitor visitor(helper_, modifiers_, SplitVisitor::kSplitAll);
    visitor.recordWrapsIn(wrapped_);
    visitor.splitStatementInList(statement);
  }

  void split(const std::vector<parser::Statement*>& statements) override {
    // One visitor serves the whole list, so its state carries over from one statement to the next.
    SplitVisitor visitor(helper_, modifiers_, SplitVisitor::kSplitAll);
    visitor.recordWrapsIn(wrapped_);
    for (parser::Statement* statement : statements) visitor.splitStatementInList(*statement);
  }

  // Returns the live set: later splits can add to it.
  const MarkedDeclarations& wrappedInFunctions() const override { return wrapped_; }

 private:
  TransformationHelper& helper_;
  ModifiersResolver& modifiers_;
  MarkedDeclarations wrapped_;
};

}  // namespace

std::unique_ptr<IAstSplitter> createAstSplitter(TransformationHelper& helper, ModifiersResolver& modifiers) {
  return std::make_unique<AstSplitterImpl>(helper, modifiers);
}

}  // namespace kelv::frontend
