/*
 * Puts small programs through the preprocess step and checks the tree it leaves: groups are gone,
 * bare instance members have an explicit `this`, classes start with an initializer function,
 * dictionaries receive a backing object and array calls lose their generic arguments. Source text
 * is typed by typedRun first, then runPreprocess rewrites the same trees in place. The resulting
 * code is compared as printed text where that is enough, and through nodes for parents, types,
 * symbols and flags, which the text doesn't show. The last test stands apart and covers the
 * counting of program file names and the group names derived from the counts.
 */
#include "frontend/lower/steps/preprocess/preprocess.h"

#include <gtest/gtest.h>

#include "frontend/lower/kit/program_counts.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Passes a null run on untouched and leaves the verdict to the caller: tests on plain sources fail
// on it, those that ask for the library skip instead.
std::unique_ptr<LoweringRun> preprocessed(const std::string& source, bool withLibrary = false) {
  auto run = typedRun(source, withLibrary);
  if (run) runPreprocess(run->programs(), run->stdlib(), run->modifiers, *run->helper);
  return run;
}

// Null unless there is exactly one return, so a function that gained or lost one is not judged by
// whichever comes first.
parser::Node* onlyReturn(parser::Node& function) {
  auto returns = ofKind(function, NodeKind::ReturnStatement);
  return returns.size() == 1 ? returns.front() : nullptr;
}

TEST(Preprocess, NestedGroupsCollapseIntoTheirSlot) {
  // `x` stands in two nested groups and `2` in one, so both a chain of groups and a single one
  // have to give way to what they hold.
  auto run = preprocessed("int x = 1;\nint y = ((x)) + (2);\n");
  ASSERT_TRUE(run);
  EXPECT_TRUE(ofKind(run->main(), NodeKind::GroupExpression).empty());
  auto declarators = ofKind(run->main(), NodeKind::VariableDeclarator);
  ASSERT_EQ(declarators.size(), 2u);
  auto* y = static_cast<parser::VariableDeclarator*>(declarators[1]);
  EXPECT_EQ(text(y->init.get()), "x + 2");
  auto* sum = static_cast<parser::BinaryExpression*>(y->init.get());
  // The printed text would be the same with a stale parent, so the links are checked separately:
  // both operands were lifted out of groups and must now point at the sum.
  EXPECT_EQ(sum->left->parent, sum);
  EXPECT_EQ(sum->right->parent, sum);
}

TEST(Preprocess, InstanceMembersGetAnExplicitThisStaticOnesDoNot) {
  // f uses a field and a method by their bare names, g a static field, and h names its object
  // already. Only f may change.
  auto run = preprocessed(
      "class C {\n"
      "  int n;\n"
      "  static int s;\n"
      "  int m() { return 1; }\n"
      "  int f() { return n + m(); }\n"
      "  int g() { return s; }\n"
      "  int h(C obj) { return obj.n + obj.m(); }\n"
      "}\n");
  ASSERT_TRUE(run);
  auto* f = declarationNamed(run->main(), "C.f");
  auto* g = declarationNamed(run->main(), "C.g");
  auto* h = declarationNamed(run->main(), "C.h");
  ASSERT_TRUE(f && g && h);
  EXPECT_EQ(text(onlyReturn(*f)), "return this.n + this.m();");
  EXPECT_EQ(text(onlyReturn(*g)), "return s;");
  EXPECT_EQ(text(onlyReturn(*h)), "return obj.n + obj.m();");

  // The member expression keeps the identifier's annotations: its type and symbol.
  auto members = collect(*f, [](parser::Node& node) {
    auto* member = parser::nodeAs<parser::MemberExpression>(&node);
    return member && member->object->nodeKind() == NodeKind::ThisExpression;
  });
  // The count guards the indexing below: `n + m()` gives two accesses, and the first in tree order
  // is the one for n.
  ASSERT_EQ(members.size(), 2u);
  auto symbol = global_annotation::getSymbol(*members[0]);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->name, "C.n");
  EXPECT_EQ(global_annotation::getTypeOrNone(*members[0]), KelvType::intType());
  auto* thisExpression = static_cast<parser::MemberExpression*>(members[0])->object.get();
  EXPECT_EQ(global_annotation::getSymbol(*thisExpression)->name, "C");
  // The access has to hang under the sum, the place where the bare `n` stood before.
  EXPECT_EQ(members[0]->parent->nodeKind(), NodeKind::BinaryExpression);
}

