/*
 * Builds the syntax tree nodes for declarations, statements, types, parameters and modifiers from
 * parts that already exist. A creator takes its child nodes by value, moves them into a new node
 * and hands that node to the caller, so a tree grows from the leaves up. Node classes with the
 * same fields share a template in the unnamed namespace. Those templates return the node unlinked,
 * and the public method passes it to linked once its fields are set. Convenience overloads only
 * convert or fill in arguments and leave the linking to the method they call.
 */
#include "parser/ast/node_creator.h"

namespace kelv::parser {

namespace {
// Fills the four fields that class and interface declarations have in common. T occurs only in the
// return type, so it cannot be deduced and callers must name it. The caller still has to link the
// result.
template <typename T>
Owned<T> makeStructure(Owned<Identifier> name, OwnedList<Statement> body, OwnedList<Type> inherits,
                       Owned<GenericParameterList> genericParams) {
  auto node = std::make_unique<T>();
  node->name = std::move(name);
  node->body = std::move(body);
  node->inherits = std::move(inherits);
  node->genericParams = std::move(genericParams);
  return node;
}

// The parser may have read the name as a reference; a function's own name never is one.
template <typename T>
Owned<T> makeFunction(Owned<Type> returnType, Owned<Identifier> name, OwnedList<Parameter> params,
                      Owned<BlockStatement> body) {
  // Serves declarations and expressions alike, so only fields that both have are set here. The
  // generic parameter lists are added by createFunctionDeclaration.
  auto node = std::make_unique<T>();
  node->returnType = std::move(returnType);
  node->name = std::move(name);
  // The test goes through node->name because the parameter was emptied by the move above. A null
  // name, as for a function without one, stays null.
  if (node->name) node->name->isReference = false;
  node->params = std::move(params);
  node->body = std::move(body);
  return node;
}

// Enumerators, variable declarators and external declarators are all a name with an initial value.
// A null init is stored as null, so readers of the node must allow for it.
template <typename T>
Owned<T> makeDeclarator(Owned<Identifier> name, Owned<Expression> init) {
  auto node = std::make_unique<T>();
  node->name = std::move(name);
  node->init = std::move(init);
  return node;
}

// Child is deduced from the argument, which lets one template wrap a statement, an expression or a
// parameter. The modifier value is stored unchanged.
template <typename T, typename Child>
Owned<T> makeModifier(std::uint32_t modifier, Owned<Child> modified) {
  auto node = std::make_unique<T>();
  node->modifier = modifier;
  node->modified = std::move(modified);
  return node;
}

// Takes a node that is already allocated, unlike the other templates, because the two
// instantiation classes come from their own allocate methods rather than make_unique. T and Base
// are both deduced from the arguments. Entry i of variances goes with entry i of genericArguments,
// so the caller must pass them in the same order.
template <typename T, typename Base>
Owned<T> makeGenericInstantiation(Owned<T> node, Owned<Base> base, OwnedList<Type> genericArguments,
                                  std::vector<std::uint32_t> variances) {
  node->base = std::move(base);
  node->genericArguments = std::move(genericArguments);
  node->variances = std::move(variances);
  return node;
}

// Shared by the type nodes that hold nothing but one inner type.
template <typename T>
Owned<T> makeWrappedType(Owned<Type> type) {
  auto node = std::make_unique<T>();
  node->type = std::move(type);
  return node;
}
}  // namespace

Owned<ClassDeclaration> NodeCreator::createClassDeclaration(Owned<Identifier> name, OwnedList<Statement> body,
                                                            OwnedList<Type> inherits,
                                                            Owned<GenericParameterList> genericParams) const {
  // The children are in place before linked receives the node. A field added to these declarations
  // should be filled in makeStructure for the same reason.
  return linked(
      makeStructure<ClassDeclaration>(std::move(name), std::move(body), std::move(inherits), std::move(genericParams)));
}

Owned<InterfaceDeclaration> NodeCreator::createInterfaceDeclaration(Owned<Identifier> name, OwnedList<Statement> body,
                                                                    OwnedList<Type> inherits,
                                                                    Owned<GenericParameterList> genericParams) const {
  return linked(makeStructure<InterfaceDeclaration>(std::move(name), std::move(body), std::move(inherits),
                                                    std::move(genericParams)));
}

Owned<FunctionDeclaration> NodeCreator::createFunctionDeclaration(
    Owned<Type> returnType, Owned<Identifier> name, OwnedList<Parameter> params, Owned<BlockStatement> body,
    Owned<GenericParameterList> genericParams, Owned<GenericParameterList> externalGenericConstraints) const {
  // makeFunction also clears the reference flag on the name, so callers need not do it.
  auto node =
      makeFunction<FunctionDeclaration>(std::move(returnType), std::move(name), std::move(params), std::move(body));
  // These two lists are set before the call to linked, so that it receives the finished node.
  node->genericParams = std::move(genericParams);
  node->externalGenericConstraints = std::move(externalGenericConstraints);
  return linked(std::move(node));
}

// For functions without external generic constraints: the longer overload gets null for them and
// does the linking, so the node is linked once.
Owned<FunctionDeclaration> NodeCreator::createFunctionDeclaration(Owned<Type> returnType, Owned<Identifier> name,
                                                                  OwnedList<Parameter> params,
                                                                  Owned<BlockStatement> body,
                                                                  Owned<GenericParameterList> genericParams) const {
  return createFunctionDeclaration(std::move(returnType), std::move(name), std::move(params), std::move(body),
                                   std::move(genericParams), nullptr);
}

// Sets no generic parameters, as the signature offers none. The name still loses its reference
// flag in makeFunction.
Owned<FunctionExpression> NodeCreator::createFunctionExpression(Owned<Type> returnType, Owned<Identifier> name,
                                                                OwnedList<Parameter> params,
                                                                Owned<BlockStatement> body) const {
  return linked(
      makeFunction<FunctionExpression>(std::move(returnType), std::move(name), std::move(params), std::move(body)));
}

// Does not use makeFunction because a constructor is given neither a return type nor a name here.
Owned<ConstructorDeclaration> NodeCreator::createConstructorDeclaration(OwnedList<Parameter> params,
                                                                        Owned<BlockStatement> body) const {
  auto node = std::make_unique<ConstructorDeclaration>();
  node->params = std::move(params);
  node->body = std::move(body);
  return linked(std::move(node));
}

// The synthesized flag is only recorded; name and body are treated the same whichever value it
// has.
Owned<ModuleDeclaration> NodeCreator::createModuleDeclaration(bool synthesized, Owned<Identifier> name,
                                                              OwnedList<Statement> body) const {
  auto node = std::make_unique<ModuleDeclaration>();
  node->synthesized = synthesized;
  node->name = std::move(name);
  node->body = std::move(body);
  return linked(std::move(node));
}

// The members must already be Enumerator nodes, made by createEnumerator. A null type is stored as
// null, not replaced by a default.
Owned<EnumDeclaration> NodeCreator::createEnumDeclaration(Owned<Identifier> name, Owned<Type> type,
                                                          OwnedList<Enumerator> members) const {
  auto node = std::make_unique<EnumDeclaration>();
  node->name = std::move(name);
  node->type = std::move(type);
  node->members = std::move(members);
  return linked(std::move(node));
}

// No value is worked out for an enumerator whose init is null; the node just records that none was
// given.
Owned<Enumerator> NodeCreator::createEnumerator(Owned<Identifier> name, Owned<Expression> init) const {
  return linked(makeDeclarator<Enumerator>(std::move(name), std::move(init)));
}

Owned<VariableDeclarator> NodeCreator::createVariableDeclarator(Owned<Identifier> name, Owned<Expression> init) const {
  return linked(makeDeclarator<VariableDeclarator>(std::move(name), std::move(init)));
}

Owned<ExternalDeclarator> NodeCreator::createExternalDeclarator(Owned<Identifier> name, Owned<Expression> init) const {
  return linked(makeDeclarator<ExternalDeclarator>(std::move(name), std::move(init)));
}

// Wraps a whole declaration as a statement. The declarators sit two levels down, inside the
// VariableDeclaration, and not in this node.
Owned<VariableStatement> NodeCreator::createVariableStatement(Owned<VariableDeclaration> declaration) const {
  auto node = std::make_unique<VariableStatement>();
  node->declaration = std::move(declaration);
  return linked(std::move(node));
}

// One type is held for the whole list, so two declarators made together share a single type node
// instead of owning one apiece.
Owned<VariableDeclaration> NodeCreator::createVariableDeclaration(OwnedList<VariableDeclarator> declarations,
                                                                  Owned<Type> type) const {
  auto node = std::make_unique<VariableDeclaration>();
  node->declarations = std::move(declarations);
  node->type = std::move(type);
  return linked(std::move(node));
}

// Holds its declarators directly, with no declaration node between as there is for variables.
Owned<ExternalStatement> NodeCreator::createExternalStatement(OwnedList<ExternalDeclarator> declarations) const {
  auto node = std::make_unique<ExternalStatement>();
  node->declarations = std::move(declarations);
  return linked(std::move(node));
}

// Wrapping the text in an Atom selects the overload that takes one, which does the actual
// building.
Owned<IdentifierType> NodeCreator::createIdentifierType(const std::string& name, bool keyword, bool member) const {
  return createIdentifierType(common::Atom(name), keyword, member);
}

// The base may be of any type class but the member must be an IdentifierType, so a longer chain
// can grow only through the base.
Owned<MemberedType> NodeCreator::createMemberedType(Owned<Type> base, Owned<IdentifierType> member) const {
  auto node = std::make_unique<MemberedType>();
  node->base = std::move(base);
  node->member = std::move(member);
  return linked(std::move(node));
}

// The dimension count is kept in one node: a value of 2 gives a single ArrayType holding 2, not
// two nested array types. Code that walks element types must therefore read dimensions too.
Owned<ArrayType> NodeCreator::createArrayType(Owned<Type> elementType, std::uint32_t dimensions,
                                              std::uint32_t variance) const {
  auto node = std::make_unique<ArrayType>();
  node->elementType = std::move(elementType);
  node->dimensions = dimensions;
  node->variance = variance;
  return linked(std::move(node));
}

// Parameter types and names arrive as two separate lists and are stored as given, so the caller is
// responsible for keeping them in step.
Owned<CallbackType> NodeCreator::createCallbackType(Owned<Type> returnType, OwnedList<Type> cbParams,
                                                    OwnedList<Identifier> paramNames, std::int64_t variadicIndex,
                                                    Owned<std::vector<std::uint64_t>> variadicIndexes) const {
  auto node = std::make_unique<CallbackType>();
  node->returnType = std::move(returnType);
  node->cbParams = std::move(cbParams);
  node->paramNames = std::move(paramNames);
  // The single index is signed and held by value, while the list of indexes is an owned object
  // that may be null. Both are kept independently; neither is derived from the other.
  node->variadicIndex = variadicIndex;
  node->variadicIndexes = std::move(variadicIndexes);
  return linked(std::move(node));
}

// The base is a type here and an expression in createGenericInstantiation; apart from that and the
// allocate method, the two work alike.
Owned<GenericInstantiationType> NodeCreator::createGenericInstantiationType(
    Owned<Type> base, OwnedList<Type> genericArguments, std::vector<std::uint32_t> variances) const {
  return linked(makeGenericInstantiation(allocateGenericInstantiationType(), std::move(base),
                                         std::move(genericArguments), std::move(variances)));
}

Owned<GenericInstantiation> NodeCreator::createGenericInstantiation(Owned<Expression> base,
                                                                    OwnedList<Type> genericArguments,
                                                                    std::vector<std::uint32_t> variances) const {
  return linked(makeGenericInstantiation(allocateGenericInstantiation(), std::move(base), std::move(genericArguments),
                                         std::move(variances)));
}

// For callers that have type arguments but no variances to go with them.
Owned<GenericInstantiation> NodeCreator::createGenericInstantiationWithTypes(Owned<Expression> base,
                                                                             OwnedList<Type> genericArguments) const {
  // The size has to be read before the list is moved on the next line. Three type arguments give
  // three entries of Variance::None, and an empty list gives an empty vector. The parentheses
  // matter: in braces, the two values would be taken as elements instead of a count and a fill
  // value.
  std::vector<std::uint32_t> variances(genericArguments.size(), Variance::None);
  return createGenericInstantiation(std::move(base), std::move(genericArguments), std::move(variances));
}

// Adds a node around the type and leaves the type itself unchanged, so the inner type can still be
// reached through the type field.
Owned<NullableType> NodeCreator::createNullableType(Owned<Type> type) const {
  return linked(makeWrappedType<NullableType>(std::move(type)));
}

Owned<ExistentType> NodeCreator::createExistentType(Owned<Type> type) const {
  return linked(makeWrappedType<ExistentType>(std::move(type)));
}

// The variadic flag is stored beside the type, which is not rewritten into an array or other form
// here.
Owned<FormalParameter> NodeCreator::createFormalParameter(Owned<Type> type, Owned<Identifier> name,
                                                          bool variadic) const {
  auto node = std::make_unique<FormalParameter>();
  node->type = std::move(type);
  node->name = std::move(name);
  node->variadic = variadic;
  return linked(std::move(node));
}

// An empty constraint list is stored as an empty list.
Owned<GenericParameter> NodeCreator::createGenericParameter(Owned<Identifier> name, OwnedList<Type> constraints) const {
  auto node = std::make_unique<GenericParameter>();
  node->name = std::move(name);
  node->constraints = std::move(constraints);
  return linked(std::move(node));
}

// One call records one modifier value and takes ownership of the statement it applies to. The
// wrapper takes the statement's place in the tree, so the caller must go on with the returned
// node.
Owned<StatementModifier> NodeCreator::createStatementModifier(std::uint32_t modifier, Owned<Statement> modified) const {
  return linked(makeModifier<StatementModifier>(modifier, std::move(modified)));
}

Owned<ExpressionModifier> NodeCreator::createExpressionModifier(std::uint32_t modifier,
                                                                Owned<Expression> modified) const {
  return linked(makeModifier<ExpressionModifier>(modifier, std::move(modified)));
}

// Accepts any Parameter, not just a FormalParameter.
Owned<ParameterModifier> NodeCreator::createParameterModifier(std::uint32_t modifier, Owned<Parameter> modified) const {
  return linked(makeModifier<ParameterModifier>(modifier, std::move(modified)));
}

}  // namespace kelv::parser
