// Method values: which member accesses need a bound function, the function that replaces them,
// and which methods need a variable holding `this` because of them or of nested functions.
#include "frontend/lower/steps/preprocess/preprocess.h"
#include "parser/ast/phase_flags.h"
#include "tests/frontend/lower/services/splitter/lowering_run.h"

#include "parser/ast/queries.h"

namespace kelv::frontend::testing {
namespace {

const char* const kDeclarations = R"(external run, setTimeout;
class C {
  int total; C? next; C[] items; int pos;
  int go(int x) { return x; }
  T pick<T>(T x) { return x; }
  static int twice(int x) { return x; }
  property int size() { return total; }
  void add(int x) { total += x; }
)";

std::string withClass(const std::string& members) { return std::string(kDeclarations) + members + "\n}\n"; }

class MemberCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::MemberExpression& node) override {
    found.push_back(&node);
    visitChildren(node);
  }
  std::vector<parser::MemberExpression*> found;
};

// The member accesses of the method `test` that need a closure, separated by " | ".
std::string needingClosures(const std::string& members) {
  Lowering lowering;
  if (!lowering.load(withClass(members))) return "front end failed: " + lowering.errors;
  parser::FunctionDeclaration* method = findFunction(lowering.main(), "test");
  if (method == nullptr) return "no method test";
  MemberCollector members_;
  method->accept(members_);
  TreeText text;
  std::string result;
  for (auto* member : members_.found) {
    if (lowering.closures->needsClosure(*member)) result += (result.empty() ? "" : " | ") + text.of(member);
  }
  return result;
}

