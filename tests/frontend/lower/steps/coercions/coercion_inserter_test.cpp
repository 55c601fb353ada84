// The coercions of calls into generic code, their walk guided by the marker's record of where
// such calls stand: every declaration it leaves out ends as a walk of everything leaves it.
#include "frontend/lower/steps/coercions/coercion_inserter.h"
#include "frontend/lower/services/closures/closure_generator.h"
#include "frontend/lower/services/splitter/ast_splitter.h"
#include "frontend/lower/steps/split_marking/marker.h"
#include "tests/frontend/lower/services/conversions/conversion_support.h"
#include "tests/frontend/lower/services/splitter/tree_text.h"

namespace kelv::frontend::testing {
namespace {

const char* const kDeclarations = R"(class Box<T> {
  public T v;
  Box(T v) { this.v = v; }
  T get() { return v; }
}
class Sub : Box<int> {
  Sub() { super(1); }
  int read() { return get(); }
}
int f(int a, int b) { return a; }
int g() { return 1; }
)";

// The bodies of the main program after marking, splitting and the coercions, guided or not.
std::string coercedBodies(const std::string& program, bool guided) {
  auto run = conversionRun(std::string(kDeclarations) + program);
  if (!run) return "front end failed";
  auto closures = createClosureGenerator(run->stdlib(), run->modifiers, *run->typeUtils, *run->helper);
  CallChooser chooser;
  if (guided) {
    chooser = [&](const parser::CallExpression& call, const symbol_table::Symbol* enclosingClass) {
      return mayCoerceGenericResult(call, enclosingClass, *run->typeUtils);
    };
  }
  const MarkerRecord marked =
      runMarker(run->programs(), run->modifiers, run->stdlib(), *run->utils, *run->helper, *closures, chooser);
  createAstSplitter(*run->helper, run->modifiers)->split(run->programs(), marked.split);
  auto coercions = createCoercionInserter(*run->typeUtils, *run->helper, *run->conversions);
  if (guided) {
    coercions->insertGenericCallCoercions(
        run->programs(), [&](const parser::Node& declaration) { return marked.chosenCalls.holds(declaration); });
  } else {
    coercions->insertGenericCallCoercions(run->programs());
  }
  BodyTexts texts;
  run->main().accept(texts);
  return texts.result;
}

// Calls on an instance of a generic class, on a generic base through an inherited method, in
// a nested function, at top level and beside a part the splitter moves into temporaries.
TEST(GenericCallCoercions, AGuidedWalkEndsAsAWalkOfEverything) {
  const char* const programs[] = {
      "class D { int a() { return new Box<int>(2).get(); } int b() { return g(); } }",
      "class E : Sub { int c() { return read() + get(); } }",
      "int outer() { int inner() { return new Box<int>(3).get(); } return inner(); } int plain() { return g(); }",
      "int top = new Box<int>(4).get();",
      "int s(int? x) { return f(new Box<int>(5).get(), x ?? 1); }",
  };
  for (const char* program : programs) {
    const std::string guided = coercedBodies(program, true);
    EXPECT_EQ(guided, coercedBodies(program, false)) << program;
    EXPECT_NE(guided.find("| 0"), std::string::npos) << "nothing was coerced in " << program << ":\n" << guided;
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
