// Literals, names, member accesses, calls and operators of the typed node builder.
#include "frontend/lower/kit/typed_node_creator.h"

#include <stdexcept>
#include <string_view>

#include "common/string_utils.h"
#include "frontend/lower/kit/stamped_node.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/text_helpers.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;

namespace {

// ScopeOf lets one body serve callers that hold a ScopeRef and callers that pass on a node's
// ScopeHandle; the other helper templates here do the same.
template <typename ScopeOf>
std::unique_ptr<parser::IdentifierType> typeReference(const parser::NodeCreator& creator, const KelvType& type,
                                                      const ScopeOf& scope) {
  // The identifier's text is the atom table's fake type name, the same for int as for a class.
  // What the reference means is held by the stamped type and, for a struct type, by the symbol, so
  // code that reads such a node must go by those and not by its name.
  auto node =
      stamped(creator.createIdentifierType(common::AtomTable::current().fakeTypeName(), true, false), scope, type);
  // Other types get no symbol here even if they could give one, and a struct type without a symbol
  // is left with its type alone.
  if (type.isStruct()) {
    if (auto symbol = type.getSymbol()) ga::setSymbol(*node, symbol);
  }
  return node;
}

// Gives a reference, not a copy. Callers that move the node into a new one and still need its type
// copy it into a KelvType first.
const KelvType& typeOf(const parser::Node& node) { return ga::getTypeOrNone(node); }

// The last part of a dotted name, read in place.
std::string_view lastPartOf(const std::string& name) {
  // The result points into the caller's string, so that string must outlive it; a temporary must
  // not be passed in and the view kept. For "a.b.c" rfind finds the dot at 3 and the view is "c".
  const std::string_view text(name);
  const auto dot = text.rfind('.');
  // A name without a dot is returned whole, and one that ends in a dot gives an empty view.
  return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

// An identifier named by a text read in place: a symbol's name is interned without a copy of
// its last part being made first.
template <typename ScopeOf>
std::unique_ptr<parser::Identifier> typedIdentifier(const parser::NodeCreator& creator, const common::Atom& name,
                                                    bool isReference, const ScopeOf& scope, const KelvType& type,
                                                    const std::shared_ptr<symbol_table::Symbol>& symbol) {
  auto identifier = stamped(creator.createIdentifier(name, isReference), scope, type);
  // With a null symbol the node is left without a symbol annotation, which is how property names
  // of member accesses are made: there the access node carries the symbol instead.
  if (symbol) ga::setSymbol(*identifier, symbol);
  return identifier;
}

// The literal of the value's magnitude, its text given as an atom.
template <typename ScopeOf>
TypedNodeCreator::ExpressionPtr numericLiteral(const parser::NodeCreator& creator, std::int64_t value,
                                               const common::Atom& magnitudeText, const ScopeOf& scope,
                                               const KelvType& type) {
  // A none type means the caller did not choose, and the literal becomes an int.
  const KelvType& literalType = type.isNone() ? KelvType::intType() : type;
  TypedNodeCreator::ExpressionPtr literal = stamped(creator.createNumericLiteral(magnitudeText), scope, literalType);
  if (value >= 0) return literal;
  // A negative value becomes two nodes, both with the same type: -5 is a Minus over the literal
  // "5". This is why the result is a plain expression pointer and not a NumericLiteral, and
  // callers must not assume the narrower class.
  return stamped(creator.createUnaryExpression(parser::UnaryExpression::Minus, std::move(literal)), scope, literalType);
}

// The source form is quoted in place and moved into the node: a literal made here costs one
// copy of its text, not the three the temporaries of a concatenation would.
template <typename ScopeOf>
std::unique_ptr<parser::StringLiteral> stringLiteral(const parser::NodeCreator& creator, const std::string& value,
                                                     const ScopeOf& scope) {
  // raw refers to a field of the node, so all work on it is done before the node is moved into
  // stamped. The quotes go on after the escaping so that they are not put through it themselves:
  // the value ab ends as 'ab'.
  auto literal = creator.createStringLiteral(value, std::string());
  std::string& raw = literal->raw;
  raw = parser::escapeJsStringLiteral(value);
  raw.insert(raw.begin(), '\'');
  raw += '\'';
  return stamped(std::move(literal), scope, KelvType::stringType());
}

// The class symbol serves twice, as the source of the type and as the node's symbol annotation. A
// null one is accepted and leaves the annotation out.
template <typename ScopeOf>
std::unique_ptr<parser::ThisExpression> thisExpression(const parser::NodeCreator& creator,
                                                       const std::shared_ptr<symbol_table::Symbol>& classSymbol,
                                                       const ScopeOf& scope) {
  auto node = stamped(creator.createThisExpression(), scope, TypeCreator::typeOfSymbolPtr(classSymbol));
  if (classSymbol) ga::setSymbol(*node, classSymbol);
  return node;
}

// Picks the scope for a call whose caller may have none to give. A weak pointer that was never set
// and one whose scope is gone both count as expired and fall back to the first argument's scope.
std::weak_ptr<symbol_table::Scope> firstScopeOr(const std::weak_ptr<symbol_table::Scope>& scope,
                                                const TypedNodeCreator::ExpressionList& arguments,
                                                const char* operation) {
  if (!scope.expired()) return scope;
  // Just the first argument is looked at. A null in front throws even if later arguments have a
  // scope, since a node without any scope would otherwise be built.
  if (arguments.empty() || !arguments.front()) {
    throw std::logic_error(std::string(operation) + ": no scope and no argument to take it from");
  }
  // Read from the argument while the list still owns it, so callers must call this before they
  // move the list into the new node.
  return arguments.front()->scope;
}

}  // namespace

// The creator is set up with LinkParents, and the builders below rely on it: they move children
// into new nodes without setting any parent link by hand. The four references are kept as plain
// pointers, so those objects must outlive this one.
TypedNodeCreator::TypedNodeCreator(StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                                   TransformUtils& utils)
    : creator_({parser::NodeCreator::LinkParents}),
      stdlib_(&stdlib),
      modifiers_(&modifiers),
      typeUtils_(&typeUtils),
      utils_(&utils) {}

TypedNodeCreator::~TypedNodeCreator() = default;

symbol_table::ScopeHandle TypedNodeCreator::scopeHandle(const ScopeRef& scope) {
  symbol_table::ScopeHandle handle;
  handle = scope;
  return handle;
}

// Sets the link alone. Putting the child into the parent's slot or list is a separate step for the
// caller.
void TypedNodeCreator::setParent(parser::Node& parent, parser::Node& child) const {
  parser::setParent(creator_, &parent, &child);
}

// Takes names ahead of use through makeInternalName, so each one is used up as if a node had been
// made with it. Handed later to replayInternalNames, they come out again in the same order.
std::vector<std::string> TypedNodeCreator::drawInternalNames(std::size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) names.push_back(makeInternalName());
  return names;
}