// An identifier holding more than its type and symbol passes all of it to the access.
TEST(Preprocess, MemberAccessTakesEveryAnnotationOfTheName) {
  // Uses typedRun instead of preprocessed, because the flag below has to be set after typing and
  // before the step runs.
  auto run = typedRun("class C {\n  int n;\n  int p;\n  int f() { return n + p; }\n}\n");
  ASSERT_TRUE(run);
  auto* f = declarationNamed(run->main(), "C.f");
  ASSERT_TRUE(f);
  auto names = collect(*f, [](parser::Node& node) {
    auto* identifier = parser::nodeAs<parser::Identifier>(&node);
    // Identifiers that are not references are left out, so what remains is the `n` and `p` of the
    // sum, in that order.
    return identifier && identifier->isReference;
  });
  ASSERT_EQ(names.size(), 2u);
  // p is a field, so the flag serves only as an annotation besides type and symbol. Set on one of
  // two names, it shows both that the flag moves to C.p and that it does not spill over to C.n.
  phase_flags::markSplitWrapperCall(*names[1]);  // on p only
  runPreprocess(run->programs(), run->stdlib(), run->modifiers, *run->helper);
  // f was found before the step ran and is searched again here: the function node stays and only
  // what is below it is replaced.
  auto members = collect(*f, [](parser::Node& node) { return node.nodeKind() == NodeKind::MemberExpression; });
  ASSERT_EQ(members.size(), 2u);
  const struct {
    const char* name;
    bool flagged;
  } cases[] = {{"C.n", false}, {"C.p", true}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(global_annotation::getSymbol(*members[i]));
    EXPECT_EQ(global_annotation::getSymbol(*members[i])->name, cases[i].name);
    EXPECT_EQ(global_annotation::getTypeOrNone(*members[i]), KelvType::intType());
    EXPECT_EQ(phase_flags::isSplitWrapperCall(*members[i]), cases[i].flagged);
  }
}

// Each access is built as the typed builder builds one: `this` typed by the class it stands in
// (found once per class, so each class must get its own), the property a plain name of the
// member's type, everything linked to its parent.
TEST(Preprocess, ThisAccessesTakeTheirClassAndTheMembersType) {
  // The generic class stands between two plain ones, so a `this` type carried over from the
  // preceding class would show as a wrong owner in the second or third case.
  auto run = preprocessed(
      "class A {\n  int n;\n  int f() { return n; }\n}\n"
      "class G<T> {\n  T v;\n  T get() { return v; }\n}\n"
      "class B {\n  string k;\n  string g() { return k; }\n}\n");
  ASSERT_TRUE(run);
  const struct {
    const char* function;
    const char* member;
    const char* property;
    const char* owner;
  } cases[] = {{"A.f", "A.n", "n", "A"}, {"G.get", "G.v", "v", "G"}, {"B.g", "B.k", "k", "B"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    auto* function = declarationNamed(run->main(), c.function);
    ASSERT_TRUE(function);
    auto members = collect(*function, [](parser::Node& node) { return node.nodeKind() == NodeKind::MemberExpression; });
    ASSERT_EQ(members.size(), 1u);
    auto& member = static_cast<parser::MemberExpression&>(*members[0]);
    ASSERT_TRUE(global_annotation::getSymbol(member));
    EXPECT_EQ(global_annotation::getSymbol(member)->name, c.member);
    // The type of `v` is the parameter T, which has no ready-made constant to compare with. The
    // type is therefore only required to be present, and the property must then have the same one.
    const KelvType& type = global_annotation::getTypeOrNone(member);
    EXPECT_FALSE(type.isNone());
    ASSERT_TRUE(member.object && member.property);
    EXPECT_EQ(member.object->parent, &member);
    EXPECT_EQ(member.property->parent, &member);
    auto owner = global_annotation::getSymbol(*member.object);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->name, c.owner);
    EXPECT_EQ(global_annotation::getTypeOrNone(*member.object), TypeCreator::typeOfSymbolPtr(owner));
    ASSERT_EQ(member.property->nodeKind(), NodeKind::Identifier);
    auto& property = static_cast<parser::Identifier&>(*member.property);
    EXPECT_EQ(property.name.str(), c.property);
    EXPECT_FALSE(property.isReference);
    EXPECT_EQ(global_annotation::getTypeOrNone(property), type);
    EXPECT_FALSE(global_annotation::getSymbol(property));
    // The property is the name that was rewritten: it keeps its type alone and no place in
    // the source, which would otherwise be mapped a second time.
    EXPECT_EQ(property.annotationCount(), 1u);
    EXPECT_EQ(property.startIndex, -1);
    EXPECT_TRUE(property.hasNoUserLocation());
  }
}

