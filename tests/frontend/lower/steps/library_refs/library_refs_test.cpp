// Library references specialised on the static type at the place of use: container toString and
// join through the to-string generator, sort, console output of objects and trace labels.
#include <gtest/gtest.h>

#include "frontend/dce/dce_result.h"
#include "frontend/lower/kit/program_counts.h"
#include "frontend/lower/services/internal_functions/internal_func_generator.h"
#include "frontend/lower/services/tostring/to_string_generator.h"
#include "frontend/lower/steps/library_refs/library_ref_replacer.h"
#include "frontend/lower/steps/preprocess/preprocess.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

// Members are destroyed in reverse order of declaration, so the generator goes first, then the
// unifier, then the run that both were created from. Keep that order when adding a member.
struct Specialized {
  std::unique_ptr<LoweringRun> run;
  std::unique_ptr<TypeUnifier> unifier;
  std::unique_ptr<ToStringGenerator> toStrings;
};

// Types the source, then runs the reference replacer over the programs, so that a test sees
// symbols already exchanged. Gives null when typedRun gives no run, which each test turns into a
// skip. The to-string generator is kept in the result because a test may ask it again afterwards;
// the generator of internal functions lives only until this function returns.
std::unique_ptr<Specialized> specialize(const std::string& source) {
  auto result = std::make_unique<Specialized>();
  result->run = typedRun(source, true);
  if (!result->run) return nullptr;
  auto& run = *result->run;
  result->unifier = std::make_unique<TypeUnifier>(&run.stdlib());
  result->toStrings = ToStringGenerator::create(run.stdlib(), *run.wrappers, *run.helper, *result->unifier);
  auto internalFunctions = createInternalFuncGenerator(run.stdlib(), *run.helper);
  const ProgramCounts counts = countProgramsPerFileName(run.programs());
  FuncSpecializedRefReplacer::create(run.stdlib(), *run.wrappers, *run.helper, *result->toStrings, *internalFunctions,
                                     counts)
      ->run(run.programs());
  return result;
}

// The calls of the main program whose callee's member is named as given (before the call).
std::vector<parser::CallExpression*> callsIn(parser::Node& root) {
  // Nothing is filtered here: calls nested in the arguments of other calls are found too, so a
  // test that wants particular ones has to select them by callee. The cast relies on ofKind having
  // selected by node kind.
  std::vector<parser::CallExpression*> calls;
  for (auto* node : ofKind(root, NodeKind::CallExpression)) calls.push_back(static_cast<parser::CallExpression*>(node));
  return calls;
}

// The symbol is read from the annotation of the callee expression, which is where a replaced
// reference shows. Tests can therefore compare symbols by identity and not only by name.
SymbolPtr calleeSymbol(parser::CallExpression& call) { return global_annotation::getSymbol(*call.callee); }

parser::FunctionDeclaration* declarationOf(const SymbolPtr& symbol) {
  return parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(symbol));
}

// The function the single return of the declaration's body calls.
SymbolPtr forwardedTo(parser::FunctionDeclaration& function) {
  // Only the last statement is looked at, and both casts are unchecked: the function must have a
  // body that ends in a return whose argument is a call.
  auto* ret = static_cast<parser::ReturnStatement*>(function.body->body.back().get());
  auto* call = static_cast<parser::CallExpression*>(ret->argument.get());
  return calleeSymbol(*call);
}

std::string nameOf(const SymbolPtr& symbol) { return symbol ? lastPart(symbol->name) : "<none>"; }

