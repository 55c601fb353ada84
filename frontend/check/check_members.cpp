// Member lookup on values and types, properties, the "." and "?." operators and the index operation.
#include <set>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_reference_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/generic_constraints.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

using global_annotation::setSymbol;
using type_store::setType;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

namespace {

// Any symbol that is not an overload set, null included, comes back unchanged, and so does an
// empty set.
SymbolPtr firstOverload(const SymbolPtr& symbol) {
  if (!symbol || symbol->kind != symbol_table::OverloadedKind) return symbol;
  auto& overloads = symbol_table::getOverloadSet(*symbol);
  return overloads.empty() ? symbol : *overloads.begin();
}

// `atom`, when given, is the name interned: the scopes are then searched without hashing its text.
SymbolPtr findMemberOf(const SymbolPtr& owner, const std::string& name, const common::Atom* atom) {
  auto* membered = symbol_table::asMembered(owner.get());
  // An owner that cannot have members gives the same answer as a missing member, so callers need
  // only one null test.
  if (!membered) return nullptr;
  return atom != nullptr ? membered->findMemberByAtom(*atom) : membered->findMember(name);
}

// The constraints of a generic parameter where a member is looked up: those of its declaration, then those
// that where clauses of the enclosing methods add for it.
std::vector<KelvType> constraintsAt(parser::Node& at, const KelvType& parameter, StdlibSymbols& stdlib) {
  std::vector<KelvType> constraints = getGenericParameterConstraints(parameter, stdlib);
  auto symbol = parameter.getSymbol();
  if (!symbol) return constraints;
  // The symbol's name may be qualified while a where clause gives the bare one, so only the last
  // part is compared.
  const std::string name = fqnLastPart(symbol->name);
  // Climbs to the root and does not stop at the first function, so where clauses of outer
  // functions count too. Inner ones are added first.
  for (parser::Node* up = at.parent; up; up = up->parent) {
    auto* function = parser::nodeAs<parser::FunctionDeclaration>(up);
    if (!function) continue;
    if (!function->externalGenericConstraints) continue;
    for (auto& where : *function->externalGenericConstraints) {
      if (!where || !where->name) continue;
      const std::string& whereName = where->name->name;
      if (whereName != name) continue;
      for (auto& type : where->constraints) {
        const KelvType& constraint = type ? global_annotation::getTypeOrNone(*type) : KelvType::noneType();
        // A constraint that has no type or failed to resolve is dropped, since no member could be
        // found through it.
        if (!constraint.isNone() && !constraint.isError()) constraints.push_back(constraint);
      }
    }
  }
  return constraints;
}

// Puts the object's generic arguments into a member's type: a member declared as `T` and read from
// a `Box<int>` has type int. Without a map the type stays as declared.
KelvType specialise(ITypeUtils& utils, const KelvType& type, const KelvType& objectType) {
  auto map = utils.getSubstitutionMap(objectType);
  return map ? utils.substituteGenericArguments(type, map) : type;
}

}  // namespace

namespace {

// What both lookups find before they treat the member: the member, the type that specialises it, what
// names the parent in messages, or an answer that ends the lookup early.
struct MemberSearch {
  // When true, only `answer` counts, and the caller must return it before looking at the other
  // fields.
  bool answered = false;
  MemberLookup answer;
  SymbolPtr member;
  // The type whose generic arguments go into the member's type. It is normally the object's type
  // without its optional layer, but a constraint when the member was found through one.
  KelvType specialiser;
  // The parent is named only when the member is missing: by its owner's name, else by the type.
  SymbolPtr parentOwner;
  KelvType parentType;
  // Set when part of the object's type is external. A missing member is then typed as external
  // instead of being reported.
  bool leansExternal = false;

