#include "frontend/lower/steps/rtti/rtti_inserter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "frontend/lower/steps/rtti/postponed_ref_to_rtti_generator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "tests/frontend/lower/steps/rtti/rtti_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

void insert(RttiRun& run) {
  createRttiInserter(run.lowering->stdlib(), *run.rtti)->run(run.lowering->programs());
  createPostponedRefToRttiGenerator(run.helper(), *run.rtti)->run(run.lowering->programs());
  run.rtti->flush();
}

std::unique_ptr<RttiRun> inserted(const std::string& source) {
  auto run = rttiRun(source);
  if (run) insert(*run);
  return run;
}

std::string returnOf(parser::Node* function) {
  if (!function) return "<no function>";
  auto returns = ofKind(*function, NodeKind::ReturnStatement);
  return returns.size() == 1 ? shape(returns.front()) : "<" + std::to_string(returns.size()) + " returns>";
}

// The symbol an identifier expression refers to.
symbol_table::Symbol* referenced(const parser::Node* node) {
  return node && node->nodeKind() == NodeKind::Identifier ? global_annotation::getSymbol(*node).get() : nullptr;
}

symbol_table::Symbol* descriptorVariable(RttiRun& run, const KelvType& type) {
  EnclosingFunctionStack none(nullptr);
  auto descriptor = run.rtti->createTypeDescriptor(type, run.main().scope, none);
  return referenced(descriptor.get());
}

SymbolPtr classNamed(RttiRun& run, const std::string& name) {
  auto* declaration = declarationNamed(run.main(), name);
  return declaration ? global_annotation::getSymbol(*declaration) ? global_annotation::getSymbol(*declaration)
                                                                  : dynamic_cast<parser::Symboled&>(*declaration).symbol
                     : nullptr;
}

parser::CallExpression* onlyCall(parser::Node& root, const std::string& calleeName) {
  for (auto* node : ofKind(root, NodeKind::CallExpression)) {
    auto* call = static_cast<parser::CallExpression*>(node);
    parser::Node* callee = call->callee.get();
    if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(callee)) {
      callee = instantiation->base.get();
    }
    if (callee && shape(callee) == calleeName) return call;
  }
  return nullptr;
}

// Marks every descriptor member kind as read, so that descriptors are built whole at once.
void readEveryMemberKind(RttiRun& run) {
  for (std::uint32_t kind : {IsInstanceKind, ToStringOfKind, NullableOfKind}) run.helper().noteNameKindRead(kind);
}

// The kinds whose members completeDescriptors builds when they are read late.
void readLateBuiltMemberKinds(RttiRun& run) {
  for (std::uint32_t kind : {IsInstanceKind, NullableOfKind}) run.helper().noteNameKindRead(kind);
}

const char* kBox =
    "class Box<T> {\n"
    "  T v;\n"
    "  Box(T v) { this.v = v; }\n"
    "  bool has(Box<int> o) { return o instanceof T; }\n"
    "}\n";

TEST(Descriptors, OneVariablePerClosedTypeWithItsMembersInOrder) {
  auto run = rttiRun(kBox);
  ASSERT_TRUE(run);
  readEveryMemberKind(*run);
  auto* first = descriptorVariable(*run, KelvType::intType());
  ASSERT_TRUE(first);
  EXPECT_EQ(descriptorVariable(*run, KelvType::intType()), first);
  auto* nullable = descriptorVariable(*run, TypeCreator::makeNullable(KelvType::intType()));
  ASSERT_TRUE(nullable);
  EXPECT_NE(nullable, first);
  run->rtti->flush();

  // fullName, isOptional, isInstance, toStringOf, typeArguments, nullableOf (kinds 3, 6, 2, 4, 5, 7).
  EXPECT_EQ(shape(initializerOf(*first)),
            "{$3: 'int', $6: false, $2: function(1) { return false; }, $4: cast(function(1) { return '<TEST>'; }), "
            "$5: [], $7: cast(function(0) { return #; })}");
  EXPECT_EQ(shape(initializerOf(*nullable)).substr(0, 22), "{$3: 'int?', $6: true,");
  // The nullable form of int is the variable of int?; that of int? is itself.
  auto nullableOf = [](symbol_table::Symbol& variable) {
    auto returns = ofKind(const_cast<parser::Expression&>(*initializerOf(variable)), NodeKind::ReturnStatement);
    return referenced(static_cast<parser::ReturnStatement*>(returns.back())->argument.get());
  };
  EXPECT_EQ(nullableOf(*first), nullable);
  EXPECT_EQ(nullableOf(*nullable), nullable);
}

