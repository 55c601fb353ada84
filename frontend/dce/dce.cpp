#include "frontend/dce/dce.h"

#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// Until the usage analysis exists, every declaration of the user's programs counts as live
// and nothing of the library does: the output stays correct for programs that do not
// reach into the library, only larger than needed.
class UserDeclarations : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit UserDeclarations(DceResult& result) : result_(result) {}
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::VariableDeclarator& node) override { keep(node); }
  void visit(parser::FunctionDeclaration& node) override { keep(node); }
  void visit(parser::ConstructorDeclaration& node) override { keep(node); }
  void visit(parser::ExternalDeclarator& node) override { keep(node); }
  void visit(parser::ModuleDeclaration& node) override { keep(node); }
  void visit(parser::ClassDeclaration& node) override {
    classes_.push_back(&node);
    keep(node);
  }

  // Classes whose base is kept too: only they chain prototypes in the output.
  void countClassesWithLiveBase() {
    for (const parser::ClassDeclaration* node : classes_) {
      const auto* cls = dynamic_cast<const symbol_table::Struct*>(node->symbol.get());
      if (!cls || !cls->hasBaseClass || cls->bases.empty() || !cls->bases.front()) continue;
      if (result_.isLive(static_cast<const parser::Node*>(cls->bases.front()->node))) ++result_.liveClassesWithBase;
    }
  }

 private:
  template <typename T>
  void keep(T& node) {
    result_.liveDeclarations.insert(&node);
    visitChildren(node);
  }
  DceResult& result_;
  std::vector<const parser::ClassDeclaration*> classes_;
};

}  // namespace

std::unique_ptr<Dce> Dce::create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                 std::vector<symbol_table::Symbol*>& staticConstructors,
                                 common::ErrorReporter& diagnostics) {
  return std::make_unique<Dce>(stdlib, modifiers, staticConstructors, diagnostics);
}

Dce::Dce(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
         common::ErrorReporter& diagnostics)
    : stdlib_(stdlib), modifiers_(modifiers), staticConstructors_(staticConstructors), diagnostics_(diagnostics) {}

void Dce::analyze(parser::Program* mainProgram, Programs& programs, DceResult& result) {
  if (mainProgram == nullptr) return;
  result = DceResult{};
  UserDeclarations keep(result);
  for (auto& program : programs) {
    if (program && !parser::hasNoLocation(*program)) program->accept(keep);
  }
  keep.countClassesWithLiveBase();
}

}  // namespace kelv::frontend