  std::string parentName() const {
    if (parentOwner && !parentOwner->name.empty()) return parentOwner->name;
    return parentType.toMessageString();
  }
};

// A category of 0 means that the left side is a value, so its type is searched; any other category
// means that it names something, such as a type, and that symbol's own members are searched. The
// function only finds the member and leaves its treatment, and the report of a missing one, to the
// two lookups.
MemberSearch searchMember(TypeCheckerImpl& checker, const std::string& name, const common::Atom* atom,
                          parser::Node& node, parser::Node* left, std::uint32_t category, const KelvType& objectType,
                          bool callee) {
  MemberSearch search;
  auto answer = [&search](KelvType type) {
    search.answered = true;
    search.answer = {std::move(type), nullptr};
    return search;
  };
  // On an external value each member is external, whatever its name. Types that return external
  // are kept out of this shortcut, because their wrapper may have a real member; they are dealt
  // with further down.
  if (!objectType.returnsExternal() &&
      (objectType.isExternalLike() || objectType.getTag() == KelvType::NestedExternalArray ||
       objectType.getTag() == KelvType::NestedExternalDictionary)) {
    return answer(KelvType::externalType());
  }
  // Reads the unresolved object type on purpose: the next step reduces a type list to one type,
  // after which an external entry could no longer be seen.
  search.leansExternal = objectType.isExternalOrReturnsExternal() || objectType.typeListHasExternalLike();
  KelvType type = objectType.getTag() == KelvType::TypeList ? objectType.resolveTypeList() : objectType;
  // The member is looked up as if the value were present. Whether `.` or `?.` was right is judged
  // later, by applyNavigationOperator on the unstripped type.
  if (type.getTag() == KelvType::Optional) type = type.stripOptional();
  search.specialiser = type;
  search.parentType = type;
  if (category == 0 && type.getTag() == KelvType::Struct) {
    search.parentOwner = type.getSymbol();
    search.member = findMemberOf(search.parentOwner, name, atom);
  } else if (category == 0 && type.getTag() != KelvType::GenericParameter) {
    // Types that are not structs have no members of their own, so the class that wraps them is
    // searched. Only if that fails does a type that returns external answer with external.
    if (checker.wrappers.hasWrapper(type))
      search.member = findMemberOf(checker.wrappers.wrapType(type).getSymbol(), name, atom);
    if (!search.member && type.returnsExternal()) return answer(KelvType::externalType());
  } else if (category == 0) {
    // Constraints are tried in order and the first that has the member wins. A star, function or
    // enum constraint has no struct to search, yet still allows a call of `toString`.
    for (const KelvType& constraint : constraintsAt(node, type, checker.stdlib)) {
      if (name == "toString" && callee &&
          (constraint.isStar() || constraint.isFunctionKeywordType() || constraint.isEnumKeywordType())) {
        return answer(KelvType::stringFunctionType());
      }
      if (constraint.getTag() != KelvType::Struct) continue;
      search.member = findMemberOf(constraint.getSymbol(), name, atom);
      if (search.member) {
        // Seen through the constraint: the constraint's generic arguments specialise the member.
        search.specialiser = constraint;
        break;
      }
    }
  } else if (type.getTag() == KelvType::GenericParameter) {
    // A generic parameter stands for a type not known here, so nothing can be looked up on its
    // name as one would on a class.
    checker.reporter.report(diag::TypeAsValue, {left ? left->getLocation() : node.getLocation()},
                            arg::symbol(type.toMessageString()));
    return answer(KelvType::errorType());
  } else {
    if (left) search.parentOwner = global_annotation::getSymbol(*left);
    search.member = findMemberOf(search.parentOwner, name, atom);
  }
  return search;
}

}  // namespace

// Used for member expressions on values and names. The symbol in the result is the one to store on
// the node; for a property it is the accessor, not the property itself.
MemberLookup TypeCheckerImpl::lookupMember(const common::Atom& name, parser::MemberExpression& node,
                                           const KelvType& objectType) {
  const std::uint32_t category = node.object ? symbolCategoryOf(*node.object) : 0;
  MemberSearch search =
      searchMember(*this, name, &name, node, node.object.get(), category, objectType, isCallee(&node));
  if (search.answered) return search.answer;
  if (search.member) {
    if (modifiers.isPropertySymbol(*search.member)) {
      // A property's type depends on whether it is read or written here, so it comes from the
      // accessor and is specialised afterwards like any other member's.
      auto [propertyType, accessor] = resolveProperty(node, search.member);
      return {specialise(typeUtils, propertyType, search.specialiser), accessor};
    }
    return {specialise(typeUtils, TypeCreator::typeOfSymbol(*search.member), search.specialiser), search.member};
  }
  if (search.leansExternal) {
    // The object is retyped as external too, so that it agrees with the external type of its
    // member.
    if (node.object) setType(*node.object, KelvType::externalType());
    return {KelvType::externalType(), nullptr};
  }
  // Points the message at the member's name if there is one, and at the whole expression
  // otherwise.
  parser::Node& at = node.property ? static_cast<parser::Node&>(*node.property) : node;
  return {reportMemberNotFound(at, name, search.parentName()), nullptr};
}

