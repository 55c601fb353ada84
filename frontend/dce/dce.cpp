#include "frontend/dce/dce.h"

#include "frontend/dce/multi_impl_interface_info.h"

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
      if (result_.isUsed(static_cast<const parser::Node*>(cls->bases.front()->node))) ++result_.liveDerivedClassCount;
    }
  }

 private:
  template <typename T>
  void keep(T& node) {
    result_.usedNodes.insert(&node);
    visitChildren(node);
  }
  DceResult& result_;
  std::vector<const parser::ClassDeclaration*> classes_;
};

}  // namespace

class Dce::PImpl {
 public:
  PImpl(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
        common::ErrorReporter& diagnostics)
      : stdlib(stdlib), modifiers(modifiers), staticConstructors(staticConstructors), diagnostics(diagnostics) {}

  StdlibSymbols& stdlib;
  ModifiersResolver& modifiers;
  std::vector<symbol_table::Symbol*>& staticConstructors;
  common::ErrorReporter& diagnostics;
};

Dce::RunResult::RunResult() = default;
Dce::RunResult::RunResult(RunResult&&) noexcept = default;
Dce::RunResult& Dce::RunResult::operator=(RunResult&&) noexcept = default;
Dce::RunResult::~RunResult() = default;

std::unique_ptr<MultiImplInterfaceInfo> Dce::RunResult::takeMultiImplInterfaceInfo() {
  return std::move(multiImplInfo);
}

std::unique_ptr<Dce> Dce::create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                 std::vector<symbol_table::Symbol*>& staticConstructors,
                                 common::ErrorReporter& diagnostics) {
  return std::make_unique<Dce>(stdlib, modifiers, staticConstructors, diagnostics);
}

Dce::Dce(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
         common::ErrorReporter& diagnostics)
    : impl_(std::make_unique<PImpl>(stdlib, modifiers, staticConstructors, diagnostics)) {}

Dce::~Dce() = default;

Dce::RunResult Dce::run(parser::Program*, Programs&) {
  RunResult result;
  result.stdlib = &impl_->stdlib;
  result.typeUnifier = TypeUnifier(&impl_->stdlib);
  result.multiImplInfo = std::make_unique<MultiImplInterfaceInfo>();
  return result;
}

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
