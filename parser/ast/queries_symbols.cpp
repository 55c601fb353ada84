// Symbols of declarations and what they tell about their members.
#include "common/string_utils.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;

namespace {

// Fetches the symbol by dispatch on the concrete node class, because the symbol member belongs to
// the single classes and not to Node. The using declaration keeps the inherited visit overloads
// visible, which the overrides here would otherwise hide; kinds without an override go to the base
// class.
class DeclIdVisitor : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;
#define KELV_DECL_ID(Name) \
  void visit(Name& node) override { result = node.symbol; }
  KELV_DECL_ID(FunctionExpression)
  KELV_DECL_ID(ExternalDeclarator)
  KELV_DECL_ID(VariableDeclarator)
  KELV_DECL_ID(FunctionDeclaration)
  KELV_DECL_ID(ModuleDeclaration)
  KELV_DECL_ID(ConstructorDeclaration)
  KELV_DECL_ID(ClassDeclaration)
  KELV_DECL_ID(InterfaceDeclaration)
  KELV_DECL_ID(Enumerator)
  KELV_DECL_ID(EnumDeclaration)
  KELV_DECL_ID(LabeledStatement)
  KELV_DECL_ID(GenericParameter)
  KELV_DECL_ID(FormalParameter)
#undef KELV_DECL_ID
  void visit(FunctionDeclarationLink& node) override {
    // A link carries no symbol of its own and answers with that of the declaration it points to.
    // Without a target the result stays null.
    if (node.declaration != nullptr) result = node.declaration->symbol;
  }

  SymbolPtr result;
};

Structure* structureOf(const symbol_table::Symbol& symbol) {
  Node* node = declarationOf(symbol);
  return node ? asStructure(*node) : nullptr;
}

// The first overload of an Overloaded symbol, the symbol itself otherwise.
symbol_table::Symbol* firstOverload(symbol_table::Symbol& symbol) {
  // An overload set has no single declaration, so its first member speaks for the whole set. An
  // empty set gives null, which the callers must test.
  if (symbol.kind != symbol_table::OverloadedKind) return &symbol;
  auto& overloads = symbol_table::getOverloadSet(symbol);
  return overloads.empty() ? nullptr : overloads.front().get();
}

}  // namespace

Node* declarationOf(const symbol_table::Symbol& symbol) { return symbolNode(symbol); }
Node* declarationOf(const symbol_table::Symbol* symbol) { return symbol ? declarationOf(*symbol) : nullptr; }
Node* declarationOf(const SymbolPtr& symbol) { return declarationOf(symbol.get()); }

// The node has to be of a kind DeclIdVisitor handles; check the kind before calling, as
// getOwnerSymbolOfMember does.
SymbolPtr DeclIdGetter::getDeclId(Node& node) {
  DeclIdVisitor visitor;
  node.accept(visitor);
  return visitor.result;
}

SymbolPtr getDeclarationSymbol(Symboled& declaration) {
  return declaration.symbol ? declaration.symbol->getShared() : nullptr;
}

SymbolPtr getParameterSymbol(Node* parameter) {
  Node* stripped = stripParameterModifiers(parameter);
  auto* formal = nodeAs<FormalParameter>(stripped);
  return formal ? formal->symbol : nullptr;
}

Symboled* getDeclarationMixin(const symbol_table::Symbol& symbol) { return asSymboled(declarationOf(symbol)); }

// Looks in structures and function declarations; other declarations, constructors included, give
// null, the same as a declaration without a list.
GenericParameterList* getGenericParameters(const symbol_table::Symbol& symbol) {
  Node* node = declarationOf(symbol);
  if (node == nullptr) return nullptr;
  if (auto* structure = asStructure(*node)) return structure->genericParams.get();
  if (auto* function = nodeAs<FunctionDeclaration>(node)) return function->genericParams.get();
  return nullptr;
}

bool hasGenericParameters(const symbol_table::Symbol& symbol) { return getGenericParameters(symbol) != nullptr; }

// Keeps the order of the list but leaves out null entries, so with such gaps an index in the
// result is not the index in the list.
std::vector<KelvType> getGenericParameterTypes(const symbol_table::Symbol& symbol) {
  std::vector<KelvType> types;
  if (auto* parameters = getGenericParameters(symbol)) {
    for (auto& parameter : *parameters) {
      if (parameter) {
        types.push_back(
            KelvType::fromGenericParameter(std::make_unique<const type::GenericParameter>(parameter->symbol, false)));
      }
    }
  }
  return types;
}