// Replaces the list and starts from its head; names left over from an earlier list are dropped.
// Both makers below share the one position: after a replay of "<x" and "<y", a call of
// makeInternalName gives "<x" and a following makeInternalAtom gives "<y".
void TypedNodeCreator::replayInternalNames(std::vector<std::string> names) {
  replay_ = std::move(names);
  replayed_ = 0;
}

std::string TypedNodeCreator::makeInternalName() {
  // A replayed name is returned as it was stored, prefix included, and the counter does not move.
  // Fresh names therefore go on from where they stood before the replay.
  if (replaying()) return replay_[replayed_++];
  const std::string& shortName = advanceShortName(counter_);
  std::string name;
  name.reserve(shortName.size() + 1);
  name += '<';
  name += shortName;
  return name;
}

// Draws from the same sequence as makeInternalName, so mixing the two gives no name twice from the
// counter. The two must keep building the same text, or names would depend on which one was
// called.
common::Atom TypedNodeCreator::makeInternalAtom() {
  if (replaying()) return common::Atom(replay_[replayed_++]);
  const std::string& shortName = advanceShortName(counter_);
  char text[32];
  // The buffer holds the '<' and up to 31 characters. A short name of 31 fills all 32 bytes, which
  // is enough because the view carries its length and no terminator is written; one of 32 or more
  // goes through a string.
  if (shortName.size() >= sizeof text) return common::Atom("<" + shortName);
  text[0] = '<';
  shortName.copy(text + 1, shortName.size());
  return common::Atom(std::string_view(text, shortName.size() + 1));
}

// Gives the digits without the sign, which numericLiteral adds back as a Minus node. -5 gives "5",
// and the lowest 64-bit value gives "9223372036854775808", which no std::int64_t could hold.
common::Atom TypedNodeCreator::magnitudeText(std::int64_t value) {
  // Unsigned negation keeps the most negative value representable.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Magnitudes below the table's size come from its ready atoms without a string being made. The
  // bound must stay exclusive to match the table: kSmallNumbers itself already goes through
  // to_string.
  if (magnitude >= common::AtomTable::kSmallNumbers) return common::Atom(std::to_string(magnitude));
  return common::AtomTable::current().smallNumber(magnitude);
}

// Only the last part of a dotted name is interned, so symbols "a.f" and "b.f" give the same atom
// and are told apart by the symbol annotation. A null symbol gives a default atom.
common::Atom TypedNodeCreator::symbolName(const SymbolPtr& symbol) {
  return symbol ? symbolNames_.intern(lastPartOf(symbol->name)) : common::Atom();
}