TEST(Descriptors, GenericInstancesListTheirArgumentsOptionalKeptAndAreWrittenAfterThem) {
  auto run = rttiRun(kBox);
  ASSERT_TRUE(run);
  readEveryMemberKind(*run);
  SymbolPtr box = classNamed(*run, "Box");
  ASSERT_TRUE(box);
  KelvType boxOfInt = TypeCreator::instantiateStruct(box, KelvType::intType(), NoVariance);
  KelvType boxOfNullable =
      TypeCreator::instantiateStruct(box, TypeCreator::makeNullable(KelvType::intType()), NoVariance);
  auto* ofInt = descriptorVariable(*run, boxOfInt);
  auto* ofNullable = descriptorVariable(*run, boxOfNullable);
  ASSERT_TRUE(ofInt && ofNullable);
  EXPECT_NE(ofInt, ofNullable);
  run->rtti->flush();

  auto argumentsOf = [](symbol_table::Symbol& variable) -> const parser::ArrayExpression* {
    auto* object = static_cast<const parser::ObjectExpression*>(initializerOf(variable));
    return static_cast<const parser::ArrayExpression*>(object->properties[4]->value.get());
  };
  ASSERT_EQ(argumentsOf(*ofInt)->elements.size(), 1u);
  EXPECT_EQ(referenced(argumentsOf(*ofInt)->elements[0].get()), descriptorVariable(*run, KelvType::intType()));
  // Box<int?> lists int? itself: generic code asks the factory of Box for int?'s descriptor.
  EXPECT_EQ(referenced(argumentsOf(*ofNullable)->elements[0].get()),
            descriptorVariable(*run, TypeCreator::makeNullable(KelvType::intType())));
  EXPECT_EQ(shape(initializerOf(*ofInt)).substr(0, 26), "{$3: 'Box<int>', $6: false");

  // The instance test of a descriptor tolerates null.
  auto* object = static_cast<const parser::ObjectExpression*>(initializerOf(*ofInt));
  EXPECT_EQ(shape(object->properties[2]->value.get()), "function(1) { return # != null && #.# == #; }");

  // Box is no module's: its descriptors stand in the main program after those they list, by
  // the order of insertion. An edge would let the ordering pull the listed ones out of the
  // main program's scope, away from the classes their tests name.
  auto& graph = run->lowering->graph;
  auto* intVariable = descriptorVariable(*run, KelvType::intType());
  EXPECT_EQ(graph.node(graph.findNode(intVariable)).count(graph.findNode(ofInt)), 0u);
}

// Every identifier name below the node, compiler-made ones included, in pre-order.
std::string namesIn(const parser::Node* node) {
  std::string names;
  if (!node) return names;
  for (auto* identifier : ofKind(const_cast<parser::Node&>(*node), NodeKind::Identifier)) {
    names += static_cast<parser::Identifier*>(identifier)->name.str() + " ";
  }
  return names;
}