// The counterpart of lookupMember for names that may stand for a type. It takes two node shapes
// and searches by text, as it has no interned name. Properties are not resolved to an accessor
// here.
MemberLookup TypeCheckerImpl::lookupTypeMember(const std::string& name, parser::Node& node,
                                               const KelvType& objectType) {
  parser::Node* left = nullptr;
  parser::Node* at = &node;
  if (auto* membered = parser::nodeAs<parser::MemberedType>(&node)) {
    left = membered->base.get();
    if (membered->member) at = membered->member.get();
  } else if (auto* member = parser::nodeAs<parser::MemberExpression>(&node)) {
    left = member->object.get();
  }
  const std::uint32_t category = left ? symbolCategoryOfNode(*left) : 0;
  const bool callee = node.nodeKind() == parser::NodeKind::MemberExpression && isCallee(&node);
  MemberSearch search = searchMember(*this, name, nullptr, node, left, category, objectType, callee);
  if (search.answered) return search.answer;
  if (search.member) {
    const std::uint32_t kind = search.member->kind;
    // Relies on the order of the symbol kinds: those from module to generic parameter are given a
    // type. Any other member is returned with its symbol but with type none, so the caller can
    // tell it from a missing one. A kind added inside this range would be typed as well.
    if (kind >= symbol_table::ModuleKind && kind <= symbol_table::GenericParameterKind) {
      return {specialise(typeUtils, TypeCreator::typeOfSymbol(*search.member), search.specialiser), search.member};
    }
    return {KelvType::noneType(), search.member};
  }
  if (search.leansExternal) {
    if (left) setType(*left, KelvType::externalType());
    return {KelvType::externalType(), nullptr};
  }
  return {reportMemberNotFound(*at, name, search.parentName()), nullptr};
}

KelvType TypeCheckerImpl::reportMemberNotFound(const parser::Node& at, const std::string& member,
                                               const std::string& parent) {
  // These names exist on JavaScript objects, so a user may expect them; they get a message of
  // their own instead of the plain one about a missing member. The set is built once, on first
  // use.
  static const std::set<std::string> javaScriptOnly{"constructor",   "toLocaleString",       "hasOwnProperty",
                                                    "isPrototypeOf", "propertyIsEnumerable", "valueOf"};
  if (javaScriptOnly.count(member) != 0) {
    return reporter.report(diag::JavaScriptMethodUnavailable, {at.getLocation()}, arg::methodFQN(member),
                           arg::classFQN(parent));
  }
  return reporter.report(diag::NoSuchMember, {at.getLocation()}, arg::parent(parent), arg::member(member));
}

// A read needs the getter, a plain assignment the setter, and an update such as `a.p += 1` both.
// The result pairs the property's value type with the accessor to use, or with null after an
// error.
MemberLookup TypeCheckerImpl::resolveProperty(parser::Node& node, const SymbolPtr& property) {
  // During the prepass no accessor is chosen and nothing is reported; the first overload merely
  // stands for the property.
  if (inPrepass) return {KelvType::noneType(), firstOverload(property)};
  const bool writeTarget = isAssignmentTarget(&node);
  const bool readModifyWrite = isReadModifyWriteTarget(&node);
  const bool needsGetter = !writeTarget || readModifyWrite;
  SymbolPtr accessor = writeTarget ? overloadChooser->chooseSetter(property) : overloadChooser->chooseGetter(property);
  // For a plain read this is the accessor already chosen, for a plain write it stays null, and
  // only an update looks up a second accessor.
  SymbolPtr getter = readModifyWrite ? overloadChooser->chooseGetter(property) : (writeTarget ? nullptr : accessor);
  // A property with only a setter may still stand as the callee of a call, and then counts as void
  // instead of being reported for its missing getter.
  if (!writeTarget && !getter && isCallee(&node)) {
    if (auto setter = overloadChooser->chooseSetter(property)) return {KelvType::voidType(), setter};
  }
  if (!accessor) {
    return {reporter.report(writeTarget ? diag::IllegalAssignment : diag::NoGetter, {node.getLocation()},
                            arg::fqn(property->name)),
            nullptr};
  }
  if (readModifyWrite && !getter) {
    return {reporter.report(diag::NoGetter, {node.getLocation()}, arg::fqn(property->name)), nullptr};
  }
  // The getter is preferred, so in an update the property has the type that is read and not the
  // one the setter accepts.
  const KelvType accessorType = TypeCreator::typeOfSymbol(getter ? *getter : *accessor);
  if (accessorType.isError()) return {KelvType::errorType(), nullptr};
  KelvType value;
  // A getter of type `() => int` gives int, its return type. A setter of type `(string) => void`
  // gives string, its first parameter, and one without parameters gives the error type.
  if (needsGetter) {
    value = accessorType.getTag() == KelvType::Callable ? accessorType.getReturnType() : accessorType;
  } else {
    auto parameters = accessorType.getTag() == KelvType::Callable ? accessorType.getParameterTypes(1) : nullptr;
    value = parameters && !parameters->empty() ? (*parameters)[0] : KelvType::errorType();
  }
  // An update uses both accessors but a node holds one symbol, so the two are wrapped in a single
  // one.
  if (readModifyWrite) return {value, std::make_shared<symbol_table::GetterAndSetter>(getter, accessor)};
  return {value, accessor};
}

