/*
 * Builds the syntax tree nodes for expressions, literals and object properties. Operands are
 * created first and moved into their parent, which then owns them. Creators that store child nodes
 * finish by passing the node to linked, while those for leaves such as literals return it
 * directly. Binary and call forms share templates that fill the fields and leave linking to the
 * public method. Operators and kinds are recorded as the caller gives them, without checking that
 * they suit the node class.
 */
#include "parser/ast/node_creator.h"

namespace kelv::parser {

// The explicit Atom picks the overload that takes one, so the text version holds no building logic
// of its own.
Owned<Identifier> NodeCreator::createIdentifier(const std::string& name, bool isReference) const {
  return createIdentifier(common::Atom(name), isReference);
}

// These five nodes are given no children or values, so there is nothing to fill in and linked is
// not called.
Owned<ThisExpression> NodeCreator::createThisExpression() const { return std::make_unique<ThisExpression>(); }
Owned<SuperExpression> NodeCreator::createSuperExpression() const { return std::make_unique<SuperExpression>(); }
Owned<NullLiteral> NodeCreator::createNullLiteral() const { return std::make_unique<NullLiteral>(); }
Owned<UndefinedLiteral> NodeCreator::createUndefinedLiteral() const { return std::make_unique<UndefinedLiteral>(); }
Owned<IllegalExpression> NodeCreator::createIllegalExpression() const { return std::make_unique<IllegalExpression>(); }

// Keeps the grouping as a node of its own instead of returning the inner expression, so later code
// can still tell that it was there.
Owned<GroupExpression> NodeCreator::createGroupExpression(Owned<Expression> expression) const {
  auto node = std::make_unique<GroupExpression>();
  node->expression = std::move(expression);
  return linked(std::move(node));
}

// The order of the list is kept, since the vector of expressions is moved in whole.
Owned<SequenceExpression> NodeCreator::createSequenceExpression(OwnedList<Expression> expressions) const {
  auto node = std::make_unique<SequenceExpression>();
  node->expressions = std::move(expressions);
  return linked(std::move(node));
}

Owned<CastExpression> NodeCreator::createCastExpression(Owned<Type> type, Owned<Expression> expression) const {
  auto node = std::make_unique<CastExpression>();
  node->type = std::move(type);
  node->expression = std::move(expression);
  return linked(std::move(node));
}

Owned<UnaryExpression> NodeCreator::createUnaryExpression(std::uint32_t op, Owned<Expression> argument) const {
  auto node = std::make_unique<UnaryExpression>();
  node->op = op;
  node->argument = std::move(argument);
  return linked(std::move(node));
}

namespace {
// The caller picks the node class through T; op plays no part in that choice. Left and right have
// the same type, so swapping them would compile without complaint.
template <typename T>
Owned<T> makeBinaryShaped(std::uint32_t op, Owned<Expression> left, Owned<Expression> right) {
  auto node = std::make_unique<T>();
  node->op = op;
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}
}  // namespace

Owned<BinaryExpression> NodeCreator::createBinaryExpression(std::uint32_t op, Owned<Expression> left,
                                                            Owned<Expression> right) const {
  return linked(makeBinaryShaped<BinaryExpression>(op, std::move(left), std::move(right)));
}

// The target and the assigned value use the same left and right fields as a binary expression,
// with op kept for compound forms.
Owned<AssignmentExpression> NodeCreator::createAssignmentExpression(std::uint32_t op, Owned<Expression> left,
                                                                    Owned<Expression> right) const {
  return linked(makeBinaryShaped<AssignmentExpression>(op, std::move(left), std::move(right)));
}

Owned<LogicalExpression> NodeCreator::createLogicalExpression(std::uint32_t op, Owned<Expression> left,
                                                              Owned<Expression> right) const {
  return linked(makeBinaryShaped<LogicalExpression>(op, std::move(left), std::move(right)));
}

// Both forms store the same op and argument, so the prefix flag alone keeps ++i apart from i++.
Owned<UpdateExpression> NodeCreator::createUpdateExpression(std::uint32_t op, Owned<Expression> argument,
                                                            bool prefix) const {
  auto node = std::make_unique<UpdateExpression>();
  node->op = op;
  node->argument = std::move(argument);
  node->prefix = prefix;
  return linked(std::move(node));
}

// The three parts share one type, so the compiler cannot catch a wrong order: test, then the value
// if true, then the value if false.
Owned<ConditionalExpression> NodeCreator::createConditionalExpression(Owned<Expression> test,
                                                                      Owned<Expression> consequent,
                                                                      Owned<Expression> alternate) const {
  auto node = std::make_unique<ConditionalExpression>();
  node->test = std::move(test);
  node->consequent = std::move(consequent);
  node->alternate = std::move(alternate);
  return linked(std::move(node));
}

namespace {
// Calls and new expressions differ only in node class. An empty argument list is stored as an
// empty list.
template <typename T>
Owned<T> makeCallShaped(Owned<Expression> callee, OwnedList<Expression> arguments) {
  auto node = std::make_unique<T>();
  node->callee = std::move(callee);
  node->arguments = std::move(arguments);
  return node;
}
}  // namespace

Owned<CallExpression> NodeCreator::createCallExpression(Owned<Expression> callee,
                                                        OwnedList<Expression> arguments) const {
  return linked(makeCallShaped<CallExpression>(std::move(callee), std::move(arguments)));
}

Owned<NewExpression> NodeCreator::createNewExpression(Owned<Expression> callee, OwnedList<Expression> arguments) const {
  return linked(makeCallShaped<NewExpression>(std::move(callee), std::move(arguments)));
}

// The access kind is not stored; it is reduced to two flags. Computed sets only computed,
// OptionalDot sets only optional, and any other kind leaves both false. A new kind that must be
// told apart later therefore needs a flag of its own.
Owned<MemberExpression> NodeCreator::createMemberExpression(std::int32_t accessKind, Owned<Expression> object,
                                                            Owned<Expression> property) const {
  auto node = std::make_unique<MemberExpression>();
  node->object = std::move(object);
  node->property = std::move(property);
  node->computed = accessKind == MemberExpression::Computed;
  node->optional = accessKind == MemberExpression::OptionalDot;
  return linked(std::move(node));
}

Owned<ArrayExpression> NodeCreator::createArrayExpression(OwnedList<Expression> elements) const {
  auto node = std::make_unique<ArrayExpression>();
  node->elements = std::move(elements);
  return linked(std::move(node));
}

Owned<ObjectExpression> NodeCreator::createObjectExpression(OwnedList<Property> properties) const {
  auto node = std::make_unique<ObjectExpression>();
  node->properties = std::move(properties);
  return linked(std::move(node));
}

// The kind is kept as text and does not affect how key and value are stored.
Owned<Property> NodeCreator::createProperty(const std::string& kind, Owned<Expression> key,
                                            Owned<Expression> value) const {
  auto node = std::make_unique<Property>();
  node->kind = kind;
  node->key = std::move(key);
  node->value = std::move(value);
  return linked(std::move(node));
}

// A literal has no child nodes, so it is returned without a call to linked.
Owned<BooleanLiteral> NodeCreator::createBooleanLiteral(bool value) const {
  auto node = std::make_unique<BooleanLiteral>();
  node->value = value;
  return node;
}

// The number stays as text; nothing is parsed or rounded at this point.
Owned<NumericLiteral> NodeCreator::createNumericLiteral(const std::string& value) const {
  return createNumericLiteral(common::Atom(value));
}

// Value and raw come from the caller as separate strings, and neither is computed from the other.
Owned<StringLiteral> NodeCreator::createStringLiteral(const std::string& value, const std::string& raw) const {
  auto node = std::make_unique<StringLiteral>();
  node->value = value;
  node->raw = raw;
  return node;
}

Owned<CharLiteral> NodeCreator::createCharLiteral(char character) const {
  auto node = std::make_unique<CharLiteral>();
  node->value = std::string(1, character);  // the character of code 0 stays one character long
  // Raw is copied from value, so it must come second. The character A gives "A" for both, with no
  // quotes added.
  node->raw = node->value;
  return node;
}

// Holds the alternative readings side by side, in the order given, without choosing between them.
Owned<GlrForkExpression> NodeCreator::createGlrForkExpression(OwnedList<Expression> cases) const {
  auto node = std::make_unique<GlrForkExpression>();
  node->cases = std::move(cases);
  return linked(std::move(node));
}

Owned<GlrForkExpression> NodeCreator::createGlrForkExpressionFromAlternatives(Owned<Expression> first,
                                                                              Owned<Expression> second) const {
  // The cases are pushed one by one because the elements of a braced list are const and could not
  // be moved out. The first alternative becomes case 0 and the second case 1.
  OwnedList<Expression> cases;
  cases.push_back(std::move(first));
  cases.push_back(std::move(second));
  return createGlrForkExpression(std::move(cases));
}

}  // namespace kelv::parser
