// The same input gives the same diagnostics, in the same order, on every run: each run is a new process with
// its own addresses, so an order taken from pointer hashes or unordered containers shows up as a difference.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

class TypingDeterminism : public ScratchTest {};

// Errors of many rules at once: overload choice among several candidates, generic inference, common types,
// auto deduction, member lookup through classes and interfaces, conversions, operators and statements.
const char* const kModule =
    "module Zoo {\n"
    "  interface IAnimal { string name(); }\n"
    "  interface IPet : IAnimal { }\n"
    "  class Animal : IAnimal { string name() { return \"a\"; } }\n"
    "  class Cat : Animal, IPet { }\n"
    "  class Dog : Animal, IPet { }\n"
    "  class Box<T> { T item; void put(T value) { } }\n"
    "}\n";

const char* const kMain =
    "import Zoo;\n"
    "void feed(Cat c, Animal a) { }\n"
    "void feed(Animal a, Cat c) { }\n"
    "void feed(Dog d, string s) { }\n"
    "T first<T>(T a, T b) { return a; }\n"
    "Cat cat = new Cat();\n"
    "Dog dog = new Dog();\n"
    "feed(cat, cat);\n"
    "feed(dog, 1);\n"
    "var mixed = first(cat, \"x\");\n"
    "bool pick = true;\n"
    "auto pet = pick ? cat : dog;\n"
    "Cat back = pet;\n"
    "auto a = 1, b = \"two\", c = cat;\n"
    "Box<int> box = new Box<int>();\n"
    "box.put(\"text\");\n"
    "box.missing();\n"
    "int n = cat.name();\n"
    "string s = cat - dog;\n"
    "bool flag = \"yes\";\n"
    "flag++;\n"
    "throw 5;\n"
    "var list = [cat, dog, 1];\n"
    "var dict = {x: cat, y: 2};\n"
    "Cat? maybe = null;\n"
    "string nm = maybe.name();\n"
    "unsigned long big = 18446744073709551616;\n";

TEST_F(TypingDeterminism, RepeatedRunsPrintTheSameDiagnostics) {
  write("a_zoo.kelv", kModule);
  write("b_main.kelv", kMain);
  const auto first = kelvar({"a_zoo.kelv", "b_main.kelv"});
  ASSERT_NE(first.exitCode, 0) << first.out;
  std::size_t errors = 0;
  for (std::size_t at = first.out.find("ERROR"); at != std::string::npos; at = first.out.find("ERROR", at + 1)) {
    ++errors;
  }
  EXPECT_GE(errors, 12u) << first.out;
  for (int run = 0; run < 6; ++run) {
    const auto again = kelvar({"a_zoo.kelv", "b_main.kelv"});
    EXPECT_EQ(again.exitCode, first.exitCode);
    ASSERT_EQ(again.out, first.out) << "run " << run;
  }
}

}  // namespace
}  // namespace kelv::e2e
