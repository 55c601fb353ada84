#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/link/external_declarations.h"
#include "frontend/link/module_map_builder.h"
#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct ModuleDeclaration;
}
namespace kelv::symbol_table {
class Symbol;
class MemberedSymbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

// Finds the library classes and members the compiler relies on by their qualified names and
// keeps them once found. Without the standard library every getter yields nothing and every
// test answers false, so that programs compile without it.
class StdlibSymbols {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using TypeTransform = std::function<void(KelvType&)>;
  static constexpr std::uint64_t kNoVariadic = std::numeric_limits<std::uint64_t>::max();
  // Lookup flags: accept a single member unmatched; search the bases too.
  static constexpr std::uint32_t kAcceptSingle = 1;
  static constexpr std::uint32_t kThroughBases = 2;

  StdlibSymbols(const ModuleMap& moduleMap, bool enabled);

  bool hasStandardLibrary() const { return enabled_; }
  const ModuleMap& moduleMap() const { return moduleMap_; }

  // Classes (the interface for IComparable).
  SymbolPtr getObjectClass();
  SymbolPtr getArrayClass();
  SymbolPtr getEnumerationClass();
  SymbolPtr getFunctionClass();
  SymbolPtr getBooleanClass();
  SymbolPtr getConsoleClass();
  SymbolPtr getCharacterClass();
  SymbolPtr getDoubleClass();
  SymbolPtr getDictionaryClass();
  SymbolPtr getInteger8Class();
  SymbolPtr getInteger16Class();
  SymbolPtr getInteger32Class();
  SymbolPtr getUInteger8Class();
  SymbolPtr getUInteger16Class();
  SymbolPtr getUInteger32Class();
  SymbolPtr getStringClass();
  SymbolPtr getExceptionClass();
  SymbolPtr getIComparableInterface();
  SymbolPtr getRegExpClass();
  SymbolPtr getInnerClass();
  SymbolPtr getCreateDownCastErrException();
  SymbolPtr getCreateNullCastErrException();

  const KelvType& getObjectType();
  const KelvType& getExceptionType();
  const KelvType& getRegExpType();

  SymbolPtr getArrayJoin();
  SymbolPtr getArrayJoinWithSeparator();
  SymbolPtr getArraySort();
  SymbolPtr getArraySortNumbers();
  SymbolPtr getArraySortFullNative();
  SymbolPtr getFunctionLength();
  SymbolPtr getFunctionLengthExternal();
  SymbolPtr getConsoleLogExternal();
  SymbolPtr getConsoleLogObject();
  SymbolPtr getConsoleTraceExternal();
  SymbolPtr getConsoleTraceObject();
  SymbolPtr getConsoleErrorObject();
  SymbolPtr getDoublePositiveInfinity();
  SymbolPtr getCastExceptionConstructor();

  SymbolPtr lookupMember(const SymbolPtr& owner, const std::string& name, const std::vector<KelvType>& argTypes,
                         std::uint64_t variadicIndex, std::uint32_t flags, const TypeTransform& transform);
  SymbolPtr lookupConstructor(const SymbolPtr& owner, const std::string& name, const std::vector<KelvType>& argTypes,
                              std::uint64_t variadicIndex, std::uint32_t flags, const TypeTransform& transform);
  SymbolPtr findMemberWithArguments(const SymbolPtr& owner, const std::string& name,
                                    const std::vector<KelvType>& argTypes, const TypeTransform& transform);
  SymbolPtr findMemberNamed(const SymbolPtr& owner, const std::string& name, const std::vector<KelvType>& argTypes);
  SymbolPtr findMethodWithArgumentTypes(const SymbolPtr& owner, const std::string& name,
                                        const std::vector<KelvType>& argTypes, std::uint64_t variadicIndex);
  SymbolPtr findConstructor(const SymbolPtr& owner, const std::vector<KelvType>& argTypes,
                            const TypeTransform& transform);
  SymbolPtr getToString(const KelvType& classType);
  // The polyfill method of a native member such as "Array.indexOf"; empty when it has none.
  SymbolPtr getPolyfill(const std::string& nativeFqn);

