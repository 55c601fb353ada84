// The field declarators of one class, as the static-dependency and fields checks see them.
#include "frontend/sema/class_field_collector.h"

#include <gtest/gtest.h>

#include "tests/frontend/sema/sema_support.h"

namespace kelv::frontend::testing {
namespace {

// The class declarations of the program, outermost first.
class ClassFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  // Records a class before going into its children, so an enclosing class precedes its nested ones
  // and classes.front() is the outermost.
  void visit(parser::ClassDeclaration& node) override {
    classes.push_back(&node);
    visitChildren(node);
  }
  std::vector<parser::ClassDeclaration*> classes;
};

// Gives the field names of the first class in the source. The library is switched off, so the
// sample is the front program, and names are left unbound. Each way of failing returns a marker
// text instead of an empty list, because the "no fields" case expects an empty list and would
// otherwise pass by mistake.
std::vector<std::string> fieldsOf(const std::string& source) {
  auto run = analyse({{"/p/a.kelv", source}}, false, false);
  if (!run) return {"<no program>"};
  ClassFinder finder;
  run->compiler->getPrograms().front()->accept(finder);
  if (finder.classes.empty()) return {"<no class>"};
  std::vector<std::string> names;
  for (parser::VariableDeclarator* field : collectFieldDeclarators(*finder.classes.front())) {
    // A declarator without a name still gets an entry, so it shows up as a mismatch.
    names.push_back(field->name ? field->name->name : "<unnamed>");
  }
  return names;
}

// The vectors are compared element by element, so order counts as well as membership: with B
// nested between a and c, the result must be a, c, without b.
TEST(ClassFieldCollector, OwnFieldsInSourceOrder) {
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> expected;
  } cases[] = {
      {"static and instance statements", "class A {\n static int a, b;\n int c;\n}\n", {"a", "b", "c"}},
      {"under modifier chains", "class A {\n private static final int a = 1;\n public int b;\n}\n", {"a", "b"}},
      {"fields after members", "class A {\n int f() { return 1; }\n int a;\n A() { }\n int b;\n}\n", {"a", "b"}},
      {"locals of methods and constructors",
       "class A {\n int a;\n void f() { int local = 1; }\n A() { int other = 2; }\n}\n",
       {"a"}},
      {"a nested class keeps its fields", "class A {\n int a;\n class B { int b; }\n int c;\n}\n", {"a", "c"}},
      {"no fields", "class A {\n void f() { }\n}\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fieldsOf(c.source), c.expected) << c.name << ":\n" << c.source;
}

}  // namespace
}  // namespace kelv::frontend::testing