// A member whose kind nothing reads yet is left out; built once its kind is read, it is the
// member the descriptor would have had from the start, fresh names included, and every name
// drawn in between is what it would have been.
TEST(Descriptors, MembersOfKindsNothingReadsAreBuiltOnlyOnceTheirKindIsRead) {
  const char* source =
      "interface I { }\n"
      "class Box<T> { }\n"
      "class C : I { }\n";
  // The descriptors of three kinds of test: a class, an interface (whose marker the test
  // declares) and a generic instance (whose type-argument field it declares).
  auto describe = [](RttiRun& run) {
    EnclosingFunctionStack none(nullptr);
    SymbolPtr box = classNamed(run, "Box");
    std::vector<KelvType> types = {TypeCreator::typeOfStruct(classNamed(run, "C")),
                                   TypeCreator::typeOfStruct(classNamed(run, "I")),
                                   TypeCreator::instantiateStruct(box, KelvType::intType(), NoVariance)};
    std::vector<symbol_table::Symbol*> variables;
    for (const KelvType& type : types) variables.push_back(descriptorVariable(run, type));
    run.rtti->flush();
    return variables;
  };
  // Everything the run declared and named: the descriptors and the members of I and Box.
  auto outcome = [](RttiRun& run, const std::vector<symbol_table::Symbol*>& variables) {
    std::string result;
    for (auto* variable : variables)
      result += shape(initializerOf(*variable)) + "\n" + namesIn(initializerOf(*variable)) + "\n";
    for (const char* name : {"I", "Box"}) {
      for (auto& member : dynamic_cast<parser::Structure&>(*declarationNamed(run.main(), name)).body) {
        result += std::string(name) + ": " + namesIn(member.get()) + "\n";
      }
    }
    return result + "next " + run.helper().nodeCreator().makeInternalName();
  };

  auto whole = rttiRun(source);
  ASSERT_TRUE(whole);
  readLateBuiltMemberKinds(*whole);
  const auto wholeVariables = describe(*whole);
  whole->rtti->completeDescriptors();
  const std::string expected = outcome(*whole, wholeVariables);

  // Nothing reads the kinds: the members are left out, as is their place in the object.
  auto unread = rttiRun(source);
  ASSERT_TRUE(unread);
  const auto unreadVariables = describe(*unread);
  unread->rtti->completeDescriptors();
  for (auto* variable : unreadVariables) {
    const std::string members = shape(initializerOf(*variable));
    EXPECT_EQ(members.find("$2:"), std::string::npos) << members;
    EXPECT_EQ(members.find("$7:"), std::string::npos) << members;
    EXPECT_EQ(members.find("$4:"), std::string::npos) << members;
    EXPECT_NE(members.find("$5:"), std::string::npos) << members;
  }

  // The kinds are read after the descriptors were made: completing builds the members.
  auto late = rttiRun(source);
  ASSERT_TRUE(late);
  const auto lateVariables = describe(*late);
  readLateBuiltMemberKinds(*late);
  late->rtti->completeDescriptors();
  EXPECT_EQ(outcome(*late, lateVariables), expected);
}

// A type's nullable form comes into being with the type's descriptor; while nothing asks for it
// its variable has no object, and once asked it has the object it would have had from the
// start, names included, and every name drawn in between is what it would have been.
TEST(Descriptors, NullableFormsObjectWaitsUntilSomeCodeAsksForIt) {
  const char* source = "interface I { }\nclass C : I { }\n";
  auto described = [&](bool askAtOnce) {
    auto run = rttiRun(source);
    EXPECT_TRUE(run);
    if (!run) return std::string();
    const KelvType c = TypeCreator::typeOfStruct(classNamed(*run, "C"));
    auto* plain = descriptorVariable(*run, c);
    if (askAtOnce) descriptorVariable(*run, TypeCreator::makeNullable(c));
    const std::string next = run->helper().nodeCreator().makeInternalName();
    run->rtti->flush();
    std::size_t withoutObject = 0;
    for (auto* node : ofKind(run->main(), NodeKind::VariableDeclarator)) {
      if (!static_cast<parser::VariableDeclarator*>(node)->init) ++withoutObject;
    }
    EXPECT_EQ(withoutObject, askAtOnce ? 0u : 1u);
    auto* nullable = descriptorVariable(*run, TypeCreator::makeNullable(c));
    return shape(initializerOf(*plain)) + "\n" + namesIn(initializerOf(*plain)) + "\n" +
           shape(initializerOf(*nullable)) + "\n" + namesIn(initializerOf(*nullable)) + "\nnext " + next;
  };
  const std::string atOnce = described(true);
  EXPECT_NE(atOnce.find("{$3: 'C?', $6: true, $5: []}"), std::string::npos) << atOnce;
  EXPECT_EQ(described(false), atOnce);
}

