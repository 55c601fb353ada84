/*
 * Resolves qualified names to library symbols through the module map and remembers them in slots,
 * type fields and lookup tables. A class getter fills its slot through cached on first use, and
 * the type and class tests compare symbol addresses with that slot. Most member getters start from
 * such a class and go through lookupMember or lookupConstructor into lookupIn, which chooses an
 * overload by its parameter types. A filled slot is never looked up again, even after
 * registerModule adds modules. The caches are written without locking, so threads must not share
 * an object unguarded.
 */
#include "frontend/link/stdlib_symbols.h"

#include <cctype>
#include <stdexcept>

#include "frontend/link/native_polyfills.h"
#include "frontend/link/stdlib_type_seam.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;

// The module part of a name: "System.Internal.x" gives "System". Without a dot, find returns npos
// and the whole name comes back.
std::string firstPart(const std::string& fqn) { return fqn.substr(0, fqn.find('.')); }

// The member part of a name: "Array.indexOf" gives "indexOf", and a name without a dot is returned
// whole.
std::string lastPart(const std::string& fqn) {
  const std::size_t dot = fqn.rfind('.');
  return dot == std::string::npos ? fqn : fqn.substr(dot + 1);
}

// Position matters and no conversion is tried. Two empty lists are equal, which is how a lookup
// with {} picks the overload without parameters.
bool sameTypes(const std::vector<KelvType>& a, const std::vector<KelvType>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Such a type has no parameters worth comparing, so lookupIn rejects it before reading them.
bool isNoneOrError(const KelvType& type) { return type.getTag() == KelvType::None || type.getTag() == KelvType::Error; }

// A callable type recorded by the type checker wins over the declared one.
KelvType overloadType(const Symbol& overload, bool constructor) {
  // Without a node there is no declaration to read a type from; the error type makes lookupIn pass
  // over this overload.
  if (!overload.node) return KelvType::errorType();
  const auto& node = *parser::symbolNode(overload);
  KelvType recorded = type_seam::recordedCallableTypeOf(node);
  return recorded.getTag() != KelvType::None ? recorded : type_seam::declaredCallableTypeOf(node, constructor);
}

// Used for a member that is not overloaded. It differs from overloadType in its fallback: the
// plain declared type, not the callable one, since the member need not be a method.
KelvType singleMemberType(const Symbol& member) {
  if (!member.node) return KelvType::errorType();
  const auto& node = *parser::symbolNode(member);
  KelvType recorded = type_seam::recordedCallableTypeOf(node);
  return recorded.getTag() != KelvType::None ? recorded : type_seam::declaredTypeOf(node);
}

}  // namespace

// The map is copied into this object, and registerModule adds to that copy.
StdlibSymbols::StdlibSymbols(const ModuleMap& moduleMap, bool enabled) : moduleMap_(moduleMap), enabled_(enabled) {}

namespace {

// What each slot holds, in the order of the slots: the name and the kind it must have (0: any).
struct SlotEntry {
  const char* fqn;
  std::uint32_t kind;
};
// Indexed by Slot, so the order must follow the enum. The assertion in cached compares only the
// number of entries; two swapped rows would still compile and make getters return each other's
// symbols.
constexpr SlotEntry kSlotEntries[] = {
    {"System.Object", symbol_table::ClassKind},           // ObjectSlot
    {"System.Array", symbol_table::ClassKind},            // ArraySlot
    {"System.Enumeration", symbol_table::ClassKind},      // EnumerationSlot
    {"System.Function", symbol_table::ClassKind},         // FunctionSlot
    {"System.Boolean", symbol_table::ClassKind},          // BooleanSlot
    {"System.Console", symbol_table::ClassKind},          // ConsoleSlot
    {"System.Character", symbol_table::ClassKind},        // CharacterSlot
    {"System.Double", symbol_table::ClassKind},           // DoubleSlot
    {"System.Dictionary", symbol_table::ClassKind},       // DictionarySlot
    {"System.Integer8", symbol_table::ClassKind},         // Integer8Slot
    {"System.Integer16", symbol_table::ClassKind},        // Integer16Slot
    {"System.Integer32", symbol_table::ClassKind},        // Integer32Slot
    {"System.UInteger8", symbol_table::ClassKind},        // UInteger8Slot
    {"System.UInteger16", symbol_table::ClassKind},       // UInteger16Slot
    {"System.UInteger32", symbol_table::ClassKind},       // UInteger32Slot
    {"System.String", symbol_table::ClassKind},           // StringSlot
    {"System.Exception", symbol_table::ClassKind},        // ExceptionSlot
    {"System.IComparable", symbol_table::InterfaceKind},  // IComparableSlot
    {"System.RegExp", symbol_table::ClassKind},           // RegExpSlot
    {"System.Inner", symbol_table::ClassKind},            // InnerSlot
    {"System.Internal.createDownCastErrException", 0},    // DownCastSlot
    {"System.Internal.createNullCastErrException", 0},    // NullCastSlot
};

}  // namespace

