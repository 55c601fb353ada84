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
using parser::NodeKind;

namespace {

// The visitor form of the walk below, for the statements it does not know: it reaches every
// member function outside function bodies and expressions.
class MethodCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit MethodCollector(Dce::PImpl::MethodIndex& methods) : methods_(methods) {}
  using VisitorVisitChildrenByDefault::visit;

  // Static methods are kept too: they are told apart when asked, for the few candidates that
  // match a name and a parameter count.
  void visit(parser::FunctionDeclaration& node) override {
    if (node.name && isClassOrInterfaceMember(&node)) methods_[node.name->name].push_back(&node);
  }
  void visit(parser::FunctionExpression&) override {}
  void visit(parser::ConstructorDeclaration&) override {}
  // Expressions hold no method declarations (function expressions are skipped above): the
  // statements made of them are not entered.
  void visit(parser::ExpressionStatement&) override {}
  void visit(parser::VariableStatement&) override {}

 private:
  Dce::PImpl::MethodIndex& methods_;
};

// The same walk over the declarations that hold methods, without a visit of their names,
// base types and generic parameters (none declares a method).
void collectMethods(parser::Node* node, MethodCollector& visitor) {
  if (!node) return;
  switch (node->nodeKind()) {
    case NodeKind::FunctionDeclaration:
    case NodeKind::FunctionExpression:
    case NodeKind::ConstructorDeclaration:
    case NodeKind::ExpressionStatement:
    case NodeKind::VariableStatement:
      node->accept(visitor);
      return;
    case NodeKind::FunctionDeclarationLink:
      collectMethods(static_cast<parser::FunctionDeclarationLink*>(node)->declaration, visitor);
      return;
    case NodeKind::StatementModifier:
      collectMethods(static_cast<parser::StatementModifier*>(node)->modified.get(), visitor);
      return;
    case NodeKind::ModuleDeclaration:
      for (auto& statement : static_cast<parser::ModuleDeclaration*>(node)->body) collectMethods(statement.get(), visitor);
      return;
    case NodeKind::ClassDeclaration:
    case NodeKind::InterfaceDeclaration:
      for (auto& member : parser::asStructure(*node)->body) collectMethods(member.get(), visitor);
      return;
    default:
      node->accept(visitor);
      return;
  }
}

const symbol_table::Struct* ownerOf(const parser::FunctionDeclaration& function) {
  const auto* owner = ga::findOwnerClass(function);
  return owner && *owner ? dynamic_cast<const symbol_table::Struct*>(owner->get()) : nullptr;
}

}  // namespace

std::vector<symbol_table::Symbol*> Dce::PImpl::inferredOverriders(parser::FunctionDeclaration& function) {
  std::vector<symbol_table::Symbol*> found;
  const symbol_table::Struct* owner = ownerOf(function);
  if (!owner || !function.name) return found;
  if (owner->kind != symbol_table::InterfaceKind) {
    const Modifiers modifiers = modifiers_.getModifiers(function);
    if (!modifiers.has(VirtualModifier) && !modifiers.has(AbstractModifier)) return found;
  }
  // Nothing derives from a final class in a program that passed the checks (the analysis
  // runs on no other): the library's final classes ask this of every toString they keep.
  const auto* ownerDeclaration = static_cast<const parser::Node*>(owner->node);
  if (owner->kind == symbol_table::ClassKind && ownerDeclaration &&
      modifiers_.getModifiers(*ownerDeclaration).has(FinalModifier)) {
    return found;
  }
  if (!methodIndexBuilt_ && programs_) {
    MethodCollector collector(methodsByName_);
    for (auto& program : *programs_) {
      if (!program) continue;
      for (auto& statement : program->body) collectMethods(statement.get(), collector);
    }
    methodIndexBuilt_ = true;
  }
  auto it = methodsByName_.find(function.name->name);
  if (it == methodsByName_.end()) return found;
  for (parser::FunctionDeclaration* candidate : it->second) {
    if (candidate == &function || !candidate->symbol || candidate->params.size() != function.params.size()) continue;
    const symbol_table::Struct* candidateOwner = ownerOf(*candidate);
    if (!candidateOwner || candidateOwner == owner || !inherits(candidateOwner, owner)) continue;
    if (modifiers_.getModifiers(*candidate).has(StaticModifier)) continue;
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
