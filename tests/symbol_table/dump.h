/*
 * Turns a program's symbol table into indented text that the builder tests compare with literals.
 * dump() prints the scope tree through dumpScope, which describes each symbol with symbolText, and
 * then adds the records kept for linking, one line each, with names from nameOf. The functions
 * only read the program. A change to the wording or the spacing here alters every expected text
 * that contains it.
 */
#pragma once
// A compact text of a program's scopes and symbols and of what the builder left for linking.
#include <string>

#include "parser/ast/nodes.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::symbol_table::testing {

// An unlisted kind comes out as '?' and its number, so it shows up as a difference in the text and
// does not stop the test.
inline std::string kindName(std::uint32_t kind) {
  switch (kind) {
    case Conflict:
      return "Conflict";
    case Entity:
      return "Entity";
    case ModuleKind:
      return "Module";
    case ClassKind:
      return "Class";
    case InterfaceKind:
      return "Interface";
    case EnumKind:
      return "Enum";
    case GenericParameterKind:
      return "GenericParameter";
    case OverloadedKind:
      return "Overloaded";
    case GetterAndSetterKind:
      return "GetterAndSetter";
    case Label:
      return "Label";
    default:
      return "?" + std::to_string(kind);
  }
}

// A function as "name/parameter count", which tells overloads apart in declaration order.
inline std::string functionText(const Symbol& symbol) {
  const auto* node = parser::symbolNode(symbol);
  // A symbol without a node has no parameter list to count, which the question mark shows.
  if (!node) return symbol.name + "/?";
  if (const auto* function = parser::nodeAs<parser::FunctionDeclaration>(node)) {
    return symbol.name + "/" + std::to_string(function->params.size());
  }
  if (const auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(node)) {
    return symbol.name + "/" + std::to_string(constructor->params.size());
  }
  return symbol.name;
}

inline std::string symbolText(const Symbol& symbol) {
  std::string text = kindName(symbol.kind) + " " + symbol.name;
  if (symbol.kind == OverloadedKind) {
    text += " [";
    bool first = true;
    // The cast is there because getOverloadSet takes a non-const symbol; the set is only read. The
    // result looks like "Overloaded f [f/0 f/1]".
    for (const auto& member : getOverloadSet(const_cast<Symbol&>(symbol))) {
      text += (first ? "" : " ") + functionText(*member);
      first = false;
    }
    text += "]";
  }
  return text;
}

// Unnamed scopes without symbols are not printed; their children stand in their place.
inline void dumpScope(const Scope& scope, int depth, std::string& out) {
  // Named scopes are printed even when empty, so a class without members still shows its line. An
  // unnamed scope needs at least one symbol.
  const bool printed = scope.isGlobal || scope.isNamed || scope.symbols->size() != 0;
  // Stays at the current depth if the scope is skipped, which moves its children up into its
  // place.
  int inner = depth;
  if (printed) {
    out += std::string(depth * 2, ' ') + (scope.isGlobal ? "global" : scope.isNamed ? scope.name : "block") + "\n";
    inner = depth + 1;
    for (const auto& [key, symbol] : scope.symbols->entries()) {
      // Key and symbol name can differ: the key <this> stands before the symbol C.<this>.
      out += std::string(inner * 2, ' ') + key + ": " + symbolText(*symbol) + "\n";
    }
  }
  for (const auto& child : scope.children()) dumpScope(*child, inner, out);
}

// Classes and interfaces get a prefix, so "class C" under "structs" can be told from the bare C
// under "declared". A node of some other kind yields '?'.
inline std::string nameOf(const parser::Node* node) {
  if (const auto* identifier = parser::nodeAs<parser::Identifier>(node)) return identifier->name;
  if (const auto* type = parser::nodeAs<parser::IdentifierType>(node)) return type->name;
  if (const auto* klass = parser::nodeAs<parser::ClassDeclaration>(node)) {
    return "class " + klass->name->name;
  }
  if (const auto* interfaceNode = parser::nodeAs<parser::InterfaceDeclaration>(node)) {
    return "interface " + interfaceNode->name->name;
  }
  return "?";
}

// Works for any container whose elements convert to a node pointer, which lets sets and lists
// share it. The order is the container's own.
template <typename Nodes>
std::string joinNames(const Nodes& nodes) {
  std::string text;
  for (const parser::Node* node : nodes) text += (text.empty() ? "" : ", ") + nameOf(node);
  return text;
}

// The scope tree, then the records for linking, each on one line when not empty.
inline std::string dump(const parser::Program& program) {
  std::string out;
  // The program must already have its table; the annotations below may be absent, and then their
  // lines are left out.
  dumpScope(*program.symbolTable->globalScope, 0, out);
  if (const auto* conflicts =
          program.get<parser::annotation::NodeToCheckForConflict>(parser::annotation::NodeToCheckForConflict::key)) {
    if (!conflicts->nodes.empty()) out += "declared: " + joinNames(conflicts->nodes) + "\n";
  }
  // The three collections keep a fixed order here: identifiers, then types, then class and
  // interface declarations.
  if (const auto* relocate = parser::annotation::RelocateInfo::get(program)) {
    if (!relocate->firstNodeSet.empty()) out += "unresolved: " + joinNames(relocate->firstNodeSet) + "\n";
    if (!relocate->secondNodeSet.empty()) out += "unresolved types: " + joinNames(relocate->secondNodeSet) + "\n";
    if (!relocate->nodeList.empty()) out += "structs: " + joinNames(relocate->nodeList) + "\n";
  }
  return out;
}

}  // namespace kelv::symbol_table::testing
