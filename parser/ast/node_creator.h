/*
 * Makes the tree's nodes and keeps their parent pointers in step with ownership. Children travel
 * as unique pointers: a create method takes them over and returns a new node, ready to become a
 * child in turn. The linking underneath is generic: setParents() walks the references a node class
 * lists in fields(), and the linkField() overloads choose by field type whether to set a parent,
 * look inside a container or do nothing. The creator's linkParents flag is tested in one place,
 * setParent(), and code that moves children by hand can relink them through linkingCreator().
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::parser {

// Moving one hands the node over and leaves the source null. An Owned<BlockStatement> converts to
// Owned<Statement>, and deleting through the base type works because Node's destructor is virtual;
// the room goes back to the arena that is current at that moment.
template <typename T>
using Owned = std::unique_ptr<T>;
// Cannot be copied, as its elements cannot: a named list has to be passed to a create method with
// std::move, which leaves the caller without the nodes.
template <typename T>
using OwnedList = std::vector<std::unique_ptr<T>>;

// The factory of all nodes. With LinkParents (set in every creator of the system) the
// children a creation attaches get their parent pointer set to the new node.
class NodeCreator {
 public:
  // Values are positions in a 64-bit set, not masks: 0 is a real option, and after options 0 and 1
  // the next would be 2, then 3, not 4.
  enum Option : std::uint32_t { LinkParents = 0 };

  // An option of 64 or more throws std::out_of_range.
  NodeCreator(std::initializer_list<Option> options);

  // While false, attached children keep the parent they had, which is null for a node just made.
  // The create methods are const and leave the flag alone, so one creator can serve a whole pass.
  bool linkParents = false;

  Owned<Program> createProgram(OwnedList<Statement> body, std::shared_ptr<std::string> path,
                               std::vector<ParseError> errors) const;

  // Expressions and literals
  Owned<Identifier> createIdentifier(const std::string& name, bool isReference) const;
  // The name given as an atom already interned (lowering names many nodes by one atom).
  // Deduced only for an atom, so that a quoted name still picks the overload above.
  template <typename A, common::IfAtom<A> = 0>
  Owned<Identifier> createIdentifier(const A& name, bool isReference) const {
    // Name and flag are plain data, not child nodes, so linked() has nothing to do here and is
    // left out.
    auto node = std::make_unique<Identifier>();
    node->name = name;
    node->isReference = isReference;
    return node;
  }
  Owned<ThisExpression> createThisExpression() const;
  Owned<SuperExpression> createSuperExpression() const;
  Owned<GroupExpression> createGroupExpression(Owned<Expression> expression) const;
  Owned<SequenceExpression> createSequenceExpression(OwnedList<Expression> expressions) const;
  Owned<CastExpression> createCastExpression(Owned<Type> type, Owned<Expression> expression) const;
  Owned<UnaryExpression> createUnaryExpression(std::uint32_t op, Owned<Expression> argument) const;
  // Both operands have the same type, so swapping left and right compiles and yields a different
  // tree. The same holds for the assignment and logical forms below.
  Owned<BinaryExpression> createBinaryExpression(std::uint32_t op, Owned<Expression> left,
                                                 Owned<Expression> right) const;
  Owned<AssignmentExpression> createAssignmentExpression(std::uint32_t op, Owned<Expression> left,
                                                         Owned<Expression> right) const;
  Owned<UpdateExpression> createUpdateExpression(std::uint32_t op, Owned<Expression> argument, bool prefix) const;
  Owned<LogicalExpression> createLogicalExpression(std::uint32_t op, Owned<Expression> left,
                                                   Owned<Expression> right) const;
  // Three arguments of one type: only their order says which is the test and which the two
  // results.
  Owned<ConditionalExpression> createConditionalExpression(Owned<Expression> test, Owned<Expression> consequent,
                                                           Owned<Expression> alternate) const;
  Owned<CallExpression> createCallExpression(Owned<Expression> callee, OwnedList<Expression> arguments) const;
  Owned<NewExpression> createNewExpression(Owned<Expression> callee, OwnedList<Expression> arguments) const;
  // accessKind: 0 ".", 1 "?.", 2 square brackets.
  Owned<MemberExpression> createMemberExpression(std::int32_t accessKind, Owned<Expression> object,
                                                 Owned<Expression> property) const;
  Owned<ArrayExpression> createArrayExpression(OwnedList<Expression> elements) const;
  Owned<ObjectExpression> createObjectExpression(OwnedList<Property> properties) const;
  Owned<Property> createProperty(const std::string& kind, Owned<Expression> key, Owned<Expression> value) const;
  Owned<NullLiteral> createNullLiteral() const;
  Owned<UndefinedLiteral> createUndefinedLiteral() const;
  Owned<BooleanLiteral> createBooleanLiteral(bool value) const;
  Owned<NumericLiteral> createNumericLiteral(const std::string& value) const;
  // The text given as an atom already interned, as lowering keeps its small numbers. Deduced
  // only for an atom, so that a quoted text still picks the overload above.
  template <typename A, common::IfAtom<A> = 0>
  Owned<NumericLiteral> createNumericLiteral(const A& value) const {
    // The text is stored as given; no parsing or range check takes place at this point.
    auto node = std::make_unique<NumericLiteral>();
    node->value = value;
    return node;
  }
  // Value and raw are both strings, so the compiler does not notice when they are exchanged.
  Owned<StringLiteral> createStringLiteral(const std::string& value, const std::string& raw) const;
  Owned<CharLiteral> createCharLiteral(char character) const;
  Owned<GlrForkExpression> createGlrForkExpression(OwnedList<Expression> cases) const;
  Owned<GlrForkExpression> createGlrForkExpressionFromAlternatives(Owned<Expression> first,
                                                                   Owned<Expression> second) const;
  Owned<IllegalExpression> createIllegalExpression() const;

  // Statements
  Owned<BlockStatement> createBlockStatement(OwnedList<Statement> body) const;
  Owned<EmptyStatement> createEmptyStatement() const;
  // Makes an expression fit where a Statement is asked for, such as the body of a block.
  // Expression and Statement are separate branches under Node, with no conversion between them.
  Owned<ExpressionStatement> createExpressionStatement(Owned<Expression> expression) const;
  Owned<DebuggerStatement> createDebuggerStatement() const;
  Owned<DocComment> createDocComment(const std::string& text) const;
  Owned<WrongStatement> createWrongStatement() const;
  Owned<ReturnStatement> createReturnStatement(Owned<Expression> argument) const;
  Owned<ThrowStatement> createThrowStatement(Owned<Expression> argument) const;
  Owned<BreakStatement> createBreakStatement(Owned<Identifier> label) const;
  Owned<ContinueStatement> createContinueStatement(Owned<Identifier> label) const;
  Owned<LabeledStatement> createLabeledStatement(Owned<Identifier> label, Owned<Statement> body) const;
  Owned<WithStatement> createWithStatement(Owned<Expression> object, Owned<Statement> body) const;
  Owned<IfStatement> createIfStatement(Owned<Expression> test, Owned<Statement> consequent,
                                       Owned<Statement> alternate) const;
  Owned<WhileStatement> createWhileStatement(Owned<Expression> test, Owned<Statement> body) const;
  Owned<DoWhileStatement> createDoWhileStatement(Owned<Statement> body, Owned<Expression> test) const;
  Owned<ForStatement> createForStatement(Owned<Statement> init, Owned<Expression> test, Owned<Expression> update,
                                         Owned<Statement> body) const;
  // The left side is a Statement, so it takes a VariableDeclaration directly (a Declaration is a
  // Statement), while a bare expression has to be wrapped first, as createForHeaderStatement()
  // does.
  Owned<ForInStatement> createForInStatement(Owned<Statement> left, Owned<Expression> right,
                                             Owned<Statement> body) const;
  Owned<ForEachStatement> createForEachStatement(Owned<Statement> left, Owned<Expression> right,
                                                 Owned<Statement> body) const;
  Owned<ForHeaderStatement> createForHeaderStatement(Owned<Expression> expression) const;
  Owned<SwitchStatement> createSwitchStatement(Owned<Expression> discriminant, OwnedList<SwitchCase> cases) const;
  // A SwitchCase is a plain Node, not a Statement, so it fits into the cases of a switch but not
  // into the body of a block. A CatchClause is likewise confined to the handlers of a try.
  Owned<SwitchCase> createSwitchCase(Owned<Expression> test, OwnedList<Statement> consequent) const;
  Owned<TryStatement> createTryStatement(Owned<BlockStatement> block, OwnedList<CatchClause> handlers,
                                         Owned<BlockStatement> finalizer) const;
  Owned<CatchClause> createCatchClause(Owned<FormalParameter> param, Owned<BlockStatement> body) const;
  Owned<ImportStatement> createImportStatement(Owned<Expression> name) const;
  Owned<ExportStatement> createExportStatement(Owned<Expression> name) const;
  Owned<GlrForkStatement> createGlrForkStatement(OwnedList<Statement> cases) const;

  // Declarations
  Owned<ClassDeclaration> createClassDeclaration(Owned<Identifier> name, OwnedList<Statement> body,
                                                 OwnedList<Type> inherits,
                                                 Owned<GenericParameterList> genericParams) const;
  // The inherits list takes any Type node, so a base may be a GenericInstantiationType as well as
  // a simple IdentifierType.
  Owned<InterfaceDeclaration> createInterfaceDeclaration(Owned<Identifier> name, OwnedList<Statement> body,
                                                         OwnedList<Type> inherits,
                                                         Owned<GenericParameterList> genericParams) const;
  // The last two arguments share a type, so exchanging them compiles. Each is owned through a
  // pointer and can therefore be null.
  Owned<FunctionDeclaration> createFunctionDeclaration(Owned<Type> returnType, Owned<Identifier> name,
                                                       OwnedList<Parameter> params, Owned<BlockStatement> body,
                                                       Owned<GenericParameterList> genericParams,
                                                       Owned<GenericParameterList> externalGenericConstraints) const;
  // Chosen by argument count: five arguments select this overload, six the one above with the
  // external constraints.
  Owned<FunctionDeclaration> createFunctionDeclaration(Owned<Type> returnType, Owned<Identifier> name,
                                                       OwnedList<Parameter> params, Owned<BlockStatement> body,
                                                       Owned<GenericParameterList> genericParams) const;
  Owned<FunctionExpression> createFunctionExpression(Owned<Type> returnType, Owned<Identifier> name,
                                                     OwnedList<Parameter> params, Owned<BlockStatement> body) const;
  Owned<ConstructorDeclaration> createConstructorDeclaration(OwnedList<Parameter> params,
                                                             Owned<BlockStatement> body) const;
  Owned<ModuleDeclaration> createModuleDeclaration(bool synthesized, Owned<Identifier> name,
                                                   OwnedList<Statement> body) const;
  // An Enumerator is a Statement by category, yet this list is typed so that no other statement
  // can get in.
  Owned<EnumDeclaration> createEnumDeclaration(Owned<Identifier> name, Owned<Type> type,
                                               OwnedList<Enumerator> members) const;
  Owned<Enumerator> createEnumerator(Owned<Identifier> name, Owned<Expression> init) const;
  Owned<VariableStatement> createVariableStatement(Owned<VariableDeclaration> declaration) const;
  // The type is given once for all declarators: for int a = 1, b = 2 that means two
  // VariableDeclarators in one list and a single Type beside it. With linking on, the way up from
  // a declarator leads to this declaration and then to the VariableStatement that holds it.
  Owned<VariableDeclaration> createVariableDeclaration(OwnedList<VariableDeclarator> declarations,
                                                       Owned<Type> type) const;
  Owned<VariableDeclarator> createVariableDeclarator(Owned<Identifier> name, Owned<Expression> init) const;
  Owned<ExternalStatement> createExternalStatement(OwnedList<ExternalDeclarator> declarations) const;
  Owned<ExternalDeclarator> createExternalDeclarator(Owned<Identifier> name, Owned<Expression> init) const;

  // Types, parameters, generics and modifiers
  Owned<IdentifierType> createIdentifierType(const std::string& name, bool keyword, bool member) const;
  // The name given as an atom already interned, as the overload of createIdentifier.
  template <typename A, common::IfAtom<A> = 0>
  Owned<IdentifierType> createIdentifierType(const A& name, bool keyword, bool member) const {
    // The two flags are adjacent bools and are stored without a check, so a call has to keep them
    // in order: keyword, then member.
    auto node = std::make_unique<IdentifierType>();
    node->name = name;
    node->keyword = keyword;
    node->member = member;
    return node;
  }
  // The member can only be an IdentifierType while the base is any Type, so longer paths nest on
  // the left: A.B.C is made as A with member B first, and that result becomes the base for member
  // C.
  Owned<MemberedType> createMemberedType(Owned<Type> base, Owned<IdentifierType> member) const;
  // Dimensions and variance are both plain 32-bit numbers, so the compiler accepts them in either
  // order.
  Owned<ArrayType> createArrayType(Owned<Type> elementType, std::uint32_t dimensions, std::uint32_t variance) const;
  Owned<CallbackType> createCallbackType(Owned<Type> returnType, OwnedList<Type> cbParams,
                                         OwnedList<Identifier> paramNames, std::int64_t variadicIndex,
                                         Owned<std::vector<std::uint64_t>> variadicIndexes) const;
  Owned<GenericInstantiationType> createGenericInstantiationType(Owned<Type> base, OwnedList<Type> genericArguments,
                                                                 std::vector<std::uint32_t> variances) const;
  Owned<NullableType> createNullableType(Owned<Type> type) const;
  Owned<ExistentType> createExistentType(Owned<Type> type) const;
  // The counterpart of createGenericInstantiationType() for use among expressions: the base is an
  // Expression and so is the result, while the arguments are Types in both.
  Owned<GenericInstantiation> createGenericInstantiation(Owned<Expression> base, OwnedList<Type> genericArguments,
                                                         std::vector<std::uint32_t> variances) const;
  // One Variance::None per argument.
  Owned<GenericInstantiation> createGenericInstantiationWithTypes(Owned<Expression> base,
                                                                  OwnedList<Type> genericArguments) const;
  Owned<FormalParameter> createFormalParameter(Owned<Type> type, Owned<Identifier> name, bool variadic) const;
  Owned<GenericParameter> createGenericParameter(Owned<Identifier> name, OwnedList<Type> constraints) const;
  // The three modifier nodes belong to the category of what they wrap, so a wrapped statement
  // still fits into a statement list and a wrapped parameter into a parameter list. With linking
  // on, the wrapped node's parent is the modifier, so code climbing the tree meets that before the
  // enclosing body.
  Owned<StatementModifier> createStatementModifier(std::uint32_t modifier, Owned<Statement> modified) const;
  Owned<ExpressionModifier> createExpressionModifier(std::uint32_t modifier, Owned<Expression> modified) const;
  Owned<ParameterModifier> createParameterModifier(std::uint32_t modifier, Owned<Parameter> modified) const;

 private:
  // The node must not be null, as it is dereferenced at once, and its children must already be in
  // its fields.
  template <typename T>
  Owned<T> linked(Owned<T> node) const;
};

// Empty nodes for the generic factories and the loader of the serialized library.
Owned<GenericInstantiation> allocateGenericInstantiation();
Owned<GenericInstantiationType> allocateGenericInstantiationType();

// The caller has already moved child into parent's field; this only re-links. Inline: every
// child of every node made or cloned passes here.
inline void setParent(const NodeCreator& creator, Node* parent, Node* child) {
  // A null child is ordinary, since optional parts pass through here too. The new parent replaces
  // any earlier one, so the last link wins; ownership is not touched.
  if (child != nullptr && creator.linkParents) child->parent = parent;
}

// A creator with LinkParents, made once, for code that links without creating.
inline const NodeCreator& linkingCreator() {
  // Built on the first call, which the language makes safe among threads, and kept until the
  // program ends, so the reference may be held.
  static const NodeCreator creator{NodeCreator::LinkParents};
  return creator;
}

namespace detail {

// Declared together so that each overload sees the others.
template <typename T>
void linkField(const NodeCreator& creator, Node* parent, T& field);
// Were this form or the vector form not yet visible to the other, a container nested in the other
// could fall to the catch-all, which takes any type, and its nodes would silently stay unlinked.
template <typename T>
void linkField(const NodeCreator& creator, Node* parent, std::unique_ptr<T>& field);
template <typename T>
void linkField(const NodeCreator& creator, Node* parent, std::vector<T>& field);
template <typename T>
void linkField(const NodeCreator& creator, Node* parent, NotAChild<T>& field);

template <typename T>
void linkField(const NodeCreator& creator, Node* parent, std::unique_ptr<T>& field) {
  // Decided at compile time from the pointee type, which must be complete here. A node ends the
  // walk: its own children are not visited, since they already belong to it.
  if constexpr (std::is_base_of_v<Node, T>) {
    setParent(creator, parent, field.get());
  } else if (field) {
    // The pointee is a holder, not a node. A pointer to a vector of two nodes goes on to the
    // vector overload and both get the parent; a pointer to a vector of numbers ends in the
    // catch-all.
    linkField(creator, parent, *field);
  }
}

template <typename T>
void linkField(const NodeCreator& creator, Node* parent, std::vector<T>& field) {
  // The overload is chosen again for the element type, so vectors of vectors work too, and an
  // empty vector does nothing.
  for (auto& element : field) linkField(creator, parent, element);
}

// The marker is not unwrapped, so the unique_ptr or vector it refers to never reaches the
// overloads above and the nodes inside keep their parent.
template <typename T>
void linkField(const NodeCreator&, Node*, NotAChild<T>&) {}

// Strings, flags, codes, symbols and non-owning pointers hold no child.
template <typename T>
void linkField(const NodeCreator&, Node*, T&) {}

}  // namespace detail

// Sets the parent of every direct child of node (not descending further).
template <typename T>
void setParents(const NodeCreator& creator, T& node) {
  // Goes by the static type T, not by the node's kind. Called with a Statement or Node reference,
  // it finds no fields() and links nothing, without an error, so callers must pass the concrete
  // class.
  if constexpr (detail::HasFields<T>::value) {
    // The tuple holds references, so the overloads work on the node's own fields, in the order
    // listed. A NotAChild marker comes by value, but being a named parameter it still binds to the
    // overloads' non-const reference.
    std::apply([&](auto&&... field) { (detail::linkField(creator, &node, field), ...); }, T::fields(node));
  }
}

// T must be the concrete class here as well, which holds when the result of make_unique is passed
// straight on.
template <typename T>
Owned<T> NodeCreator::linked(Owned<T> node) const {
  // Parents can be set before the node is returned, because moving the unique pointer does not
  // move the node: its address stays the same.
  setParents(*this, *node);
  return node;
}

}  // namespace kelv::parser