// Returns a reference to the slot, which is empty when the library is disabled or the symbol was
// not found. Callers can therefore test the result without a separate check of enabled_.
const StdlibSymbols::SymbolPtr& StdlibSymbols::cached(Slot slot) {
  static_assert(sizeof(kSlotEntries) / sizeof(kSlotEntries[0]) == SlotCount, "an entry per slot");
  SymbolPtr& cache = slots_[slot];
  // A disabled library stops here, before the module map is consulted, so its slots stay empty.
  if (!enabled_ || cache) return cache;
  SymbolPtr found = findSymbolByFqnOrNull(kSlotEntries[slot].fqn);
  // A symbol of the wrong kind counts as not found. A miss is not recorded, so the next call
  // searches again and can find a module registered in the meantime.
  if (found && (kSlotEntries[slot].kind == 0 || found->kind == kSlotEntries[slot].kind)) cache = std::move(found);
  return cache;
}

// Each getter returns a copy of the slot's pointer, so the caller shares ownership; the tests
// further down use the reference from cached instead.
#define KELV_CLASS_GETTER(Getter, Slot) \
  StdlibSymbols::SymbolPtr StdlibSymbols::Getter() { return cached(Slot); }
KELV_CLASS_GETTER(getObjectClass, ObjectSlot)
KELV_CLASS_GETTER(getArrayClass, ArraySlot)
KELV_CLASS_GETTER(getEnumerationClass, EnumerationSlot)
KELV_CLASS_GETTER(getFunctionClass, FunctionSlot)
KELV_CLASS_GETTER(getBooleanClass, BooleanSlot)
KELV_CLASS_GETTER(getConsoleClass, ConsoleSlot)
KELV_CLASS_GETTER(getCharacterClass, CharacterSlot)
KELV_CLASS_GETTER(getDoubleClass, DoubleSlot)
KELV_CLASS_GETTER(getDictionaryClass, DictionarySlot)
KELV_CLASS_GETTER(getInteger8Class, Integer8Slot)
KELV_CLASS_GETTER(getInteger16Class, Integer16Slot)
KELV_CLASS_GETTER(getInteger32Class, Integer32Slot)
KELV_CLASS_GETTER(getUInteger8Class, UInteger8Slot)
KELV_CLASS_GETTER(getUInteger16Class, UInteger16Slot)
KELV_CLASS_GETTER(getUInteger32Class, UInteger32Slot)
KELV_CLASS_GETTER(getStringClass, StringSlot)
KELV_CLASS_GETTER(getExceptionClass, ExceptionSlot)
KELV_CLASS_GETTER(getIComparableInterface, IComparableSlot)
KELV_CLASS_GETTER(getRegExpClass, RegExpSlot)
KELV_CLASS_GETTER(getInnerClass, InnerSlot)
KELV_CLASS_GETTER(getCreateDownCastErrException, DownCastSlot)
KELV_CLASS_GETTER(getCreateNullCastErrException, NullCastSlot)
#undef KELV_CLASS_GETTER