// Literals

std::unique_ptr<parser::BooleanLiteral> TypedNodeCreator::createBooleanLiteral(bool value, const ScopeRef& scope) {
  return stamped(creator_.createBooleanLiteral(value), scope, KelvType::boolType());
}

std::unique_ptr<parser::CharLiteral> TypedNodeCreator::createCharLiteral(char value, const ScopeRef& scope) {
  return stamped(creator_.createCharLiteral(value), scope, KelvType::charType());
}

// A none type makes an int literal. For a negative value the returned node is a UnaryExpression
// and not a literal.
TypedNodeCreator::ExpressionPtr TypedNodeCreator::createNumericLiteral(std::int64_t value, const ScopeRef& scope,
                                                                       const KelvType& type) {
  return numericLiteral(creator_, value, magnitudeText(value), scope, type);
}

std::unique_ptr<parser::StringLiteral> TypedNodeCreator::createStringLiteral(const std::string& value,
                                                                             const ScopeRef& scope) {
  return stringLiteral(creator_, value, scope);
}

// The raw text is passed in ready quoted, so the escaping and quoting of stringLiteral are not
// run.
std::unique_ptr<parser::StringLiteral> TypedNodeCreator::createEmptyStringLiteral(const ScopeRef& scope) {
  return stamped(creator_.createStringLiteral("", "''"), scope, KelvType::stringType());
}

std::unique_ptr<parser::StringLiteral> TypedNodeCreator::createEmptyStringLiteral(const ScopeHandle& scope) {
  return stamped(creator_.createStringLiteral("", "''"), scope, KelvType::stringType());
}

std::unique_ptr<parser::NullLiteral> TypedNodeCreator::createNullLiteral(const ScopeRef& scope) {
  return stamped(creator_.createNullLiteral(), scope, KelvType::nullType());
}

// The literal is typed void; there is no type of its own for undefined here.
std::unique_ptr<parser::UndefinedLiteral> TypedNodeCreator::createUndefinedLiteral(const ScopeRef& scope) {
  return stamped(creator_.createUndefinedLiteral(), scope, KelvType::voidType());
}

// The same given a node's scope handle

std::unique_ptr<parser::BooleanLiteral> TypedNodeCreator::createBooleanLiteral(bool value, const ScopeHandle& scope) {
  // This overload and the ScopeRef one above each spell out the node and its type, as do those for
  // null and undefined, so a change of type has to be made in both. Numbers, strings, identifiers
  // and this go through a shared helper instead.
  return stamped(creator_.createBooleanLiteral(value), scope, KelvType::boolType());
}

TypedNodeCreator::ExpressionPtr TypedNodeCreator::createNumericLiteral(std::int64_t value, const ScopeHandle& scope,
                                                                       const KelvType& type) {
  return numericLiteral(creator_, value, magnitudeText(value), scope, type);
}

std::unique_ptr<parser::StringLiteral> TypedNodeCreator::createStringLiteral(const std::string& value,
                                                                             const ScopeHandle& scope) {
  return stringLiteral(creator_, value, scope);
}

std::unique_ptr<parser::NullLiteral> TypedNodeCreator::createNullLiteral(const ScopeHandle& scope) {
  return stamped(creator_.createNullLiteral(), scope, KelvType::nullType());
}

std::unique_ptr<parser::UndefinedLiteral> TypedNodeCreator::createUndefinedLiteral(const ScopeHandle& scope) {
  return stamped(creator_.createUndefinedLiteral(), scope, KelvType::voidType());
}

// The name is used whole, dots included. For the last part of a symbol's name, use
// createSymbolIdentifier.
std::unique_ptr<parser::Identifier> TypedNodeCreator::createIdentifier(const std::string& name, bool isReference,
                                                                       const ScopeHandle& scope, const KelvType& type,
                                                                       const SymbolPtr& symbol) {
  return typedIdentifier(creator_, common::Atom(name), isReference, scope, type, symbol);
}

std::unique_ptr<parser::IdentifierType> TypedNodeCreator::createTypeReference(const KelvType& type,
                                                                              const ScopeHandle& scope) {
  return typeReference(creator_, type, scope);
}

// Tolerates a null symbol, which gives an identifier with a default atom as its name and no
// symbol. createQualifiedReference throws in that case.
std::unique_ptr<parser::Identifier> TypedNodeCreator::createSymbolIdentifier(const SymbolPtr& symbol,
                                                                             const ScopeHandle& scope) {
  return typedIdentifier(creator_, symbolName(symbol), true, scope, TypeCreator::typeOfSymbolPtr(symbol), symbol);
}

