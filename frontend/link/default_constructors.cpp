#include "frontend/link/default_constructors.h"

#include <unordered_set>

#include "frontend/link/module_map_builder.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

void insertDefaultConstructor(parser::ClassDeclaration& classNode, const std::shared_ptr<symbol_table::Class>& cls) {
  const parser::NodeCreator creator{parser::NodeCreator::LinkParents};
  auto constructor = creator.createConstructorDeclaration({}, creator.createBlockStatement({}));
  parser::ConstructorDeclaration& node = *constructor;
  node.parent = &classNode;
  classNode.body.push_back(std::move(constructor));

  // The scopes of a parsed constructor: its parameter scope under the class, the body below it.
  node.scope = cls->memberScope;
  auto parameterScope = symbol_table::SymbolTable::createScope(cls->memberScope, "");
  node.body->scope = symbol_table::SymbolTable::createScope(parameterScope, "");

  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, &node);
  cls->memberScope->add("<this>", symbol);
  node.setSymbol(symbol);
}

void insertDefaultConstructors(Programs& programs) {
  // Programs share one map: a second walk of it would find a constructor in every class.
  std::unordered_set<const ClassMap*> walked;
  for (auto& program : programs) {
    ClassMap* classes = getProgramInfo(*program);
    if (!classes || !walked.insert(classes).second) continue;
    for (auto& [name, cls] : *classes) {
      if (!cls->node || !cls->memberScope || cls->memberScope->find("<this>")) continue;
      auto& classNode = *parser::symbolNode<parser::ClassDeclaration>(*cls);
      insertDefaultConstructor(classNode, cls);
    }
  }
}

}  // namespace kelv::frontend