// The to-string member is inlined and rewritten after it is made: a descriptor has it from the
// start once some call of the checked trees may come to print a value through it, and only then.
TEST(Descriptors, ToStringMemberIsBuiltAtOnceOnlyWhereSomeCallMayPrintThroughIt) {
  struct Case {
    const char* source;
    bool foreseen;
  };
  const Case cases[] = {
      {"string any<T : *>(T value) { return value.toString(); }\n", true},
      // Reached through an optional value, which the nullable lowering holds in a temporary.
      {"string any<T : *>(T? value) { return value?.toString() ?? ''; }\n", true},
      // Without such a constraint the value has a toString of its own.
      {"interface INamed { string toString(); }\n"
       "string plain<T : INamed>(T value) { return value.toString(); }\n",
       false},
      {"class C { string toString() { return 'C'; } }\nstring named(C c) { return c.toString(); }\n", false},
  };
  for (const Case& c : cases) {
    auto run = rttiRun(c.source);
    ASSERT_TRUE(run) << c.source;
    for (auto* call : ofKind(run->main(), NodeKind::CallExpression)) {
      run->rtti->foreseeReads(*static_cast<parser::CallExpression*>(call));
    }
    auto* variable = descriptorVariable(*run, KelvType::intType());
    ASSERT_TRUE(variable) << c.source;
    run->rtti->flush();
    const std::string members = shape(initializerOf(*variable));
    EXPECT_EQ(members.find("$4: cast(function(1) { return '<TEST>'; })") != std::string::npos, c.foreseen)
        << c.source << members;
    // Left out and read after all, it cannot be built as it would have been: an internal error.
    run->helper().noteNameKindRead(ToStringOfKind);
    if (c.foreseen) {
      EXPECT_NO_THROW(run->rtti->completeDescriptors()) << c.source;
    } else {
      EXPECT_THROW(run->rtti->completeDescriptors(), std::logic_error) << c.source;
    }
  }
}

TEST(Descriptors, CallableTypesGetAVariableEvenWithGenericParameters) {
  auto run = rttiRun(kBox);
  ASSERT_TRUE(run);
  SymbolPtr box = classNamed(*run, "Box");
  KelvType parameter = getGenericParameterTypes(*box).front();
  KelvType callable = TypeCreator::makeCallableUnnamed(
      KelvType::voidType(), std::make_shared<const TypeVector>(TypeVector{parameter}), KelvType::kNoVariadic);
  auto* variable = descriptorVariable(*run, callable);
  ASSERT_TRUE(variable);
  EXPECT_EQ(descriptorVariable(*run, callable), variable);
  // An open class instance has none: it is made at run time.
  EnclosingFunctionStack none(nullptr);
  auto open = run->rtti->createTypeDescriptor(TypeCreator::instantiateStruct(box, parameter, NoVariance),
                                              run->main().scope, none);
  EXPECT_EQ(shape(open.get()), "#(this.#, false)");
}

TEST(RttiInserter, GenericConstructorsTakeDescriptorsAndNameTheirInstances) {
  auto run = inserted(std::string(kBox) + "Box<int> b = new Box<int>(1);\n");
  ASSERT_TRUE(run);
  auto* constructor = static_cast<parser::ConstructorDeclaration*>(declarationNamed(run->main(), "Box.<this>"));
  ASSERT_TRUE(constructor);
  EXPECT_EQ(constructor->params.size(), 2u);
  EXPECT_EQ(shape(constructor->body.get()), "{ this.# = #; this.$1 = 'Box' + '<' + #.$3 + '>'; this.v = v; }");
  auto news = ofKind(run->main(), NodeKind::NewExpression);
  ASSERT_EQ(news.size(), 1u);
  auto* created = static_cast<parser::NewExpression*>(news.front());
  EXPECT_EQ(shape(created), "new Box(#, 1)");
  EXPECT_EQ(referenced(created->arguments[0].get()), descriptorVariable(*run, KelvType::intType()));
  EXPECT_EQ(global_annotation::getTypeOrNone(*created->callee).getParameterCount(), 2u);
}

