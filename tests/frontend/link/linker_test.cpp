/*
 * Links small sample programs and checks three results: the symbol a name is bound to, the
 * diagnostics with their places, and the bases a class receives. linkAll takes (path, text) pairs,
 * and a file's position in that list is the index passed to program(). Diagnostics are compared in
 * reported order, as "code message" strings from messages() and as "file:line:column" strings from
 * places(). Bindings are read by finding references with referencesNamed and asking boundSymbol
 * for each. Tests that need the standard library pass true as the second argument of linkAll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/link/link_helpers.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

using common::Diagnostic;

// Lines count from 1 and columns from 0, so a statement at the start of the second line reads
// "main.kelv:2:0". A location without a file prints "?" in its place.
std::string at(const common::SourceLocation& location) {
  return (location.file ? *location.file : std::string("?")) + ":" + std::to_string(location.startLine) + ":" +
         std::to_string(location.startColumn);
}

// Keeps the diagnostic's own order of locations, because the tests also check which place is named
// first.
std::vector<std::string> places(const Diagnostic& diagnostic) {
  std::vector<std::string> result;
  for (const auto& location : diagnostic.locations) result.push_back(at(location));
  return result;
}

// Gives null for a name the linker left unbound, so tests assert the pointer before reading its
// name or kind.
std::shared_ptr<Symbol> boundSymbol(parser::Node& node) { return frontend::global_annotation::getSymbol(node); }

// ---- imports -------------------------------------------------------------------------------

TEST(LinkerImports, ImportingAModuleTwiceNamesBothStatementsLaterFirst) {
  auto linked =
      linkAll({{"lib.kelv", "module a.b { class C { } }"}, {"main.kelv", "import a.b;\nimport a.b;\nvar x = 1;\n"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->diagnostics.errors.size(), 1u);
  const Diagnostic& error = linked->diagnostics.errors[0];
  EXPECT_EQ(error.code, 111u);
  EXPECT_EQ(error.message, "Module `a.b' has already been imported");
  EXPECT_EQ(places(error), (std::vector<std::string>{"main.kelv:2:0", "main.kelv:1:0"}));
  // The head of an import is bound to the first declaration of its module.
  auto& imported = static_cast<parser::ImportStatement&>(*linked->program(1).body[0]);
  // For `a.b` this is the identifier `a`; that first part is what gets bound, not the whole chain.
  auto* head = parser::baseIdentifierOfMemberChain(imported.name.get());
  EXPECT_EQ(boundSymbol(*head), linked->builder->modules.find("a")->records[0].module);
  // The file's import scope receives the head under its simple name, and it must be the very same
  // symbol.
  EXPECT_EQ(linked->program(1).symbolTable->importScope->find("a"), boundSymbol(*head));
}

TEST(LinkerImports, OnlyModulesCanBeImported) {
  // Two different failures: `x.y` exists but is a class, while no part of the second name exists
  // at all.
  auto linked = linkAll(
      {{"lib.kelv", "module x { class y { } }"}, {"main.kelv", "import x.y;\nimport nowhere.at.all;\nvar v = 1;\n"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"105 `x.y' cannot be imported. Only modules can be imported",
                                                          "104 The module `nowhere.at.all' could not be found"}));
  // The place is the start of the import statement, not the name inside it, which would be column
  // 7.
  EXPECT_EQ(places(linked->diagnostics.errors[1]), (std::vector<std::string>{"main.kelv:2:0"}));
}

// ---- references ----------------------------------------------------------------------------

TEST(LinkerReferences, UndeclaredNameIsReportedAndLeftUnbound) {
  auto linked = linkAll({{"main.kelv", "var a = 1;\nvar b = a + nothing;\n"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"1 `nothing' has not been declared"}));
  // In `var b = a + nothing;` the name starts at column 12, so the place is that of the reference
  // and not of its statement.
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"main.kelv:2:12"}));
  auto references = referencesNamed(linked->program(0), "nothing");
  ASSERT_EQ(references.size(), 1u);
  EXPECT_EQ(boundSymbol(*references[0]), nullptr);
}

TEST(LinkerReferences, ArgumentsInsideAFunctionIsError5) {
  auto linked = linkAll({{"main.kelv", "void f() { var n = arguments; }\n"}});
  ASSERT_TRUE(linked);
  // Exactly one error: `arguments` gets its own code and is not reported as undeclared on top of
  // that.
  ASSERT_EQ(linked->diagnostics.errors.size(), 1u);
  EXPECT_EQ(linked->diagnostics.errors[0].code, 5u);
}

TEST(LinkerReferences, ModuleMemberOfAnotherFileIsFoundThroughTheEnclosingModule) {
  // Neither file imports anything. Both reopen module M, and that alone makes y visible in the
  // second file.
  auto linked = linkAll({{"a.kelv", "module M { void y() { } }"},
                         {"b.kelv", "module M { void z() { y(); } }"},
                         {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty()) << linked->messages().front();
  auto references = referencesNamed(linked->program(1), "y");
  ASSERT_EQ(references.size(), 1u);
  ASSERT_TRUE(boundSymbol(*references[0]));
  EXPECT_EQ(boundSymbol(*references[0])->name, "M.y");
  // A name found in another file's table is also entered in the using file's import scope, under
  // its simple name.
  EXPECT_EQ(linked->program(1).symbolTable->importScope->find("y"), boundSymbol(*references[0]));
}

// The import scope keeps the first symbol of a simple name; each reference still gets its own.
TEST(LinkerReferences, SameSimpleNameInTwoModulesBindsEachToItsOwnModule) {
  auto linked = linkAll({{"lib.kelv", "module A { void hello() { } }\nmodule B { void hello() { } }\n"},
                         {"use.kelv", "module A { void a() { hello(); } }\nmodule B { void b() { hello(); } }\n"},
                         {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto references = referencesNamed(linked->program(1), "hello");
  // Both files declare the same two modules, so the calls differ only in the module around them.
  // References come in source order: the one in A first, then the one in B.
  ASSERT_EQ(references.size(), 2u);
  ASSERT_TRUE(boundSymbol(*references[0]) && boundSymbol(*references[1]));
  EXPECT_EQ(boundSymbol(*references[0])->name, "A.hello");
  EXPECT_EQ(boundSymbol(*references[1])->name, "B.hello");
}

// A name written the same way many times resolves once per place it can mean something else:
// each repeat must still get what its own module, file and written form denote.
struct RepeatCase {
  // Printed with a failed check, to tell which row of the table it came from.
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;
  // Index into files of the one whose references are checked.
  std::size_t program;
  const char* name;
  // Must have one entry for each reference found, repeats included, since the two lists are
  // compared whole.
  std::vector<std::string> bound;     // what the references denote, in source order
  std::vector<std::string> messages;  // of the whole link
};

TEST(LinkerReferences, RepeatedNamesBindLikeTheirFirstOccurrence) {
  // Each row would fail if an answer were reused on spelling alone. In the first, C's call is
  // resolved first, so reuse would give C.hello five times instead of C.hello, A.hello twice and
  // B.hello twice.
  const RepeatCase cases[] = {
      // C binds the import-scope name; A and B then resolve without binding it again.
      {"EnclosingModules",
       {{"lib.kelv", "module A { void hello() { } }\nmodule B { void hello() { } }\nmodule C { void hello() { } }\n"},
        {"use.kelv",
         "module C { void c() { hello(); } }\nmodule A { void a() { hello(); hello(); } }\n"
         "module B { void b() { hello(); hello(); } }\n"},
        {"main.kelv", "var v = 1;"}},
       1,
       "hello",
       {"C.hello", "A.hello", "A.hello", "B.hello", "B.hello"},
       {}},
      // The first file's name is ambiguous and binds nothing; the second's imports settle it.
      {"FilesWithTheirOwnImports",
       {{"lib.kelv", "module P { class C { } }\nmodule Q { class C { } }\n"},
        {"one.kelv", "import P;\nimport Q;\nmodule M { void f() { new C(); } }\n"},
        {"two.kelv", "import P;\nmodule M { void g() { new C(); new C(); } }\n"},
        {"main.kelv", "var v = 1;"}},
       2,
       "C",
       {"P.C", "P.C"},
       {"190 Imported `P.C' conflicts with imported `Q.C'. Try further qualifying the names to disambiguate"}},
      // A local read through a member is tried against the enclosing module too: in A that
      // finds nothing, in B the module's class of that name.
      {"LocalsOfTwoModules",
       {{"lib.kelv", "module A { }\nmodule B { class x { } }\n"},
        {"use.kelv",
         "module A { void f() { int x = 1; x.toString(); } }\nmodule B { void g() { int x = 1; x.toString(); } }\n"},
        {"main.kelv", "var v = 1;"}},
       1,
       "x",
       {"x", "B.x"},
       {}},
      {"LocalsOfTwoFiles",
       {{"lib.kelv", "module P { class x { } }\n"},
        {"one.kelv", "module M { void f() { int x = 1; x.toString(); } }\n"},
        {"two.kelv", "import P;\nmodule M { void g() { int x = 1; x.toString(); } }\n"},
        {"main.kelv", "var v = 1;"}},
       2,
       "x",
       {"P.x"},
       {}},
      {"QualifiedMembers",
       {{"lib.kelv", "module Shop.P0 { class C { } }\nmodule Shop.P1 { class C { } }\n"},
        {"main.kelv", "import Shop;\nvar a = new P0.C();\nvar b = new P1.C();\nvar c = new P0.C();\n"}},
       1,
       "P0",
       {"Shop.P0", "Shop.P0"},
       {}},
  };
  for (const RepeatCase& c : cases) {
    auto linked = linkAll(c.files);
    ASSERT_TRUE(linked) << c.label;
    // Compared for the whole link, so a repeat that wrongly reports an error again fails here even
    // if its binding is right.
    EXPECT_EQ(linked->messages(), c.messages) << c.label;
    std::vector<std::string> bound;
    for (auto* reference : referencesNamed(linked->program(c.program), c.name)) {
      // A repeat found in the import scope is left to plain lookup: ask what it denotes.
      auto symbol = boundSymbol(*reference);
      // The binding is read first because it is what the linker decided; the lookup is asked only
      // when the reference carries none.
      if (!symbol) symbol = linked->linker->lookupName(*reference, linked->program(c.program));
      // The placeholder makes an unresolved reference show up as a mismatch in the list instead of
      // a null dereference.
      bound.push_back(symbol ? symbol->name : std::string("(none)"));
    }
    EXPECT_EQ(bound, c.bound) << c.label;
  }
}

TEST(LinkerReferences, NameBoundForOneModuleIsNotSeenFromAnother) {
  // The call in A is linked before the one in B and makes `hello` known to this file. B must still
  // not see it, as the name belongs to module A only.
  auto linked = linkAll({{"lib.kelv", "module A { void hello() { } }\n"},
                         {"use.kelv", "module A { void a() { hello(); } }\nmodule B { void b() { hello(); } }\n"},
                         {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"1 `hello' has not been declared"}));
  // The second line's call: 11 columns of `module B { ` and 11 of `void b() { ` put it at column
  // 22.
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"use.kelv:2:22"}));
}

TEST(LinkerReferences, ImportedModuleNamedLikeTheReferenceWinsWithWarning14) {
  // After the import, `b` could mean the module a.b by its last part or the class b inside it. The
  // module is chosen, and the link succeeds with a warning.
  auto linked = linkAll({{"lib.kelv", "module a.b { class b { } }"}, {"main.kelv", "import a.b;\nvar x = b;\n"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  ASSERT_EQ(linked->diagnostics.warnings.size(), 1u);
  const Diagnostic& warning = linked->diagnostics.warnings[0];
  EXPECT_EQ(warning.code, 14u);
  EXPECT_EQ(warning.message,
            "Symbol `a.b' conflicts with `a.b.b'. Try renaming one of the symbols to resolve the collision");
  // The reference comes first, then the symbol that was chosen, then the one it hides.
  EXPECT_EQ(places(warning), (std::vector<std::string>{"main.kelv:2:8", "lib.kelv:1:0", "lib.kelv:1:13"}));
  auto references = referencesNamed(linked->program(1), "b");
  ASSERT_EQ(references.size(), 1u);
  ASSERT_TRUE(boundSymbol(*references[0]));
  // Both candidates end in `b`, so the kind is what shows that the module was taken.
  EXPECT_EQ(boundSymbol(*references[0])->kind, ModuleKind);
}

TEST(LinkerReferences, NameInTwoImportedModulesIsAmbiguous) {
  // The imports name r.s first, but p.kelv is linked first, so p.q.T leads both the message and
  // the list of places.
  auto linked = linkAll({{"p.kelv", "module p.q { class T { } }"},
                         {"r.kelv", "module r.s { class T { } }"},
                         {"main.kelv", "import r.s;\nimport p.q;\nvar t = new T();\n"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(),
            (std::vector<std::string>{"190 Imported `p.q.T' conflicts with imported `r.s.T'. Try further qualifying "
                                      "the names to disambiguate"}));
  // Ordered by the tables the symbols were found in, not by the imports.
  EXPECT_EQ(places(linked->diagnostics.errors[0]),
            (std::vector<std::string>{"main.kelv:3:12", "p.kelv:1:13", "r.kelv:1:13"}));
}

// Members of one- and two-part modules declared over several files, each found in its own file.
TEST(LinkerReferences, MembersOfModulesSpreadOverFilesAreFoundInEachFile) {
  // The one-part and the dotted module name must behave alike: T is declared in the first file
  // only and U in the second only, and a single import has to reach both.
  for (const std::string module : {"p", "p.q"}) {
    auto linked =
        linkAll({{"one.kelv", "module " + module + " { class T { } }"},
                 {"two.kelv", "module " + module + " { class U { } }"},
                 {"main.kelv", "import " + module + ";\nvar t = new T();\nvar u = new U();\nvar w = new W();\n"}});
    ASSERT_TRUE(linked);
    // W is in neither part of the module. Its error shows that a search across the parts can still
    // fail, and that T and U were really found.
    EXPECT_EQ(linked->messages(), (std::vector<std::string>{"1 `W' has not been declared"})) << module;
    for (const char* name : {"T", "U"}) {
      auto references = referencesNamed(linked->program(2), name);
      ASSERT_EQ(references.size(), 1u) << module << " " << name;
      ASSERT_TRUE(boundSymbol(*references[0])) << module << " " << name;
      EXPECT_EQ(boundSymbol(*references[0])->name, module + "." + name);
    }
  }
}

TEST(LinkerReferences, MissingMemberOfSameFileModuleIsLeftToTypeChecking) {
  auto linked = linkAll({{"m.kelv", "module M { class C { } }\nvar v = M.nope;\n"}, {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  // M resolves within its own file, so the part after the dot is not reported at this stage.
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  // Even with the member missing, the module's own name is entered in the import scope.
  EXPECT_TRUE(linked->program(0).symbolTable->importScope->find("M"));
}

TEST(LinkerReferences, ModuleOfAnotherFileNeedsAnImport) {
  // Only the first part of `Shop.Cart` is named in the error, as the rest cannot be looked up
  // without it.
  auto without = linkAll({{"lib.kelv", "module Shop { class Cart { } }"}, {"main.kelv", "var c = new Shop.Cart();\n"}});
  ASSERT_TRUE(without);
  EXPECT_EQ(without->messages(), (std::vector<std::string>{"1 `Shop' has not been declared"}));
  // The same two sources with nothing but the import added, so the import alone accounts for the
  // difference.
  auto with = linkAll(
      {{"lib.kelv", "module Shop { class Cart { } }"}, {"main.kelv", "import Shop;\nvar c = new Shop.Cart();\n"}});
  ASSERT_TRUE(with);
  EXPECT_TRUE(with->diagnostics.errors.empty());
}

TEST(LinkerReferences, RecordsAreConsumed) {
  auto linked = linkAll({{"main.kelv", "var v = missing;\nclass C { }\n"}});
  ASSERT_TRUE(linked);
  auto& program = linked->program(0);
  // The linker takes its work from the sets and the list kept here for each program. They must be
  // drained as names are handled, or linking the program again would report `missing` twice.
  auto* relocate = parser::annotation::RelocateInfo::get(program);
  ASSERT_TRUE(relocate);
  EXPECT_TRUE(relocate->firstNodeSet.empty());
  EXPECT_TRUE(relocate->secondNodeSet.empty());
  EXPECT_TRUE(relocate->nodeList.empty());
  // A second pass finds nothing left to report.
  linked->linker->linkProgram(program);
  // Still the single error of the first pass, after linkProgram has run on the program again.
  EXPECT_EQ(linked->diagnostics.errors.size(), 1u);
}

// The linker tells by the symbol's kind whether a dotted name can resolve through it; every
// answer must be the one spelling the name out and looking it up gives.
TEST(LinkerReferences, QualifiedNameTestAgreesWithTheSpelledOutLookup) {
  // The names used below cover types, locals, parameters, an external, class members, enum values
  // and functions, some of them with a part that does not exist.
  auto linked = linkAll({{"lib.kelv", "module A.B { class C { static int s; int f; } enum E { one } void g() { } }\n"},
                         {"main.kelv",
                          "import A.B;\n"
                          "external ext;\n"
                          "void h(A.B.C c, int[] xs, C d) {\n"
                          "  var n = xs.length; var m = c.f; var k = A.B.C.s; var e = A.B.E.one; A.B.g();\n"
                          "  var x = ext.x.y; var p = d.f; var q = C.s; var r = E.one; var missing = A.B.nothing;\n"
                          "  var deep = A.B.C.nothing; var local = xs.length.more; var t = h.call;\n"
                          "}\n"}});
  ASSERT_TRUE(linked);
  std::size_t dotted = 0;
  std::vector<parser::Named*> names;
  for (auto* identifier : nodesOf<parser::Identifier>(linked->program(1))) {
    // Identifiers that declare something are left out, since only uses are resolved.
    if (identifier->isReference) names.push_back(identifier);
  }
  // Type names such as `A.B.C` in the parameter list are a different node type and have to be
  // gathered separately.
  for (auto* type : nodesOf<parser::IdentifierType>(linked->program(1))) names.push_back(type);
  for (parser::Named* name : names) {
    auto scope = name->node().scope.lock();
    // The scope is held weakly, so it may be absent. The name is looked up whole, dots included.
    auto symbol = scope ? lookupQualified(scope, name->name, NoLookupOptions) : nullptr;
    // Both functions under comparison take the resolved symbol, so names that resolve to nothing
    // have no answer to compare.
    if (!symbol) continue;
    // Counts the names of more than one part, the ones where the short test could differ from the
    // full lookup.
    if (!frontend::isWrittenAsOnePart(*name)) ++dotted;
    for (std::uint32_t flags : {0u, 1u}) {
      EXPECT_EQ(frontend::hasQualifiedName(*name, symbol, flags), parser::hasQualifiedTypeName(*name, symbol, flags))
          << name->name.str() << " with flags " << flags;
    }
  }
  // Guards against passing for nothing: if the samples stopped resolving, the loop would skip them
  // and compare almost no dotted names.
  EXPECT_GE(dotted, 12u);
}

// ---- conflicts -----------------------------------------------------------------------------

TEST(LinkerConflicts, DeclarationNamedLikeAnImportedModule) {
  auto linked =
      linkAll({{"lib.kelv", "module Util { void f() { } }"}, {"main.kelv", "import Util;\nvoid Util() { }\n"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"197 Symbol `Util' conflicts with `Util'. Try renaming one "
                                                          "of the symbols to resolve the collision"}));
  // The declaration in the importing file is named first, then the module it collides with.
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"main.kelv:2:5", "lib.kelv:1:0"}));
}

// Declarations of one name in a file are each tested and reported where they stand; another
// file judges the same name by its own imports.
TEST(LinkerConflicts, RepeatedDeclarationNamesAreEachReported) {
  // Only a.kelv imports Util, so its two classes collide with it. The class Util in b.kelv is
  // accepted, because that file imports Other instead.
  auto linked = linkAll({{"lib.kelv", "module Util { void f() { } }\nmodule Other { }\n"},
                         {"a.kelv", "import Util;\nmodule A { class Util { } }\nmodule B { class Util { } }\n"},
                         {"b.kelv", "import Other;\nmodule C { class Util { } }\n"},
                         {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  const std::string message =
      "197 Symbol `A.Util' conflicts with `Util'. Try renaming one of the symbols to "
      "resolve the collision";
  ASSERT_EQ(linked->messages(),
            (std::vector<std::string>{message,
                                      "197 Symbol `B.Util' conflicts with `Util'. Try renaming one of the symbols "
                                      "to resolve the collision"}));
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"a.kelv:2:17", "lib.kelv:1:0"}));
  EXPECT_EQ(places(linked->diagnostics.errors[1]), (std::vector<std::string>{"a.kelv:3:17", "lib.kelv:1:0"}));
}

TEST(LinkerConflicts, ShadowingAQualifiedImportIsNeverShown) {
  // The function T has the name of a member of the imported module, not of the module itself, so
  // it draws neither an error nor a warning. Util2 merely begins like the import and is no
  // conflict either.
  auto linked = linkAll({{"lib.kelv", "module Util { class T { } }"},
                         {"use.kelv", "import Util;\nvoid T() { }\nmodule Util2 { }\n"},
                         {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty()) << linked->messages().front();
  EXPECT_TRUE(linked->diagnostics.warnings.empty());
}

// The name of a function expression lives in the function's own scope.
TEST(LinkerConflicts, NamedFunctionExpressionIsTestedWithItsOwnSymbol) {
  // Console is only a member of the imported Sys, while Top is an imported module itself, so just
  // the second function expression collides.
  auto linked = linkAll({{"lib.kelv", "module Sys { class Console { } }\nmodule Top { }\n"},
                         {"main.kelv",
                          "import Sys;\nimport Top;\nvar f = function Console() { };\n"
                          "var g = function Top() { };\n"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"197 Symbol `Top' conflicts with `Top'. Try renaming one "
                                                          "of the symbols to resolve the collision"}));
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"main.kelv:4:17", "lib.kelv:2:0"}));
}

TEST(LinkerConflicts, MembersOfAnImportedClassAreNotConflicts) {
  auto linked = linkAll({{"lib.kelv", "module m { }\n"}, {"main.kelv", "import m;\nclass m { void f() { } }\n"}});
  ASSERT_TRUE(linked);
  // One error for the class name m. Its method f must not add another, although it is declared
  // inside the colliding class.
  ASSERT_EQ(linked->diagnostics.errors.size(), 1u);
  EXPECT_EQ(linked->diagnostics.errors[0].code, 197u);
}

// ---- inheritance ---------------------------------------------------------------------------

std::shared_ptr<Struct> structNamed(parser::Program& program, const std::string& name) {
  // Finds classes and interfaces declared outside modules only. The result is null both for an
  // unknown name and for one that is not a struct.
  return std::dynamic_pointer_cast<Struct>(program.symbolTable->globalScope->find(name));
}

TEST(LinkerInheritance, BasesInDeclarationOrderWithTheBaseClassFirst) {
  auto linked = linkAll({{"main.kelv", "interface I { }\nclass A { }\nclass B : I, A { }\nvar v = 1;\n"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto b = structNamed(linked->program(0), "B");
  ASSERT_EQ(b->bases.size(), 2u);
  EXPECT_TRUE(b->hasBaseClass);
  // The source writes `I, A`, yet the class A ends up at index 0 and the interface follows.
  EXPECT_EQ(b->bases[0], structNamed(linked->program(0), "A").get());
  EXPECT_EQ(b->bases[1], structNamed(linked->program(0), "I").get());
}

TEST(LinkerInheritance, CycleOfBasesEnds) {
  auto linked = linkAll({{"main.kelv", "class A : B { }\nclass B : A { }\n"}});
  ASSERT_TRUE(linked);
  auto a = structNamed(linked->program(0), "A");
  auto b = structNamed(linked->program(0), "B");
  // Both links are kept, so the bases form a loop. Code that walks them must remember what it has
  // visited, or it will not end.
  EXPECT_EQ(a->bases, (std::vector<Struct*>{b.get()}));
  EXPECT_EQ(b->bases, (std::vector<Struct*>{a.get()}));
}

TEST(LinkerInheritance, ObjectIsTheBaseOfClassesWithoutOneOnlyWithTheLibrary) {
  // Linked twice below, with and without the library, so the added base can be traced to the
  // library alone.
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"main.kelv", "interface I { }\nclass A : I { }\nclass B : A { }\n"}};
  auto linked = linkAll(sources, true);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto object = linked->stdlib->getObjectClass();
  ASSERT_TRUE(object);
  auto a = structNamed(linked->program(0), "A");
  // A names only an interface, so the library's object class is put in front of it as the base
  // class.
  EXPECT_EQ(a->bases,
            (std::vector<Struct*>{static_cast<Struct*>(object.get()), structNamed(linked->program(0), "I").get()}));
  // B already has a base class and reaches the object class through A, so nothing is added to it
  // directly.
  EXPECT_EQ(structNamed(linked->program(0), "B")->bases, (std::vector<Struct*>{a.get()}));
  // Interfaces get no implicit base.
  EXPECT_TRUE(structNamed(linked->program(0), "I")->bases.empty());
  // The object class must not become its own base, which would make a loop at the root of the
  // hierarchy.
  EXPECT_TRUE(static_cast<Struct&>(*object).bases.empty());

  auto bare = linkAll(sources, false);
  ASSERT_TRUE(bare);
  // Without the library only the written interface is left.
  EXPECT_EQ(structNamed(bare->program(0), "A")->bases.size(), 1u);
}

TEST(LinkerInheritance, BaseClassOfAnotherFileComesThroughTheEnclosingModule) {
  auto linked = linkAll({{"a.kelv", "module M { class Base { } }"},
                         {"b.kelv", "module M { class Derived : Base { } }"},
                         {"c.kelv", "module N { class Base { } class Other : Base { } }"},
                         {"main.kelv", "var v = 1;"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  // records holds one entry for each declaration of the module in file order, so index 1 is the
  // part in b.kelv, where Derived is declared.
  auto derived =
      std::dynamic_pointer_cast<Struct>(linked->builder->modules.find("M")->records[1].module->findMember("Derived"));
  ASSERT_TRUE(derived);
  ASSERT_EQ(derived->bases.size(), 1u);
  // The full name settles it: M.Base from the other file, not N.Base.
  EXPECT_EQ(derived->bases[0]->name, "M.Base");
}

// A qualified base is looked up through its first component, across files of its module.
TEST(LinkerInheritance, QualifiedBaseOfAnImportedModule) {
  // Shop is split over two files and only the first part holds Base, so finding Shop is not
  // enough; the part with the member has to be reached.
  auto linked = linkAll({{"a.kelv", "module Shop { class Base { } }"},
                         {"b.kelv", "module Shop { class Other { } }"},
                         {"main.kelv", "import Shop;\nclass Mine : Shop.Base { }\n"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto mine = structNamed(linked->program(2), "Mine");
  ASSERT_EQ(mine->bases.size(), 1u);
  EXPECT_EQ(mine->bases[0]->name, "Shop.Base");
  // The one base is a class rather than an interface, and it is recognised as such although it
  // comes from another file.
  EXPECT_TRUE(mine->hasBaseClass);
}

// ---- the library ---------------------------------------------------------------------------

TEST(LinkerLibrary, TheWholeLibraryLinksWithoutADiagnostic) {
  auto linked = linkAll({{"main.kelv", "import System;\nConsole.log(\"hi\");\n"}}, true);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty()) << linked->messages().front();
  EXPECT_TRUE(linked->diagnostics.warnings.empty());
  // Shows that the library's files really were linked, since an empty library would also give no
  // diagnostics.
  EXPECT_GT(linked->programs.size(), 30u);
}

TEST(LinkerLibrary, SystemNeedsAnImportInUserCode) {
  // The library is loaded here too, but being loaded does not make its top module visible to a
  // user file.
  auto linked = linkAll({{"main.kelv", "System.Console.log(\"hi\");\n"}}, true);
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"1 `System' has not been declared"}));
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"main.kelv:1:0"}));
}

// ---- kept answers --------------------------------------------------------------------------

// The linker keeps what a name resolves to while lookups stay as they were. A base linked
// later changes what a name found through a class answers: a name that was not found before
// must be found after.
TEST(LinkerKeptAnswers, NameFoundThroughAClassOnceItsBaseIsLinked) {
  // X is written twice and can be found only through class M, whose base P holds it. The base of D
  // is linked first, when M has no base yet, so X is not found. By the time `new X()` is linked, M
  // has P as its base and the lookup leads to Q.P.X. A kept "not found" would make the second use
  // fail as well.
  auto linked = linkAll({{"main.kelv", "import M;\nimport Q;\nclass D : X { }\nclass M : P { }\nvar v = new X();\n"},
                         {"a.kelv", "module M { class Y { } }"},
                         {"p.kelv", "module Q { class P { class X { } } }"}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->messages(),
            (std::vector<std::string>{"1 `X' has not been declared",
                                      "197 Symbol `M' conflicts with `M'. Try renaming one of the symbols to "
                                      "resolve the collision"}));
  // Only the base of D, read before M had its base.
  EXPECT_EQ(places(linked->diagnostics.errors[0]), (std::vector<std::string>{"main.kelv:3:10"}));
  auto references = referencesNamed(linked->program(0), "X");
  // Only the use in `new X()` is counted as a reference here; the X in D's base list is not among
  // the results.
  ASSERT_EQ(references.size(), 1u);
  auto bound = boundSymbol(*references[0]);
  ASSERT_TRUE(bound);
  // The class nested in P, reached through M's base although the source never writes a qualified
  // name.
  EXPECT_EQ(bound->name, "Q.P.X");
}

}  // namespace
}  // namespace kelv::symbol_table::testing