// Hands out the declaration's own list, not a copy: changes made through the pointer change the
// tree, and the pointer is good only as long as the declaration lives. Null means the symbol has
// no structure behind it.
std::vector<std::unique_ptr<Type>>* getBaseTypeListAddr(const symbol_table::Symbol& symbol) {
  auto* structure = structureOf(symbol);
  return structure ? &structure->inherits : nullptr;
}

// Matches by symbol identity, not by name, and keeps the order of the base list. A base listed
// twice yields two references; entries without a resolved symbol do not match.
std::vector<Type*> findBaseTypeReferencesTo(const symbol_table::Symbol& symbol,
                                            const symbol_table::Symbol& classSymbol) {
  std::vector<Type*> references;
  if (auto* inherits = getBaseTypeListAddr(classSymbol)) {
    for (auto& type : *inherits) {
      if (type && global_annotation::getSymbol(*type).get() == &symbol) references.push_back(type.get());
    }
  }
  return references;
}

Type* getSuperClassReference(ClassDeclaration& declaration) {
  for (auto& type : declaration.inherits) {
    auto symbol = type ? global_annotation::getSymbol(*type) : nullptr;
    if (symbol && symbol->kind == symbol_table::ClassKind) return type.get();
  }
  return nullptr;
}

// Looks at the class around the node, so a ClassDeclaration passed in is answered for its outer
// class. With no class or no superclass the location is the empty one.
common::SourceLocation getSuperClassReferenceLocation(Node* node) {
  auto [klass, symbol] = findEnclosingClass(node);
  Type* reference = klass ? getSuperClassReference(*klass) : nullptr;
  return reference ? nodeLocation(*reference) : emptyLocation();
}

// Zero covers both a node without a symbol and a symbol that names neither a type nor a module, so
// it cannot be used to tell whether the node is resolved.
std::uint32_t symbolCategoryOfNode(Node& node) {
  auto symbol = global_annotation::getSymbol(node);
  if (!symbol) return 0;
  switch (symbol->kind) {
    case symbol_table::ClassKind:
    case symbol_table::InterfaceKind:
      return 1;
    case symbol_table::EnumKind:
      return 2;
    case symbol_table::ModuleKind:
      return 3;
    case symbol_table::GenericParameterKind:
      return 4;
    default:
      return 0;
  }
}

std::uint32_t symbolCategoryOf(Node& expression) {
  // These two denote an object even if a class symbol is recorded on them, so they must not be
  // classed as a type name.
  if (isKind(&expression, NodeKind::ThisExpression) || isKind(&expression, NodeKind::SuperExpression)) return 0;
  return symbolCategoryOfNode(expression);
}

// The symbol comes from the declaration recorded in the annotation, which need not be the one
// passed in. Without that record the result is null, not the symbol of the argument.
SymbolPtr getModuleInfoSymbol(ModuleDeclaration& module) {
  ModuleDeclaration* merged = annotation::getModuleInfoValue(module);
  return merged ? merged->symbol : nullptr;
}

// Just the direct parent of the declaration counts: for a generic parameter declared by class C
// this gives the symbol of C, while a class standing directly in a module gives null. The four
// parent kinds are ones getDeclId can handle.
SymbolPtr getOwnerSymbolOfMember(const KelvType& type) {
  const auto tag = type.getTag();
  if (tag != KelvType::Struct && tag != KelvType::Enum && tag != KelvType::GenericParameter) return nullptr;
  auto symbol = type.getSymbol();
  Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
  Node* owner = declaration ? declaration->parent : nullptr;
  if (isKind(owner, NodeKind::FunctionDeclaration) || isKind(owner, NodeKind::ClassDeclaration) ||
      isKind(owner, NodeKind::InterfaceDeclaration) || isKind(owner, NodeKind::ConstructorDeclaration))
    return DeclIdGetter::getDeclId(*owner);
  return nullptr;
}