TypedNodeCreator::ExpressionPtr TypedNodeCreator::createSymbolIdentifierExpression(const SymbolPtr& symbol,
                                                                                   const ScopeHandle& scope) {
  return createSymbolIdentifier(symbol, scope);
}

std::unique_ptr<parser::ThisExpression> TypedNodeCreator::createThisExpression(const SymbolPtr& classSymbol,
                                                                               const ScopeHandle& scope) {
  return thisExpression(creator_, classSymbol, scope);
}

// Names and references

std::unique_ptr<parser::Identifier> TypedNodeCreator::createIdentifier(const std::string& name, bool isReference,
                                                                       const ScopeRef& scope, const KelvType& type,
                                                                       const SymbolPtr& symbol) {
  return typedIdentifier(creator_, common::Atom(name), isReference, scope, type, symbol);
}

// Each call uses up one internal name. To refer to the same variable again, reuse the name of the
// identifier returned here, since a second call gives another.
std::unique_ptr<parser::Identifier> TypedNodeCreator::createInternalIdentifier(bool isReference, const ScopeRef& scope,
                                                                               const KelvType& type,
                                                                               const SymbolPtr& symbol) {
  return typedIdentifier(creator_, makeInternalAtom(), isReference, scope, type, symbol);
}

std::unique_ptr<parser::Identifier> TypedNodeCreator::createSymbolIdentifier(const SymbolPtr& symbol,
                                                                             const ScopeRef& scope) {
  return typedIdentifier(creator_, symbolName(symbol), true, scope, TypeCreator::typeOfSymbolPtr(symbol), symbol);
}

TypedNodeCreator::ExpressionPtr TypedNodeCreator::createSymbolIdentifierExpression(const SymbolPtr& symbol,
                                                                                   const ScopeRef& scope) {
  return createSymbolIdentifier(symbol, scope);
}

// Builds the full dotted path to a symbol from the outside in. For "N.C" the first round makes the
// identifier N, and the second wraps it as the object of a member expression with the property C,
// so the outermost node stands for the symbol itself.
TypedNodeCreator::ExpressionPtr TypedNodeCreator::createQualifiedReference(const SymbolPtr& symbol,
                                                                           const ScopeRef& scope) {
  if (!symbol) throw std::logic_error("createQualifiedReference: no symbol");
  // Static methods and fields are referred to by the last part of their name alone, with no path
  // in front.
  if (isStaticMethodOrFieldSymbol(*symbol, *modifiers_)) return createSymbolIdentifier(symbol, scope);
  const std::vector<std::string> parts = common::split(symbol->name, '.');
  // The list is matched with the name parts by index, so it has to run from the outermost
  // declaration inwards.
  const auto enclosing = parser::collectEnclosingDeclarations(symbol);
  ExpressionPtr result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Fewer enclosing declarations than name parts: the rest stand for the symbol itself.
    const SymbolPtr& part = i < enclosing.size() ? enclosing[i] : symbol;
    // Each step has the type of its own declaration, not that of the final symbol: in "N.C" the
    // node for N has N's type.
    const KelvType type = TypeCreator::typeOfSymbolPtr(part);
    if (!result) {
      result = createIdentifier(parts[i], true, scope, type, part);
      continue;
    }
    // The property is made as a non-reference and without a symbol. The symbol goes on the member
    // expression around it, the node that stands for the whole path so far.
    auto property = createIdentifier(parts[i], false, scope, type);
    auto member =
        stamped(creator_.createMemberExpression(parser::MemberExpression::Dot, std::move(result), std::move(property)),
                scope, type);
    // An entry among the enclosing declarations may be null; that step then has a type but no
    // symbol.
    if (part) ga::setSymbol(*member, part);
    result = std::move(member);
  }
  // Reached when the split gives no parts. The caller still gets a node with the symbol and its
  // type rather than a null pointer.
  if (!result) result = createIdentifier(std::string(), true, scope, TypeCreator::typeOfSymbolPtr(symbol), symbol);
  return result;
}

std::unique_ptr<parser::IdentifierType> TypedNodeCreator::createTypeReference(const KelvType& type,
                                                                              const ScopeRef& scope) {
  return typeReference(creator_, type, scope);
}

