#include "frontend/sema/member_override_validator.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/hashing.h"
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/sema/override_rules.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using symbol_table::Symbol;

namespace {

// Name and parameter types (with the variadic position) identify a member, as its callable type
// without the return type would compare; the return type travels with the key. A member whose
// type is wrong is left out.
struct MemberSignature {
  common::Atom name;
  std::shared_ptr<const TypeVector> parameters = emptyParameters();
  std::uint64_t variadicIndex = KelvType::kNoVariadic;
  KelvType returnType;
  bool wrong = false;

  bool sameKey(const MemberSignature& other) const {
    if (name != other.name || variadicIndex != other.variadicIndex) return false;
    return parameters == other.parameters || *parameters == *other.parameters;
  }
  static const std::shared_ptr<const TypeVector>& emptyParameters() {
    static const std::shared_ptr<const TypeVector> empty = std::make_shared<const TypeVector>();
    return empty;
  }
};

struct InheritedDeclaration {
  Symbol* symbol;
  KelvType ownerType;  // the class or interface through which the declaration is known
};

using DeclarationList = std::vector<InheritedDeclaration>;

// Signatures in the order they were first met, so that reports come in a fixed order. The index
// is open addressing over entry numbers with the key's hash kept in the entry: a table is copied
// into every derived declaration's, so it holds no second copy of the keys.
class MemberTable {
 public:
  struct Entry {
    MemberSignature signature;
    DeclarationList declarations;
    std::uint64_t hash;
  };

  Entry* find(const MemberSignature& signature) {
    if (entries_.empty()) return nullptr;
    const std::uint64_t hash = hashOf(signature);
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) return nullptr;
      Entry& entry = entries_[slot - 1];
      if (entry.hash == hash && entry.signature.sameKey(signature)) return &entry;
    }
  }
  Entry& add(const MemberSignature& signature) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hashOf(signature);
    entries_.push_back({signature, {}, hash});
    place(hash, entries_.size());
    return entries_.back();
  }
  std::vector<Entry>& entries() { return entries_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static std::uint64_t hashOf(const MemberSignature& signature) {
    std::uint64_t seed = 31;
    common::hashCombine(seed, signature.name.hash());
    common::hashCombine(seed, signature.variadicIndex);
    for (const KelvType& parameter : *signature.parameters) common::hashCombine(seed, parameter.hash());
    return seed ^ (seed >> 29);  // the low bits pick the slot: fold the high ones in
  }
  std::size_t mask() const { return slots_.size() - 1; }
  void place(std::uint64_t hash, std::size_t number) {
    std::size_t i = hash & mask();
    while (slots_[i] != 0) i = (i + 1) & mask();
    slots_[i] = static_cast<std::uint32_t>(number);
  }
  void grow() {
    slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, 0);
    for (std::size_t n = 0; n < entries_.size(); ++n) place(entries_[n].hash, n + 1);
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry number from 1; 0 is an empty slot
};

bool isClassMember(const Symbol& symbol) { return !isInterfaceMethodSymbol(symbol); }

Symbol* ownerOf(const parser::Node& declaration) {
  const auto* owner = ga::findOwnerClass(declaration);
  return owner ? owner->get() : nullptr;
}

class MemberOverrideValidatorImpl : public MemberOverrideValidator {
 public:
  MemberOverrideValidatorImpl(ModifiersResolver& modifiers, ITypeUtils& typeUtils, common::ErrorReporter& diagnostics)
      : modifiers_(modifiers),
        typeUtils_(typeUtils),
        diagnostics_(diagnostics),
        userRules_(modifiers, diagnostics),
        libraryRules_(modifiers, libraryFindings_) {}

  void validateClass(parser::ClassDeclaration& declaration) override {
    if (MemberTable* table = walk(declaration, declaration)) {
      checkAbstractMembers(declaration, *table, inLibrary(declaration) ? libraryFindings_ : diagnostics_);
    }
  }
  void validateMembers(parser::InterfaceDeclaration& declaration) override { walk(declaration, declaration); }