TEST(RttiInserter, GenericFunctionsTakeTheirDescriptorsFirstInDeclarationOrder) {
  auto run = inserted("void f<A, B>(A a) { }\nf<int, string>(1);\n");
  ASSERT_TRUE(run);
  auto* f = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), "f"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->params.size(), 3u);
  auto* call = onlyCall(run->main(), "f");
  ASSERT_TRUE(call);
  ASSERT_EQ(call->arguments.size(), 3u);
  EXPECT_EQ(referenced(call->arguments[0].get()), descriptorVariable(*run, KelvType::intType()));
  EXPECT_EQ(referenced(call->arguments[1].get()), descriptorVariable(*run, KelvType::stringType()));
  // Inside f, A's descriptor is f's first hidden parameter.
  EnclosingFunctionStack inF(f);
  auto a = run->rtti->createTypeDescriptor(getGenericParameterTypes(*f->symbol).front(), f->body->scope, inF);
  EXPECT_EQ(referenced(a.get()), getParameterSymbol(f->params[0].get()).get());
}

TEST(RttiInserter, InstanceTests) {
  auto run = inserted(std::string(kBox) +
                      "interface Shape { }\n"
                      "class Plain { }\n"
                      "bool isBox<A>(Box<A> b) { return b instanceof Box<A>; }\n"
                      "bool isPair(Box<int> b) { return b instanceof Box<string>; }\n"
                      "bool isShape(Plain p) { return p instanceof Shape; }\n"
                      "bool isPlain(Plain p) { return p instanceof Plain; }\n");
  ASSERT_TRUE(run);
  // Against the class's own parameter: its descriptor field, which tells instances itself.
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "Box.has")), "return this.#.$2(cast(o));");
  // Against generic instances: the fields of the value, guarded against null.
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "isBox")), "return b != null && b.# == #;");
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "isPair")), "return b != null && b.# == #;");
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "isShape")), "return p != null && !!p.#;");
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "isPlain")), "return p instanceof Plain;");

  auto* isBox = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), "isBox"));
  auto tests = ofKind(*isBox, NodeKind::BinaryExpression);
  auto* compared = static_cast<parser::BinaryExpression*>(tests.back());
  EXPECT_EQ(referenced(compared->right.get()), getParameterSymbol(isBox->params[0].get()).get());
}

// Whether `node` lies in the subtree of `root` (the root itself included).
bool below(const parser::Node* node, const parser::Node* root) {
  for (; node != nullptr; node = node->parent) {
    if (node == root) return true;
  }
  return false;
}