TEST(SpecializedReferences, ToStringOfArraysGoesThroughTheFittingHelper) {
  auto specialized = specialize(
      "import System;\n"
      "enum Color { RED, GREEN = 5, BLUE }\n"
      "int[] numbers = [3, 1];\n"
      "char[] letters = [];\n"
      "Color[] colors = [Color.RED];\n"
      "string a = numbers.toString();\n"
      "string b = letters.toString();\n"
      "string c = colors.toString();\n"
      "string d = numbers.join(\"-\");\n"
      "string e = numbers.join();\n");
  if (!specialized) GTEST_SKIP() << "no embedded library";
  auto& run = *specialized->run;
  std::vector<SymbolPtr> methods;
  for (auto* call : callsIn(run.main())) methods.push_back(calleeSymbol(*call));
  // The indices below follow the source: 0 to 2 are the toString calls on numbers, letters and
  // colors, 3 is join("-") and 4 is join(). Adding a call to the source shifts them.
  ASSERT_EQ(methods.size(), 5u);
  // Each reference now names an instance method of System.Array that forwards to a static one.
  auto* numbers = declarationOf(methods[0]);
  ASSERT_TRUE(numbers);
  EXPECT_TRUE(annotation::isForceInline(*numbers));
  EXPECT_EQ(nameOf(forwardedTo(*numbers)), "_toStringTrivial");
  EXPECT_EQ(nameOf(forwardedTo(*declarationOf(methods[1]))), "_toStringChar");
  // join() prints like toString and shares its method.
  EXPECT_EQ(methods[4], methods[0]);

  // Enumerations: a generated static function passes the generated switch as converter.
  auto* colorsStatic = declarationOf(forwardedTo(*declarationOf(methods[2])));
  ASSERT_TRUE(colorsStatic);
  auto* ret = static_cast<parser::ReturnStatement*>(colorsStatic->body->body.back().get());
  auto* helperCall = static_cast<parser::CallExpression*>(ret->argument.get());
  EXPECT_EQ(nameOf(calleeSymbol(*helperCall)), "_helperToStringWithConverter");
  ASSERT_EQ(helperCall->arguments.size(), 2u);
  // The converter is handed over as a function reference in second place, so its symbol sits on
  // the argument itself and leads to the declaration holding the switch.
  auto* enumText = declarationOf(global_annotation::getSymbol(*helperCall->arguments[1]));
  ASSERT_TRUE(enumText);
  auto switches = ofKind(*enumText, NodeKind::SwitchStatement);
  ASSERT_EQ(switches.size(), 1u);
  auto& cases = static_cast<parser::SwitchStatement*>(switches.front())->cases;
  std::string shown;
  // Each case is written as its label and first statement, and a case without a test is the
  // default. RED has no initialiser and gets 0, GREEN is set to 5, and BLUE follows with 5 + 1 =
  // 6.
  for (auto& c : cases)
    shown += (c->test ? text(c->test.get()) : std::string("default")) + ":" + text(c->consequent.front().get()) + " ";
  // A value outside the members still prints: as its number.
  EXPECT_EQ(normalized(shown), "0:return 'RED'; 5:return 'GREEN'; 6:return 'BLUE'; default:return '' + $1; ");

  // join with a separator gets a join function of its own.
  auto* join = declarationOf(methods[3]);
  ASSERT_TRUE(join);
  // The path is one step longer than for numbers.toString(): instance method, then a generated
  // static function, then the library helper. Hence forwardedTo is applied twice.
  auto* joinStatic = declarationOf(forwardedTo(*join));
  ASSERT_TRUE(joinStatic);
  EXPECT_EQ(nameOf(forwardedTo(*joinStatic)), "_helperJoinWithConverter");
}

TEST(SpecializedReferences, AskingTwiceGivesTheSameMethod) {
  auto specialized = specialize("import System;\nint[] a = [1];\nstring s = a.toString();\n");
  if (!specialized) GTEST_SKIP() << "no embedded library";
  auto& run = *specialized->run;
  // The type is built anew here and not taken from the program, so the test shows that equal types
  // lead to one method, whichever object describes them.
  const KelvType arrayOfInt = run.wrappers->wrapType(TypeCreator::makeArray(KelvType::intType(), 1, NoVariance));
  auto first = specialized->toStrings->getToStringForType(arrayOfInt);
  EXPECT_TRUE(first);
  EXPECT_EQ(specialized->toStrings->getToStringForType(arrayOfInt), first);
  // The only call in the source is a.toString(), so the method the replacer put there must be the
  // one the generator still hands out.
  EXPECT_EQ(calleeSymbol(*callsIn(run.main()).front()), first);
}

