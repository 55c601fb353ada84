/*
 * Finds or builds the functions that print arrays, dictionaries, function values and enumeration
 * values, and that join containers. A receiver type is brought to its wrapper class form and
 * looked up in a cache; on a miss a static function is taken from the standard library or
 * generated, and the caller gets a method forwarding to it. Most generated container functions
 * hand a library helper a converter for the element type, which may itself be generated, so nested
 * containers are resolved from the outside in. The constructor looks up the library functions
 * once, and without a standard library the public requests answer null.
 */
#include "frontend/lower/services/tostring/to_string_generator.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/dce/dce_result.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using ExpressionPtr = std::unique_ptr<parser::Expression>;
using StatementList = std::vector<std::unique_ptr<parser::Statement>>;

// Null when the symbol's node is not a function declaration, which callers take as having nothing
// to build on.
parser::FunctionDeclaration* functionOf(const SymbolPtr& symbol) {
  auto* node = parser::symbolNode(symbol);
  return parser::nodeAs<parser::FunctionDeclaration>(node);
}

// For an array this is the element type, for a function value its callable type and for an
// enumeration its enum type. A type without arguments gives a default KelvType.
KelvType firstTypeArgument(const KelvType& type) {
  const auto& arguments = type.hasTypeArguments() ? type.getTypeArguments() : nullptr;
  return arguments && !arguments->empty() ? arguments->front().type : KelvType();
}

// Looks at the raw array forms only; an array in its wrapper class form has the Struct tag and is
// not matched. A type list counts only when it resolves to an array.
bool isArrayLike(const KelvType& type) {
  switch (type.getTag()) {
    case KelvType::Array:
    case KelvType::MixedArray:
    case KelvType::NestedExternalArray:
      return true;
    case KelvType::TypeList:
      return type.resolveTypeList().isArray();
    default:
      return false;
  }
}