// A class type without arguments gives the bare reference. For Box<int> the reference to Box is
// wrapped in a generic instantiation with one type argument. A type without a symbol throws in
// createQualifiedReference.
TypedNodeCreator::ExpressionPtr TypedNodeCreator::createClassTypeReference(const KelvType& classType,
                                                                           const ScopeRef& scope) {
  SymbolPtr classSymbol = classType.getSymbol();
  ExpressionPtr reference = createQualifiedReference(classSymbol, scope);
  if (!classType.hasTypeArguments()) return reference;
  std::vector<std::unique_ptr<parser::Type>> arguments;
  // Each argument becomes a single type reference stamped with its full type, so for Box<Box<int>>
  // the inner Box<int> is one node and is not expanded into an instantiation of its own.
  for (const auto& argument : *classType.getTypeArguments())
    arguments.push_back(createTypeReference(argument.type, scope));
  auto instantiation = stamped(creator_.createGenericInstantiationWithTypes(std::move(reference), std::move(arguments)),
                               scope, classType);
  // The wrapper repeats the symbol of the reference inside it, so code that asks the outer node
  // for its class need not look through it.
  ga::setSymbol(*instantiation, classSymbol);
  return instantiation;
}

std::unique_ptr<parser::ThisExpression> TypedNodeCreator::createThisExpression(const SymbolPtr& classSymbol,
                                                                               const ScopeRef& scope) {
  return thisExpression(creator_, classSymbol, scope);
}

// For a this that belongs to no known class: it has the external type and no symbol.
std::unique_ptr<parser::ThisExpression> TypedNodeCreator::createExternalThisExpression(const ScopeRef& scope) {
  return stamped(creator_.createThisExpression(), scope, KelvType::externalType());
}

std::unique_ptr<parser::MemberExpression> TypedNodeCreator::createThisMemberReference(const SymbolPtr& member,
                                                                                      const ScopeRef& scope) {
  // Climbs the parent links from the member's declaration to the nearest class around it, so those
  // links must be in place. A member of a class nested in another gets the inner class.
  auto* node = parser::symbolNode(member);
  while (node && node->nodeKind() != NodeKind::ClassDeclaration) node = node->parent;
  if (!node) throw std::logic_error("createThisMemberReference: the member is not declared in a class");
  auto& declaration = parser::nodeCast<parser::ClassDeclaration>(*node);
  // No type is passed, so createSymbolReference works it out from the member and the class type of
  // this.
  return createSymbolReference(createThisExpression(declaration.getSymbol(), scope), member);
}

// Member accesses, calls and instantiations

std::unique_ptr<parser::MemberExpression> TypedNodeCreator::createMemberAccess(ExpressionPtr object,
                                                                               const std::string& name,
                                                                               const KelvType& type) {
  // Refers to the scope inside the object node. Moving the unique_ptr moves only the pointer, and
  // the new expression takes the node over, so the reference is still good when stamped reads it.
  // The other builders that take a scope from an operand rely on the same thing, so the operand
  // must not be null.
  const symbol_table::ScopeHandle& scope = object->scope;
  auto property = stamped(creator_.createIdentifier(name, false), scope, type);
  return stamped(creator_.createMemberExpression(parser::MemberExpression::Dot, std::move(object), std::move(property)),
                 scope, type);
}

// The computed form, object[property]. The type is taken as given: a none type stays none and is
// not worked out from the object.
std::unique_ptr<parser::MemberExpression> TypedNodeCreator::createMemberExpression(ExpressionPtr object,
                                                                                   ExpressionPtr property,
                                                                                   const KelvType& type) {
  const symbol_table::ScopeHandle& scope = object->scope;
  return stamped(
      creator_.createMemberExpression(parser::MemberExpression::Computed, std::move(object), std::move(property)),
      scope, type);
}

// With a none type the member's declared type is used, with the object's type arguments put in:
// for a field of type T on a Box<string>, the map takes T to string. A type passed by the caller
// is used untouched, without substitution.
std::unique_ptr<parser::MemberExpression> TypedNodeCreator::createSymbolReference(ExpressionPtr object,
                                                                                  const SymbolPtr& member,
                                                                                  const KelvType& type) {
  KelvType memberType = type;
  if (memberType.isNone()) {
    memberType = TypeCreator::typeOfSymbolPtr(member);
    // Must run before the object is moved below, since its type is read here. Without a map the
    // declared type stands.
    if (auto map = typeUtils_->getSubstitutionMap(typeOf(*object))) {
      memberType = typeUtils_->substituteGenericArguments(memberType, map);
    }
  }
  // A missing or nameless member still needs a property name, so an internal one is drawn. That
  // advances the name sequence, or the replay position.
  const common::Atom name = member && !member->name.empty() ? symbolName(member) : makeInternalAtom();
  const symbol_table::ScopeHandle& scope = object->scope;
  auto property = typedIdentifier(creator_, name, false, scope, memberType, nullptr);
  auto access =
      stamped(creator_.createMemberExpression(parser::MemberExpression::Dot, std::move(object), std::move(property)),
              scope, memberType);
  // The symbol goes on the access and not on the property, as in createQualifiedReference, so
  // lookups have to ask the member expression.
  if (member) ga::setSymbol(*access, member);
  return access;
}

