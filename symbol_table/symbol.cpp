#include "symbol_table/symbol.h"

#include "symbol_table/scope.h"

namespace kelv::symbol_table {

bool Symbol::isExternal() const { return kind == Entity && node != nullptr && node->isExternal(); }

MemberedSymbol::MemberedSymbol(std::uint32_t symbolKind, NodeBase* declaration, std::shared_ptr<Scope> members)
    : Symbol(symbolKind, declaration), memberScope(std::move(members)) {
  if (memberScope && !(memberScope->owner && memberScope->owner->kind == ModuleKind)) memberScope->owner = this;
}

std::shared_ptr<Symbol> MemberedSymbol::findMember(const std::string& memberName) const {
  return memberScope ? memberScope->find(memberName) : nullptr;
}

std::shared_ptr<Symbol> MemberedSymbol::findQualifiedMember(const std::string& qualifiedName) const {
  return memberScope ? memberScope->resolveMemberPath(qualifiedName, MergedModules) : nullptr;
}

std::shared_ptr<Symbol> Module::findMember(const std::string& memberName) const {
  const auto& scope = mergedScope ? mergedScope : memberScope;
  return scope ? scope->find(memberName) : nullptr;
}

SymbolSet& getOverloadSet(Symbol& overloaded) {
  auto& group = static_cast<Overloaded&>(overloaded);
  return group.sharedOverloads ? *group.sharedOverloads : group.overloads;
}

SymbolSet& getOverloadSetDirect(Symbol& overloaded) { return static_cast<Overloaded&>(overloaded).overloads; }

}  // namespace kelv::symbol_table