const KelvType& StdlibSymbols::cachedType(KelvType& cache, const SymbolPtr& structSymbol) {
  // The None tag means "not filled yet". When the library is disabled or the class is missing, the
  // caller gets a type that still has this tag.
  if (enabled_ && cache.getTag() == KelvType::None && structSymbol) cache = type_seam::structTypeOf(structSymbol);
  return cache;
}

const KelvType& StdlibSymbols::getObjectType() { return cachedType(objectType_, getObjectClass()); }
const KelvType& StdlibSymbols::getExceptionType() { return cachedType(exceptionType_, getExceptionClass()); }
const KelvType& StdlibSymbols::getRegExpType() { return cachedType(regExpType_, getRegExpClass()); }

// With {} an overloaded join yields the version without parameters. If join has a single
// declaration, that one is returned whatever its parameters are, because findMemberNamed accepts a
// single member unmatched.
StdlibSymbols::SymbolPtr StdlibSymbols::getArrayJoin() { return findMemberNamed(getArrayClass(), "join", {}); }
StdlibSymbols::SymbolPtr StdlibSymbols::getArrayJoinWithSeparator() {
  return findMemberNamed(getArrayClass(), "join", {type_seam::stringType()});
}
StdlibSymbols::SymbolPtr StdlibSymbols::getArraySort() { return findMemberNamed(getArrayClass(), "sort", {}); }
StdlibSymbols::SymbolPtr StdlibSymbols::getArraySortNumbers() {
  return findMemberNamed(getArrayClass(), "_sortNumbers", {});
}
StdlibSymbols::SymbolPtr StdlibSymbols::getArraySortFullNative() {
  return findMemberNamed(getArrayClass(), "_sortFullNative", {});
}
StdlibSymbols::SymbolPtr StdlibSymbols::getFunctionLength() {
  return findMemberNamed(getFunctionClass(), "length", {});
}
StdlibSymbols::SymbolPtr StdlibSymbols::getFunctionLengthExternal() {
  return findMemberNamed(getFunctionClass(), "_lengthExternal", {});
}
// The final 0 is the index of the variadic parameter: among overloads, only one whose variadic
// parameter comes first can match. The same holds for the other console getters below.
StdlibSymbols::SymbolPtr StdlibSymbols::getConsoleLogExternal() {
  return findMethodWithArgumentTypes(getConsoleClass(), "log", {type_seam::externalType()}, 0);
}
StdlibSymbols::SymbolPtr StdlibSymbols::getConsoleLogObject() {
  return findMethodWithArgumentTypes(getConsoleClass(), "log", {getObjectType()}, 0);
}
StdlibSymbols::SymbolPtr StdlibSymbols::getConsoleTraceExternal() {
  return findMethodWithArgumentTypes(getConsoleClass(), "trace", {type_seam::externalType()}, 0);
}
StdlibSymbols::SymbolPtr StdlibSymbols::getConsoleTraceObject() {
  return findMethodWithArgumentTypes(getConsoleClass(), "trace", {getObjectType()}, 0);
}
StdlibSymbols::SymbolPtr StdlibSymbols::getConsoleErrorObject() {
  return findMethodWithArgumentTypes(getConsoleClass(), "error", {getObjectType()}, 0);
}

// Reads the member scope directly, by name alone, with no type matching. The cast yields null for
// an empty class pointer, so a missing class gives an empty result.
StdlibSymbols::SymbolPtr StdlibSymbols::getDoublePositiveInfinity() {
  auto cls = std::dynamic_pointer_cast<symbol_table::MemberedSymbol>(getDoubleClass());
  return cls && cls->memberScope ? cls->memberScope->find("POSITIVE_INFINITY") : nullptr;
}

StdlibSymbols::SymbolPtr StdlibSymbols::getCastExceptionConstructor() {
  // Needed because findSymbolByFqn throws when the System module is absent, while a disabled
  // library must simply yield nothing.
  if (!enabled_) return nullptr;
  SymbolPtr cls = findSymbolByFqn("System.Exceptions.CastException");
  if (!cls) return nullptr;
  // Constructors are stored under the member name "<this>". The result is not cached, so each call
  // repeats the lookup.
  return lookupConstructor(cls, "<this>", {type_seam::stringType()}, kNoVariadic, kAcceptSingle, {});
}

