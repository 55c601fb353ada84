// The base lists of classes and interfaces.
#include "frontend/link/linker.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace {

// A binding made on the reference wins over plain lookup (see bindThroughImports). The rest
// of a dotted name is resolved through merged modules: the head module may be another
// file's declaration of it.
constexpr std::uint32_t kThroughMergedModules = 1;

Linker::SymbolPtr baseSymbolOf(parser::IdentifierType& type) {
  if (auto bound = global_annotation::getSymbol(type); bound && bound->kind != symbol_table::Conflict) {
    return resolveDottedName(type, bound, kThroughMergedModules);
  }
  return parser::lookupNamedSymbol(type, kThroughMergedModules);
}

// The name a heritage type starts with: a qualified base (System.Exception) is looked up
// through its first component, whose dotted text is the whole name.
parser::IdentifierType* headIdentifierType(parser::Type* type) {
  while (type) {
    switch (type->nodeKind()) {
      case parser::NodeKind::IdentifierType:
        return parser::nodeCast<parser::IdentifierType>(type);
      case parser::NodeKind::GenericInstantiationType:
        type = parser::nodeCast<parser::GenericInstantiationType>(type)->base.get();
        break;
      case parser::NodeKind::MemberedType:
        type = parser::nodeCast<parser::MemberedType>(type)->base.get();
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void Linker::linkInheritance(parser::Program& program) {
  auto* relocate = parser::annotation::RelocateInfo::get(program);
  if (!relocate) return;
  const std::vector<parser::Node*> declarations = relocate->nodeList;
  for (parser::Node* declaration : declarations) linkStructure(program, *declaration);
  relocate->nodeList.clear();
}

bool Linker::linkStructure(parser::Program& program, parser::Node& declaration) {
  parser::Structure* structure = parser::asStructure(declaration);
  auto self = structure ? symbol_table::sharedStruct(structure->getSymbol()) : nullptr;
  if (!self) return false;
  // Marked before its bases are looked at, so that a cycle of bases ends.
  if (!linkedStructs.insert(self.get()).second) return true;
  bool linked = true;
  for (auto& heritage : structure->inherits) {
    parser::IdentifierType* base = headIdentifierType(heritage.get());
    if (!base || base->keyword || !resolveReference(*base, program)) {
      linked = false;
      continue;
    }
    SymbolPtr symbol = baseSymbolOf(*base);
    if (!symbol || (symbol->kind != symbol_table::ClassKind && symbol->kind != symbol_table::InterfaceKind)) {
      linked = false;
      continue;
    }
    auto* baseStruct = static_cast<symbol_table::Struct*>(symbol.get());
    addBase(*self, baseStruct);
    if (linkedStructs.count(baseStruct) == 0 && baseStruct->node) {
      auto* baseDeclaration = parser::symbolNode(*baseStruct);
      if (parser::Program* baseProgram = getEnclosingProgram(baseDeclaration)) {
        linkStructure(*baseProgram, *baseDeclaration);
      }
    }
  }
  if (objectClass && self->kind == symbol_table::ClassKind && self.get() != objectClass.get() && !self->hasBaseClass) {
    addBase(*self, static_cast<symbol_table::Struct*>(objectClass.get()));
  }
  return linked;
}

}  // namespace kelv::frontend
