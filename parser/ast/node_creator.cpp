/*
 * Builds the program root and many of the statement nodes, and turns the creator's option list
 * into its linking flag. A typical creation takes its children by value, moves them into a fresh
 * node, then hands the node to linked(), which points the children back at it. The order matters:
 * linked() reads the node's fields, so a child moved in afterwards would keep its old parent.
 * Trees grow from the leaves up, and one call sets one level of parent pointers. A null child is
 * stored as null and passed over when linking.
 */
#include "parser/ast/node_creator.h"

#include <bitset>

#include "parser/ast/operators.h"
#include "parser/ast/parse_error.h"

namespace kelv::parser {

// Options are bit positions: {LinkParents} sets bit 0, so test(0) gives true, while an empty list
// leaves the flag false. Repeating an option changes nothing, and a value from 1 to 63 is accepted
// without effect, as only bit 0 is read.
NodeCreator::NodeCreator(std::initializer_list<Option> options) {
  std::bitset<64> set;
  for (Option option : options) set.set(option);  // throws std::out_of_range from 64 on
  linkParents = set.test(LinkParents);
}

// The node comes back with no child attached and no parent. Whoever fills its fields also has to
// link them, for example with setParents(), since no creator takes part here.
Owned<GenericInstantiation> allocateGenericInstantiation() { return std::make_unique<GenericInstantiation>(); }
Owned<GenericInstantiationType> allocateGenericInstantiationType() {
  return std::make_unique<GenericInstantiationType>();
}

Owned<Program> NodeCreator::createProgram(OwnedList<Statement> body, std::shared_ptr<std::string> path,
                                          std::vector<ParseError> errors) const {
  auto node = std::make_unique<Program>();
  node->body = std::move(body);
  node->path = std::move(path);
  // The errors arrive as values but the node keeps each behind a pointer of its own, so they are
  // moved over one at a time, in the order given.
  for (auto& error : errors) node->errors.push_back(std::make_unique<ParseError>(std::move(error)));
  return linked(std::move(node));
}

Owned<BlockStatement> NodeCreator::createBlockStatement(OwnedList<Statement> body) const {
  auto node = std::make_unique<BlockStatement>();
  // Moving the vector moves pointers only: the statements keep their addresses, so the parent
  // pointers of their own children remain valid.
  node->body = std::move(body);
  return linked(std::move(node));
}

// These three take no child, so they skip linked(). Their own parent is null until a node that
// holds them is linked.
Owned<EmptyStatement> NodeCreator::createEmptyStatement() const { return std::make_unique<EmptyStatement>(); }
Owned<DebuggerStatement> NodeCreator::createDebuggerStatement() const { return std::make_unique<DebuggerStatement>(); }
Owned<WrongStatement> NodeCreator::createWrongStatement() const { return std::make_unique<WrongStatement>(); }

Owned<ExpressionStatement> NodeCreator::createExpressionStatement(Owned<Expression> expression) const {
  auto node = std::make_unique<ExpressionStatement>();
  node->expression = std::move(expression);
  return linked(std::move(node));
}

Owned<DocComment> NodeCreator::createDocComment(const std::string& text) const {
  auto node = std::make_unique<DocComment>();
  node->text = text;
  return node;
}

// A null argument leaves the field null and setParent() passes over it, so a return without a
// value can take the same path.
Owned<ReturnStatement> NodeCreator::createReturnStatement(Owned<Expression> argument) const {
  auto node = std::make_unique<ReturnStatement>();
  node->argument = std::move(argument);
  return linked(std::move(node));
}

Owned<ThrowStatement> NodeCreator::createThrowStatement(Owned<Expression> argument) const {
  auto node = std::make_unique<ThrowStatement>();
  node->argument = std::move(argument);
  return linked(std::move(node));
}

// The label is an Identifier node of its own; nothing here looks up the statement it names.
Owned<BreakStatement> NodeCreator::createBreakStatement(Owned<Identifier> label) const {
  auto node = std::make_unique<BreakStatement>();
  node->label = std::move(label);
  return linked(std::move(node));
}

Owned<ContinueStatement> NodeCreator::createContinueStatement(Owned<Identifier> label) const {
  auto node = std::make_unique<ContinueStatement>();
  node->label = std::move(label);
  return linked(std::move(node));
}

Owned<LabeledStatement> NodeCreator::createLabeledStatement(Owned<Identifier> label, Owned<Statement> body) const {
  auto node = std::make_unique<LabeledStatement>();
  node->label = std::move(label);
  node->body = std::move(body);
  return linked(std::move(node));
}

Owned<WithStatement> NodeCreator::createWithStatement(Owned<Expression> object, Owned<Statement> body) const {
  auto node = std::make_unique<WithStatement>();
  node->object = std::move(object);
  node->body = std::move(body);
  return linked(std::move(node));
}

// With a null alternate, test and consequent get the new node as parent and the third field is
// skipped. Consequent and alternate share a type, so only the argument order tells them apart.
Owned<IfStatement> NodeCreator::createIfStatement(Owned<Expression> test, Owned<Statement> consequent,
                                                  Owned<Statement> alternate) const {
  auto node = std::make_unique<IfStatement>();
  node->test = std::move(test);
  node->consequent = std::move(consequent);
  node->alternate = std::move(alternate);
  return linked(std::move(node));
}

Owned<WhileStatement> NodeCreator::createWhileStatement(Owned<Expression> test, Owned<Statement> body) const {
  auto node = std::make_unique<WhileStatement>();
  node->test = std::move(test);
  node->body = std::move(body);
  return linked(std::move(node));
}

// The body comes first, the reverse of createWhileStatement(). Arguments in the wrong order do not
// compile, because Owned<Expression> and Owned<Statement> do not convert into each other.
Owned<DoWhileStatement> NodeCreator::createDoWhileStatement(Owned<Statement> body, Owned<Expression> test) const {
  auto node = std::make_unique<DoWhileStatement>();
  node->body = std::move(body);
  node->test = std::move(test);
  return linked(std::move(node));
}

// A loop written for (;;) can be passed as three nulls and a body, and then only the body is
// linked.
Owned<ForStatement> NodeCreator::createForStatement(Owned<Statement> init, Owned<Expression> test,
                                                    Owned<Expression> update, Owned<Statement> body) const {
  auto node = std::make_unique<ForStatement>();
  node->init = std::move(init);
  node->test = std::move(test);
  node->update = std::move(update);
  node->body = std::move(body);
  return linked(std::move(node));
}

namespace {
// Loop must be named at the call, as no argument mentions it. The node is returned unlinked:
// linked() is a private member of the creator, out of reach for this free function, so both
// callers wrap the result in it.
template <typename Loop>
Owned<Loop> makeForEachLoop(Owned<Statement> left, Owned<Expression> right, Owned<Statement> body) {
  auto node = std::make_unique<Loop>();
  node->left = std::move(left);
  node->right = std::move(right);
  node->body = std::move(body);
  return node;
}
}  // namespace

Owned<ForInStatement> NodeCreator::createForInStatement(Owned<Statement> left, Owned<Expression> right,
                                                        Owned<Statement> body) const {
  return linked(makeForEachLoop<ForInStatement>(std::move(left), std::move(right), std::move(body)));
}

Owned<ForEachStatement> NodeCreator::createForEachStatement(Owned<Statement> left, Owned<Expression> right,
                                                            Owned<Statement> body) const {
  return linked(makeForEachLoop<ForEachStatement>(std::move(left), std::move(right), std::move(body)));
}

Owned<ForHeaderStatement> NodeCreator::createForHeaderStatement(Owned<Expression> expression) const {
  auto node = std::make_unique<ForHeaderStatement>();
  node->expression = std::move(expression);
  return linked(std::move(node));
}

// Linking stops at the cases: a statement inside one keeps the SwitchCase as its parent, not the
// switch.
Owned<SwitchStatement> NodeCreator::createSwitchStatement(Owned<Expression> discriminant,
                                                          OwnedList<SwitchCase> cases) const {
  auto node = std::make_unique<SwitchStatement>();
  node->discriminant = std::move(discriminant);
  node->cases = std::move(cases);
  return linked(std::move(node));
}

Owned<SwitchCase> NodeCreator::createSwitchCase(Owned<Expression> test, OwnedList<Statement> consequent) const {
  auto node = std::make_unique<SwitchCase>();
  node->test = std::move(test);
  node->consequent = std::move(consequent);
  return linked(std::move(node));
}

// An empty handlers list and a null finalizer both link nothing, so a try with just one of the two
// needs no branch.
Owned<TryStatement> NodeCreator::createTryStatement(Owned<BlockStatement> block, OwnedList<CatchClause> handlers,
                                                    Owned<BlockStatement> finalizer) const {
  auto node = std::make_unique<TryStatement>();
  node->block = std::move(block);
  node->handlers = std::move(handlers);
  node->finalizer = std::move(finalizer);
  return linked(std::move(node));
}

Owned<CatchClause> NodeCreator::createCatchClause(Owned<FormalParameter> param, Owned<BlockStatement> body) const {
  auto node = std::make_unique<CatchClause>();
  node->param = std::move(param);
  node->body = std::move(body);
  return linked(std::move(node));
}

Owned<ImportStatement> NodeCreator::createImportStatement(Owned<Expression> name) const {
  auto node = std::make_unique<ImportStatement>();
  node->name = std::move(name);
  return linked(std::move(node));
}

Owned<ExportStatement> NodeCreator::createExportStatement(Owned<Expression> name) const {
  auto node = std::make_unique<ExportStatement>();
  node->name = std::move(name);
  return linked(std::move(node));
}

// The alternatives become siblings under one fork, in the order given. One that is later moved
// elsewhere still points at the fork until it is linked again.
Owned<GlrForkStatement> NodeCreator::createGlrForkStatement(OwnedList<Statement> cases) const {
  auto node = std::make_unique<GlrForkStatement>();
  node->cases = std::move(cases);
  return linked(std::move(node));
}

}  // namespace kelv::parser