TEST(Preprocess, ComputedPropertiesAreRewrittenPlainNamesAreNot) {
  // In `a[n]` the property is an expression of its own, so `n` becomes `this.n`. In `obj.n` it is
  // only a name, and a rewrite would give `obj.this.n`. The parameters `a` and `obj` belong to no
  // instance and stay bare.
  auto run = preprocessed(
      "class C {\n"
      "  int n;\n"
      "  void f(int[] a, C obj) { a[n] = obj.n; }\n"
      "}\n");
  ASSERT_TRUE(run);
  auto* f = declarationNamed(run->main(), "C.f");
  ASSERT_TRUE(f);
  auto statements = ofKind(*f, NodeKind::ExpressionStatement);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(text(statements.front()), "a[this.n] = obj.n;");
}

TEST(Preprocess, EveryClassStartsWithAnEmptyFieldInitializerFunction) {
  // One class has no members and one has two, so the function must appear in an empty body as well
  // as ahead of existing members. The interface is the counterexample.
  auto run = preprocessed(
      "class Empty { }\n"
      "class Full { int n; void m() { } }\n"
      "interface I { void m(); }\n");
  ASSERT_TRUE(run);
  for (const char* name : {"Empty", "Full"}) {
    auto* node = declarationNamed(run->main(), name);
    ASSERT_TRUE(node) << name;
    auto& cls = static_cast<parser::ClassDeclaration&>(*node);
    ASSERT_FALSE(cls.body.empty());
    // A member may be wrapped in statement modifiers, which would hide its kind, so they are taken
    // off first.
    parser::Node* first = stripStatementModifiers(cls.body.front().get());
    ASSERT_EQ(first->nodeKind(), NodeKind::FunctionDeclaration) << name;
    auto& function = static_cast<parser::FunctionDeclaration&>(*first);
    EXPECT_TRUE(function.params.empty());
    ASSERT_TRUE(function.body);
    EXPECT_TRUE(function.body->body.empty());
    // The step works on trees that are typed already, so a function it adds has a type only if the
    // step sets one.
    EXPECT_EQ(TypeCreator::getFunctionType(function), KelvType::voidFunctionType());
    EXPECT_TRUE(annotation::isDirectiveNode(function));
    // The class refers to its initializer function by address, so this must be the very node in
    // the body and not an equal one.
    EXPECT_EQ(annotation::getClassInfoPointer(cls), &function);
    EXPECT_EQ(function.parent, &cls);
  }
  auto& empty = static_cast<parser::ClassDeclaration&>(*declarationNamed(run->main(), "Empty"));
  // The class's default constructor, if the linker gave it one, follows the new function.
  EXPECT_LE(empty.body.size(), 2u);
  auto& face = static_cast<parser::InterfaceDeclaration&>(*declarationNamed(run->main(), "I"));
  // Just the declared `m`: interfaces get no initializer function.
  EXPECT_EQ(face.body.size(), 1u);
}

TEST(Preprocess, DictionaryConstructionPassesAFreshBackingObject) {
  auto run = preprocessed(
      "import System;\n"
      "Dictionary<string> d = new Dictionary<string>();\n"
      "Object o = new Object();\n",
      true);
  if (!run) GTEST_SKIP() << "no embedded library";
  // The two news come in source order: the dictionary first, then a plain Object, which must keep
  // its empty argument list.
  auto news = ofKind(run->main(), NodeKind::NewExpression);
  ASSERT_EQ(news.size(), 2u);
  auto& dictionary = static_cast<parser::NewExpression&>(*news[0]);
  ASSERT_EQ(dictionary.arguments.size(), 1u);
  EXPECT_EQ(dictionary.arguments[0]->nodeKind(), NodeKind::ObjectExpression);
  EXPECT_EQ(dictionary.arguments[0]->parent, &dictionary);
  EXPECT_TRUE(global_annotation::getTypeOrNone(*dictionary.arguments[0]).isExternal());
  // The argument and the callee's type have to change together: one argument is passed, so the
  // type must now list one parameter, external like the argument itself.
  const KelvType calleeType = global_annotation::getTypeOrNone(*dictionary.callee);
  ASSERT_EQ(calleeType.getTag(), KelvType::Callable);
  ASSERT_EQ(calleeType.getParameterCount(), 1u);
  EXPECT_TRUE((*calleeType.getParameterTypes(1))[0].isExternal());
  EXPECT_TRUE(static_cast<parser::NewExpression&>(*news[1]).arguments.empty());
}