TEST(ClosureGenerator, OnlyInstanceMethodsReadAsValuesNeedOne) {
  struct Case {
    const char* method;
    const char* expected;
  };
  const Case cases[] = {
      {"void test(C obj) { obj.go(1); }", ""},
      {"void test(C obj) { obj.pick<int>(1); }", ""},
      {"void test(C obj) { run(obj.go); }", "obj.go"},
      {"void test(C obj) { run(obj.pick<int>); }", "obj.pick"},
      {"void test() { run(C.twice); }", ""},
      {"void test(C obj) { run(obj.size); }", ""},
      {"void test(C obj) { C?+ c = obj.items[0]; }", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(needingClosures(c.method), c.expected) << c.method;
}

TEST(ClosureGenerator, TheClosureCallsTheMethodOnTheAliasOfThis) {
  Lowering lowering;
  ASSERT_TRUE(lowering.load(withClass("void test() { run(((C) this.items[this.pos]).go); }"))) << lowering.errors;
  parser::FunctionDeclaration* method = findFunction(lowering.main(), "test");
  ASSERT_NE(method, nullptr);
  lowering.helper->declareThisAlias(*method);
  MemberCollector members;
  method->accept(members);
  parser::MemberExpression* value = nullptr;
  for (auto* member : members.found) {
    if (lowering.closures->needsClosure(*member)) value = member;
  }
  ASSERT_NE(value, nullptr);
  auto& call = static_cast<parser::CallExpression&>(*value->parent);
  lowering.closures->generateClosure(*value, method, call.arguments[0]);
  TreeText text;
  std::string result;
  for (const auto& statement : method->body->body) result += (result.empty() ? "" : " ") + text.of(statement.get());
  EXPECT_EQ(result, "var t1 = this; run(function(t2) { return ((cast)t1.items[t1.pos]).go(t2); });");
  EXPECT_EQ(call.arguments[0]->parent, &call);
}

// A field named without `this.` in the object is reached through the alias as well.
TEST(ClosureGenerator, AnImplicitThisInTheObjectGoesThroughTheAlias) {
  Lowering lowering;
  ASSERT_TRUE(lowering.load(withClass("C inner; void test() { run(inner.go); }"))) << lowering.errors;
  parser::FunctionDeclaration* method = findFunction(lowering.main(), "test");
  ASSERT_NE(method, nullptr);
  lowering.helper->declareThisAlias(*method);
  MemberCollector members;
  method->accept(members);
  ASSERT_EQ(members.found.size(), 1u);
  auto& call = static_cast<parser::CallExpression&>(*members.found[0]->parent);
  lowering.closures->generateClosure(*members.found[0], method, call.arguments[0]);
  TreeText text;
  const std::string alias = text.of(method->body->body[0].get());
  EXPECT_EQ(alias + " " + text.of(method->body->body[1].get()),
            "var t1 = this; run(function(t2) { return t1.inner.go(t2); });");
}

// The methods and constructors whose `this` must be reachable from a nested function.
std::string flagged(const std::string& members) {
  Lowering lowering;
  if (!lowering.load(withClass(members))) return "front end failed: " + lowering.errors;
  createTransformationMarker(*lowering.compiler->getStdlibSymbols(), lowering.modifiers, *lowering.closures)
      ->mark(lowering.programs());
  std::string result;
  for (const char* name : {"test", "other"}) {
    parser::FunctionDeclaration* method = findFunction(lowering.main(), name);
    if (method != nullptr && phase_flags::needsThisAlias(*method)) {
      result += (result.empty() ? "" : " ") + std::string(name);
    }
  }
  return result;
}

TEST(TransformationMarker, FlagsMethodsWhoseThisEscapesIntoAFunction) {
  struct Case {
    const char* members;
    const char* expected;
  };
  const Case cases[] = {
      {"void test(int[] list) { run(function(int x) { this.total += x; }); }", "test"},
      {"void test() { run(function() { return 1; }); }", ""},
      {"void test() { run(this.add); }", "test"},
      {"void test() { this.add(1); }", ""},
      {"void test() { total += 1; } void other() { run(function() { total = 0; }); }", "other"},
      {"void test() { run(function(external e) { e.f(this.total); }); }", "test"},
  };
  for (const auto& c : cases) EXPECT_EQ(flagged(c.members), c.expected) << c.members;
}

// Every node flagged after the preprocessing, the split marking, the splitter and the nullable
// lowering, then the this-usage marking over the whole trees or over the declarations the
// records hold (as the pipeline runs it): each flagged method by name, the field-initializer
// function as "fields".
std::string flaggedAfterSplitting(const std::string& members, bool onlyRecorded) {
  Lowering lowering;
  if (!lowering.load(withClass(members))) return "front end failed: " + lowering.errors;
  StdlibSymbols& stdlib = *lowering.compiler->getStdlibSymbols();
  runPreprocess(lowering.programs(), stdlib, lowering.modifiers, *lowering.helper);
  const MarkerRecord marked =
      runMarker(lowering.programs(), lowering.modifiers, stdlib, *lowering.utils, *lowering.helper, *lowering.closures);
  auto splitter = createAstSplitter(*lowering.helper, lowering.modifiers);
  splitter->split(lowering.programs(), marked.split);
  createNullableTransformer(stdlib, *lowering.helper, lowering.modifiers, *lowering.utils, *splitter)
      ->transform(lowering.programs(), marked.optionalOperations);
  auto marker = createTransformationMarker(stdlib, lowering.modifiers, *lowering.closures);
  if (onlyRecorded) {
    marker->mark(lowering.programs(), {&marked.nestedFunctions, &splitter->wrappedInFunctions()});
  } else {
    marker->mark(lowering.programs());
  }
  std::string result;
  const auto flagged = [](parser::Node& node) {
    return (node.nodeKind() == parser::NodeKind::FunctionDeclaration ||
            node.nodeKind() == parser::NodeKind::ConstructorDeclaration) &&
           phase_flags::needsThisAlias(node);
  };
  for (parser::Node* node : collect(lowering.main(), flagged)) {
    auto* function = parser::nodeAs<parser::FunctionDeclaration>(node);
    std::string name = function && function->name ? function->name->name.str() : "constructor";
    // The field-initializer function's name is an internal one.
    if (name[0] == '<') name = "fields";
    result += (result.empty() ? "" : " ") + name;
  }
  return result;
}

// Visiting only the recorded declarations flags what the whole walk flags, including where
// the splitter made a function of a field initializer after the marking.
TEST(TransformationMarker, OnlyTheRecordedDeclarationsFlagAsTheWholeWalkDoes) {
  struct Case {
    const char* members;
    const char* expected;
  };
  const Case cases[] = {
      {"void test() { run(function() { total = 1; }); }", "test"},
      {"void test() { run(go); }", "test"},
      // `this` outside the object of the method value is read by the method itself.
      {"void test() { C other = next ?? this; run(other.go); }", ""},
      // A function declared in a method, and a lambda in a lambda.
      {"void test() { void inner() { total = 2; } inner(); }", "test"},
      {"void test() { run(function() { run(function() { total = 3; }); }); }", "test"},
      // Nothing nested: no flag, wherever the records send the walk.
      {"void test() { total = next?.total ?? 0; add(total); }", ""},
      // The optional method value's object, this.next, is held in a temporary of the method
      // first: the plain method value left reads only that.
      {"void test() { run(next?.go); }", ""},
      // The splitter wraps a marked field initializer in a function: its `this` is then read
      // from a nested function.
      {"int copy = next?.total ?? total;", "fields"},
      {"void test() { total += 1; } void other() { run(function() { return next?.total ?? pos; }); }", "other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flaggedAfterSplitting(c.members, true), c.expected) << c.members;
    EXPECT_EQ(flaggedAfterSplitting(c.members, false), c.expected) << c.members;
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