 private:
  // The declaration's complete table, or null when it was walked before.
  // The library is checked clean by its own tests: what its declarations would report only
  // follows from a user declaration that displaced one of its classes (reported there), and
  // has no place in the user's source to point at. Its links are still recorded.
  // Read from the line table: the location record is not made for the question.
  static bool inLibrary(const parser::Node& declaration) { return declaration.hasNoUserLocation(); }

  MemberTable* walk(const parser::Node& key, parser::Structure& declaration) {
    if (tables_.count(&key) != 0) return nullptr;
    tables_.emplace(&key, MemberTable());  // an inheritance cycle meets an empty table
    auto symbol = getDeclarationSymbol(declaration);
    if (!symbol) return nullptr;
    const KelvType ownType = TypeCreator::typeOfSymbolPtr(symbol);
    auto& structure = static_cast<symbol_table::Struct&>(*symbol);

    parser::Node* baseClassNode = nullptr;
    if (structure.hasBaseClass && !structure.bases.empty()) {
      baseClassNode = parser::symbolNode(*structure.bases.front());
    }
    bool basesIncomplete = false;
    KelvType baseClassType;
    std::vector<std::pair<KelvType, parser::Node*>> interfaces;
    if (auto* baseTypes = getBaseTypeListAddr(*symbol)) {
      for (auto& typeNode : *baseTypes) {
        if (!typeNode) continue;
        auto baseSymbol = ga::getSymbol(*typeNode);
        if (!baseSymbol) {
          basesIncomplete = true;
        } else if (baseSymbol->kind == symbol_table::ClassKind) {
          baseClassType = ga::getTypeOrError(*typeNode);
        } else if (baseSymbol->kind == symbol_table::InterfaceKind) {
          const KelvType& type = ga::getTypeOrError(*typeNode);
          if (type.isNone() || type.isError()) {
            basesIncomplete = true;
          } else {
            interfaces.emplace_back(type, parser::symbolNode(*baseSymbol));
          }
        }
      }
    }
    if (auto* baseClass = parser::nodeAs<parser::ClassDeclaration>(baseClassNode)) {
      validateClass(*baseClass);
    }
    for (auto& [type, node] : interfaces) {
      if (auto* interfaceNode = parser::nodeAs<parser::InterfaceDeclaration>(node)) {
        validateMembers(*interfaceNode);
      }
    }

    MemberTable local;
    if (baseClassNode && tables_.count(baseClassNode) != 0) {
      const MemberTable& baseTable = tables_.at(baseClassNode);
      if (baseClassType.getTag() == KelvType::Struct && baseClassType.hasTypeArguments()) {
        inheritMembers(local, baseTable, baseClassType);
      } else {
        local = baseTable;
      }
    }
    for (auto& [type, node] : interfaces) {
      if (node && tables_.count(node) != 0) inheritMembers(local, tables_.at(node), type);
    }

    OverrideRules& rules = inLibrary(key) ? libraryRules_ : userRules_;
    symbol_table::forEachMember(structure, [&](const std::shared_ptr<Symbol>& member) {
      auto* node = parser::symbolNode(member);
      if (node && node->kind == parser::NodeKind::FunctionDeclaration) {
        processMember(rules, local, *member, *node, ownType, basesIncomplete);
      }
    });
    linkInheritedImplementations(local);
    MemberTable& stored = tables_.at(&key);
    stored = std::move(local);
    return &stored;
  }