TEST(Preprocess, DictionaryConstructorsStoreTheObjectTheyReceive) {
  auto run = preprocessed("import System;\nDictionary<int> d = new Dictionary<int>();\n", true);
  if (!run) GTEST_SKIP() << "no embedded library";
  auto dictionaryClass = run->stdlib().getDictionaryClass();
  ASSERT_TRUE(dictionaryClass);
  // These constructors belong to the library's class, so the step has to rewrite the library's
  // tree and not just the main program.
  auto constructors = collect(*parser::symbolNode(*dictionaryClass),
                              [](parser::Node& node) { return node.nodeKind() == NodeKind::ConstructorDeclaration; });
  ASSERT_FALSE(constructors.empty());
  for (parser::Node* node : constructors) {
    auto& constructor = static_cast<parser::ConstructorDeclaration&>(*node);
    ASSERT_FALSE(constructor.params.empty());
    auto parameter = getParameterSymbol(constructor.params.front().get());
    const KelvType type = global_annotation::getTypeOrNone(constructor);
    ASSERT_EQ(type.getTag(), KelvType::Callable);
    EXPECT_TRUE((*type.getParameterTypes(type.getParameterCount()))[0].isExternal());
    // The signature can be read in two ways, as the constructor's type and through
    // getFunctionReturnType. Both must show the external parameter, or readers would disagree
    // about the arguments.
    EXPECT_EQ(annotation::getFunctionReturnType(constructor), type);
    ASSERT_GE(constructor.body->body.size(), 2u);
    // The store is expected as the second statement, hence the check for at least two above.
    // Comparing symbols proves that the value stored is the first parameter and not some other
    // object.
    auto& store = static_cast<parser::ExpressionStatement&>(*constructor.body->body[1]);
    auto& assignment = static_cast<parser::AssignmentExpression&>(*store.expression);
    EXPECT_EQ(global_annotation::getSymbol(*assignment.right), parameter);
    EXPECT_EQ(assignment.right->parent, &assignment);
  }
}

TEST(Preprocess, ArrayMethodCallsLoseTheirGenericArgumentsOthersKeepThem) {
  // Both calls spell out a type argument. One goes to a method of an array, the other to a static
  // method of a user's class, which must not be affected.
  auto run = preprocessed(
      "import System;\n"
      "class Box { static T id<T>(T value) { return value; } }\n"
      "int[] a = [1, 2];\n"
      "string show(int x) { return \"\"; }\n"
      "var b = a.map<string>(show);\n"
      "var c = Box.id<int>(1);\n",
      true);
  if (!run) GTEST_SKIP() << "no embedded library";
  auto calls = ofKind(run->main(), NodeKind::CallExpression);
  std::vector<parser::CallExpression*> mapped;
  std::vector<parser::CallExpression*> boxed;
  for (auto* node : calls) {
    auto* call = static_cast<parser::CallExpression*>(node);
    const std::string callee = text(call->callee.get());
    // rfind from position 0 can match only at the start, so this is a prefix test. It finds the
    // call whether the callee prints as `a.map` or with its generic arguments, and the kind of
    // callee is then checked below.
    if (callee.rfind("a.map", 0) == 0) mapped.push_back(call);
    if (callee.rfind("Box.id", 0) == 0) boxed.push_back(call);
  }
  ASSERT_EQ(mapped.size(), 1u);
  ASSERT_EQ(boxed.size(), 1u);
  // With the instantiation gone, the member expression beneath it becomes the callee, so it needs
  // the call as its parent and a callable type of its own.
  EXPECT_EQ(mapped[0]->callee->nodeKind(), NodeKind::MemberExpression);
  EXPECT_EQ(mapped[0]->callee->parent, mapped[0]);
  EXPECT_EQ(global_annotation::getTypeOrNone(*mapped[0]->callee).getTag(), KelvType::Callable);
  EXPECT_EQ(boxed[0]->callee->nodeKind(), NodeKind::GenericInstantiation);
}

TEST(ProgramCounts, SharedFileNamesAreToldApartByTheirPath) {
  Programs programs;
  for (const char* path : {"/app/main.kelv", "/lib/main.kelv", "/app/other.kelv"}) {
    auto program = std::make_unique<parser::Program>();
    program->path = std::make_shared<std::string>(path);
    programs.push_back(std::move(program));
  }
  // Counts go by the bare file name: /app/main.kelv and /lib/main.kelv add up to 2 under
  // main.kelv, while other.kelv has 1.
  const ProgramCounts counts = countProgramsPerFileName(programs);
  EXPECT_EQ(counts.at("main.kelv"), 2);
  EXPECT_EQ(counts.at("other.kelv"), 1);

  common::SourceLocation location;
  location.startLine = 1;
  location.startColumn = 0;
  location.file = std::make_shared<std::string>("/lib/main.kelv");
  // A count of 2 makes the bare name ambiguous, so the whole path is the group name. With a count
  // of 1 the short name will do, and an empty location gets a fixed name instead.
  EXPECT_EQ(sourceGroupName(counts, location), "/lib/main.kelv");
  location.file = std::make_shared<std::string>("/app/other.kelv");
  EXPECT_EQ(sourceGroupName(counts, location), "other.kelv");
  EXPECT_EQ(sourceGroupName(counts, common::SourceLocation::emptyLocation()), "<internal>");
}

}  // namespace
}  // namespace kelv::frontend::testing