// A bare reference to an overloaded function does not say which overload is meant; only a call has
// arguments to choose by. Properties are exempt, as their overloads are accessors, and so is the
// operand of an export. False means that the error has been reported.
bool TypeCheckerImpl::checkOverloadedReference(const SymbolPtr& symbol, parser::Node& node) {
  if (node.parent && node.parent->nodeKind() == parser::NodeKind::ExportStatement) return true;
  if (!symbol || symbol->kind != symbol_table::OverloadedKind) return true;
  if (modifiers.isPropertySymbol(*symbol) || isCallee(&node)) return true;
  reporter.report(diag::OverloadedFunctionReference, {node.getLocation()}, arg::fqn(symbol->name));
  return false;
}

// Expresses the type of an inherited member in terms of the current class. If `B` extends
// `A<int>`, a member that `A<T>` declares as `T` is int inside `B`. Outside a class, or for a
// member of the class itself or of an unrelated one, the type is unchanged.
KelvType TypeCheckerImpl::adaptInheritedMemberType(const SymbolPtr& symbol, const KelvType& type) {
  auto* current = symbol_table::asStruct(currentClassSymbol.get());
  if (!current || !symbol) return type;
  auto owner = getOwningStructSymbol(*symbol);
  auto* ownerStruct = symbol_table::asStruct(owner.get());
  if (!ownerStruct || ownerStruct == current || !current->inheritsFrom(ownerStruct)) return type;
  return substituteWithFirstMap(typeUtils, type, typeUtils.getBaseSubstitutionMaps(ownerStruct, current));
}

KelvType TypeCheckerImpl::typeMemberAccess(parser::MemberExpression& node, const KelvType& objectType) {
  // Static because `name` is a reference and needs something lasting to refer to when the property
  // is not an identifier.
  static const common::Atom unnamed;
  auto* property = parser::nodeAs<parser::Identifier>(node.property);
  const common::Atom& name = property ? property->name : unnamed;
  auto [type, symbol] = lookupMember(name, node, objectType);
  if (symbol) {
    // The first two checks come before the symbol is stored, so a reference they refuse does not
    // get one. The last check runs with the symbol already on the node. External and failed
    // lookups have no symbol and skip all of this.
    if (!checkOverloadedReference(symbol, node)) return KelvType::errorType();
    if (!typeReferenceChecker->checkGenericNameHasArguments(node, type)) return KelvType::errorType();
    setSymbol(node, symbol);
    if (!typeReferenceChecker->checkTypeNameUse(node, type)) return KelvType::errorType();
  }
  return type;
}

