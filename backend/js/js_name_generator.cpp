/*
 * Chooses the output name of a declaration and remembers it, so that the declaration and its
 * references are spelt alike. A lookup normally starts in a cache keyed by the node; on a miss the
 * source text is kept where possible, a variant of it is taken where the text is in use, or a
 * short name is drawn from a counter. Own names and qualified ones, such as C and M.C, have
 * separate caches, and the qualified form is built from the owner's. Names in use are recorded in
 * two sets, so the order of first requests affects the result.
 */
#include "backend/js/js_name_generator.h"

#include <array>

#include "backend/js/modifier_bits.h"

#include "common/hashing.h"
#include "frontend/lower/ast_transformer.h"
#include "frontend/type/utils/generic_constraints.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/mangler.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/operators.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/text_helpers.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::backend::js {

namespace ga = frontend::global_annotation;
using parser::NodeKind;

namespace {

// Lets functions that return a reference answer "no name" without pointing at a temporary.
const std::string kNoText;

// Null for a kind that is not listed, such as a constructor, and for a listed declaration that has
// no name.
const parser::Identifier* nameIdentifierOf(const parser::Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::ClassDeclaration:
      return parser::nodeCast<parser::ClassDeclaration>(node).name.get();
    case NodeKind::InterfaceDeclaration:
      return parser::nodeCast<parser::InterfaceDeclaration>(node).name.get();
    case NodeKind::FunctionDeclaration:
      return parser::nodeCast<parser::FunctionDeclaration>(node).name.get();
    case NodeKind::FunctionExpression:
      return parser::nodeCast<parser::FunctionExpression>(node).name.get();
    case NodeKind::ModuleDeclaration:
      return parser::nodeCast<parser::ModuleDeclaration>(node).name.get();
    case NodeKind::VariableDeclarator:
      return parser::nodeCast<parser::VariableDeclarator>(node).name.get();
    case NodeKind::ExternalDeclarator:
      return parser::nodeCast<parser::ExternalDeclarator>(node).name.get();
    case NodeKind::FormalParameter:
      return parser::nodeCast<parser::FormalParameter>(node).name.get();
    case NodeKind::EnumDeclaration:
      return parser::nodeCast<parser::EnumDeclaration>(node).name.get();
    case NodeKind::Enumerator:
      return parser::nodeCast<parser::Enumerator>(node).name.get();
    default:
      return nullptr;
  }
}

// The nodes at which the search for a shadowed variable stops.
bool isFunctionLike(const parser::Node& node) {
  const NodeKind kind = node.nodeKind();
  return kind == NodeKind::ConstructorDeclaration || kind == NodeKind::FunctionDeclaration ||
         kind == NodeKind::FunctionExpression;
}

}  // namespace

// A missing name gives the empty text, which isInternalText then treats as a request for a
// generated name.
const std::string& declarationText(const parser::Node& declaration) {
  const parser::Identifier* name = nameIdentifierOf(declaration);
  if (!name) return kNoText;
  const std::string& text = name->name;
  return text;
}

// No JavaScript identifier can start with '<', so such a text cannot be written out and is
// replaced, just as an empty one is.
bool isInternalText(const std::string& text) { return text.empty() || text[0] == '<'; }

// Modifiers are nodes wrapped around a statement: in `export class C` inside a module, the class's
// parent is the modifier and its owner is the module. The result is null at the root.
parser::Node* ownerOf(const parser::Node& node) {
  parser::Node* owner = node.parent;
  while (owner && owner->nodeKind() == NodeKind::StatementModifier) owner = owner->parent;
  return owner;
}

// Both parts count, because one method may have an entry for each type it is implemented for.
std::size_t JsNameGenerator::TypedKeyHash::operator()(const TypedKey& key) const {
  std::uint64_t seed = 31;
  common::hashCombine(seed, std::hash<const void*>()(key.function));
  common::hashCombine(seed, key.type.hash());
  return static_cast<std::size_t>(seed);
}

JsNameGenerator::JsNameGenerator(frontend::StdlibSymbols* stdlib, const frontend::ModifiersResolver* modifiers,
                                 const frontend::MultiImplInterfaceInfo* multiImpl, NameSet& usedNames,
                                 NameSet& globalNames)
    : stdlib_(stdlib), modifiers_(modifiers), multiImpl_(multiImpl), usedNames_(usedNames), globalNames_(globalNames) {
  const parser::TextRange reserved = parser::reservedIdentifierTexts();
  usedNames_.reserve(reserved.size());
  // Reserved texts count as used from the start, so freshName and dollarSuffixName step over them.
  for (std::string_view name : reserved) usedNames_.insert(name);
}