TEST(RttiInserter, ARiderMeetsEveryOperatorOnceAfterWhatIsBelowIt) {
  // Operators beside descriptor arguments, below an instance test the inserter rebuilds, and in
  // a program the rider stays out of.
  auto run = rttiRun(std::string(kBox) +
                     "bool test<A>(Box<A>[] boxes, int i, bool b) {\n"
                     "  Box<int> made = new Box<int>(i + 1);\n"
                     "  int k = -(i * 2) + made.v;\n"
                     "  return boxes[i - 1] instanceof Box<A> && !b && k > 0;\n"
                     "}\n");
  ASSERT_TRUE(run);
  std::vector<parser::Node*> after;
  std::vector<parser::Node*> within;
  ReductionRider rider{[&](parser::Node& node) { after.push_back(&node); },
                       [&](parser::Node& root) { within.push_back(&root); },
                       [&](const parser::Program& program) { return &program == &run->main(); }};
  createRttiInserter(run->lowering->stdlib(), *run->rtti)->run(run->lowering->programs(), &rider);
  auto* test = declarationNamed(run->main(), "test");
  ASSERT_NE(test, nullptr);

  // The descriptor put in front of the constructor's arguments, and the rebuilt test.
  auto news = ofKind(*test, NodeKind::NewExpression);
  ASSERT_EQ(news.size(), 1u);
  auto& made = static_cast<parser::NewExpression&>(*news.front());
  ASSERT_EQ(made.arguments.size(), 2u);
  EXPECT_NE(std::find(within.begin(), within.end(), made.arguments.front().get()), within.end());
  auto returns = ofKind(*test, NodeKind::ReturnStatement);
  ASSERT_EQ(returns.size(), 1u);
  EXPECT_EQ(shape(returns.front()).find("instanceof"), std::string::npos) << shape(returns.front());

  // Each operator of the function as it now stands: met once, either by itself, after every
  // operator below it, or in a subtree handed over whole; none of an instance test's operands
  // by itself, as the test is rebuilt from them after they are passed.
  std::size_t operators = 0;
  for (parser::NodeKind kind : {NodeKind::BinaryExpression, NodeKind::UnaryExpression}) {
    for (parser::Node* node : ofKind(*test, kind)) {
      ++operators;
      const auto met = std::find(after.begin(), after.end(), node);
      const bool inWithin =
          std::any_of(within.begin(), within.end(), [&](parser::Node* root) { return below(node, root); });
      EXPECT_NE(met != after.end(), inWithin) << shape(node);
      if (met == after.end()) continue;
      for (auto earlier = std::next(met); earlier != after.end(); ++earlier) {
        EXPECT_FALSE(below(*earlier, node)) << shape(*earlier) << " after " << shape(node);
      }
    }
  }
  EXPECT_GE(operators, 6u);

  // Elsewhere the rider is not called.
  after.clear();
  within.clear();
  ReductionRider nowhere{rider.after, rider.within, [](const parser::Program&) { return false; }};
  auto again = rttiRun(kBox);
  ASSERT_TRUE(again);
  createRttiInserter(again->lowering->stdlib(), *again->rtti)->run(again->lowering->programs(), &nowhere);
  EXPECT_TRUE(after.empty());
  EXPECT_TRUE(within.empty());
}

TEST(RttiInserter, InstanceTestsAgainstOtherTypesAreFalse) {
  auto run = rttiRun(kBox);
  ASSERT_TRUE(run);
  EnclosingFunctionStack none(nullptr);
  for (const KelvType& type : {KelvType::intType(), TypeCreator::makeArray(KelvType::intType(), 1, NoVariance)}) {
    auto value = run->helper().nodeCreator().createNullLiteral(run->main().scope);
    EXPECT_EQ(shape(run->rtti->createInstanceTest(std::move(value), type, none).get()), "false");
  }
}

TEST(RttiInserter, ToStringOfConstrainedGenericValuesGoesThroughTheDescriptor) {
  // An enum constraint is refused in user code; * goes the same way.
  auto run = inserted("string show<T : *>(T v) { return v.toString(); }\n");
  ASSERT_TRUE(run);
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "show")), "return #.$4(cast(v));");
}

