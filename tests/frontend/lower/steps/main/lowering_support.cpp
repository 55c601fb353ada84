#include "tests/frontend/lower/steps/main/lowering_support.h"

#include "compiler/compiler.h"
#include "frontend/check/type_checker.h"
#include "frontend/lower/steps/main/main_ast_transform_phase.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"
#include "tests/frontend/lower/steps/main/tree_text.h"

namespace kelv::frontend::testing {

using namespace parser;

// Writes down the request and leaves the expression as it is, for example "200 -> byte [1]"; flags
// of zero are not shown. The text is taken at the moment of the call, so it shows how far the
// expression is lowered by then. A null expression leaves no entry.
void LoggingConversions::convert(std::unique_ptr<Expression>& expression, const KelvType& targetType,
                                 std::vector<std::unique_ptr<Statement>>*, int flags) {
  if (!expression) return;
  TreeText text;
  log.push_back(text.expression(expression.get()) + " -> " + targetType.toString() +
                (flags ? " [" + std::to_string(flags) + "]" : std::string()));
}

void LoggingConversions::convertToTypeOf(std::unique_ptr<Expression>& expression, const KelvType&) {
  TreeText text;
  log.push_back("box " + text.expression(expression.get()));
}

// Unlike the logging methods this one changes the tree, turning e into e.valueOf(). Parent and
// type are read first, because the pointer is empty once it has been moved into the member access.
void LoggingConversions::createValueOf(std::unique_ptr<Expression>& expression) {
  TypedNodeCreator& nodes = helper_->nodeCreator();
  Node* parent = expression->parent;
  const KelvType type = global_annotation::getTypeOrNone(*expression);
  auto member = nodes.createMemberAccess(std::move(expression), "valueOf", type);
  expression = nodes.createCallExpression(std::move(member), {}, type);
  // The call takes the place of the old expression, so it must point to the same parent.
  expression->parent = parent;
}

std::unique_ptr<Expression> LoggingConversions::topCast(const KelvType& type,
                                                        const std::shared_ptr<symbol_table::Scope>& scope) {
  return helper_->createDefaultValue(type, scope);
}

std::unique_ptr<Expression> SilentRtti::createTypeName(const KelvType& type,
                                                       const std::weak_ptr<symbol_table::Scope>& scope,
                                                       const EnclosingFunctionStack&) {
  return helper->nodeCreator().createStringLiteral("rtti:" + type.toString(), scope);
}

bool Lowering::run(const std::string& source, bool withLibrary) {
  if (!load(source, withLibrary, FrontEndSteps::SemanticAnalysis, "sample.kelv")) {
    ADD_FAILURE() << "does not check:\n" << errors;
    return false;
  }
  StdlibSymbols& stdlib = *compiler->getStdlibSymbols();
  Programs& programs = compiler->getPrograms();
  // The conversions hold a reference to this pointer since construction, when it was still null.
  // Setting it here, before the phase runs, is what lets createValueOf and topCast reach the
  // helper.
  helperPointer = helper.get();
  rtti.helper = helper.get();
  TypeCheckerServices record{wrappers.get(), &stdlib, typeUtils.get()};
  auto phase = createMainAstTransformPhase(stdlib, *wrappers, modifiers, *typeUtils, record, *utils, *helper, rtti,
                                           closures, internalBodies, conversions);
  phase->run(programs);
  return true;
}

std::string Lowering::text() const { return userCodeText(*compiler->getPrograms().front()); }

namespace {

class FunctionFinder : public VisitorVisitChildrenByDefault {
 public:
  explicit FunctionFinder(const std::string& name, const std::string& owner = "") : name_(name), owner_(owner) {}
  using VisitorVisitChildrenByDefault::visit;
  void visit(FunctionDeclaration& node) override {
    // The test comes before the children are visited, so an outer function wins over one nested in
    // it, and the first match is kept.
    if (node.name && node.name->name.str() == name_ && !found && ownedRight(node)) found = &node;
    visitChildren(node);
  }
  FunctionDeclaration* found = nullptr;

 private:
  // An empty owner accepts a function anywhere; otherwise a function without an owner class is
  // rejected.
  bool ownedRight(const FunctionDeclaration& node) const {
    if (owner_.empty()) return true;
    const auto* owner = global_annotation::findOwnerClass(node);
    return owner && *owner && (*owner)->name == owner_;
  }
  std::string name_;
  std::string owner_;
};

}  // namespace

std::string Lowering::methodText(const std::string& className, const std::string& name) const {
  FunctionFinder finder(name, className);
  for (auto& program : compiler->getPrograms()) {
    if (!finder.found) program->accept(finder);
  }
  // A missing function or body gives a marker text, so the comparison in the test fails with the
  // name visible.
  if (!finder.found || !finder.found->body) return "<no method " + name + ">";
  TreeText text;
  return text.statements(finder.found->body->body);
}

std::string Lowering::functionText(const std::string& name) const {
  FunctionFinder finder(name);
  // Searches the first program only, while methodText goes through all of them.
  compiler->getPrograms().front()->accept(finder);
  if (!finder.found || !finder.found->body) return "<no function " + name + ">";
  TreeText text;
  return text.statements(finder.found->body->body);
}

}  // namespace kelv::frontend::testing
