#include "frontend/dce/dce.h"
#include "parser/ast/nodes.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

bool DceResult::anyUsed(const parser::VariableDeclaration& declaration) const {
  for (const auto& declarator : declaration.declarations) {
    if (isLive(declarator.get())) return true;
  }
  return false;
}

bool DceResult::isModuleUsed(const parser::ModuleDeclaration& module) const {
  const symbol_table::Symbol* symbol = module.symbol.get();
  const parser::Node* canonical = symbol && symbol->node ? static_cast<const parser::Node*>(symbol->node) : &module;
  return isLive(canonical);
}

parser::Node* DceResult::usedConstructor(const symbol_table::Symbol& classSymbol) const {
  const auto* cls = dynamic_cast<const symbol_table::MemberedSymbol*>(&classSymbol);
  if (!cls) return nullptr;
  std::shared_ptr<symbol_table::Symbol> constructor = cls->findMember("<this>");
  if (!constructor) return nullptr;
  if (constructor->kind == symbol_table::OverloadedKind) {
    for (const auto& overload : symbol_table::getOverloadSet(*constructor)) {
      auto* node = static_cast<parser::Node*>(overload->node);
      if (isLive(node)) return node;
    }
    return nullptr;
  }
  auto* node = static_cast<parser::Node*>(constructor->node);
  return isLive(node) ? node : nullptr;
}

}  // namespace kelv::frontend
