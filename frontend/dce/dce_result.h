#pragma once
#include <cstdint>
#include <unordered_set>

#include "common/pointer_set.h"
#include "common/union_find.h"
#include "frontend/type/kelv_type.h"

namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Node;
struct VariableDeclaration;
struct ModuleDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;

// What the last usage analysis found: the declarations the output keeps and which class,
// interface and generic-parameter types ever meet. The compiler keeps one as its state; the
// second lowering phase edits it and the code generator writes only what it calls used.
struct DceResult {
  // Marked classes that had a base class at the time; folding lowers it per detached class.
  std::uint64_t liveDerivedClassCount = 0;
  // A live `in` test or for-in/foreach works on a dictionary: the output needs its alias.
  bool needsHasOwnProperty = false;
  // Every live class lies in the body of a program, module, class or interface (through
  // modifiers), none in code: a walk of those bodies alone finds them all. False when unknown.
  bool liveClassesInDeclarationBodies = false;
  // The work of the searches below a class (overriders, escaping classes): structs looked at.
  // A figure of the cost model, read by no pass.
  std::uint64_t hierarchySteps = 0;
  // Reads of the class name each class prototype (and each generic instance) carries: through
  // `this` of System.Exception only (its toString), or through any other object. A class no read
  // can reach is written without its name.
  bool exceptionClassNamesRead = false;
  bool everyClassNameRead = false;
  const symbol_table::Symbol* exceptionClass = nullptr;
  common::PointerSet<parser::Node> usedNodes;
  UnionFind<const symbol_table::Symbol*> typeClasses;

  bool isUsed(const parser::Node* declaration) const { return usedNodes.count(declaration) != 0; }
  // Whether the module's canonical declaration (merged modules share one) is used.
  bool isModuleUsed(const parser::ModuleDeclaration& module) const;
  // Whether any declarator of the declaration is used.
  bool anyUsed(const parser::VariableDeclaration& declaration) const;
  // The constructor in use: the member "<this>", or the first used overload; null when none.
  parser::Node* usedConstructor(const symbol_table::Symbol& classSymbol) const;

  void uniteTypes(const KelvType& a, const KelvType& b);
  // False when either symbol never took part in a flow.
  bool sameTypeClass(const symbol_table::Symbol* a, const symbol_table::Symbol* b) const;
  // Whether live code may read the class's name (above).
  bool needsClassName(const symbol_table::Symbol& classSymbol) const;
  void reset();
};

// Which System.Dictionary instantiations ever meet System.Object (or each other): a
// dictionary apart from Object may be a raw JavaScript object at run time.
class TypeUnifier {
 public:
  explicit TypeUnifier(StdlibSymbols* stdlib = nullptr) : stdlib_(stdlib) {}

  void unite(const KelvType& a, const KelvType& b);
  bool isApartFromObject(const KelvType& type) const;
  void clear() { types_.clear(); }

 private:
  KelvType normalize(const KelvType& type) const;

  StdlibSymbols* stdlib_;
  UnionFind<KelvType> types_;
};

}  // namespace kelv::frontend