TEST(PostponedReferences, PlaceholdersBecomeTheHiddenParameter) {
  auto run = rttiRun("external console;\nvoid g<A>() { console.log(1); console.log(function() { return 2; }); }\n");
  ASSERT_TRUE(run);
  auto* g = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), "g"));
  ASSERT_TRUE(g);
  KelvType a = getGenericParameterTypes(*g->symbol).front();
  EnclosingFunctionStack none(nullptr);
  auto* direct = onlyCall(*g, "console.log");
  ASSERT_TRUE(direct);
  // Asked before g has its hidden parameter: a placeholder recording A.
  auto placeholder = run->rtti->createTypeDescriptor(a, g->body->scope, none);
  ASSERT_EQ(placeholder->nodeKind(), NodeKind::ObjectExpression);
  placeholder->parent = direct;
  direct->arguments[0] = std::move(placeholder);
  // The same inside a function expression nested in g.
  auto returns = ofKind(*g, NodeKind::ReturnStatement);
  auto* nested = static_cast<parser::ReturnStatement*>(returns.front());
  auto inner = run->rtti->createTypeDescriptor(a, nested->scope, none);
  inner->parent = nested;
  nested->argument = std::move(inner);
  // A literal the user wrote records nothing and stays.
  auto user = run->helper().nodeCreator().createObjectExpression(g->body->scope);
  parser::ObjectExpression* userLiteral = user.get();
  user->parent = direct;
  direct->arguments.push_back(std::move(user));

  insert(*run);
  SymbolPtr hidden = getParameterSymbol(g->params[0].get());
  EXPECT_EQ(referenced(direct->arguments[0].get()), hidden.get());
  EXPECT_EQ(referenced(nested->argument.get()), hidden.get());
  EXPECT_EQ(direct->arguments[1].get(), userLiteral);
}

TEST(RuntimeInstances, OneFactoryPerDefinitionWithACacheOfTheClosedInstances) {
  auto run = rttiRun(std::string(kBox) + "void f<A>() { }\nvoid g<B>() { }\n");
  ASSERT_TRUE(run);
  SymbolPtr box = classNamed(*run, "Box");
  KelvType boxOfInt = TypeCreator::instantiateStruct(box, KelvType::intType(), NoVariance);
  auto* closed = descriptorVariable(*run, boxOfInt);
  std::vector<std::string> calls;
  parser::Node* factory = nullptr;
  for (const char* name : {"f", "g"}) {
    auto* function = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), name));
    run->rtti->addFunctionRttiParameters(*function);
    EnclosingFunctionStack inside(function);
    KelvType open =
        TypeCreator::instantiateStruct(box, getGenericParameterTypes(*function->symbol).front(), NoVariance);
    auto call = run->rtti->createTypeDescriptor(TypeCreator::makeNullable(open), function->body->scope, inside);
    calls.push_back(shape(call.get()));
    auto* callee = static_cast<parser::CallExpression*>(call.get())->callee.get();
    parser::Node* target = parser::symbolNode(*global_annotation::getSymbol(*callee));
    if (factory) {
      EXPECT_EQ(target, factory);
    }
    factory = target;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"#(#, true)", "#(#, true)"}));
  run->rtti->flush();

  // Box is declared outside modules: its factory, cache and run-time class go to the main program.
  parser::ClassDeclaration* mainDecl = run->helper().mainDecl();
  std::vector<std::string> members;
  for (auto& member : mainDecl->body) members.push_back(shape(member.get()));
  std::size_t factories = 0;
  std::string cache;
  for (auto* node : ofKind(*mainDecl, NodeKind::FunctionDeclaration)) {
    if (node == factory) ++factories;
  }
  EXPECT_EQ(factories, 1u);
  auto* body = static_cast<parser::FunctionDeclaration*>(factory)->body.get();
  EXPECT_EQ(shape(body).substr(0, 12), "{ var # = #;");
  auto matches = ofKind(*body, NodeKind::IfStatement);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(shape(matches.front()), "if (#.$5.length === 1 && #.$6 === # && #.$5[0] === #) { return #; }");
  // The cache lists the closed instance and stands after it.
  bool seenClosed = false;
  bool cacheAfterClosed = false;
  for (auto& member : mainDecl->body) {
    auto declarators = ofKind(*member, NodeKind::VariableDeclarator);
    if (declarators.empty()) continue;
    auto* declarator = static_cast<parser::VariableDeclarator*>(declarators.front());
    if (declarator->symbol.get() == closed) seenClosed = true;
    if (auto* array = parser::nodeAs<parser::ArrayExpression>(declarator->init)) {
      for (auto& element : array->elements) {
        if (referenced(element.get()) == closed) cacheAfterClosed = seenClosed;
      }
    }
  }
  EXPECT_TRUE(cacheAfterClosed) << ::testing::PrintToString(members);
}

}  // namespace
}  // namespace kelv::frontend::testing
