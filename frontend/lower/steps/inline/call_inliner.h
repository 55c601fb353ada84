#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "common/pointer_set.h"

#include "frontend/lower/kit/call_site_walk.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class ITypeUtils;
class TypeUnifier;
struct Substitution;

// Phase 1 of the inliner: calls of inlined library functions become the expression the
// function returns; methods of wrapper classes called on a `new` of a pure set constructor or
// on a dictionary become calls of free versions taking the wrapped value first.
class CallInliner : public parser::VisitorVisitChildrenByDefault {
 public:
  // The call-site rewriters run in this walk (see inlineCalls).
  CallInliner(StdlibSymbols& stdlib, ModifiersResolver& modifiers, TransformationHelper& helper,
              const std::vector<ICallSiteRewriter*>& callSites = {});

  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::FunctionDeclaration& node) override;
  void visit(parser::Identifier& node) override;
  void visit(parser::MemberExpression& node) override;
  void visit(parser::CallExpression& node) override;
  void visit(parser::NewExpression& node) override;
  void visit(parser::ConstructorDeclaration& node) override;
  void visit(parser::VariableDeclarator& node) override;

  // Insertions of the free functions made, run once the walk is over.
  std::vector<CommitCallback> pending;
  // A method call on a dictionary is left: its receiver must stay the wrapper object.
  bool dictionaryMethodCallLeft = false;

 private:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  void process(parser::FunctionDeclaration& function);
  void replaceForceInlineConstant(parser::Expression& node);
  // Whether the call was replaced.
  bool inlineCall(ExpressionPtr& slot, parser::CallExpression& call, parser::FunctionDeclaration& function);
  // Whether the call was replaced.
  bool rewriteWrapperCall(parser::CallExpression& call, parser::FunctionDeclaration& method);
  bool isDictionaryMethodCall(parser::CallExpression& call, parser::FunctionDeclaration& method);
  // Takes the copy of the body made for the call site: it becomes the function's return value.
  ExpressionPtr hoistedCopy(ExpressionPtr body, Substitution& substitution,
                            std::vector<const symbol_table::Symbol*>& hoisted, std::vector<ExpressionPtr>& values,
                            const KelvType& type, const std::weak_ptr<symbol_table::Scope>& scope);

  // Free versions of wrapper methods.
  parser::FunctionDeclaration* freeVersionOf(parser::FunctionDeclaration& method, const SymbolPtr& wrappedField);
  bool canBecomeFree(parser::FunctionDeclaration& method, const SymbolPtr& wrappedField);
  bool canBecomeFree(parser::FunctionDeclaration& method, const SymbolPtr& wrappedField,
                     common::PointerSet<parser::Node>& visiting);
  bool isFinalClass(const symbol_table::Symbol& classSymbol);
  bool copiesAsItsValue(parser::Expression& receiver, parser::Expression& body);
  void convertSameClassCalls(parser::Node& root, const SymbolPtr& classSymbol);
  // The same below the slot, the slot's own node included.
  void convertSameClassCallsIn(ExpressionPtr& slot, const SymbolPtr& classSymbol);
  void delegateToFreeVersion(parser::FunctionDeclaration& method, parser::FunctionDeclaration& free,
                             const SymbolPtr& wrappedField);

  ExpressionPtr* currentSlot(const parser::Expression& node);

  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  common::PointerSet<parser::Node> processed_;
  const std::vector<ICallSiteRewriter*>& callSites_;
  // Inlined constants whose value the walk has passed, call sites rewritten (with rewriters only).
  common::PointerSet<parser::Node> walkedConstants_;

  friend class SameClassMethodConverter;
};

// Phase 2: a field read from a pure set construction is the value stored; with `dictionaries`,
// dictionaries that never meet System.Object are the raw JavaScript object. Calls the hook
// after each function (see inlineCalls); returns whether the walk ran.
bool removeWrappers(Programs& programs, StdlibSymbols& stdlib, TransformationHelper& helper, TypeUnifier& unifier,
                    bool dictionaries, const std::function<void(parser::Node&)>& afterFunction);

}  // namespace kelv::frontend
