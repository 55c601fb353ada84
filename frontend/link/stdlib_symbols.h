#pragma once
#include <memory>
#include <string>

#include "frontend/link/module_map_builder.h"
#include "frontend/type/creation/type_creator.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

// Cached lookups of the well-known library classes; keeps the module map of the link.
class StdlibSymbols {
 public:
  StdlibSymbols(const ModuleMap& moduleMap, bool hasStandardLibrary)
      : moduleMap_(moduleMap), hasStandardLibrary_(hasStandardLibrary) {}

  bool hasStandardLibrary() const { return hasStandardLibrary_; }
  const ModuleMap& moduleMap() const { return moduleMap_; }

  // The class getters the type model asks for; empty without the standard library.
  std::shared_ptr<symbol_table::Symbol> getObjectClass() { return findClass("System.Object"); }
  std::shared_ptr<symbol_table::Symbol> getArrayClass() { return findClass("System.Array"); }
  std::shared_ptr<symbol_table::Symbol> getEnumerationClass() { return findClass("System.Enumeration"); }
  std::shared_ptr<symbol_table::Symbol> getFunctionClass() { return findClass("System.Function"); }
  std::shared_ptr<symbol_table::Symbol> getDictionaryClass() { return findClass("System.Dictionary"); }
  std::shared_ptr<symbol_table::Symbol> getExceptionClass() { return findClass("System.Exception"); }
  std::shared_ptr<symbol_table::Symbol> getBooleanClass() { return findClass("System.Boolean"); }
  std::shared_ptr<symbol_table::Symbol> getCharacterClass() { return findClass("System.Character"); }
  std::shared_ptr<symbol_table::Symbol> getDoubleClass() { return findClass("System.Double"); }
  std::shared_ptr<symbol_table::Symbol> getInteger8Class() { return findClass("System.Integer8"); }
  std::shared_ptr<symbol_table::Symbol> getInteger16Class() { return findClass("System.Integer16"); }
  std::shared_ptr<symbol_table::Symbol> getInteger32Class() { return findClass("System.Integer32"); }
  std::shared_ptr<symbol_table::Symbol> getUInteger8Class() { return findClass("System.UInteger8"); }
  std::shared_ptr<symbol_table::Symbol> getUInteger16Class() { return findClass("System.UInteger16"); }
  std::shared_ptr<symbol_table::Symbol> getUInteger32Class() { return findClass("System.UInteger32"); }
  std::shared_ptr<symbol_table::Symbol> getStringClass() { return findClass("System.String"); }

  // The class type of System.Object; the none type without the library.
  const KelvType& getObjectType() {
    if (objectType_.isNone()) {
      if (auto object = getObjectClass()) objectType_ = TypeCreator::typeOfStruct(object);
    }
    return objectType_;
  }

  bool isArrayType(const KelvType& type) { return isInstanceOf(type, getArrayClass()); }
  bool isDictionaryType(const KelvType& type) { return isInstanceOf(type, getDictionaryClass()); }
  bool isEnumerationType(const KelvType& type) { return isInstanceOf(type, getEnumerationClass()); }
  bool isFunctionType(const KelvType& type) { return isInstanceOf(type, getFunctionClass()); }
  bool isExceptionType(const KelvType& type) {
    auto exception = getExceptionClass();
    if (!exception || type.getTag() != KelvType::Struct) return false;
    const auto& symbol = type.getStructObj().symbol;
    return symbol.get() == exception.get() ||
           (symbol && symbol->inheritsFrom(static_cast<const symbol_table::Struct*>(exception.get())));
  }

 private:
  std::shared_ptr<symbol_table::Symbol> findClass(const std::string& fqn) const {
    if (!hasStandardLibrary_) return nullptr;
    const ModuleEntry* entry = moduleMap_.find(fqn.substr(0, fqn.find('.')));
    if (entry == nullptr || entry->records.empty() || !entry->records.front().module) return nullptr;
    auto found = entry->records.front().module->findQualifiedMember(fqn);
    return found && found->kind == symbol_table::ClassKind ? found : nullptr;
  }
  bool isInstanceOf(const KelvType& type, const std::shared_ptr<symbol_table::Symbol>& libraryClass) const {
    return libraryClass && type.getTag() == KelvType::Struct &&
           type.getStructObj().symbol.get() == libraryClass.get() && !type.isGenericWithoutArguments();
  }

  ModuleMap moduleMap_;
  bool hasStandardLibrary_;
  KelvType objectType_;
};

}  // namespace kelv::frontend