// Decides what `.` and `?.` make of the member's type. A value that may be absent demands `?.`,
// any other refuses it, and either mismatch is an error. A generic parameter with a nullable
// constraint counts as possibly absent.
KelvType TypeCheckerImpl::applyNavigationOperator(parser::MemberExpression& node, const KelvType& objectType,
                                                  const KelvType& memberType) {
  const bool optionalObject = objectType.getTag() == KelvType::Optional;
  const bool nullableParameter = objectType.getTag() == KelvType::GenericParameter && hasNullableConstraint(objectType);
  if (!optionalObject && !nullableParameter) {
    if (!node.optional) return memberType;
    return reporter.report(diag::SafeNavigationOnPlain, {node.getLocation()});
  }
  if (!node.optional) {
    return reporter.report(diag::DotOnOptional, {node.getLocation()}, arg::objectType(objectType.toMessageString()));
  }
  if (isCallee(&node)) {
    // In `a?.f()` it is the result of the call that may be absent, not the function. The
    // function's type is therefore returned unwrapped, and these two fields carry the optional
    // kind along, with 0 for a generic parameter.
    pendingOptionalCall = true;
    pendingOptionalKind = optionalObject ? objectType.getOptionalKind() : 0;
    return memberType;
  }
  // The member takes over the object's kind of optional: an int member read through an optional
  // object becomes an int that is optional in the same way.
  if (optionalObject) return TypeCreator::makeOptional(memberType, objectType.getOptionalKind());
  // If the member has the same type as the object, it is the nullable parameter itself and needs
  // no second layer.
  return memberType == objectType ? memberType : TypeCreator::makeNullable(memberType);
}

// The object decides both what the index must be and what comes out. The kinds are tested in a
// fixed order: external first, then dictionaries, then arrays, where built-in ones know their
// element type and library ones carry it as their first type argument.
KelvType TypeCheckerImpl::typeIndexAccess(const KelvType& objectType, parser::MemberExpression& node) {
  const bool externalLike = objectType.isExternalLike();
  const bool arrayLike = objectType.getTag() == KelvType::MixedArray ||
                         objectType.getTag() == KelvType::NestedExternalArray || objectType.isArray();
  const bool libraryArray = stdlib.isArrayType(objectType);
  const bool dictionary = stdlib.isDictionaryType(objectType);
  // The index is still typed, but muted, so that only the unsuitable object is reported. The block
  // ends the muting in time for that report.
  auto silentlyRejected = [this, &node]() {
    {
      auto mute = reporter.suppressDiagnostics();
      typeOfExpression(node.property);
    }
    return reporter.report(diag::IndexOperand, {node.getLocation()});
  };
  if (!externalLike && !arrayLike && !libraryArray && !dictionary) return silentlyRejected();
  // Refused with one dimension only. With two or more, the index still leads to an inner array,
  // and the access goes on.
  if (objectType.getTag() == KelvType::NestedExternalArray && objectType.getArrayDimensions() == 1) {
    return silentlyRejected();
  }
  KelvType index = typeOfExpression(node.property);
  if (index.isError()) return index;
  // The list is reduced to one type, which is stored back on the node so that the node and the
  // checks below agree.
  if (index.getTag() == KelvType::TypeList) {
    index = index.resolveTypeList();
    setType(*node.property, index);
  }
  const common::SourceLocation& indexLocation = node.property ? node.property->getLocation() : node.getLocation();
  if (externalLike) {
    if (conversionRules->isImplicitlyConvertible(index, KelvType::externalType())) return KelvType::externalType();
    return conversionRules->reportConversionError(index, KelvType::externalType(), indexLocation, reporter);
  }
  // Reached only by a plain dictionary. The key must be a string or external, so the class's
  // single relevant argument is the value type: indexing a dictionary of int gives int.
  if (dictionary && !arrayLike && !libraryArray) {
    if (!index.isPrimitiveId(StringKind) && !index.isExternal()) {
      return reporter.report(diag::DictionaryIndexType, {node.getLocation()}, arg::type(index.toMessageString()));
    }
    auto arguments = typeUtils.getTypeArgumentsAsClass(objectType);
    return arguments->empty() ? KelvType::errorType() : (*arguments)[0].type;
  }
  // What is left is an array of some sort, so the index has to convert to int. The failure is
  // reported at the index and not at the whole expression.
  if (!conversionRules->isImplicitlyConvertible(index, KelvType::intType())) {
    return conversionRules->reportConversionError(index, KelvType::intType(), indexLocation, reporter);
  }
  if (arrayLike) return objectType.getElementType();
  auto arguments = typeUtils.getTypeArgumentsAsClass(objectType);
  // A library array without type arguments has no element type to offer, so the access gets the
  // error type instead of reading an empty list.
  return arguments->empty() ? KelvType::errorType() : (*arguments)[0].type;
}

}  // namespace kelv::frontend
