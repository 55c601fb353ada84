#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/atom.h"
#include "common/insertion_ordered_set.h"
#include "symbol_table/node_base.h"

namespace kelv::common {

// What a hierarchy-walk callback asks for next.
enum class OnVisitRes : std::uint32_t {
  Continue = 0,  // visit this struct's bases too
  Skip = 1,      // do not descend into this struct's bases
  Stop = 2,      // end the walk
};

}  // namespace kelv::common

namespace kelv::symbol_table {

class Scope;

// Kinds whose natural names clash with the symbol classes carry a "Kind" suffix.
enum SymbolKind : std::uint32_t {
  Conflict = 1,
  Entity = 2,
  ModuleKind = 3,
  ClassKind = 4,
  InterfaceKind = 5,
  EnumKind = 6,
  GenericParameterKind = 7,
  OverloadedKind = 8,
  GetterAndSetterKind = 9,
  Label = 10,
};

// One declared name. Always created as a shared object so that getShared works.
class Symbol : public std::enable_shared_from_this<Symbol> {
 public:
  Symbol(std::uint32_t symbolKind, NodeBase* declaration) : kind(symbolKind), node(declaration) {}
  Symbol(std::uint32_t symbolKind, std::string qualifiedName, NodeBase* declaration)
      : kind(symbolKind), name(std::move(qualifiedName)), node(declaration) {}
  virtual ~Symbol() = default;

  std::shared_ptr<Symbol> getShared() { return shared_from_this(); }
  std::shared_ptr<Symbol> lockSelf() { return shared_from_this(); }
  bool isExternal() const;

  std::uint32_t kind;
  // Qualified (dotted) name, filled when the symbol is first entered in a scope.
  std::string name;
  NodeBase* node;
};

// Overload sets keep declaration order: overload choice and diagnostics take "the first".
using SymbolSet = common::InsertionOrderedSet<std::shared_ptr<Symbol>>;

class MemberedSymbol : public Symbol {
 public:
  MemberedSymbol(std::uint32_t symbolKind, NodeBase* declaration, std::shared_ptr<Scope> members);

  virtual std::shared_ptr<Symbol> findMember(const std::string& name) const;
  // What findMember answers, for an interned name: the tables compare records, not texts.
  std::shared_ptr<Symbol> findMemberByAtom(const common::Atom& name) const;
  // The first component of the dotted name names this symbol itself.
  virtual std::shared_ptr<Symbol> findQualifiedMember(const std::string& qualifiedName) const;

  // Modes: 0 entries as they are; 1 groups replaced by their own overloads; 2 groups replaced
  // by their (possibly shared) overload set; anything else: groups left out.
  std::vector<std::shared_ptr<Symbol>> getAllMembers(std::uint32_t mode) const;

  std::shared_ptr<Scope> memberScope;
};

// Bit set of visitStructHierarchy.
enum HierarchyWalkOptions : std::uint32_t {
  NoWalkOptions = 0,
  IncludeStart = 1,
};

class Struct : public MemberedSymbol {
 public:
  struct VisitInfo {
    std::uint64_t depth = 0;       // 0 for the start struct, 1 for its direct bases, ...
    const Struct* from = nullptr;  // whose base list led here; null for the start struct
  };

  using MemberedSymbol::MemberedSymbol;

  // A class base goes in front (and becomes the base class); any other base is appended.
  void addBase(Struct* base);
  void setBaseClass(Struct* base);
  void removeBaseClass();
  // Precondition: hasBaseClass.
  std::shared_ptr<Struct> getBaseClass() const;
  bool inheritsFrom(const Struct* target) const;
  // [ancestor, ..., descendant], empty when the descendant does not derive from the ancestor.
  static std::vector<Struct*> findInheritancePath(Struct* ancestor, Struct* descendant);

  // Base class first when there is one, then interfaces in the order added. Not owning.
  std::vector<Struct*> bases;
  bool hasBaseClass = false;
};

using HierarchyCallback = std::function<common::OnVisitRes(const Struct*, const Struct::VisitInfo&)>;

// Depth-first, pre-order, each struct at most once: a struct before its bases, its base
// class (with that class's ancestors) before its interfaces. Ends on cyclic hierarchies.
void visitStructHierarchy(const Struct* start, std::uint32_t options, const HierarchyCallback& callback);

class Class : public Struct {
 public:
  Class(NodeBase* declaration, std::shared_ptr<Scope> members) : Struct(ClassKind, declaration, std::move(members)) {}
  std::shared_ptr<Symbol> findMember(const std::string& name) const override;
  std::shared_ptr<Symbol> findQualifiedMember(const std::string& qualifiedName) const override;
};

class Interface : public Struct {
 public:
  Interface(NodeBase* declaration, std::shared_ptr<Scope> members)
      : Struct(InterfaceKind, declaration, std::move(members)) {}
  std::shared_ptr<Symbol> findMember(const std::string& name) const override;
  std::shared_ptr<Symbol> findQualifiedMember(const std::string& qualifiedName) const override;
};

class Enum : public MemberedSymbol {
 public:
  Enum(NodeBase* declaration, std::shared_ptr<Scope> members)
      : MemberedSymbol(EnumKind, declaration, std::move(members)) {}
};

class Module : public MemberedSymbol {
 public:
  Module(NodeBase* declaration, std::shared_ptr<Scope> members)
      : MemberedSymbol(ModuleKind, declaration, std::move(members)) {}
  std::shared_ptr<Symbol> findMember(const std::string& name) const override;
  std::shared_ptr<Symbol> findQualifiedMember(const std::string& qualifiedName) const override;

  // Once modules are merged: the one scope that sees the members of every declaration.
  std::shared_ptr<Scope> mergedScope;
};

// Same-named functions of one scope, kept in declaration order.
class Overloaded : public Symbol {
 public:
  explicit Overloaded(std::string groupName) : Symbol(OverloadedKind, std::move(groupName), nullptr) {}

  SymbolSet overloads;
  // Set by module merging: the union of the same-named groups of every declaration of a module.
  std::shared_ptr<SymbolSet> sharedOverloads;
};

// A property read and written by one expression: named after the getter, declared at the setter.
class GetterAndSetter : public Symbol {
 public:
  GetterAndSetter(std::shared_ptr<Symbol> get, std::shared_ptr<Symbol> set)
      : Symbol(GetterAndSetterKind, get->name, set->node), getter(std::move(get)), setter(std::move(set)) {}

  std::shared_ptr<Symbol> getter;
  std::shared_ptr<Symbol> setter;
};

// The argument must be an Overloaded: the shared set once modules were merged, else its own.
SymbolSet& getOverloadSet(Symbol& overloaded);
SymbolSet& getOverloadSetDirect(Symbol& overloaded);

}  // namespace kelv::symbol_table