SymbolPtr getOwningStructSymbol(symbol_table::Symbol& member) {
  symbol_table::Symbol* symbol = &member;
  if (symbol->kind == symbol_table::GetterAndSetterKind) {
    auto& accessors = static_cast<symbol_table::GetterAndSetter&>(*symbol);
    // A property can have one accessor alone, so the setter answers when there is no getter. With
    // neither, the symbol is null and so is the result.
    symbol = accessors.getter ? accessors.getter.get() : accessors.setter.get();
  }
  Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
  if (declaration == nullptr) return nullptr;
  if (isKind(declaration, NodeKind::FunctionDeclaration) || isKind(declaration, NodeKind::ConstructorDeclaration)) {
    // Functions and constructors have their owner recorded, so that record is used; other members,
    // such as fields, need the climb below.
    const SymbolPtr* owner = global_annotation::findOwnerClass(*declaration);
    return owner ? *owner : nullptr;
  }
  for (Node* above = declaration->parent; above != nullptr; above = above->parent) {
    if (auto* structure = asStructure(*above)) return structure->symbol;
  }
  return nullptr;
}

// Picks the non-static variable declarators out of the class's own member scope, so inherited
// fields are not included. Static is judged by the written modifier, not by a resolver.
std::vector<SymbolPtr> getInstanceFields(const symbol_table::Symbol& classSymbol) {
  std::vector<SymbolPtr> fields;
  // The kind test also guards the cast on the next line, which is valid just for symbols that have
  // a member scope.
  if (classSymbol.kind != symbol_table::ClassKind) return fields;
  const auto& scope = static_cast<const symbol_table::MemberedSymbol&>(classSymbol).memberScope;
  if (!scope || !scope->symbols) return fields;
  for (const auto& [name, symbol] : scope->symbols->entries()) {
    Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
    if (isKind(declaration, NodeKind::VariableDeclarator) && !isStaticFieldDeclarator(declaration))
      fields.push_back(symbol);
  }
  return fields;
}

// Requires at least one instance field: at(0) throws std::out_of_range on an empty list. Ask
// hasInstanceFields first when that is not certain.
SymbolPtr getFirstInstanceField(const symbol_table::Symbol& classSymbol) {
  return getInstanceFields(classSymbol).at(0);
}
bool hasInstanceFields(const symbol_table::Symbol& classSymbol) { return !getInstanceFields(classSymbol).empty(); }

bool isSymbolDeclaredInModule(symbol_table::Symbol& symbol) {
  symbol_table::Symbol* declared = firstOverload(symbol);
  return declared != nullptr && isDeclaredInModule(declarationOf(*declared));
}

bool isMethodSymbol(const symbol_table::Symbol& symbol) {
  Node* declaration = declarationOf(symbol);
  return isKind(declaration, NodeKind::FunctionDeclaration) && isClassOrInterfaceMember(declaration);
}

bool isNonStaticMethodSymbol(const symbol_table::Symbol& symbol) {
  return isMethodSymbol(symbol) && !hasStaticModifier(declarationOf(symbol));
}

bool isClassMemberSymbol(const symbol_table::Symbol& symbol) {
  // An accessor pair is accepted by its symbol kind alone, before a declaration is looked up.
  return symbol.kind == symbol_table::GetterAndSetterKind || isClassMemberDeclaration(declarationOf(symbol));
}

bool isStaticMethodOrFieldSymbol(const symbol_table::Symbol& symbol, const ModifiersResolver& modifiers) {
  return isStaticMethodOrFieldDeclaration(declarationOf(symbol), modifiers);
}

// Methods, fields and constructors must be static and lie in a module, each with the membership
// test that suits its place in the tree. Classes, modules and external declarators pass without
// either test.
bool isStaticMemberSymbolInModule(const symbol_table::Symbol& symbol, const ModifiersResolver& modifiers) {
  Node* declaration = declarationOf(symbol);
  if (declaration == nullptr) return false;
  switch (declaration->nodeKind()) {
    case NodeKind::FunctionDeclaration:
      return isDeclaredInModule(declaration) && isClassOrInterfaceMember(declaration) &&
             isResolvedStatic(declaration, modifiers);
    case NodeKind::VariableDeclarator:
      return isDeclaredInModule(declaration) && isFieldDeclarator(declaration) &&
             isResolvedStatic(declaration, modifiers);
    case NodeKind::ConstructorDeclaration:
      return isResolvedStatic(declaration, modifiers) && isDeclaredInModule(declaration);
    case NodeKind::ClassDeclaration:
    case NodeKind::ModuleDeclaration:
    case NodeKind::ExternalDeclarator:
      return true;
    default:
      return false;
  }
}

bool isInterfaceMethodSymbol(const symbol_table::Symbol& symbol) {
  Node* declaration = declarationOf(symbol);
  return isKind(declaration, NodeKind::FunctionDeclaration) && isInterfaceMethod(declaration);
}