// Public entry for members other than constructors. Apart from the toString case it passes
// everything on to lookupIn with the constructor flag off.
StdlibSymbols::SymbolPtr StdlibSymbols::lookupMember(const SymbolPtr& owner, const std::string& name,
                                                     const std::vector<KelvType>& argTypes, std::uint64_t variadicIndex,
                                                     std::uint32_t flags, const TypeTransform& transform) {
  // Interfaces take toString from System.Object.
  if (owner && owner->kind == symbol_table::InterfaceKind && name == "toString" && argTypes.empty()) {
    // Recurses once at most: the Object slot accepts only a class, so the interface test fails on
    // the second pass.
    return lookupMember(getObjectClass(), name, argTypes, variadicIndex, flags, transform);
  }
  return lookupIn(owner, name, argTypes, variadicIndex, flags, transform, false);
}

// Differs from lookupMember in the constructor flag, which reaches the declared callable type of
// each overload, and in having no special case for interfaces.
StdlibSymbols::SymbolPtr StdlibSymbols::lookupConstructor(const SymbolPtr& owner, const std::string& name,
                                                          const std::vector<KelvType>& argTypes,
                                                          std::uint64_t variadicIndex, std::uint32_t flags,
                                                          const TypeTransform& transform) {
  return lookupIn(owner, name, argTypes, variadicIndex, flags, transform, true);
}

// Finds a member by name, then by signature. Suppose join is declared as join() and join(string):
// a search for {string} rejects the first, as zero types differ from one, and returns the second.
// An owner without members, an unknown name or an unmatched signature gives an empty pointer.
StdlibSymbols::SymbolPtr StdlibSymbols::lookupIn(const SymbolPtr& owner, const std::string& name,
                                                 const std::vector<KelvType>& argTypes, std::uint64_t variadicIndex,
                                                 std::uint32_t flags, const TypeTransform& transform,
                                                 bool constructor) {
  auto* membered = symbol_table::asMembered(owner.get());
  if (!membered) return nullptr;
  // The qualified call bypasses virtual dispatch and runs MemberedSymbol's own findMember, so an
  // override that searches further is used only when kThroughBases is set.
  SymbolPtr member = (flags & kThroughBases) ? membered->findMember(name) : membered->MemberedSymbol::findMember(name);
  if (!member) return nullptr;
  // Overloads are always matched by type, even with kAcceptSingle, and the first match in the
  // set's order wins.
  if (member->kind == symbol_table::OverloadedKind) {
    for (const SymbolPtr& overload : symbol_table::getOverloadSet(*member)) {
      KelvType type = overloadType(*overload, constructor);
      // The variadic index must be equal too, so with kNoVariadic an overload that has a variadic
      // parameter is passed over even if its types agree.
      if (isNoneOrError(type) || type_seam::variadicIndexOf(type) != variadicIndex) continue;
      // Works on the local type, before the comparison, so argTypes must be given in their
      // transformed form.
      if (transform) transform(type);
      if (sameTypes(type_seam::parameterTypesOf(type, kNoVariadic), argTypes)) return overload;
    }
    return nullptr;
  }
  // The caller trusts the name alone here: neither the types nor the variadic index are looked at,
  // and transform is not called.
  if (flags & kAcceptSingle) return member;
  KelvType type = singleMemberType(*member);
  // The count is compared first, so a member with the wrong number of parameters never reaches the
  // transform.
  if (isNoneOrError(type) || type_seam::parameterCountOf(type) != argTypes.size()) return nullptr;
  if (transform) transform(type);
  if (type_seam::variadicIndexOf(type) != variadicIndex) return nullptr;
  return sameTypes(type_seam::parameterTypesOf(type, argTypes.size()), argTypes) ? member : nullptr;
}