  MemberSignature signatureOf(const Symbol& member) const {
    auto* node = parser::symbolNode(member);
    MemberSignature signature;
    if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(node)) {
      if (function->name) signature.name = function->name->name;
    }
    const KelvType& type = ga::getTypeOrError(*node);
    if (type.isError() || type.getTag() != KelvType::Callable) {
      signature.wrong = true;
      return signature;
    }
    if (auto parameters = type.getParameterTypes(KelvType::kNoVariadic)) signature.parameters = std::move(parameters);
    signature.variadicIndex = type.getVariadicParameterIndex();
    signature.returnType = type.getReturnType();
    return signature;
  }

  void inheritMembers(MemberTable& destination, const MemberTable& source, const KelvType& base) {
    auto map = typeUtils_.getSubstitutionMap(base);
    for (const auto& entry : source.entries()) {
      MemberSignature signature = entry.signature;
      if (map) {
        auto parameters = std::make_shared<TypeVector>();
        parameters->reserve(signature.parameters->size());
        for (const KelvType& parameter : *signature.parameters) {
          parameters->push_back(typeUtils_.substituteGenericArguments(parameter, map));
        }
        signature.parameters = std::move(parameters);
        signature.returnType = typeUtils_.substituteGenericArguments(signature.returnType, map);
      }
      MemberTable::Entry* target = destination.find(signature);
      if (!target) target = &destination.add(signature);
      mergeDeclarations(target->declarations, entry.declarations, base);
    }
  }

  static void mergeDeclarations(DeclarationList& destination, const DeclarationList& source, const KelvType& base) {
    for (const InheritedDeclaration& declaration : source) {
      bool present = false;
      for (InheritedDeclaration& existing : destination) {
        if (existing.symbol != declaration.symbol) continue;
        if (existing.ownerType.isGenericWithoutArguments()) existing.ownerType = base;
        present = true;
        break;
      }
      if (present) continue;
      InheritedDeclaration added = declaration;
      if (added.ownerType.isGenericWithoutArguments()) added.ownerType = base;
      if (isClassMember(*added.symbol)) {
        if (!destination.empty() && isClassMember(*destination.front().symbol)) continue;
        destination.insert(destination.begin(), added);
      } else {
        destination.push_back(added);
      }
    }
  }

  void processMember(OverrideRules& rules, MemberTable& table, Symbol& member, parser::Node& node,
                     const KelvType& ownType, bool basesIncomplete) {
    const Modifiers modifiers = modifiers_.getModifiers(node);
    const MemberSignature signature = signatureOf(member);
    if (signature.wrong) return;
    MemberTable::Entry* entry = table.find(signature);
    if (!entry) {
      table.add(signature).declarations.push_back({&member, ownType});
      if (!basesIncomplete) rules.checkNewMember(node);
      return;
    }
    DeclarationList& list = entry->declarations;
    if (list.size() == 1) {
      auto* inheritedNode = parser::symbolNode(*list.front().symbol);
      if (inheritedNode && ownerOf(*inheritedNode) == ownerOf(node)) return;  // a second member of this declaration
    }
    if (!list.empty()) {
      const KelvType& owner = list.front().ownerType;
      if (owner.hasTypeArguments() && !typeUtils_.containsGenericParameter(owner)) ga::setFunctionType(node, owner);
    }
    for (const InheritedDeclaration& inherited : list) {
      std::shared_ptr<Symbol> parent = inherited.symbol->lockSelf();
      if (!rules.checkInheritedMember(node, *parent, entry->signature.returnType)) continue;
      if (modifiers.has(OverwriteModifier)) continue;
      ga::addParentMethod(node, parent);
      if (annotation::getTypeCheckerMark(node)) {
        if (auto* parentNode = parser::symbolNode(*parent)) phase_flags::markNamedBySignature(*parentNode);
      }
    }
    list.assign(1, InheritedDeclaration{&member, ownType});
  }

  // A method the class inherits from a base class that does not know the interface still
  // implements the interface's method of its signature: link the two as an override would, so
  // that calls through the interface reach it (its name, its usage).
  // An instance of a generic interface is matched by methods of different signatures, and the
  // linked method takes the interface method's name: a class member of the same name next to it
  // could be linked to the same method and the two would share one name. Such a pair is not
  // linked.
  static void linkInheritedImplementations(const MemberTable& table) {
    for (const auto& entry : table.entries()) {
      const DeclarationList& list = entry.declarations;
      if (list.size() < 2 || !isClassMember(*list.front().symbol)) continue;
      Symbol* implementation = list.front().symbol;
      auto* implementationNode = parser::symbolNode(*implementation);
      if (!implementationNode) continue;
      const bool overloaded = hasClassOverload(table, entry);
      for (std::size_t i = 1; i < list.size(); ++i) {
        Symbol* method = list[i].symbol;
        auto* methodNode = parser::symbolNode(*method);
        if (!methodNode || reachesParent(*implementationNode, *method)) continue;
        if (overloaded && list[i].ownerType.hasTypeArguments()) continue;
        ga::addParentMethod(*implementationNode, method->lockSelf());
        ga::addOverrideLink(*methodNode, implementation);
      }
    }
  }

  // Whether another signature of the entry's name is held by a class member.
  static bool hasClassOverload(const MemberTable& table, const MemberTable::Entry& entry) {
    for (const auto& other : table.entries()) {
      if (&other == &entry || other.signature.name != entry.signature.name || other.declarations.empty()) continue;
      if (isClassMember(*other.declarations.front().symbol)) return true;
    }
    return false;
  }

  // Whether `parent` is among the methods `declaration` overrides or implements, at any depth.
  static bool reachesParent(const parser::Node& declaration, const Symbol& parent) {
    std::vector<const parser::Node*> pending{&declaration};
    std::unordered_set<const parser::Node*> seen{&declaration};
    while (!pending.empty()) {
      const parser::Node* current = pending.back();
      pending.pop_back();
      for (const auto& method : ga::getParentMethods(*current)) {
        if (!method) continue;
        if (method.get() == &parent) return true;
        auto* node = parser::symbolNode(*method);
        if (node && seen.insert(node).second) pending.push_back(node);
      }
    }
    return false;
  }

  void checkAbstractMembers(parser::ClassDeclaration& declaration, const MemberTable& table,
                            common::ErrorReporter& diagnostics) {
    Symbol* self = declaration.symbol.get();
    const bool abstractClass = modifiers_.getModifiers(declaration).has(AbstractModifier);
    std::vector<common::SourceLocation> abstractLocations;
    std::vector<parser::Node*> unimplemented;
    for (const auto& entry : table.entries()) {
      const DeclarationList& list = entry.declarations;
      if (list.empty()) continue;
      bool allAbstract = true;
      for (const auto& inherited : list) {
        auto* node = parser::symbolNode(*inherited.symbol);
        if (!node || !modifiers_.getModifiers(*node).has(AbstractModifier)) {
          allAbstract = false;
          break;
        }
      }
      if (!allAbstract) continue;
      if (abstractClass && isClassMember(*list.front().symbol)) continue;
      auto* first = parser::symbolNode(*list.front().symbol);
      if (list.size() == 1 && ownerOf(*first) == self) {
        abstractLocations.push_back(parser::locationOfModifier(first, AbstractModifier));
        continue;
      }
      for (const auto& inherited : list) unimplemented.push_back(parser::symbolNode(*inherited.symbol));
    }
    if (abstractLocations.empty() && unimplemented.empty()) return;  // nothing to locate
    const common::SourceLocation classAt = parser::nodeLocation(declaration);
    if (!abstractLocations.empty()) {
      std::vector<common::SourceLocation> locations{classAt};
      locations.insert(locations.end(), abstractLocations.begin(), abstractLocations.end());
      diagnostics.report(diag::AbstractMemberInConcreteClass, locations);
    }
    for (parser::Node* member : unimplemented) {
      const bool property = modifiers_.getModifiers(*member).has(PropertyModifier);
      diagnostics.report(
          diag::MemberNotImplemented, {classAt, parser::nodeLocation(*member)},
          arg::className(self ? self->name : std::string()), arg::method_or_property(property ? "property" : "method"),
          arg::methodSignature(functionSignatureText(static_cast<parser::FunctionDeclaration&>(*member))));
    }
  }

  ModifiersResolver& modifiers_;
  ITypeUtils& typeUtils_;
  common::ErrorReporter& diagnostics_;
  common::ErrorReporter libraryFindings_;
  OverrideRules userRules_;
  OverrideRules libraryRules_;
  std::unordered_map<const parser::Node*, MemberTable> tables_;
};

}  // namespace

std::unique_ptr<MemberOverrideValidator> createMemberOverrideValidator(ModifiersResolver& modifiers,
                                                                       ITypeUtils& typeUtils,
                                                                       common::ErrorReporter& diagnostics) {
  return std::make_unique<MemberOverrideValidatorImpl>(modifiers, typeUtils, diagnostics);
}

}  // namespace kelv::frontend