// A member belongs to the structure that directly declares it: a method of a class nested in Outer
// is a member of the nested class and not of Outer.
bool isMemberSymbolOf(symbol_table::Symbol& symbol, const symbol_table::Symbol& classSymbol) {
  symbol_table::Symbol* declared = firstOverload(symbol);
  Node* declaration = declared ? declarationOf(*declared) : nullptr;
  if (declaration == nullptr) return false;
  if (declaration->kind == NodeKind::VariableDeclarator) {
    if (!isFieldDeclarator(declaration)) return false;
    // Moves from the declarator to its VariableStatement, so that the search for the owner starts
    // above the field's own declaration. Both parents exist because isFieldDeclarator has just
    // passed.
    declaration = declaration->parent->parent;
  } else if (!isKind(declaration, NodeKind::FunctionDeclaration) && !isKind(declaration, NodeKind::ClassDeclaration) &&
             !isKind(declaration, NodeKind::InterfaceDeclaration) &&
             !isKind(declaration, NodeKind::ConstructorDeclaration)) {
    return false;
  }
  Node* owner = findEnclosingDeclaration(declaration);
  // The nearest declaration must itself be the structure asked about. A class declared inside a
  // method ends at the method, which is no structure, and so is not a member.
  return owner != nullptr && asStructure(*owner) != nullptr && owner == declarationOf(classSymbol);
}

bool isExternalDeclaratorSymbol(const symbol_table::Symbol& symbol) {
  return isKind(declarationOf(symbol), NodeKind::ExternalDeclarator);
}

bool hasOverrideLinks(const symbol_table::Symbol& symbol) {
  Node* declaration = declarationOf(symbol);
  return declaration != nullptr && !global_annotation::getOverrideLinks(*declaration).empty();
}

namespace {

// The written type of a parameter, external when it has none; the tree model cannot ask the
// type creator, which sits above it.
KelvType declaredParameterType(const FormalParameter& parameter) {
  // A type recorded on the parameter itself wins over the written one, which is consulted just
  // when nothing is recorded.
  const KelvType& recorded = global_annotation::getTypeOrNone(parameter);
  if (!recorded.isNone()) return recorded;
  const KelvType& written = parameter.type ? global_annotation::getTypeOrNone(*parameter.type) : KelvType::noneType();
  return written.isNone() ? KelvType::externalType() : written;
}

}  // namespace

// Compares position by position, so order matters. Names play no part, and parameter modifiers are
// stripped before the types are compared.
bool sameParameterTypes(std::vector<std::unique_ptr<Parameter>>& a, std::vector<std::unique_ptr<Parameter>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto* left = dynamic_cast<FormalParameter*>(stripParameterModifiers(a[i].get()));
    auto* right = dynamic_cast<FormalParameter*>(stripParameterModifiers(b[i].get()));
    if (left == nullptr || right == nullptr) return left == right;
    // Tested apart from the type, since a variadic parameter and a plain one can declare the same
    // type and still make different signatures.
    if (left->variadic != right->variadic) return false;
    if (declaredParameterType(*left) != declaredParameterType(*right)) return false;
  }
  return true;
}

bool sameConstructorParameterTypes(ConstructorDeclaration& a, ConstructorDeclaration& b) {
  return sameParameterTypes(a.params, b.params);
}

bool sameFunctionParameterTypes(FunctionDeclaration& a, FunctionDeclaration& b) {
  return sameParameterTypes(a.params, b.params);
}

// Examines just the first statement, so a call further down is not found. The callee must be this
// or super alone: this.init() has a member expression as callee and gives null.
CallExpression* getConstructorDelegationCall(ConstructorDeclaration& constructor) {
  if (!constructor.body || constructor.body->body.empty()) return nullptr;
  auto* statement = dynamic_cast<ExpressionStatement*>(constructor.body->body[0].get());
  auto* call = statement ? dynamic_cast<CallExpression*>(statement->expression.get()) : nullptr;
  if (call == nullptr) return nullptr;
  const bool delegates =
      isKind(call->callee.get(), NodeKind::ThisExpression) || isKind(call->callee.get(), NodeKind::SuperExpression);
  return delegates ? call : nullptr;
}

std::int64_t getConstructorDelegationCallIndex(ConstructorDeclaration& constructor) {
  // The index can be fixed at 0 because getConstructorDelegationCall looks at no other position;
  // if that search is widened, this line has to change with it.
  return getConstructorDelegationCall(constructor) ? 0 : -1;
}

}  // namespace kelv::frontend
