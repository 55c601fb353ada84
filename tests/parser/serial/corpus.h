/*
 * Builds one fixed set of syntax trees from the leaves up and records which node kinds a walk over
 * such trees meets. programs() is the way in: it takes classes() and statements() as program
 * bodies, classes() uses statements() again as a method body, and statements() pulls in
 * expressions() and types(). Ownership moves from child to holder at each step and each call
 * builds fresh nodes, so callers may change or consume what they get. Tests reach into the result
 * by index, so an entry put in the middle of a list shifts what they look at.
 */
#pragma once
// Trees that hold every node class the archive can carry, with fields set away from their
// defaults wherever the class allows, so that a field dropped or swapped shows in a dump.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parser/ast/node_creator.h"
#include "parser/ast/operators.h"
#include "parser/ast/visitor.h"

namespace kelv::parser::testing {

class CorpusBuilder {
 public:
  using Programs = std::vector<std::unique_ptr<Program>>;

  // One creator is built on the first call and reused after that. It runs with LinkParents, so a
  // test of parent restoring has to send the trees through the archive first, or it would see
  // links made here.
  static const NodeCreator& make() {
    static const NodeCreator creator{NodeCreator::LinkParents};
    return creator;
  }

  // The second argument is a flag that the archive stores ahead of the text. name() clears it for
  // names that declare, label or select something, and ref() sets it for identifiers used as
  // expressions, so both values occur in the corpus.
  static Owned<Identifier> name(const std::string& text) { return make().createIdentifier(text, false); }
  static Owned<Identifier> ref(const std::string& text) { return make().createIdentifier(text, true); }
  // The last flag stays false here. A type that needs it set, such as the "Array" half of a
  // membered type, has to call createIdentifierType directly.
  static Owned<IdentifierType> type(const std::string& text, bool keyword = false) {
    return make().createIdentifierType(text, keyword, false);
  }
  static Owned<NumericLiteral> num(const std::string& text) { return make().createNumericLiteral(text); }
  static Owned<BlockStatement> block(OwnedList<Statement> body = {}) {
    return make().createBlockStatement(std::move(body));
  }
  static Owned<Statement> exprStatement(Owned<Expression> e) { return make().createExpressionStatement(std::move(e)); }
  // An initializer list cannot hold these items, because its elements are const and unique_ptr can
  // only be moved. The fold pushes the arguments from left to right, and a nullptr argument
  // becomes an empty entry: list<Expression>(num("1"), nullptr, num("2")) has three elements with
  // a hole at index 1.
  template <typename T, typename... Items>
  static OwnedList<T> list(Items&&... items) {
    OwnedList<T> result;
    (result.push_back(std::forward<Items>(items)), ...);
    return result;
  }

  // Gives a list of one parameter with one constraint. The list is itself held by pointer, so a
  // holder can tell an absent list (null) from an empty one, and the archive must keep that
  // difference.
  static Owned<GenericParameterList> genericParams(const std::string& param, Owned<Type> constraint) {
    auto params = std::make_unique<GenericParameterList>();
    params->push_back(make().createGenericParameter(name(param), list<Type>(std::move(constraint))));
    return params;
  }

  // Types: every type class, nested inside one another.
  static Owned<Type> types() {
    // The nesting grows outwards: each step moves the previous type into its holder and leaves the
    // old variable null, so the steps cannot be reordered. The two variances differ and match the
    // two type arguments in number, which lets a swap show.
    auto membered = make().createMemberedType(type("System"), make().createIdentifierType("Array", false, true));
    auto generic = make().createGenericInstantiationType(std::move(membered), list<Type>(type("int", true), type("T")),
                                                         {Variance::Descend, Variance::Ascend});
    auto array = make().createArrayType(std::move(generic), 2, Variance::Ascend);
    auto nullable = make().createNullableType(std::move(array));
    // The second parameter has a type but a null name, so code that walks paramNames must expect
    // gaps.
    auto callback = make().createCallbackType(std::move(nullable),
                                              list<Type>(type("string", true), make().createExistentType(type("U"))),
                                              list<Identifier>(name("first"), nullptr), 1, nullptr);
    return callback;
  }