// The strict form: with no flags set, even a single member must match argTypes after the
// transform.
StdlibSymbols::SymbolPtr StdlibSymbols::findMemberWithArguments(const SymbolPtr& owner, const std::string& name,
                                                                const std::vector<KelvType>& argTypes,
                                                                const TypeTransform& transform) {
  return lookupMember(owner, name, argTypes, kNoVariadic, 0, transform);
}

// The lenient form: argTypes only decide between overloads, and a single member is returned
// unmatched.
StdlibSymbols::SymbolPtr StdlibSymbols::findMemberNamed(const SymbolPtr& owner, const std::string& name,
                                                        const std::vector<KelvType>& argTypes) {
  return lookupMember(owner, name, argTypes, kNoVariadic, kAcceptSingle, {});
}

// As lenient as findMemberNamed with a single member, but among overloads the variadic parameter
// must sit at variadicIndex.
StdlibSymbols::SymbolPtr StdlibSymbols::findMethodWithArgumentTypes(const SymbolPtr& owner, const std::string& name,
                                                                    const std::vector<KelvType>& argTypes,
                                                                    std::uint64_t variadicIndex) {
  return lookupMember(owner, name, argTypes, variadicIndex, kAcceptSingle, {});
}

// A class with a single constructor yields it whatever argTypes says; transform matters only when
// constructors are overloaded.
StdlibSymbols::SymbolPtr StdlibSymbols::findConstructor(const SymbolPtr& owner, const std::vector<KelvType>& argTypes,
                                                        const TypeTransform& transform) {
  return lookupConstructor(owner, "<this>", argTypes, kNoVariadic, kAcceptSingle, transform);
}

// Searches the bases as well, so a class that does not declare toString itself still yields the
// inherited one.
StdlibSymbols::SymbolPtr StdlibSymbols::getToString(const KelvType& classType) {
  return lookupMember(classType.getSymbol(), "toString", {}, kNoVariadic, kAcceptSingle | kThroughBases, {});
}

// Maps a native class name to a getter rather than to a symbol, so the static table can serve
// every StdlibSymbols object and each object fills its own slot.
StdlibSymbols::ClassGetter StdlibSymbols::shortNameGetter(const std::string& shortName) {
  static const std::unordered_map<std::string, ClassGetter> table = {
      {"Object", &StdlibSymbols::getObjectClass},           {"Array", &StdlibSymbols::getArrayClass},
      {"Enumeration", &StdlibSymbols::getEnumerationClass}, {"Function", &StdlibSymbols::getFunctionClass},
      {"Boolean", &StdlibSymbols::getBooleanClass},         {"Console", &StdlibSymbols::getConsoleClass},
      {"Character", &StdlibSymbols::getCharacterClass},     {"Double", &StdlibSymbols::getDoubleClass},
      {"Dictionary", &StdlibSymbols::getDictionaryClass},   {"Integer8", &StdlibSymbols::getInteger8Class},
      {"Integer16", &StdlibSymbols::getInteger16Class},     {"Integer32", &StdlibSymbols::getInteger32Class},
      {"UInteger8", &StdlibSymbols::getUInteger8Class},     {"UInteger16", &StdlibSymbols::getUInteger16Class},
      {"UInteger32", &StdlibSymbols::getUInteger32Class},   {"String", &StdlibSymbols::getStringClass},
      {"Exception", &StdlibSymbols::getExceptionClass},     {"RegExp", &StdlibSymbols::getRegExpClass},
  };
  auto it = table.find(shortName);
  // Reached when a listed polyfill names a class that is not in the table. A new class in the
  // polyfill list therefore needs an entry here as well.
  if (it == table.end()) throw std::out_of_range("no library class named " + shortName);
  return it->second;
}