// The call's type follows from the two steps: a method returning T, reached through a Box<string>,
// is first given a substituted callable type, and the call then takes the return type string from
// it.
std::unique_ptr<parser::CallExpression> TypedNodeCreator::createSymbolCall(ExpressionPtr object,
                                                                           const SymbolPtr& member,
                                                                           ExpressionList arguments) {
  return createCallExpression(createSymbolReference(std::move(object), member), std::move(arguments));
}

std::unique_ptr<parser::CallExpression> TypedNodeCreator::createThisMethodCall(const SymbolPtr& method,
                                                                               ExpressionList arguments,
                                                                               const ScopeRef& scope,
                                                                               const KelvType& type) {
  // The scope is settled while the arguments are still here; they are moved into the call at the
  // end.
  const ScopeRef callScope = firstScopeOr(scope, arguments, "createThisMethodCall");
  // The owner class comes from the annotation on the method's declaration. Without a method, a
  // declaration or an owner, this is built with a null class symbol and the call is still made.
  const SymbolPtr* owner = method && method->node ? ga::findOwnerClass(*parser::symbolNode(*method)) : nullptr;
  auto self = createThisExpression(owner ? *owner : SymbolPtr(), callScope);
  return createCallExpression(createSymbolReference(std::move(self), method), std::move(arguments), type);
}

// The callee is a path or, for a static method, a plain name, with no receiver object. A null
// symbol throws, unlike in createThisMethodCall.
std::unique_ptr<parser::CallExpression> TypedNodeCreator::createMethodCall(const SymbolPtr& symbol,
                                                                           ExpressionList arguments,
                                                                           const ScopeRef& scope,
                                                                           const KelvType& type) {
  const ScopeRef callScope = firstScopeOr(scope, arguments, "createMethodCall");
  return createCallExpression(createQualifiedReference(symbol, callScope), std::move(arguments), type);
}

std::unique_ptr<parser::CallExpression> TypedNodeCreator::createCallExpression(ExpressionPtr callee,
                                                                               ExpressionList arguments,
                                                                               const KelvType& type) {
  KelvType callType = type;
  if (callType.isNone()) {
    const KelvType& calleeType = typeOf(*callee);
    // A none type is replaced by the callee's return type, or by the callee's own type when that
    // is not callable. The value is copied because the callee is moved into the call next.
    callType = calleeType.getTag() == KelvType::Callable ? calleeType.getReturnType() : calleeType;
  }
  const symbol_table::ScopeHandle& scope = callee->scope;
  return stamped(creator_.createCallExpression(std::move(callee), std::move(arguments)), scope, callType);
}

std::unique_ptr<parser::NewExpression> TypedNodeCreator::createNewExpression(const SymbolPtr& constructor,
                                                                             ExpressionList arguments,
                                                                             const ScopeRef& scopeRef) {
  // Converted once, as both the callee and the new expression take the scope.
  const ScopeHandle scope = scopeHandle(scopeRef);
  const KelvType constructorType = TypeCreator::typeOfSymbolPtr(constructor);
  auto callee = typedIdentifier(creator_, symbolName(constructor), true, scope, constructorType, constructor);
  // The type of the created object is the constructor's return type. A constructor symbol whose
  // type is not callable gives a none type and no error, so callers that know better use
  // createNewExpressionTyped.
  const KelvType resultType =
      constructorType.getTag() == KelvType::Callable ? constructorType.getReturnType() : KelvType::noneType();
  return stamped(creator_.createNewExpression(std::move(callee), std::move(arguments)), scope, resultType);
}

std::unique_ptr<parser::NewExpression> TypedNodeCreator::createNewExpressionTyped(const SymbolPtr& constructor,
                                                                                  ExpressionList arguments,
                                                                                  const ScopeRef& scope,
                                                                                  const KelvType& calleeType,
                                                                                  const KelvType& resultType) {
  return createNewExpressionTyped(constructor, std::move(arguments), scopeHandle(scope), calleeType, resultType);
}

// For callers that already know both types, such as an instantiated generic class: nothing is read
// from the constructor's declared type, and none is not replaced by a default.
std::unique_ptr<parser::NewExpression> TypedNodeCreator::createNewExpressionTyped(const SymbolPtr& constructor,
                                                                                  ExpressionList arguments,
                                                                                  const ScopeHandle& scope,
                                                                                  const KelvType& calleeType,
                                                                                  const KelvType& resultType) {
  auto callee = typedIdentifier(creator_, symbolName(constructor), true, scope, calleeType, constructor);
  return stamped(creator_.createNewExpression(std::move(callee), std::move(arguments)), scope, resultType);
}