  static Owned<Expression> expressions() {
    auto& c = make();
    OwnedList<Expression> all;
    // This must stay the first expression, since the post-deserialize test takes entry 0 of the
    // sequence as the function with generic parameters.
    auto fn = c.createFunctionExpression(type("void", true), nullptr,
                                         list<Parameter>(c.createFormalParameter(type("int", true), name("x"), false)),
                                         block(list<Statement>(c.createReturnStatement(ref("x")))));
    // Assigned after creation, so the creator does not get to see this list. It is the one
    // function expression here with generic parameters, the case in which the parent pass leaves
    // children unlinked.
    fn->genericParams = genericParams("G", type("H"));
    all.push_back(std::move(fn));
    // The reverse of the function above: a name but no return type, no parameters and an empty
    // body.
    all.push_back(c.createFunctionExpression(nullptr, name("named"), {}, block()));
    all.push_back(c.createGroupExpression(c.createSequenceExpression(list<Expression>(ref("a"), num("1")))));
    all.push_back(c.createCastExpression(type("double", true), c.createThisExpression()));
    all.push_back(c.createUnaryExpression(UnaryExpression::Typeid, c.createSuperExpression()));
    all.push_back(c.createBinaryExpression(BinaryExpression::In, ref("k"), ref("o")));
    all.push_back(c.createAssignmentExpression(AssignmentExpression::NullCoalescingAssign, ref("l"), ref("r")));
    all.push_back(c.createUpdateExpression(UpdateExpression::Decrement, ref("i"), true));
    all.push_back(c.createLogicalExpression(LogicalExpression::Or, c.createNullLiteral(), c.createUndefinedLiteral()));
    all.push_back(c.createConditionalExpression(ref("t"), ref("yes"), ref("no")));
    all.push_back(c.createNewExpression(ref("C"), list<Expression>(num("2"))));
    all.push_back(c.createCallExpression(c.createMemberExpression(MemberExpression::OptionalDot, ref("obj"), name("m")),
                                         list<Expression>(ref("arg"))));
    all.push_back(c.createMemberExpression(MemberExpression::Computed, ref("arr"), num("0")));
    // The null in the middle is a hole in the array and has to come back at the same index.
    all.push_back(c.createArrayExpression(list<Expression>(num("1"), nullptr, c.createBooleanLiteral(true))));
    all.push_back(c.createObjectExpression(list<Property>(c.createProperty("init", name("key"), num("3")))));
    auto regexp = std::make_unique<RegExpLiteral>();
    regexp->pattern = "a+b";
    regexp->flags = "gi";
    all.push_back(std::move(regexp));
    all.push_back(c.createStringLiteral("say \"hi\"", "'say \"hi\"'"));
    auto character = std::make_unique<CharLiteral>();
    // Raw and value differ on purpose: raw is the two characters backslash and n, value is the
    // single newline character.
    character->raw = "\\n";
    character->value = "\n";
    all.push_back(std::move(character));
    // num() sets no suffix, so the field is filled in afterwards to keep it from being empty in
    // the whole corpus.
    auto number = num("1.5");
    number->suffix = "d";
    all.push_back(std::move(number));
    auto raw = std::make_unique<RawExpression>();
    raw->code = "void 0";
    all.push_back(std::move(raw));
    all.push_back(c.createGlrForkExpression(list<Expression>(ref("a"), c.createIllegalExpression())));
    all.push_back(c.createGenericInstantiation(ref("f"), list<Type>(type("int", true)), {Variance::None}));
    all.push_back(c.createExpressionModifier(StaticModifier, ref("m")));
    // Text with a zero byte and bytes above 127 must survive as they are.
    all.push_back(c.createStringLiteral(std::string("a\0\xC3\xA9", 4), "'a\\0\xC3\xA9'"));
    // Wrapping the list in one sequence lets a single expression statement carry all of these
    // nodes.
    return c.createSequenceExpression(std::move(all));
  }