bool JsNameGenerator::hasModifier(parser::Node& declaration, std::uint32_t modifier) const {
  return hasResolvedModifier(modifiers_, declaration, modifier);
}

// ---- fresh and unique names ---------------------------------------------------------------

bool JsNameGenerator::isKeptName(const std::string& name) {
  // Collecting the kept names is put off until the first question. The callback is moved out and
  // the member cleared before the call, so that a question asked during the collection does not
  // start it again.
  if (collectKeptNames_) {
    std::function<void()> collect = std::move(collectKeptNames_);
    collectKeptNames_ = nullptr;
    collect();
  }
  // keptLength_ is the greatest length asked about so far. A longer kept name cannot equal the
  // name in question, so it waits in longKeptNames_ without being hashed. With `foo` kept, asking
  // for `ab` raises the limit to 2 and leaves it waiting; asking for `abc` raises it to 3 and
  // moves `foo` into the set.
  if (name.size() > keptLength_) {
    keptLength_ = name.size();
    std::size_t waiting = 0;
    for (const common::AtomRecord* record : longKeptNames_) {
      if (record->text.size() <= keptLength_) {
        keptNames_.insert(record->text);
      } else {
        // Compacts in place: records that are still too long slide to the front, and the resize
        // cuts off the rest.
        longKeptNames_[waiting++] = record;
      }
    }
    longKeptNames_.resize(waiting);
  }
  return keptNames_.count(name) != 0;
}

void JsNameGenerator::reserveOtherKeptName(const common::AtomRecord& record) {
  if (!record.table) return;
  // The first table met is tracked by a byte per id, which is cheaper than a set. Ids of another
  // table may repeat these numbers for other texts, so its records are told apart by address.
  if (!markedTable_) markedTable_ = record.table;
  if (record.table != markedTable_) {
    if (keptAtoms_.insert(&record)) keepText(record);
    return;
  }
  // Grows to the whole table at once, so rising ids do not resize it each time: id 5 in a table of
  // 100 gives 101 entries.
  if (record.id >= markedIds_.size()) markedIds_.resize(std::max<std::size_t>(record.id + 1, markedTable_->size() + 1));
  if (markedIds_[record.id]) return;
  markedIds_[record.id] = 1;
  keepText(record);
}

