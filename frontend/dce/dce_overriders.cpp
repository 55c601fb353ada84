// Overriders of a method when the front end recorded no override links for it: every
// same-named method with as many parameters in a class or interface that derives from the
// method's owner. Keeping too much is harmless; dropping a reachable override is not.
#include "frontend/dce/dce_impl.h"
#include "frontend/type/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ga = global_annotation;

namespace {

class MethodCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  MethodCollector(std::unordered_map<std::string, std::vector<parser::FunctionDeclaration*>>& methods,
                  const ModifiersResolver& modifiers)
      : methods_(methods), modifiers_(modifiers) {}
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::FunctionDeclaration& node) override {
    if (node.name && isClassOrInterfaceMember(&node) && !modifiers_.getModifiers(node).has(StaticModifier)) {
      methods_[node.name->name.str()].push_back(&node);
    }
  }
  void visit(parser::FunctionExpression&) override {}
  void visit(parser::ConstructorDeclaration&) override {}
  // Expressions hold no method declarations (function expressions are skipped above): the
  // statements made of them are not entered.
  void visit(parser::ExpressionStatement&) override {}
  void visit(parser::VariableStatement&) override {}

 private:
  std::unordered_map<std::string, std::vector<parser::FunctionDeclaration*>>& methods_;
  const ModifiersResolver& modifiers_;
};

const symbol_table::Struct* ownerOf(const parser::FunctionDeclaration& function) {
  const auto* owner = ga::findOwnerClass(function);
  return owner && *owner ? dynamic_cast<const symbol_table::Struct*>(owner->get()) : nullptr;
}

}  // namespace

std::vector<symbol_table::Symbol*> Dce::PImpl::inferredOverriders(parser::FunctionDeclaration& function) {
  std::vector<symbol_table::Symbol*> found;
  const symbol_table::Struct* owner = ownerOf(function);
  if (!owner || !function.name) return found;
  const bool overridable = owner->kind == symbol_table::InterfaceKind ||
                           modifiers_.getModifiers(function).has(VirtualModifier) ||
                           modifiers_.getModifiers(function).has(AbstractModifier);
  if (!overridable) return found;
  if (!methodIndexBuilt_ && programs_) {
    MethodCollector collector(methodsByName_, modifiers_);
    for (auto& program : *programs_) {
      if (program) program->accept(collector);
    }
    methodIndexBuilt_ = true;
  }
  auto it = methodsByName_.find(function.name->name.str());
  if (it == methodsByName_.end()) return found;
  for (parser::FunctionDeclaration* candidate : it->second) {
    if (candidate == &function || !candidate->symbol || candidate->params.size() != function.params.size()) continue;
    const symbol_table::Struct* candidateOwner = ownerOf(*candidate);
    if (!candidateOwner || candidateOwner == owner || !inherits(candidateOwner, owner)) continue;
    found.push_back(candidate->symbol.get());
  }
  return found;
}

bool Dce::PImpl::inherits(const symbol_table::Struct* derived, const symbol_table::Struct* base) {
  if (!derived || !base) return false;
  auto [it, fresh] = inheritance_.try_emplace({derived, base}, false);
  if (fresh) it->second = derived->inheritsFrom(base);
  return it->second;
}

}  // namespace kelv::frontend