// Takes a ready callee, for instance a generic instantiation, and the type as given, with nothing
// worked out from the callee.
std::unique_ptr<parser::NewExpression> TypedNodeCreator::createNewExpressionSimple(ExpressionPtr callee,
                                                                                   ExpressionList arguments,
                                                                                   const KelvType& type) {
  const symbol_table::ScopeHandle& scope = callee->scope;
  return stamped(creator_.createNewExpression(std::move(callee), std::move(arguments)), scope, type);
}

std::unique_ptr<parser::GenericInstantiation> TypedNodeCreator::createGenericInstantiation(
    ExpressionPtr base, std::vector<std::unique_ptr<parser::Type>> typeArguments, const KelvType& type) {
  const symbol_table::ScopeHandle& scope = base->scope;
  // Copied out before the base is moved, so that the instantiation can carry the same symbol as
  // the expression it wraps.
  SymbolPtr symbol = ga::getSymbol(*base);
  auto node =
      stamped(creator_.createGenericInstantiationWithTypes(std::move(base), std::move(typeArguments)), scope, type);
  if (symbol) ga::setSymbol(*node, symbol);
  return node;
}

// Operators

std::unique_ptr<parser::BinaryExpression> TypedNodeCreator::createBinaryExpression(std::uint32_t op, ExpressionPtr left,
                                                                                   ExpressionPtr right,
                                                                                   const KelvType& type) {
  // The operand types are read here, before both operands are moved into the node. A given type
  // skips the operator rules altogether.
  const KelvType resultType =
      type.isNone() ? utils_->binaryOperatorResultType(op, typeOf(*left), typeOf(*right)) : type;
  const symbol_table::ScopeHandle& scope = left->scope;
  auto node = stamped(creator_.createBinaryExpression(op, std::move(left), std::move(right)), scope, resultType);
  // The test relies on the order of the operator enumerators: those before BitAnd get the
  // annotation. Both operands are recorded with the result type, not with their own types, so
  // reordering the enumerators changes which nodes are annotated.
  if (op < parser::BinaryExpression::BitAnd) annotation::setBinExprOperandTypes(*node, resultType, resultType);
  return node;
}

std::unique_ptr<parser::LogicalExpression> TypedNodeCreator::createLogicalExpression(std::uint32_t op,
                                                                                     ExpressionPtr left,
                                                                                     ExpressionPtr right,
                                                                                     const KelvType& type) {
  const symbol_table::ScopeHandle& scope = left->scope;
  // A none type means bool here, whatever the operand types are; pass a type when the expression
  // yields one of its operands.
  return stamped(creator_.createLogicalExpression(op, std::move(left), std::move(right)), scope,
                 type.isNone() ? KelvType::boolType() : type);
}

std::unique_ptr<parser::UnaryExpression> TypedNodeCreator::createUnaryExpression(std::uint32_t op,
                                                                                 ExpressionPtr argument) {
  KelvType type;
  // Sign operators keep the operand's type, so minus on a float stays a float. An operator not
  // listed falls to int, so a new one with another result type needs its own case.
  switch (op) {
    case parser::UnaryExpression::Plus:
    case parser::UnaryExpression::Minus:
      type = typeOf(*argument);
      break;
    case parser::UnaryExpression::Not:
    case parser::UnaryExpression::Delete:
      type = KelvType::boolType();
      break;
    case parser::UnaryExpression::Typeof:
    case parser::UnaryExpression::Typeid:
      type = KelvType::stringType();
      break;
    default:
      type = KelvType::intType();
      break;
  }
  const symbol_table::ScopeHandle& scope = argument->scope;
  return stamped(creator_.createUnaryExpression(op, std::move(argument)), scope, type);
}

std::unique_ptr<parser::UpdateExpression> TypedNodeCreator::createUpdateExpression(std::uint32_t op,
                                                                                   ExpressionPtr argument,
                                                                                   bool prefix) {
  const KelvType type = typeOf(*argument);
  const symbol_table::ScopeHandle& scope = argument->scope;
  return stamped(creator_.createUpdateExpression(op, std::move(argument), prefix), scope, type);
}

// Without a type the assignment takes the type of its target, not of the assigned value. It is
// copied before the target is moved.
std::unique_ptr<parser::AssignmentExpression> TypedNodeCreator::createAssignmentExpression(std::uint32_t op,
                                                                                           ExpressionPtr left,
                                                                                           ExpressionPtr right,
                                                                                           const KelvType& type) {
  const KelvType resultType = type.isNone() ? typeOf(*left) : type;
  const symbol_table::ScopeHandle& scope = left->scope;
  return stamped(creator_.createAssignmentExpression(op, std::move(left), std::move(right)), scope, resultType);
}