  // Throws std::out_of_range when the module is unknown or has no declaration.
  const ModuleRecord& getModuleRecord(const std::string& fqn) const;
  bool hasModule(const std::string& fqn) const { return moduleMap_.contains(fqn); }
  // The first part must name a module (std::out_of_range otherwise).
  SymbolPtr findSymbolByFqn(const std::string& fqn) const;
  SymbolPtr findSymbolByFqnOrNull(const std::string& fqn) const;
  // A module made by lowering: later lookups see it.
  void registerModule(parser::ModuleDeclaration& declaration);
  // The declaration "external <name>;" of this compilation, made on first use.
  SymbolPtr getExternalDeclaration(const std::string& name) { return externalDeclarations_.get(name); }

  bool isObjectType(const KelvType& type);
  bool isRegExpType(const KelvType& type);
  bool isExactExceptionType(const KelvType& type);
  bool isExceptionType(const KelvType& type);
  bool isArrayType(const KelvType& type);
  bool isBooleanType(const KelvType& type);
  bool isDictionaryType(const KelvType& type);
  bool isEnumerationType(const KelvType& type);
  bool isFunctionType(const KelvType& type);
  bool isArrayClass(const SymbolPtr& symbol);
  bool isDictionaryClass(const SymbolPtr& symbol);
  bool isEnumerationClass(const SymbolPtr& symbol);
  bool isEnumerationClass(const symbol_table::Symbol* symbol);
  bool isFunctionClass(const SymbolPtr& symbol);
  bool isBooleanClass(const symbol_table::Symbol* symbol);
  bool isIComparableInterface(const symbol_table::Symbol* symbol);
  bool isExactExceptionClass(const SymbolPtr& symbol);
  bool isExceptionClass(const SymbolPtr& symbol);

 private:
  using ClassGetter = SymbolPtr (StdlibSymbols::*)();
  enum Slot : std::size_t {
    ObjectSlot,
    ArraySlot,
    EnumerationSlot,
    FunctionSlot,
    BooleanSlot,
    ConsoleSlot,
    CharacterSlot,
    DoubleSlot,
    DictionarySlot,
    Integer8Slot,
    Integer16Slot,
    Integer32Slot,
    UInteger8Slot,
    UInteger16Slot,
    UInteger32Slot,
    StringSlot,
    ExceptionSlot,
    IComparableSlot,
    RegExpSlot,
    InnerSlot,
    DownCastSlot,
    NullCastSlot,
    SlotCount
  };

  SymbolPtr lookupIn(const SymbolPtr& owner, const std::string& name, const std::vector<KelvType>& argTypes,
                     std::uint64_t variadicIndex, std::uint32_t flags, const TypeTransform& transform,
                     bool constructor);
  // The slot itself, filled on first use: the class tests, asked per node by the lowering
  // walks, then compare without touching the symbol's count.
  const SymbolPtr& cached(Slot slot);
  const KelvType& cachedType(KelvType& cache, const SymbolPtr& structSymbol);
  bool isTypeOfClass(const KelvType& type, Slot slot, bool withArgumentsOnly);
  bool derivesFromException(const symbol_table::Symbol* symbol);
  static ClassGetter shortNameGetter(const std::string& shortName);

  ModuleMap moduleMap_;
  bool enabled_;
  SymbolPtr slots_[SlotCount];
  KelvType objectType_;
  KelvType exceptionType_;
  KelvType regExpType_;
  std::unordered_map<const symbol_table::Symbol*, std::unordered_map<std::string, SymbolPtr>> polyfillCache_;
  // Whether each class asked about derives from System.Exception: hierarchies are fixed once
  // linked, and lowering asks for every constructor and class. The weak owner tells a live
  // entry from one whose symbol went and left its address to another.
  struct ExceptionTest {
    std::weak_ptr<const symbol_table::Symbol> owner;
    bool derives = false;
  };
  std::unordered_map<const symbol_table::Symbol*, ExceptionTest> exceptionTests_;
  ExternalDeclarations externalDeclarations_;
};

}  // namespace kelv::frontend