  // Used twice by programs(): as the body of the second program and, through classes(), inside a
  // method. Order matters for the first five entries: doc comment, empty, wrong and debugger
  // statements take indices 0 to 3, so the expression statement is found at index 4.
  static OwnedList<Statement> statements() {
    auto& c = make();
    OwnedList<Statement> all;
    all.push_back(c.createDocComment("/** doc */"));
    all.push_back(c.createEmptyStatement());
    all.push_back(c.createWrongStatement());
    all.push_back(c.createDebuggerStatement());
    all.push_back(exprStatement(expressions()));
    all.push_back(
        c.createIfStatement(ref("c"), block(), c.createIfStatement(ref("d"), c.createEmptyStatement(), nullptr)));
    // Break carries a label and continue does not, so both states of the optional label are
    // written.
    all.push_back(c.createLabeledStatement(
        name("outer"), c.createWhileStatement(ref("w"), block(list<Statement>(c.createBreakStatement(name("outer")),
                                                                              c.createContinueStatement(nullptr))))));
    all.push_back(c.createWithStatement(ref("scope"), c.createEmptyStatement()));
    // The second case has a null test, which is how a default case is held, and no statements.
    all.push_back(c.createSwitchStatement(
        ref("s"), list<SwitchCase>(c.createSwitchCase(num("1"), list<Statement>(c.createBreakStatement(nullptr))),
                                   c.createSwitchCase(nullptr, {}))));
    all.push_back(c.createThrowStatement(c.createNewExpression(ref("Error"), {})));
    // Covers a catch with a parameter, a catch without one, and a final block. The next try has
    // none of these, which the archive must carry even though no handler follows.
    all.push_back(c.createTryStatement(
        block(list<Statement>(c.createReturnStatement(nullptr))),
        list<CatchClause>(c.createCatchClause(c.createFormalParameter(type("Exception"), name("e"), false), block()),
                          c.createCatchClause(nullptr, block())),
        block()));
    all.push_back(c.createTryStatement(block(), {}, nullptr));
    all.push_back(c.createDoWhileStatement(block(), c.createBooleanLiteral(false)));
    all.push_back(c.createForStatement(
        c.createVariableDeclaration(list<VariableDeclarator>(c.createVariableDeclarator(name("i"), num("0")),
                                                             c.createVariableDeclarator(name("j"), nullptr)),
                                    type("int", true)),
        c.createBinaryExpression(BinaryExpression::Less, ref("i"), num("9")),
        c.createUpdateExpression(UpdateExpression::Increment, ref("i"), false), c.createEmptyStatement()));
    // All three header parts are null, against the loop above that fills each of them.
    all.push_back(c.createForStatement(nullptr, nullptr, nullptr, block()));
    all.push_back(c.createForInStatement(c.createForHeaderStatement(ref("k")), ref("o"), block()));
    all.push_back(c.createForEachStatement(
        c.createVariableDeclaration(list<VariableDeclarator>(c.createVariableDeclarator(name("v"), nullptr)),
                                    type("external", true)),
        ref("items"), block()));
    all.push_back(c.createGlrForkStatement(list<Statement>(c.createEmptyStatement(), exprStatement(ref("x")))));
    all.push_back(c.createEnumDeclaration(
        name("Color"), type("int", true),
        list<Enumerator>(c.createEnumerator(name("Red"), num("1")), c.createEnumerator(name("Green"), nullptr))));
    // The one place where types() enters the corpus. Dropping this declaration would take several
    // type classes out of the coverage test.
    all.push_back(c.createVariableStatement(c.createVariableDeclaration(
        list<VariableDeclarator>(c.createVariableDeclarator(name("v"), ref("w"))), types())));
    all.push_back(c.createExternalStatement(list<ExternalDeclarator>(
        c.createExternalDeclarator(name("window"), nullptr), c.createExternalDeclarator(name("x"), num("4")))));
    all.push_back(
        c.createImportStatement(c.createMemberExpression(MemberExpression::Dot, ref("System"), name("Time"))));
    all.push_back(c.createExportStatement(ref("exported")));
    return all;
  }

