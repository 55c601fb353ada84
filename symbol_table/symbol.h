#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/insertion_ordered_set.h"
#include "symbol_table/node_base.h"

namespace kelv::symbol_table {

class Scope;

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
  std::string name;
  NodeBase* node;
};

using SymbolSet = common::InsertionOrderedSet<std::shared_ptr<Symbol>>;

class MemberedSymbol : public Symbol {
 public:
  MemberedSymbol(std::uint32_t symbolKind, NodeBase* declaration, std::shared_ptr<Scope> members);
  virtual std::shared_ptr<Symbol> findMember(const std::string& name) const;
  virtual std::shared_ptr<Symbol> findQualifiedMember(const std::string& qualifiedName) const;

  std::shared_ptr<Scope> memberScope;
};

class Struct : public MemberedSymbol {
 public:
  using MemberedSymbol::MemberedSymbol;

  std::vector<Struct*> bases;
  bool hasBaseClass = false;
};

class Class : public Struct {
 public:
  Class(NodeBase* declaration, std::shared_ptr<Scope> members) : Struct(ClassKind, declaration, std::move(members)) {}
};

class Interface : public Struct {
 public:
  Interface(NodeBase* declaration, std::shared_ptr<Scope> members)
      : Struct(InterfaceKind, declaration, std::move(members)) {}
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

  std::shared_ptr<Scope> mergedScope;
};

// Same-named functions of one scope, kept in declaration order.
class Overloaded : public Symbol {
 public:
  explicit Overloaded(std::string groupName) : Symbol(OverloadedKind, std::move(groupName), nullptr) {}

  SymbolSet overloads;
  std::shared_ptr<SymbolSet> sharedOverloads;
};

class GetterAndSetter : public Symbol {
 public:
  GetterAndSetter(std::shared_ptr<Symbol> get, std::shared_ptr<Symbol> set)
      : Symbol(GetterAndSetterKind, get->name, set->node), getter(std::move(get)), setter(std::move(set)) {}

  std::shared_ptr<Symbol> getter;
  std::shared_ptr<Symbol> setter;
};

// The shared set once modules were merged, else the group's own set.
SymbolSet& getOverloadSet(Symbol& overloaded);
SymbolSet& getOverloadSetDirect(Symbol& overloaded);

}  // namespace kelv::symbol_table