std::unique_ptr<parser::ExpressionStatement> TypedNodeCreator::createAssignmentStatement(ExpressionPtr left,
                                                                                         ExpressionPtr right) {
  return createExpressionStatement(
      createAssignmentExpression(parser::AssignmentExpression::Assign, std::move(left), std::move(right)));
}

// Builds target = left op right. Target and left are owned separately, so for x = x + y the caller
// has to make two nodes for x.
std::unique_ptr<parser::AssignmentExpression> TypedNodeCreator::createAssignmentOfBinary(
    std::uint32_t op, ExpressionPtr target, ExpressionPtr left, ExpressionPtr right, const KelvType& type) {
  const KelvType resultType = type.isNone() ? typeOf(*target) : type;
  // The settled type is passed on, so the binary expression has the target's type unless one was
  // given. With an int target and a float right operand it is int, where the operator rules might
  // give another type.
  auto value = createBinaryExpression(op, std::move(left), std::move(right), resultType);
  return createAssignmentExpression(parser::AssignmentExpression::Assign, std::move(target), std::move(value),
                                    resultType);
}

std::unique_ptr<parser::AssignmentExpression> TypedNodeCreator::createCompoundStep(std::uint32_t op,
                                                                                   ExpressionPtr target,
                                                                                   ExpressionPtr source,
                                                                                   const KelvType& type) {
  // Made first because it reads the target's scope, and the target is moved on the next line.
  auto one = createNumericLiteral(1, target->scope, type.isNone() ? KelvType::intType() : type);
  // Gives target = source op 1, so with Plus a counter i becomes i = i + 1. The type is passed on
  // unresolved: when it is none, the 1 is an int while the sum and the assignment take the
  // target's type.
  return createAssignmentOfBinary(op, std::move(target), std::move(source), std::move(one), type);
}

std::unique_ptr<parser::ConditionalExpression> TypedNodeCreator::createConditionalExpression(ExpressionPtr test,
                                                                                             ExpressionPtr consequent,
                                                                                             ExpressionPtr alternate,
                                                                                             const KelvType& type) {
  // Without a type the first branch decides; the alternate's type is not looked at. Pass a type
  // when the branches differ, as with a null in the first one.
  const KelvType resultType = type.isNone() ? typeOf(*consequent) : type;
  const symbol_table::ScopeHandle& scope = test->scope;
  return stamped(creator_.createConditionalExpression(std::move(test), std::move(consequent), std::move(alternate)),
                 scope, resultType);
}

std::unique_ptr<parser::SequenceExpression> TypedNodeCreator::createSequenceExpression(ExpressionList expressions) {
  // Checked up front because front and back of an empty vector are undefined.
  if (expressions.empty()) throw std::logic_error("createSequenceExpression: no expression");
  // A sequence has the value of its last expression, so it takes that one's type, while the scope
  // comes from the first. The list must hold no null at either end.
  const KelvType type = typeOf(*expressions.back());
  const symbol_table::ScopeHandle& scope = expressions.front()->scope;
  return stamped(creator_.createSequenceExpression(std::move(expressions)), scope, type);
}

std::unique_ptr<parser::CastExpression> TypedNodeCreator::createCastExpression(const KelvType& target,
                                                                               ExpressionPtr expression) {
  const symbol_table::ScopeHandle& scope = expression->scope;
  // The target type ends up on both nodes, the type reference and the cast. The operand keeps its
  // own type, so the type converted from can still be read there.
  auto typeNode = typeReference(creator_, target, scope);
  return stamped(creator_.createCastExpression(std::move(typeNode), std::move(expression)), scope, target);
}

// The scope is a parameter because the element list may be empty and then has no node to take one
// from. The type is likewise the caller's, not worked out from the elements.
std::unique_ptr<parser::ArrayExpression> TypedNodeCreator::createArrayExpression(ExpressionList elements,
                                                                                 const KelvType& type,
                                                                                 const ScopeRef& scope) {
  return stamped(creator_.createArrayExpression(std::move(elements)), scope, type);
}

// Starts without properties.
std::unique_ptr<parser::ObjectExpression> TypedNodeCreator::createObjectExpression(const ScopeRef& scope) {
  return stamped(creator_.createObjectExpression({}), scope, KelvType::externalType());
}

std::unique_ptr<parser::Property> TypedNodeCreator::createProperty(ExpressionPtr key, ExpressionPtr value) {
  // A property has the type of its value and the scope of its key, so both must be non-null.
  const KelvType type = typeOf(*value);
  const symbol_table::ScopeHandle& scope = key->scope;
  return stamped(creator_.createProperty("init", std::move(key), std::move(value)), scope, type);
}

}  // namespace kelv::frontend