  // Nests class and interface in two modules, Outer around Inner. Tests rely on the positions: Box
  // is the first statement of Inner, and its member 2 is the modifier around the generic method.
  static Owned<Statement> classes() {
    auto& c = make();
    OwnedList<Statement> members;
    members.push_back(c.createConstructorDeclaration(
        list<Parameter>(
            c.createParameterModifier(PrivateModifier, c.createFormalParameter(type("int", true), name("rest"), true))),
        block()));
    // A null body is not the same as the empty block of the constructor before it, and the two
    // must stay apart after loading.
    members.push_back(c.createConstructorDeclaration({}, nullptr));
    // A generic method with a where clause on the class's parameter.
    members.push_back(c.createStatementModifier(
        StaticModifier,
        c.createFunctionDeclaration(type("void", true), name("sort"), {}, block(statements()),
                                    genericParams("U", type("V")), genericParams("T", type("IComparable")))));
    // Here the generic list is present but empty, while return type and body are null.
    members.push_back(
        c.createFunctionDeclaration(nullptr, name("bodiless"), {}, nullptr, std::make_unique<GenericParameterList>()));
    auto theClass = c.createClassDeclaration(name("Box"), std::move(members), list<Type>(type("Base"), type("I")),
                                             genericParams("T", type("Object")));
    auto theInterface = c.createInterfaceDeclaration(name("I"), {}, {}, nullptr);
    // The inner module passes false and the outer one true, so both values of the flag are
    // written.
    auto inner =
        c.createModuleDeclaration(false, name("Inner"), list<Statement>(std::move(theClass), std::move(theInterface)));
    return c.createModuleDeclaration(true, name("Outer"), list<Statement>(std::move(inner)));
  }

  // Programs sharing a path, one without a path, a null entry and an empty one.
  static Programs programs() {
    auto& c = make();
    // The same string object goes to the first two programs, while the last one gets a new object
    // with equal text. Sharing in the archive goes by object, not by text, so this path is written
    // out twice in all: once for entries 0 and 1, once for entry 4.
    auto shared = std::make_shared<std::string>("/lib/a.kelv");
    Programs result;
    result.push_back(c.createProgram(list<Statement>(classes()), shared, {}));
    result.push_back(c.createProgram(statements(), shared, {}));
    result.push_back(c.createProgram({}, nullptr, {}));
    result.push_back(nullptr);
    result.push_back(c.createProgram({}, std::make_shared<std::string>("/lib/a.kelv"), {}));
    return result;
  }
};

// The node kinds reached by the default child visits, plus the kinds outside them.
class KindCollector : public VisitorVisitChildrenByDefault {
 public:
  // A set, so a kind met many times counts once and count() gives 0 or 1 for a direct comparison.
  std::set<std::uint64_t> kinds;

// Expands to one visit override per node class: it notes the kind, goes down through
// visitChildren, then calls visitExtra. The overload of visitExtra is picked by the static type
// Name, so the plain function for CallbackType wins over the empty template.
#define KELV_COLLECT_VISIT(Name)                               \
  void visit(Name& node) override {                            \
    kinds.insert(static_cast<std::uint64_t>(node.nodeKind())); \
    visitChildren(node);                                       \
    visitExtra(node);                                          \
  }
  KELV_VISIT_ORDER(KELV_COLLECT_VISIT)
#undef KELV_COLLECT_VISIT

 private:
  template <typename T>
  void visitExtra(T&) {}
  // Visits the parameter names apart from visitChildren. Null names are skipped because visit
  // takes a reference.
  void visitExtra(CallbackType& node) {
    for (auto& name : node.paramNames) {
      if (name) visit(*name);
    }
  }
};

}  // namespace kelv::parser::testing
