// Overriders of a method when the front end recorded no override links for it: every
// same-named method with as many parameters in a class or interface that derives from the
// method's owner. Keeping too much is harmless; dropping a reachable override is not.
// Programs name methods alike across unrelated classes (`measure`, `label`): the search walks
// the subtree below the owner instead of asking each same-named method whether its class
// derives from the owner, so that its cost is that subtree's, not the program's.
#include <algorithm>
#include <functional>

#include "frontend/dce/dce_impl.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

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
    if (node.name && isClassOrInterfaceMember(&node)) methods_[node.name->name].methods.push_back(&node);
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
      collectMethods(parser::nodeCast<parser::FunctionDeclarationLink>(node)->declaration, visitor);
      return;
    case NodeKind::StatementModifier:
      collectMethods(parser::nodeCast<parser::StatementModifier>(node)->modified.get(), visitor);
      return;
    case NodeKind::ModuleDeclaration:
      for (auto& statement : parser::nodeCast<parser::ModuleDeclaration>(node)->body)
        collectMethods(statement.get(), visitor);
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

// Orders the (owner, position) entries of a name by owner alone.
struct OwnerBefore {
  using Entry = std::pair<const symbol_table::Struct*, std::uint32_t>;
  bool operator()(const Entry& a, const Entry& b) const { return std::less<>()(a.first, b.first); }
  bool operator()(const Entry& a, const symbol_table::Struct* b) const { return std::less<>()(a.first, b); }
};

const symbol_table::Struct* ownerOf(const parser::FunctionDeclaration& function) {
  const auto* owner = ga::findOwnerClass(function);
  return owner && *owner ? symbol_table::asStruct(owner->get()) : nullptr;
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
  const auto* ownerDeclaration = parser::symbolNode(*owner);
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
  // A name an earlier run met may hold no method in this one.
  if (it == methodsByName_.end() || it->second.methods.empty()) return found;
  NamedMethods& named = it->second;
  if (!named.ownersIndexed) indexOwners(named);
  // The methods of the name in the classes below the owner, in the order of the programs.
  positions_.clear();
  hierarchy_.forEachDerived(owner, [&](const symbol_table::Struct* derived) {
    if (derived == owner) return;
    auto at = std::lower_bound(named.byOwner.begin(), named.byOwner.end(), derived, OwnerBefore());
    for (; at != named.byOwner.end() && at->first == derived; ++at) positions_.push_back(at->second);
  });
  std::sort(positions_.begin(), positions_.end());
  for (const std::uint32_t position : positions_) {
    parser::FunctionDeclaration* candidate = named.methods[position];
    if (candidate == &function || !candidate->symbol || candidate->params.size() != function.params.size()) continue;
    if (modifiers_.getModifiers(*candidate).has(StaticModifier)) continue;
    found.push_back(candidate->symbol.get());
  }
  return found;
}

void Dce::PImpl::indexOwners(NamedMethods& named) {
  named.ownersIndexed = true;
  named.byOwner.reserve(named.methods.size());
  for (std::size_t i = 0; i < named.methods.size(); ++i) {
    const symbol_table::Struct* candidateOwner = ownerOf(*named.methods[i]);
    if (!candidateOwner) continue;
    named.byOwner.emplace_back(candidateOwner, static_cast<std::uint32_t>(i));
    hierarchy_.add(candidateOwner);
  }
  // Only grouped by owner: the positions found are sorted again before use.
  std::sort(named.byOwner.begin(), named.byOwner.end(), OwnerBefore());
}

}  // namespace kelv::frontend