TEST(SpecializedReferences, SortOfPrimitiveArraysUsesTheNativeSorts) {
  auto specialized = specialize(
      "import System;\n"
      "class K : IComparable<K> { final Comparison compare(K other) { return Comparison.EQUAL; } }\n"
      "int[] numbers = [3, 1];\n"
      "string[] texts = [\"b\"];\n"
      "K[] objects = [];\n"
      "numbers.sort();\n"
      "texts.sort();\n"
      "objects.sort();\n");
  if (!specialized) GTEST_SKIP() << "no embedded library";
  std::vector<std::string> names;
  for (auto* call : callsIn(specialized->run->main())) {
    // Calls whose callee is not a member access are left out, so the list holds just the three
    // sorts in source order. The int array and the string array each get a native variant, while
    // the array of class K keeps the plain sort.
    if (call->callee->nodeKind() == NodeKind::MemberExpression) names.push_back(nameOf(calleeSymbol(*call)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"_sortNumbers", "_sortFullNative", "sort"}));
}

TEST(SpecializedReferences, ConsoleOutputOfObjectsConvertsEachArgument) {
  auto specialized = specialize(
      "import System;\n"
      "class P { }\n"
      "P p = new P();\n"
      "Console.log(p, p);\n"
      "Console.error(p);\n");
  if (!specialized) GTEST_SKIP() << "no embedded library";
  std::vector<parser::CallExpression*> outputs;
  for (auto* call : callsIn(specialized->run->main())) {
    const std::string name = nameOf(calleeSymbol(*call));
    // callsIn also returns the toString calls nested in the arguments, so the output calls are
    // picked by name. That leaves Console.log at index 0 and Console.error at index 1.
    if (name == "_log_of_strings" || name == "_error_of_strings") outputs.push_back(call);
  }
  ASSERT_EQ(outputs.size(), 2u);
  ASSERT_EQ(outputs[0]->arguments.size(), 2u);
  for (auto& argument : outputs[0]->arguments) {
    ASSERT_EQ(argument->nodeKind(), NodeKind::CallExpression);
    EXPECT_EQ(nameOf(calleeSymbol(static_cast<parser::CallExpression&>(*argument))), "toString");
  }
  EXPECT_EQ(nameOf(calleeSymbol(*outputs[1])), "_error_of_strings");
  const KelvType& calleeType = global_annotation::getTypeOrNone(*outputs[0]->callee);
  // The type annotation of the callee has to match the new method as well: its variadic parameter
  // is the first one, so both arguments of the log call fall under it.
  EXPECT_EQ(calleeType.getVariadicParameterIndex(), 0u);
}

TEST(SpecializedReferences, TraceBecomesLogAfterAPositionLabel) {
  auto specialized = specialize(
      "import System;\n"
      "external x;\n"
      "Console.trace(x);\n");
  if (!specialized) GTEST_SKIP() << "no embedded library";
  auto calls = callsIn(specialized->run->main());
  ASSERT_EQ(calls.size(), 1u);
  // Compared by symbol identity, so another overload that is also called log would not pass.
  EXPECT_EQ(calleeSymbol(*calls[0]), specialized->run->stdlib().getConsoleLogExternal());
  ASSERT_EQ(calls[0]->arguments.size(), 2u);
  // The label goes in front of x, which makes two arguments. The call stands at the start of the
  // third source line: lines count from 1 and columns from 0, which gives 3:0.
  EXPECT_EQ(text(calls[0]->arguments[0].get()), "'main.kelv:3:0:'");
}

}  // namespace
}  // namespace kelv::frontend::testing