// Turns a native name into a library one: "Array.indexOf" selects the Array class and the member
// "indexOf", and looks for "_polyfillIndexOf" there. Names outside the shared list return before
// any lookup.
StdlibSymbols::SymbolPtr StdlibSymbols::getPolyfill(const std::string& nativeFqn) {
  if (!hasPolyfill(nativeFqn)) return nullptr;
  SymbolPtr cls = (this->*shortNameGetter(firstPart(nativeFqn)))();
  const std::string member = lastPart(nativeFqn);
  // Keyed by the class address, which stays valid because the slot keeps the class alive. The
  // inner key is the native member name, not the polyfill's.
  auto& members = polyfillCache_[cls.get()];
  if (auto it = members.find(member); it != members.end()) return it->second;
  std::string polyfillName = "_polyfill" + member;
  // The prefix "_polyfill" has nine characters, so index 9 is the first letter of the member. The
  // cast to unsigned char is required because toupper is undefined for negative values.
  polyfillName[9] = static_cast<char>(std::toupper(static_cast<unsigned char>(polyfillName[9])));
  SymbolPtr found = findMemberNamed(cls, polyfillName, {});
  // An empty result is stored too, so unlike a slot a polyfill that was not found is not searched
  // for again.
  members.emplace(member, found);
  return found;
}

const ModuleRecord& StdlibSymbols::getModuleRecord(const std::string& fqn) const {
  const ModuleEntry* entry = moduleMap_.find(fqn);
  if (!entry) throw std::out_of_range("no module named " + fqn);
  if (entry->records.empty()) throw std::out_of_range("module " + fqn + " has no declaration");
  // A module can have several records; the first one stands for it in the lookups here.
  return entry->records.front();
}

// The first part selects the module, but the whole name goes to findQualifiedMember. An empty
// result means that the record has no module or the member was not found.
StdlibSymbols::SymbolPtr StdlibSymbols::findSymbolByFqn(const std::string& fqn) const {
  const ModuleRecord& record = getModuleRecord(firstPart(fqn));
  return record.module ? record.module->findQualifiedMember(fqn) : nullptr;
}

// Returns empty for an unknown module, which lets cached probe for library classes without
// catching exceptions.
StdlibSymbols::SymbolPtr StdlibSymbols::findSymbolByFqnOrNull(const std::string& fqn) const {
  const ModuleEntry* entry = moduleMap_.find(firstPart(fqn));
  if (!entry) return nullptr;
  // Being lenient covers only an unknown name: a module entry without records still throws.
  if (entry->records.empty()) throw std::out_of_range("module " + firstPart(fqn) + " has no declaration");
  const ModuleRecord& record = entry->records.front();
  return record.module ? record.module->findQualifiedMember(fqn) : nullptr;
}

// Adds the module under its full name and links it to its parent. For "A.B.C" the parent is "A.B",
// which must be registered already; a name without a dot has no parent.
void StdlibSymbols::registerModule(parser::ModuleDeclaration& declaration) {
  auto module = std::static_pointer_cast<symbol_table::Module>(declaration.getSymbol()->getShared());
  const std::string& name = module->name;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    ModuleEntry* parent = moduleMap_.find(name.substr(0, dot));
    // Thrown before anything is changed, so a failed registration leaves the map as it was.
    if (!parent) throw std::out_of_range("no module named " + name.substr(0, dot));
    // Done before the insert below, so the parent pointer is not used after the map has changed.
    parent->childModules.push_back(name);
  }
  ModuleEntry entry;
  ModuleRecord record;
  record.module = module;
  // Only the address is kept, so the declaration must live as long as the record is used.
  record.declaration = &declaration;
  if (declaration.location) record.file = declaration.location->file;
  entry.records.push_back(std::move(record));
  moduleMap_.insert(name, std::move(entry));
}

// Compares by symbol identity, so a subclass does not count. With withArgumentsOnly set, a generic
// class named without its type arguments is refused as well.
bool StdlibSymbols::isTypeOfClass(const KelvType& type, Slot slot, bool withArgumentsOnly) {
  // The tag first: most types asked about are no class type at all.
  if (!enabled_ || type.getTag() != KelvType::Struct) return false;
  const SymbolPtr& cls = cached(slot);
  // The empty slot is tested first, so a type without a symbol cannot match a class that was not
  // found.
  if (!cls || type_seam::structSymbolOf(type) != cls.get()) return false;
  return !withArgumentsOnly || !type_seam::isGenericWithoutArguments(type);
}