void JsNameGenerator::keepText(const common::AtomRecord& record) {
  // Only fresh names are asked about, and they are spelt in the short-name alphabet alone.
  static const std::array<bool, 256> inAlphabet = [] {
    std::array<bool, 256> table{};
    for (char c : frontend::shortNameAlphabet) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  for (char c : record.text) {
    // The cast keeps bytes above 127 from turning into negative indexes where char is signed.
    if (!inAlphabet[static_cast<unsigned char>(c)]) return;
  }
  // Must agree with the limit in isKeptName: the waiting list is gone through again only when the
  // limit grows, so a short name put there now could be missed.
  if (record.text.size() <= keptLength_) {
    keptNames_.insert(record.text);
  } else {
    // Held by address, so the record has to outlive its wait in the list.
    longKeptNames_.push_back(&record);
  }
}

// Frees the name caches and the kept-name data; fresh objects are swapped or assigned in because
// clearing a vector would keep its memory. References obtained from these caches must not be used
// afterwards. The used and global names and the counter are left alone.
void JsNameGenerator::release() {
  uniqueNameCache_ = NodeNames();
  nameCache_ = NodeNames();
  qualifiedNameCache_ = NodeNames();
  memberFunctionNameCache_ = NodeNames();
  decltype(typedNameCache_)().swap(typedNameCache_);
  decltype(typedQualifiedNameCache_)().swap(typedQualifiedNameCache_);
  decltype(kindNames_)().swap(kindNames_);
  dollarNames_ = DollarNames();
  collectKeptNames_ = nullptr;
  keptNames_ = NameSet();
  std::vector<const common::AtomRecord*>().swap(longKeptNames_);
  std::vector<std::uint8_t>().swap(markedIds_);
  keptAtoms_ = common::PointerSet<common::AtomRecord>();
}

std::string JsNameGenerator::freshName() {
  std::string name;
  do {
    // Relies on makeShortName moving the counter on, since a rejected candidate would otherwise
    // come up again for ever.
    name = frontend::makeShortName(counter_);
  } while (usedNames_.count(name) != 0 || isKeptName(name));
  usedNames_.insert(name);
  // Entered as global too, although it may name a local, so that uniqueName does not hand out the
  // same text later.
  globalNames_.insert(name);
  return name;
}

const std::string& JsNameGenerator::uniqueName(const parser::Node& node, const std::string& base) {
  // The cache is needed for more than speed: a second call for the same node would find its own
  // name taken and choose another.
  if (const std::string* cached = uniqueNameCache_.find(&node)) return *cached;
  // Only global names are in the way here; a text that is in usedNames_ alone, such as a method's,
  // does not force a change.
  std::string name = dollarNames_.firstFree(base, globalNames_, DollarNames::Side::Prefix);
  globalNames_.insert(name);
  usedNames_.insert(name);
  return uniqueNameCache_.emplace(&node, std::move(name));
}

// Checked against all used names and not cached: two calls for one declaration give two names, so
// the caller has to store the result, as memberName does.
std::string JsNameGenerator::dollarSuffixName(const std::string& base, parser::Node& declaration) {
  std::string name = dollarNames_.firstFree(base, usedNames_, DollarNames::Side::Suffix);
  if (frontend::isTopLevelCode(&declaration)) globalNames_.insert(name);
  usedNames_.insert(name);
  return name;
}

// Lets identifiers agree that share a kind but no declaration.
const std::string& JsNameGenerator::nameForKind(std::uint32_t kind) {
  auto it = kindNames_.find(kind);
  if (it != kindNames_.end()) return it->second;
  // Reached only for a new kind. Without the search above, freshName would run and use up a name
  // even when the entry existed.
  return kindNames_.emplace(kind, freshName()).first->second;
}

const std::string& JsNameGenerator::hasOwnPropertyName() {
  // Empty means not drawn yet, so a program that never asks uses up no name.
  if (hasOwnPropertyVariable_.empty()) hasOwnPropertyVariable_ = freshName();
  return hasOwnPropertyVariable_;
}

// ---- classes, modules, externals, constructors ----------------------------------------------

const std::string& JsNameGenerator::classOwnName(parser::ClassDeclaration& declaration) {
  if (const std::string* cached = nameCache_.find(&declaration)) return *cached;
  const std::string& text = declarationText(declaration);
  if (isInternalText(text)) return nameCache_.emplace(&declaration, freshName());
  // Only a top-level class competes for global names. One inside a module or class keeps its text,
  // as it is reached through its owner.
  if (frontend::isTopLevelCode(&declaration)) {
    // emplaceStable is given text that is held elsewhere, here by uniqueNameCache_, while emplace
    // is given strings made on the spot.
    return nameCache_.emplaceStable(&declaration, uniqueName(declaration, text));
  }
  return nameCache_.emplaceStable(&declaration, text);
}

const std::string& JsNameGenerator::className(parser::ClassDeclaration& declaration) {
  if (const std::string* cached = qualifiedNameCache_.find(&declaration)) return *cached;
  // This reference is held while the owner's name is computed and cached, so the cache has to keep
  // its strings in place as it grows.
  const std::string& own = classOwnName(declaration);
  // A class with a generated name is written without its owner. Any other follows the chain of
  // owners: class C in module B of module A becomes A.B.C.
  parser::Node* owner = isInternalText(declarationText(declaration)) ? nullptr : ownerOf(declaration);
  if (auto* klass = parser::nodeAs<parser::ClassDeclaration>(owner)) {
    return qualifiedNameCache_.emplace(&declaration, className(*klass) + "." + own);
  }
  if (auto* module = parser::nodeAs<parser::ModuleDeclaration>(owner)) {
    return qualifiedNameCache_.emplace(&declaration, moduleName(*module) + "." + own);
  }
  return qualifiedNameCache_.emplaceStable(&declaration, own);
}

const std::string& JsNameGenerator::moduleOwnName(parser::ModuleDeclaration& module) {
  if (const std::string* cached = nameCache_.find(&module)) return *cached;
  const std::string& text = declarationText(module);
  // A clash with a global name matters only for a module that stands alone; a qualified one, such
  // as B in A.B, is kept apart by its prefix.
  const bool dotted = module.symbol && parser::isQualifiedName(module.symbol->name);
  if (!dotted && globalNames_.count(text) != 0) return nameCache_.emplace(&module, freshName());
  return nameCache_.emplaceStable(&module, text);
}

const std::string& JsNameGenerator::moduleName(parser::ModuleDeclaration& module) {
  if (const std::string* cached = qualifiedNameCache_.find(&module)) return *cached;
  parser::Node* owner = ownerOf(module);
  if (auto* ownerModule = parser::nodeAs<parser::ModuleDeclaration>(owner)) {
    // The prefix is the owner's output name, not its source text: if A was renamed to q, its inner
    // module B is written as q.B.
    std::string name = moduleName(*ownerModule) + ".";
    name += moduleOwnName(module);
    return qualifiedNameCache_.emplace(&module, std::move(name));
  }
  return qualifiedNameCache_.emplaceStable(&module, moduleOwnName(module));
}

const std::string& JsNameGenerator::externalName(parser::ExternalDeclarator& declarator) {
  const std::string& text = declarationText(declarator);
  // Without an initializer the name refers to something defined outside the program, so its text
  // must stay as it is.
  if (!declarator.init) return text;
  const std::string* own = nameCache_.find(&declarator);
  if (!own) {
    // An external with an initializer is named like a declaration of the program: unique at top
    // level, plain text elsewhere.
    own = &nameCache_.emplaceStable(&declarator, frontend::isParentTopLevelCode(&declarator)
                                                     ? uniqueName(declarator, text)
                                                     : text);
  }
  parser::Node* statement = declarator.parent;
  parser::Node* owner = statement ? ownerOf(*statement) : nullptr;
  if (auto* module = parser::nodeAs<parser::ModuleDeclaration>(owner)) {
    if (const std::string* cached = qualifiedNameCache_.find(&declarator)) return *cached;
    return qualifiedNameCache_.emplace(&declarator, moduleName(*module) + "." + *own);
  }
  return *own;
}

const std::string& JsNameGenerator::constructorName(parser::ConstructorDeclaration& constructor) {
  if (const std::string* cached = qualifiedNameCache_.find(&constructor)) return *cached;
  // A constructor with the static modifier has a generated name of its own, with no class in
  // front. Any other goes by the name of its class, and the result is empty when no class encloses
  // it.
  if (hasModifier(constructor, parser::StaticModifier)) {
    return qualifiedNameCache_.emplaceStable(&constructor, constructorOwnName(constructor));
  }
  auto [cls, symbol] = parser::findEnclosingClass(&constructor);
  return cls ? qualifiedNameCache_.emplaceStable(&constructor, className(*cls)) : kNoText;
}

const std::string& JsNameGenerator::constructorOwnName(parser::ConstructorDeclaration& constructor) {
  if (hasModifier(constructor, parser::StaticModifier)) {
    if (const std::string* cached = nameCache_.find(&constructor)) return *cached;
    return nameCache_.emplace(&constructor, freshName());
  }
  auto [cls, symbol] = parser::findEnclosingClass(&constructor);
  return cls ? classOwnName(*cls) : kNoText;
}

// ---- functions and methods --------------------------------------------------------------------

const std::string& JsNameGenerator::functionName(parser::FunctionDeclaration& function, const KelvType& type) {
  // Static members are written by their own name, without the class.
  if (modifiers_ && frontend::isStaticClassMember(&function, *modifiers_)) return memberName(function, type);
  if (frontend::isClassOrInterfaceMember(&function)) {
    if (const std::string* cached = memberFunctionNameCache_.find(&function)) return *cached;
    // A second name, kept apart from the one memberName gives: this one stands for the function
    // itself, the other for the property through which an object reaches it.
    return memberFunctionNameCache_.emplace(&function, freshName());
  }
  // A function of a module is named by the module and its own name, both fixed once given
  // (its own name depends on the type only for a method several implementations share).
  const bool byType = multiImpl_ && multiImpl_->isMultiImplInterfaceMethod(&function);
  // The untyped cache is skipped for such a method, because an entry there would give one type's
  // name to all of them.
  if (!byType) {
    if (const std::string* cached = qualifiedNameCache_.find(&function)) return *cached;
  }
  auto* module = parser::nodeAs<parser::ModuleDeclaration>(ownerOf(function));
  if (!module) return memberName(function, type);
  std::string name = moduleName(*module) + ".";
  name += memberName(function, type);
  // emplace keeps an entry that is already there, so a repeated request returns the first string.
  if (byType) return typedQualifiedNameCache_.emplace(TypedKey{&function, type}, std::move(name)).first->second;
  return qualifiedNameCache_.emplace(&function, std::move(name));
}

// Decides whether a method's name depends on a type, and on which. The type annotated on the
// function comes first, then the one passed in. Given an interface method implemented for Box<A>
// and Box<B>, this yields two keys and so two names. On false the key is left untouched and the
// name belongs to the node alone.
bool JsNameGenerator::multiImplKey(parser::FunctionDeclaration& function, const KelvType& type, TypedKey& key) {
  if (!multiImpl_ || !multiImpl_->isMultiImplInterfaceMethod(&function)) return false;
  KelvType t = ga::getFunctionType(function);
  if (t.getTag() == KelvType::None) t = type;
  // A receiver of a generic parameter's type is named by the constraint through which it
  // reaches the method's owner, as the implementations are.
  if (t.getTag() == KelvType::GenericParameter && stdlib_) {
    const auto* owner = ga::findOwnerClass(function);
    if (owner && *owner) t = frontend::constraintReaching(t, **owner, *stdlib_);
  }
  // A type without arguments cannot tell implementations apart.
  if (t.getTag() == KelvType::None || !t.hasTypeArguments()) return false;
  key = TypedKey{&function, t};
  return true;
}

// Looks in the same place where memberName stores, by the same key. Null means that no name has
// been given yet; an empty string is a given one.
const std::string* JsNameGenerator::cachedMemberName(parser::FunctionDeclaration& function, const KelvType& type) {
  TypedKey key{nullptr, KelvType()};
  if (multiImplKey(function, type, key)) {
    auto it = typedNameCache_.find(key);
    return it == typedNameCache_.end() ? nullptr : &it->second;
  }
  return nameCache_.find(&function);
}

const std::string& JsNameGenerator::memberName(parser::FunctionDeclaration& function, const KelvType& type) {
  if (const std::string* cached = cachedMemberName(function, type)) return *cached;
  std::string made;
  const std::string& name = computeFunctionName(function, type, made);
  // Even a name that is plain source text is recorded, so later fresh and suffixed names avoid it.
  usedNames_.insert(name);
  TypedKey key{nullptr, KelvType()};
  if (multiImplKey(function, type, key)) return typedNameCache_.emplace(key, name).first->second;
  // The address shows where the name came from: a string built for this call sits in made and can
  // be moved into the cache, while anything else is text held elsewhere.
  if (&name == &made) return nameCache_.emplace(&function, std::move(made));
  return nameCache_.emplaceStable(&function, name);
}

// The order of the tests is the rule. Fixed names come first, then a name shared with a parent
// method, and only then one chosen from the function's own traits; a function that matches none of
// them keeps its source text.
const std::string& JsNameGenerator::computeFunctionName(parser::FunctionDeclaration& function, const KelvType& type,
                                                        std::string& made) {
  const std::string& text = declarationText(function);
  // JavaScript calls toString by this very name when it turns an object into a string, so it
  // cannot be renamed.
  if (frontend::isToStringMethod(function)) return text;
  if (function.name) {
    if (std::uint32_t kind = ga::getNameKind(*function.name)) return nameForKind(kind);
  }
  TypedKey key{nullptr, KelvType()};
  const bool keyed = multiImplKey(function, type, key);
  const KelvType& inheritedType = keyed ? key.type : type;
  // An override has to share its parent's name, or a call through the parent type would not reach
  // it.
  if (const std::string* inherited = findInheritedName(function, inheritedType)) return *inherited;
  if (frontend::phase_flags::isNamedBySignature(function)) {
    return made = dollarSuffixName(frontend::mangleFunctionDeclaration(function), function);
  }
  if (isInternalText(text)) return made = freshName();
  // One name per type arguments: a class may hold the implementations for several, one of them
  // inherited.
  if (keyed) return made = dollarSuffixName(text, function);
  // uniqueName keeps the string in its own cache, so made is not needed here.
  if (frontend::isTopLevelCode(&function)) return uniqueName(function, text);
  if (modifiers_ && frontend::isStaticClassMember(&function, *modifiers_)) return made = freshName();
  if (hasModifier(function, parser::OverwriteModifier)) return made = dollarSuffixName(text, function);
  return text;
}

namespace {

bool isEmptyName(const std::string* name) { return !name || name->empty(); }

}  // namespace

// The name already given to the nearest ancestor method, depth first through parent lists:
// a cache entry, or null. A direct parent's entry ends the search even when empty.
const std::string* JsNameGenerator::searchAssignedName(parser::FunctionDeclaration& function, const KelvType& type,
                                                       int depth) {
  if (depth > 256) return nullptr;  // hierarchies are acyclic once checked; this keeps a broken one finite
  for (const auto& parent : ga::getParentMethods(function)) {
    parser::Node* node = parent ? frontend::declarationOf(*parent) : nullptr;
    auto* method = parser::nodeAs<parser::FunctionDeclaration>(node);
    if (!method) continue;
    if (const std::string* assigned = cachedMemberName(*method, type)) return assigned;
    const std::string* found = searchAssignedName(*method, type, depth + 1);
    if (!isEmptyName(found)) return found;
  }
  return nullptr;
}

const std::string* JsNameGenerator::findInheritedName(parser::FunctionDeclaration& function, const KelvType& type) {
  const auto& parents = ga::getParentMethods(function);
  if (parents.empty()) return nullptr;
  const std::string* name = searchAssignedName(function, type, 0);
  if (isEmptyName(name)) {
    for (const auto& parent : parents) {
      auto* method = parser::nodeAs<parser::FunctionDeclaration>(parent ? frontend::declarationOf(*parent) : nullptr);
      if (!method) continue;
      // Naming a parent runs this same search for its own parents, so the name is decided at the
      // far end of the hierarchy and passed down.
      name = &memberName(*method, type);
      if (!name->empty()) break;
    }
  }
  if (isEmptyName(name)) return nullptr;
  for (const auto& parent : parents) {
    parser::Node* node = parent ? frontend::declarationOf(*parent) : nullptr;
    auto* method = parser::nodeAs<parser::FunctionDeclaration>(node);
    if (!method) continue;
    // A parent that already has a name keeps it, since that name may have been written out.
    if (cachedMemberName(*method, type)) continue;
    TypedKey key{nullptr, KelvType()};
    // The key is worked out for each parent anew, because a parent may be named by type while the
    // overriding method is not.
    if (multiImplKey(*method, type, key)) {
      typedNameCache_.emplace(key, *name);
    } else {
      nameCache_.emplaceStable(method, *name);
    }
  }
  return name;
}

// ---- variables and parameters -----------------------------------------------------------------

// Asked once per local: the scopes are read in place (the programs own them for the whole
// generation) and the name is looked up by its atom, which most scopes' filters turn away
// without a search, rather than by its text, hashed again in every scope.
bool JsNameGenerator::shadowsEnclosingDeclaration(parser::VariableDeclarator& declarator) {
  // A field is a property in JavaScript, not a variable in scope, so it can hide nothing.
  if (frontend::isFieldDeclarator(&declarator)) return false;
  const parser::Identifier* name = declarator.name.get();
  // Starts as the declarator's own scope and then holds the last one searched, so neighbouring
  // ancestors that share a scope cost one search.
  const symbol_table::Scope* last = declarator.scope.get();
  for (parser::Node* ancestor = declarator.parent; ancestor; ancestor = ancestor->parent) {
    // Variables are written with `var`, which belongs to the whole function. An x in an inner
    // block and another in a block around it would become one variable, so the inner one must be
    // renamed. Beyond the function hiding is harmless, so the walk stops there.
    if (!ancestor->parent || isFunctionLike(*ancestor)) return false;
    const symbol_table::Scope* scope = ancestor->scope.get();
    if (!scope || scope == last) continue;
    last = scope;
    const symbol_table::Symbol* found = nullptr;
    if (name) {
      const std::shared_ptr<symbol_table::Symbol>* slot = scope->symbols->slotOf(name->name);
      found = slot ? slot->get() : nullptr;
    } else {
      found = scope->find(kNoText).get();
    }
    // Finding the declarator's own symbol is not a clash.
    if (found && found != declarator.symbol.get()) return true;
  }
  return false;
}

bool JsNameGenerator::needsFreshVariableName(parser::VariableDeclarator& declarator) {
  const std::string& text = declarationText(declarator);
  // Ordinary JavaScript functions bind `arguments` themselves, so a variable must not take that
  // name.
  if (isInternalText(text) || text == "arguments") return true;
  if (modifiers_ && frontend::isStaticField(&declarator, *modifiers_)) return true;
  return shadowsEnclosingDeclaration(declarator);
}

const std::string& JsNameGenerator::variableOwnName(parser::VariableDeclarator& declarator) {
  if (const std::string* cached = nameCache_.find(&declarator)) return *cached;
  std::shared_ptr<symbol_table::Symbol> original = ga::getDeclarationInfo(declarator);
  parser::Node* originalNode = original ? frontend::declarationOf(*original) : nullptr;
  auto* originalDeclarator = parser::nodeAs<parser::VariableDeclarator>(originalNode);
  // A declarator that stands for another takes the other's name, so both are spelt alike. The
  // comparison keeps one that points to itself from recursing without end.
  if (originalDeclarator && originalDeclarator != &declarator) {
    return nameCache_.emplaceStable(&declarator, variableOwnName(*originalDeclarator));
  }
  if (needsFreshVariableName(declarator)) return nameCache_.emplace(&declarator, freshName());
  return nameCache_.emplaceStable(&declarator, declarationText(declarator));
}

const std::string& JsNameGenerator::variableName(parser::VariableDeclarator& declarator) {
  if (const std::string* cached = qualifiedNameCache_.find(&declarator)) return *cached;
  // A generated name is written bare, even for a static field, with no class in front.
  if (needsFreshVariableName(declarator)) {
    return qualifiedNameCache_.emplaceStable(&declarator, variableOwnName(declarator));
  }
  // Two steps up, past the declaration, lie the statement and any modifiers around it, which
  // ownerOf then skips.
  parser::Node* statement = declarator.parent ? declarator.parent->parent : nullptr;
  parser::Node* owner = statement ? ownerOf(*statement) : nullptr;
  if (auto* klass = parser::nodeAs<parser::ClassDeclaration>(owner)) {
    // The own name first: either may draw a fresh name, and this is the order they always had.
    const std::string& own = variableOwnName(declarator);
    const std::string& qualifier = className(*klass);
    return qualifiedNameCache_.emplace(&declarator, qualifier + "." + own);
  }
  return qualifiedNameCache_.emplaceStable(&declarator, variableOwnName(declarator));
}

const std::string& JsNameGenerator::parameterName(parser::FormalParameter& parameter) {
  if (const std::string* cached = nameCache_.find(&parameter)) return *cached;
  const std::string& text = declarationText(parameter);
  // A parameter called `arguments` is renamed unless its ParamInfo flag is set. Unlike a variable,
  // a parameter is not checked for shadowing.
  const bool fresh = isInternalText(text) || (text == "arguments" && !parser::annotation::ParamInfo::flagOf(parameter));
  if (fresh) return nameCache_.emplace(&parameter, freshName());
  return nameCache_.emplaceStable(&parameter, text);
}

// The type is used for functions alone. A symbol without a declaration, or with one of a kind not
// listed, such as an enum, keeps its own name; that reference points into the symbol, which must
// outlive its use.
const std::string& JsNameGenerator::nameOfDeclaration(const symbol_table::Symbol& symbol, const KelvType& type) {
  parser::Node* node = frontend::declarationOf(symbol);
  if (!node) return symbol.name;
  switch (node->nodeKind()) {
    case NodeKind::FunctionDeclaration:
      return functionName(parser::nodeCast<parser::FunctionDeclaration>(*node), type);
    case NodeKind::ConstructorDeclaration:
      return constructorName(parser::nodeCast<parser::ConstructorDeclaration>(*node));
    case NodeKind::ClassDeclaration:
      return className(parser::nodeCast<parser::ClassDeclaration>(*node));
    case NodeKind::ExternalDeclarator:
      return externalName(parser::nodeCast<parser::ExternalDeclarator>(*node));
    case NodeKind::VariableDeclarator:
      return variableName(parser::nodeCast<parser::VariableDeclarator>(*node));
    case NodeKind::FormalParameter:
      return parameterName(parser::nodeCast<parser::FormalParameter>(*node));
    case NodeKind::ModuleDeclaration:
      return moduleName(parser::nodeCast<parser::ModuleDeclaration>(*node));
    default:
      return symbol.name;
  }
}

}  // namespace kelv::backend::js