class ToStringGeneratorImpl final : public ToStringGenerator {
 public:
  ToStringGeneratorImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, TransformationHelper& helper,
                        TypeUnifier& unifier)
      : stdlib_(stdlib), wrappers_(wrappers), helper_(helper), creator_(helper.nodeCreator()), unifier_(unifier) {
    // Leaves all library symbols null; the public methods make the same check before they use
    // them.
    if (!stdlib_.hasStandardLibrary()) return;
    const auto array = stdlib_.getArrayClass();
    const auto dictionary = stdlib_.getDictionaryClass();
    const auto inner = stdlib_.getInnerClass();
    const KelvType external = KelvType::externalType();
    // The shape of an element converter, external to string. It serves to pick the helper
    // overloads by their parameter types.
    const KelvType converter =
        TypeCreator::makeCallable(KelvType::stringType(), {external}, {"el"}, KelvType::kNoVariadic);
    const KelvType charArray =
        array ? TypeCreator::instantiateStruct(array, KelvType::charType(), NoVariance) : KelvType();

    // Char arrays have a library function of their own. Placing it in the cache makes
    // getStaticToString find it without generating anything; if the library lacks it, the null
    // entry counts as a miss.
    if (array) staticToStrings_[charArray] = stdlib_.findMemberNamed(array, "_toStringChar", {external});
    // Keyed by the class symbol, because one helper serves all instances of the class, whatever
    // their element type.
    if (array)
      helperWithConverter_[array.get()] =
          stdlib_.findMemberNamed(array, "_helperToStringWithConverter", {external, converter});
    if (dictionary) {
      helperWithConverter_[dictionary.get()] =
          stdlib_.findMemberNamed(dictionary, "_helperToStringWithConverter", {external, converter});
    }
    if (inner) {
      trivialStaticToString_ = stdlib_.findMemberNamed(inner, "trivialStaticToString", {external});
      trivialNullableStaticToString_ = stdlib_.findMemberNamed(inner, "trivialNullableStaticToString", {external});
      charToString_ = stdlib_.findMemberNamed(inner, "charToString", {external});
      nullableCharToString_ = stdlib_.findMemberNamed(inner, "nullableCharToString", {external});
      extToString_ = stdlib_.findMemberNamed(inner, "extToString", {external});
    }
    if (array) arrayToStringTrivial_ = stdlib_.findMemberNamed(array, "_toStringTrivial", {external});
    if (dictionary)
      dictionaryToStringTrivial_ = stdlib_.findMemberNamed(dictionary, "_helperToStringTrivial", {external});
    join_ = stdlib_.getArrayJoin();
    if (array)
      staticJoins_[charArray] = stdlib_.findMemberNamed(array, "_joinChar", {external, KelvType::stringType()});
    if (array) {
      helperJoin_ =
          stdlib_.findMemberNamed(array, "_helperJoinWithConverter", {external, converter, KelvType::stringType()});
    }
  }

  // Null means that the type is no container, or that no function could be made for it. An outer
  // Optional is dropped first, so T and T? share one answer.
  SymbolPtr getToStringForType(const KelvType& type) override {
    if (!stdlib_.hasStandardLibrary()) return nullptr;
    const KelvType& bare = type.stripOptional();
    // Most receivers are no container: answered from one lookup once their type was seen.
    if (nonContainers_.count(bare) != 0) return nullptr;
    // Raw types and their wrapper class forms meet under one key, so the same container does not
    // get two methods.
    const KelvType key = wrapperForm(bare);
    if (auto found = memberToStrings_.find(key); found != memberToStrings_.end()) return found->second;
    if (!isContainer(key)) {
      // The type is stored as it came in, not in wrapper form, so the next request ends before the
      // wrapping.
      nonContainers_.insert(bare);
      return nullptr;
    }
    auto forwarder = forwarderOf(getStaticToString(key));
    // Only a success is stored; after a failure the next request tries again.
    if (forwarder) memberToStrings_[key] = forwarder;
    return forwarder;
  }

  SymbolPtr getToStringForReceiver(parser::MemberExpression& member) override {
    if (!stdlib_.hasStandardLibrary() || !member.object) return nullptr;
    return getToStringForType(global_annotation::getTypeOrNone(*member.object).stripOptional());
  }

  SymbolPtr getJoinForReceiver(parser::MemberExpression& member) override {
    if (!stdlib_.hasStandardLibrary() || !member.object) return nullptr;
    const KelvType objectType = global_annotation::getTypeOrNone(*member.object).stripOptional();
    // A member that resolves to the library's own join gets the toString method instead. The check
    // that join_ is set matters: otherwise a member without a symbol would equal a null join_ and
    // match.
    if (join_ && global_annotation::getSymbol(member) == join_) return getToStringForType(objectType);
    const KelvType key = wrappers_.hasWrapper(objectType) ? wrappers_.wrapType(objectType) : objectType;
    if (auto found = memberJoins_.find(key); found != memberJoins_.end()) return found->second;
    if (!isContainer(key)) return nullptr;
    SymbolPtr join;
    // Only the char array has an entry from the start. A null entry is treated as missing, so a
    // function is then generated.
    if (auto found = staticJoins_.find(key); found != staticJoins_.end() && found->second) {
      join = found->second;
    } else {
      join = generateStaticToString(key, Mode::Join);
      staticJoins_[key] = join;
    }
    auto forwarder = forwarderOf(join);
    if (forwarder) memberJoins_[key] = forwarder;
    return forwarder;
  }

 private:
  enum class Mode { ToString, Join };

  bool isContainer(const KelvType& type) {
    return stdlib_.isArrayType(type) || stdlib_.isDictionaryType(type) || stdlib_.isFunctionType(type) ||
           stdlib_.isEnumerationType(type);
  }

  // The wrapper class form; an optional keeps its kind around the wrapped inner type.
  KelvType wrapperForm(const KelvType& type) {
    if (type.getTag() == KelvType::Optional) return wrappers_.wrapKeepingOptional(type);
    return wrappers_.hasWrapper(type) ? wrappers_.wrapType(type) : type;
  }

  // Elements that print right through their own toString.
  bool isTrivialElementType(KelvType type) {
    if (stdlib_.isDictionaryType(type)) return !unifier_.isApartFromObject(type);
    // Peels array layers until something else is left. Int[][] goes to Int[] and then Int, which
    // is trivial; Char[][] ends at Char, which is not. A struct ends the loop as trivial at
    // whatever depth it appears.
    for (;;) {
      if (type.getTag() == KelvType::Struct) return true;
      if (!isArrayLike(type)) break;
      // A type list has to be resolved first, as the element type is that of the array it stands
      // for.
      type = (type.getTag() == KelvType::TypeList ? type.resolveTypeList() : type).getElementType();
      // A dictionary inside an array follows the same rule as one given directly: it is trivial
      // unless the unifier holds it apart from Object.
      if (stdlib_.isDictionaryType(type)) return !unifier_.isApartFromObject(type);
    }
    if (type.isPrimitiveId(CharKind) || type.isExternalOrReturnsExternal()) return false;
    switch (type.getTag()) {
      case KelvType::Callable:
      case KelvType::Enum:
      case KelvType::Optional:
        return false;
      default:
        return true;
    }
  }

  // The order matters. Optional types are not trivial, so Int? passes the plain check and is
  // caught by the one on its stripped type, while Char? must be caught before that by its own
  // converter. Enums, callables and containers of non-trivial elements reach the last line.
  SymbolPtr getConverter(const KelvType& element) {
    const bool optional = element.getTag() == KelvType::Optional;
    if (element.isExternalOrReturnsExternal()) return extToString_;
    if (element.isPrimitiveId(CharKind)) return charToString_;
    if (optional && element.stripOptional().isPrimitiveId(CharKind)) return nullableCharToString_;
    if (isTrivialElementType(element)) return trivialStaticToString_;
    if (optional && isTrivialElementType(element.stripOptional())) return trivialNullableStaticToString_;
    // Here the search goes one layer down. For Char[][] the element is Char[], whose wrapper form
    // is the char array entered in the constructor, so its library function becomes the converter.
    return getStaticToString(wrapperForm(element));
  }

  SymbolPtr getStaticToString(const KelvType& type) {
    if (auto found = staticToStrings_.find(type); found != staticToStrings_.end() && found->second) {
      return found->second;
    }
    auto generated = generateStaticToString(type, Mode::ToString);
    // Written through a fresh lookup, since generating may have added entries for inner types in
    // the meantime.
    staticToStrings_[type] = generated;
    return generated;
  }

  SymbolPtr generateStaticToString(const KelvType& type, Mode mode) {
    const KelvType stripped = type.stripOptional();
    const KelvType argument = firstTypeArgument(stripped);
    // Enumerations and function values get bodies of their own, and arrays or dictionaries of
    // trivial elements use a ready library function. If none of these yields a symbol, or a join
    // is wanted, the route through a converter is taken.
    if (mode == Mode::ToString) {
      SymbolPtr special;
      if (stdlib_.isEnumerationType(stripped)) {
        special = generateEnumToString(argument);
      } else if (stdlib_.isFunctionType(stripped)) {
        special = generateFunctionToString(argument);
      } else if (stdlib_.isArrayType(type) && isTrivialElementType(argument)) {
        special = arrayToStringTrivial_;
      } else if (stdlib_.isDictionaryType(type) && isTrivialElementType(argument)) {
        special = dictionaryToStringTrivial_;
      }
      if (special) return special;
    }
    return generateWithConverter(type, stripped, argument, mode);
  }

  // A static member of the container's class: return H(unsafe_cast<external>(a0), K[, separator]);
  SymbolPtr generateWithConverter(const KelvType& type, const KelvType& stripped, const KelvType& argument, Mode mode) {
    // The new function is placed in the container's class, so a type that is no struct has no
    // owner and gives null.
    const auto owner = stripped.getTag() == KelvType::Struct ? stripped.getSymbol() : nullptr;
    if (!owner) return nullptr;
    // May generate the function for the element type first, which finishes before this one is
    // started.
    const SymbolPtr converter = getConverter(argument);
    SymbolPtr helper = helperJoin_;
    if (mode == Mode::ToString) {
      const auto found = helperWithConverter_.find(owner.get());
      // toString needs the helper of the particular class, while joins use the one array helper
      // for any owner.
      helper = found == helperWithConverter_.end() ? nullptr : found->second;
    }
    auto* helperDeclaration = functionOf(helper);
    // Without a helper declaration or a converter there is no call to write; the null travels up
    // and the receiver gets no method.
    if (!helperDeclaration || !converter) return nullptr;
    const KelvType helperType = TypeCreator::typeOfSymbolPtr(helper);
    // The helper's declared parameter decides the cast, and external is assumed when it declares
    // none.
    const KelvType firstParameter =
        helperType.getParameterCount() > 0 ? helperType.getParameterTypes(1)->front() : KelvType::externalType();
    TypeVector parameters{type};
    if (mode == Mode::Join) parameters.push_back(KelvType::stringType());
    const KelvType functionType = TypeCreator::makeCallableUnnamed(
        KelvType::stringType(), std::make_shared<const TypeVector>(parameters), KelvType::kNoVariadic);
    SymbolPtr made;
    // For Char[][] this makes return _helperToStringWithConverter(unsafe_cast<external>(a0),
    // _toStringChar); and a join passes its second parameter on as the separator. The builder
    // holds the locals by reference, so it must not run after this method returns.
    helper_.createFunction(
        made, functionType, owner,
        [&](parser::FunctionDeclaration* function, std::weak_ptr<symbol_table::Scope> scope) {
          std::vector<ExpressionPtr> arguments;
          ExpressionPtr value = parameterIdentifier(*function, 0, scope);
          // The cast is left out when the parameter already has the type the helper takes.
          if (global_annotation::getTypeOrNone(*value) != firstParameter) {
            value = helper_.createUnsafeCast(std::move(value), firstParameter);
          }
          arguments.push_back(std::move(value));
          arguments.push_back(creator_.createQualifiedReference(converter, scope));
          if (mode == Mode::Join) arguments.push_back(parameterIdentifier(*function, 1, scope));
          auto call = creator_.createCallExpression(creator_.createQualifiedReference(helper, scope),
                                                    std::move(arguments), helperType.getReturnType());
          return returnBlock(std::move(call), scope);
        },
        TransformationHelper::kForceInline | TransformationHelper::kStatic | TransformationHelper::kDontCauseSplit);
    return made;
  }

  // switch (el) { case 0: return 'A'; ...; default: return '' + el; }
  SymbolPtr generateEnumToString(const KelvType& enumType) {
    const KelvType stripped = enumType.stripOptional();
    const auto owner = stdlib_.getEnumerationClass();
    // Null here is not final: generateStaticToString then tries the converter route.
    if (stripped.getTag() != KelvType::Enum || !owner) return nullptr;
    auto* declaration = parser::symbolNode(*stripped.getEnumObj().symbol);
    auto* enumeration = parser::nodeAs<parser::EnumDeclaration>(declaration);
    if (!enumeration) return nullptr;
    const KelvType functionType =
        TypeCreator::makeCallable(KelvType::stringType(), {enumType}, {"el"}, KelvType::kNoVariadic);
    SymbolPtr made;
    helper_.createFunction(
        made, functionType, owner,
        [&](parser::FunctionDeclaration* function, std::weak_ptr<symbol_table::Scope> scope) {
          StatementList statements;
          const auto parameter = getParameterSymbol(function->params.front().get());
          // An optional value is tested for null before the switch, where null would otherwise
          // fall to the default case.
          if (enumType.getTag() == KelvType::Optional)
            statements.push_back(helper_.createNullTextReturn(parameter, scope));
          std::vector<std::unique_ptr<parser::SwitchCase>> cases;
          for (auto& member : enumeration->members) {
            const auto value = member->init ? getIntegerLiteralValue(*member->init) : std::nullopt;
            // A member without an integer literal as its value, or without a name, gets no case
            // and prints through the default one. With A = 0 and B = 1 there are two cases, and
            // the value 7 gives the text 7.
            if (!value || !member->name) continue;
            StatementList body;
            body.push_back(
                creator_.createReturnStatement(creator_.createStringLiteral(member->name->name.str(), scope), scope));
            // The case literal carries the enum type without its Optional, even when the parameter
            // is optional.
            cases.push_back(creator_.createSwitchCase(creator_.createNumericLiteral(*value, scope, stripped),
                                                      std::move(body), scope));
          }
          // A value outside the members still gives a text: its number.
          StatementList fallback;
          // Adding the value to an empty string turns it into text.
          auto number = creator_.createBinaryExpression(
              parser::BinaryExpression::Add, creator_.createEmptyStringLiteral(scope),
              creator_.createSymbolIdentifierExpression(parameter, scope), KelvType::stringType());
          fallback.push_back(creator_.createReturnStatement(std::move(number), scope));
          // A case with a null test is the default one.
          cases.push_back(creator_.createSwitchCase(nullptr, std::move(fallback), scope));
          statements.push_back(creator_.createSwitchStatement(
              creator_.createSymbolIdentifierExpression(parameter, scope), std::move(cases)));
          return creator_.createBlockStatement(std::move(statements), scope);
        },
        TransformationHelper::kStatic);
    return made;
  }

  // A function value prints as its type followed by " { ... }".
  SymbolPtr generateFunctionToString(const KelvType& callableType) {
    const auto owner = stdlib_.getFunctionClass();
    if (!owner || callableType.isNone()) return nullptr;
    const bool optional = callableType.getTag() == KelvType::Optional;
    const KelvType functionType =
        TypeCreator::makeCallable(KelvType::stringType(), {callableType}, {"el"}, KelvType::kNoVariadic);
    // The text is fixed when the function is generated and depends on the type alone, so two
    // different functions of one type print the same.
    const std::string text = callableType.stripOptional().toString() + " { ... }";
    std::uint32_t options = TransformationHelper::kStatic;
    // Without an Optional the body is a single return. The optional form has a null test in front
    // of it and gets neither option.
    if (!optional) options |= TransformationHelper::kForceInline | TransformationHelper::kDontCauseSplit;
    SymbolPtr made;
    helper_.createFunction(
        made, functionType, owner,
        [&](parser::FunctionDeclaration* function, std::weak_ptr<symbol_table::Scope> scope) {
          StatementList statements;
          if (optional) {
            statements.push_back(
                helper_.createNullTextReturn(getParameterSymbol(function->params.front().get()), scope));
          }
          statements.push_back(creator_.createReturnStatement(creator_.createStringLiteral(text, scope), scope));
          return creator_.createBlockStatement(std::move(statements), scope);
        },
        options);
    return made;
  }

  // Receivers need a method, while the generated and library functions are static and take the
  // container as a parameter; the forwarding method bridges the two. A missing static function
  // gives null.
  SymbolPtr forwarderOf(const SymbolPtr& staticFunction) {
    auto* declaration = functionOf(staticFunction);
    if (!declaration) return nullptr;
    SymbolPtr forwarder;
    helper_.createForwardingMethod(forwarder, *declaration);
    return forwarder;
  }

  ExpressionPtr parameterIdentifier(parser::FunctionDeclaration& function, std::size_t index,
                                    const std::weak_ptr<symbol_table::Scope>& scope) {
    // The index is not checked, so it must be below the number of parameters; index 1 is asked for
    // only in join mode, where two were declared.
    return creator_.createSymbolIdentifierExpression(getParameterSymbol(function.params[index].get()), scope);
  }

  std::unique_ptr<parser::BlockStatement> returnBlock(ExpressionPtr value,
                                                      const std::weak_ptr<symbol_table::Scope>& scope) {
    StatementList statements;
    statements.push_back(creator_.createReturnStatement(std::move(value), scope));
    return creator_.createBlockStatement(std::move(statements), scope);
  }

  // These are references, so the objects behind them must outlive the generator.
  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrappers_;
  TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  TypeUnifier& unifier_;
  SymbolPtr join_;
  // Forwarding methods by receiver type, in wrapper form with the outer Optional removed.
  std::unordered_map<KelvType, SymbolPtr> memberToStrings_;
  // Receiver types (Optional stripped) whose wrapper form is no container.
  std::unordered_set<KelvType> nonContainers_;
  // Static functions by container type. Unlike the receiver map this one may hold optional keys,
  // since an element type keeps its Optional and needs a null test in its function.
  std::unordered_map<KelvType, SymbolPtr> staticToStrings_;
  // The key is a bare pointer that does not keep the class symbol alive.
  std::unordered_map<const symbol_table::Symbol*, SymbolPtr> helperWithConverter_;
  std::unordered_map<KelvType, SymbolPtr> memberJoins_;
  // Kept apart from staticToStrings_, because a join for the same type takes a separator as well.
  std::unordered_map<KelvType, SymbolPtr> staticJoins_;
  SymbolPtr helperJoin_;
  SymbolPtr trivialStaticToString_;
  SymbolPtr trivialNullableStaticToString_;
  SymbolPtr charToString_;
  SymbolPtr nullableCharToString_;
  SymbolPtr extToString_;
  SymbolPtr arrayToStringTrivial_;
  SymbolPtr dictionaryToStringTrivial_;
};

}  // namespace

// The library lookups happen in the constructor and are not repeated, so the standard library
// symbols must be in place before this call.
std::unique_ptr<ToStringGenerator> ToStringGenerator::create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                             TransformationHelper& context, TypeUnifier& unifier) {
  return std::make_unique<ToStringGeneratorImpl>(stdlib, wrappers, context, unifier);
}

}  // namespace kelv::frontend
