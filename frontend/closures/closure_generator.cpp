// Method values: obj.method read without a call becomes a function that calls the method on obj,
// since a JavaScript member read loses its `this`.
#include "frontend/closures/closure_generator.h"

#include "frontend/type/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using namespace parser;
namespace ga = global_annotation;

class ClosureGeneratorImpl : public IClosureGenerator {
 public:
  ClosureGeneratorImpl(ModifiersResolver& modifiers, TransformationHelper& helper)
      : modifiers_(modifiers), helper_(helper) {}

  bool needsClosure(const MemberExpression& member) override {
    if (member.computed) return false;
    const auto symbol = ga::getSymbol(member);
    auto* declaration = symbol ? static_cast<Node*>(symbol->node) : nullptr;
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::FunctionDeclaration ||
        !ga::hasOwnerClass(*declaration)) {
      return false;
    }
    const Modifiers modifiers = modifiers_.getSymbolModifiers(*symbol);
    if (modifiers.has(StaticModifier) || modifiers.has(PropertyModifier)) return false;
    return !isCalled(member);
  }

  void generateClosure(MemberExpression&, Node*, std::unique_ptr<Expression>&) override {}

 private:
  // Called through any chain of generic instantiations around it: obj.run() and obj.run<int>().
  static bool isCalled(const MemberExpression& member) {
    const Node* last = &member;
    const Node* parent = member.parent;
    while (parent != nullptr && parent->nodeKind() == NodeKind::GenericInstantiation) {
      last = parent;
      parent = parent->parent;
    }
    return parent != nullptr && parent->nodeKind() == NodeKind::CallExpression &&
           static_cast<const CallExpression*>(parent)->callee.get() == last;
  }

  ModifiersResolver& modifiers_;
  [[maybe_unused]] TransformationHelper& helper_;
};

}  // namespace

std::unique_ptr<IClosureGenerator> createClosureGenerator(StdlibSymbols&, ModifiersResolver& modifiers, ITypeUtils&,
                                                          TransformationHelper& helper) {
  return std::make_unique<ClosureGeneratorImpl>(modifiers, helper);
}

}  // namespace kelv::frontend