// True for System.Exception itself and for its subclasses. Callers check enabled_ before they ask.
bool StdlibSymbols::derivesFromException(const Symbol* symbol) {
  if (!symbol) return false;
  auto found = exceptionTests_.find(symbol);
  // An expired owner means the address may now belong to another symbol, so the answer is worked
  // out again and overwritten below.
  if (found != exceptionTests_.end() && !found->second.owner.expired()) return found->second.derives;
  SymbolPtr exception = getExceptionClass();
  // Not stored in the table, so the question is asked afresh once the exception class can be
  // found.
  if (!exception) return false;
  bool derives = symbol == exception.get();
  if (!derives) {
    const auto* cls = symbol_table::asStruct(symbol);
    // The cast relies on cached having let only a ClassKind symbol into the exception slot. A
    // symbol that is not a struct gives false.
    derives = cls && cls->inheritsFrom(static_cast<const symbol_table::Struct*>(exception.get()));
  }
  // A negative answer is kept too. For a symbol not owned by a shared_ptr the weak owner is
  // expired from the start, so its entry is never reused.
  exceptionTests_[symbol] = {symbol->weak_from_this(), derives};
  return derives;
}

// These three tests pass false, so missing type arguments do not matter to them.
bool StdlibSymbols::isObjectType(const KelvType& type) { return isTypeOfClass(type, ObjectSlot, false); }
bool StdlibSymbols::isRegExpType(const KelvType& type) { return isTypeOfClass(type, RegExpSlot, false); }
bool StdlibSymbols::isExactExceptionType(const KelvType& type) { return isTypeOfClass(type, ExceptionSlot, false); }
// Accepts subclasses of the exception class, where isExactExceptionType accepts only the class
// itself.
bool StdlibSymbols::isExceptionType(const KelvType& type) {
  return enabled_ && type.getTag() == KelvType::Struct && derivesFromException(type.getSymbol().get());
}
// This test and the four below answer false for the bare generic class, so a true result means
// that type arguments, if the class takes them, are present.
bool StdlibSymbols::isArrayType(const KelvType& type) { return isTypeOfClass(type, ArraySlot, true); }
bool StdlibSymbols::isBooleanType(const KelvType& type) { return isTypeOfClass(type, BooleanSlot, true); }
bool StdlibSymbols::isDictionaryType(const KelvType& type) { return isTypeOfClass(type, DictionarySlot, true); }
bool StdlibSymbols::isEnumerationType(const KelvType& type) { return isTypeOfClass(type, EnumerationSlot, true); }
bool StdlibSymbols::isFunctionType(const KelvType& type) { return isTypeOfClass(type, FunctionSlot, true); }

// Writing &*symbol turns both a shared_ptr and a raw pointer into a plain address, so one macro
// serves both parameter types. The null test must come first, since the dereference needs a
// symbol.
#define KELV_CLASS_TEST(Test, Slot, Argument) \
  bool StdlibSymbols::Test(Argument symbol) { \
    if (!enabled_ || !symbol) return false;   \
    const SymbolPtr& cls = cached(Slot);      \
    return cls && &*symbol == cls.get();      \
  }
KELV_CLASS_TEST(isArrayClass, ArraySlot, const SymbolPtr&)
KELV_CLASS_TEST(isDictionaryClass, DictionarySlot, const SymbolPtr&)
KELV_CLASS_TEST(isEnumerationClass, EnumerationSlot, const SymbolPtr&)
KELV_CLASS_TEST(isEnumerationClass, EnumerationSlot, const Symbol*)
KELV_CLASS_TEST(isFunctionClass, FunctionSlot, const SymbolPtr&)
KELV_CLASS_TEST(isBooleanClass, BooleanSlot, const Symbol*)
KELV_CLASS_TEST(isIComparableInterface, IComparableSlot, const Symbol*)
KELV_CLASS_TEST(isExactExceptionClass, ExceptionSlot, const SymbolPtr&)
#undef KELV_CLASS_TEST

bool StdlibSymbols::isExceptionClass(const SymbolPtr& symbol) { return enabled_ && derivesFromException(symbol.get()); }

}  // namespace kelv::frontend
