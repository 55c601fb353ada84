#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "parser/ast/nodes.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_table.h"

namespace kelv::symbol_table {
namespace {

// A module declared in the given scope, with its named member scope.
std::shared_ptr<Module> declareModule(const std::shared_ptr<Scope>& in, const std::string& simpleName) {
  auto module = std::make_shared<Module>(nullptr, SymbolTable::createScope(in, simpleName));
  in->add(simpleName, module);
  return module;
}

std::shared_ptr<Class> declareClass(const std::shared_ptr<Scope>& in, const std::string& simpleName) {
  auto cls = std::make_shared<Class>(nullptr, SymbolTable::createScope(in, simpleName));
  in->add(simpleName, cls);
  return cls;
}

TEST(ScopeNaming, QualifiedNamesFollowNamedScopesOnly) {
  SymbolTable table;
  auto a = declareModule(table.globalScope, "A");
  auto b = declareModule(a->memberScope, "B");
  EXPECT_EQ(b->name, "A.B");
  EXPECT_EQ(b->memberScope->name, "A.B");
  EXPECT_TRUE(b->memberScope->isNamed);
  EXPECT_EQ(b->memberScope->addSymbol("v", Entity, nullptr)->name, "A.B.v");
  auto cls = declareClass(a->memberScope, "C");
  EXPECT_EQ(cls->memberScope->addSymbol("m", Entity, nullptr)->name, "A.C.m");

  // A function's scope inside the module carries the module's name but names nothing.
  auto function = SymbolTable::createScope(b->memberScope, "");
  EXPECT_EQ(function->name, "A.B");
  EXPECT_FALSE(function->isNamed);
  EXPECT_EQ(function->addSymbol("v", Entity, nullptr)->name, "v");
  EXPECT_EQ(table.globalScope->addSymbol("top", Entity, nullptr)->name, "top");

  // Scopes made without a live parent are roots named by the simple name.
  auto loose = SymbolTable::createScope(std::weak_ptr<Scope>(), "Loose");
  EXPECT_TRUE(loose->parent.expired());
  EXPECT_EQ(loose->name, "Loose");
  EXPECT_EQ(table.globalScope->children().size(), 1u);
}

TEST(ScopeEntries, FirstEntryWinsExceptForSet) {
  auto scope = Scope::createRoot();
  auto first = scope->addSymbol("x", Entity, nullptr);
  auto second = scope->addSymbol("x", Entity, nullptr);
  EXPECT_NE(first, second);  // the duplicate still gets its own symbol
  EXPECT_EQ(scope->find("x"), first);
  auto third = std::make_shared<Symbol>(Entity, nullptr);
  scope->add("x", third);
  EXPECT_EQ(third->name, "x");  // qualified although not entered
  EXPECT_EQ(scope->find("x"), first);
  scope->set("x", third);
  EXPECT_EQ(scope->find("x"), third);

  auto named = std::make_shared<Symbol>(Entity, "Keep.me", nullptr);
  scope->add("y", named);
  EXPECT_EQ(named->name, "Keep.me");

  auto other = Scope::createRoot();
  auto otherX = other->addSymbol("x", Entity, nullptr);
  auto otherZ = other->addSymbol("z", Entity, nullptr);
  scope->copyEntriesFrom(*other);
  EXPECT_EQ(scope->find("x"), third);
  EXPECT_EQ(scope->find("z"), otherZ);
  (void)otherX;
}

TEST(Lookup, InnerDeclarationsShadowOuterOnesAndImportsComeLast) {
  SymbolTable table;
  auto module = declareModule(table.globalScope, "M");
  auto function = SymbolTable::createScope(module->memberScope, "");
  auto block = SymbolTable::createScope(function, "");
  auto global = table.globalScope->addSymbol("x", Entity, nullptr);
  auto inModule = module->memberScope->addSymbol("x", Entity, nullptr);
  auto inFunction = function->addSymbol("x", Entity, nullptr);
  auto inBlock = block->addSymbol("x", Entity, nullptr);
  auto imported = table.importScope->addSymbol("x", Entity, nullptr);
  auto onlyImported = table.importScope->addSymbol("lib", Entity, nullptr);

  EXPECT_EQ(lookupQualified(block, "x", NoLookupOptions), inBlock);
  EXPECT_EQ(lookupQualified(function, "x", NoLookupOptions), inFunction);
  EXPECT_EQ(lookupQualified(module->memberScope, "x", NoLookupOptions), inModule);
  EXPECT_EQ(lookupQualified(table.globalScope, "x", NoLookupOptions), global);
  EXPECT_EQ(block->lookup("lib", NoLookupOptions), onlyImported);
  EXPECT_EQ(lookupQualified(block, "lib", SkipImportScope), nullptr);
  EXPECT_EQ(lookupQualified(block, "nowhere", NoLookupOptions), nullptr);
  (void)imported;
}

TEST(Lookup, ClassBodySeesInheritedMembers) {
  SymbolTable table;
  auto base = declareClass(table.globalScope, "Base");
  auto derived = declareClass(table.globalScope, "Derived");
  derived->addBase(base.get());
  auto inherited = base->memberScope->addSymbol("m", Entity, nullptr);
  auto method = SymbolTable::createScope(derived->memberScope, "");
  EXPECT_EQ(lookupQualified(method, "m", NoLookupOptions), inherited);
  EXPECT_EQ(lookupQualified(method, "Base.m", NoLookupOptions), inherited);
  // The class's own map lacks the name: the walk must still ask the class, not pass it by.
  EXPECT_EQ(lookupQualified(method.get(), common::Atom("m"), NoLookupOptions), inherited);
  EXPECT_EQ(lookupQualified(method.get(), common::Atom("Base.m"), NoLookupOptions), inherited);
  EXPECT_EQ(lookupQualified(method.get(), common::Atom("missing"), NoLookupOptions), nullptr);
}

TEST(Lookup, DottedNamesResolveThroughMembersAndStopAtExternals) {
  SymbolTable table;
  auto a = declareModule(table.globalScope, "A");
  auto b = declareModule(a->memberScope, "B");
  auto c = b->memberScope->addSymbol("c", Entity, nullptr);
  parser::ExternalDeclarator externalNode;
  auto ext = a->memberScope->addSymbol("js", Entity, &externalNode);
  table.globalScope->addSymbol("plain", Entity, nullptr);

  EXPECT_EQ(lookupQualified(table.globalScope, "A.B.c", NoLookupOptions), c);
  EXPECT_EQ(lookupQualified(table.globalScope, "A.B.missing", NoLookupOptions), nullptr);
  EXPECT_EQ(lookupQualified(table.globalScope, "plain.field", NoLookupOptions), nullptr);
  // Further components of an external value are JavaScript members, not resolved.
  EXPECT_EQ(lookupQualified(table.globalScope, "A.js.anything.at.all", NoLookupOptions), ext);
  // A module's member scope resolves the components after its own name.
  EXPECT_EQ(a->memberScope->resolveMemberPath("A.B.c", NoLookupOptions), c);
  EXPECT_EQ(a->memberScope->resolveMemberPath("A", NoLookupOptions), nullptr);
  EXPECT_EQ(a->memberScope->resolveMemberPath("A.c", NoLookupOptions), nullptr);
}

TEST(Lookup, OnePreparedNameServesEveryTable) {
  // Linking looks one candidate name up in every file's table: each must answer with its own.
  SymbolTable first;
  SymbolTable second;
  auto a1 = declareModule(first.globalScope, "A");
  auto b1 = declareModule(a1->memberScope, "B");
  auto c1 = b1->memberScope->addSymbol("c", Entity, nullptr);
  parser::ExternalDeclarator externalNode;
  auto ext = a1->memberScope->addSymbol("js", Entity, &externalNode);
  first.globalScope->addSymbol("plain", Entity, nullptr);
  auto a2 = declareModule(second.globalScope, "A");
  auto b2 = declareModule(a2->memberScope, "B");
  auto c2 = b2->memberScope->addSymbol("c", Entity, nullptr);
  auto base = declareClass(second.globalScope, "Base");
  auto derived = declareClass(second.globalScope, "Derived");
  derived->addBase(base.get());
  auto inherited = base->memberScope->addSymbol("m", Entity, nullptr);
  // Bound through the import scope, as linking does for an imported module's head.
  auto imported = declareModule(second.importScope, "I");
  auto viaImport = imported->memberScope->addSymbol("v", Entity, nullptr);

  const struct {
    const char* name;
    std::shared_ptr<Symbol> inFirst;
    std::shared_ptr<Symbol> inSecond;
  } cases[] = {
      {"A.B.c", c1, c2},
      {"A", a1, a2},
      {"A.B.missing", nullptr, nullptr},
      {"A.js.anything.at.all", ext, nullptr},
      {"plain.field", nullptr, nullptr},
      {"Derived.m", nullptr, inherited},
      {"I.v", nullptr, viaImport},
      {"nowhere.at.all", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QualifiedName prepared(c.name);
    EXPECT_EQ(lookupQualified(first.globalScope.get(), prepared, NoLookupOptions), c.inFirst);
    EXPECT_EQ(lookupQualified(second.globalScope.get(), prepared, NoLookupOptions), c.inSecond);
    EXPECT_EQ(lookupQualified(first.globalScope.get(), prepared, NoLookupOptions), c.inFirst);  // asked again
    // Prepared from a node's atom, whose record tells whether it holds a dot.
    const common::Atom atom(c.name);
    const QualifiedName fromAtom(atom);
    EXPECT_EQ(fromAtom.dot, prepared.dot);
    EXPECT_EQ(lookupQualified(second.globalScope.get(), fromAtom, NoLookupOptions), c.inSecond);
    EXPECT_EQ(lookupQualified(second.globalScope.get(), atom, NoLookupOptions), c.inSecond);
    EXPECT_EQ(lookupQualified(first.globalScope, c.name, NoLookupOptions), c.inFirst);
    EXPECT_EQ(lookupQualified(second.globalScope, c.name, NoLookupOptions), c.inSecond);
  }
  EXPECT_EQ(lookupQualified(first.globalScope.get(), QualifiedName("I.v"), SkipImportScope), nullptr);
  // Where the first component was found.
  const Scope* at = nullptr;
  EXPECT_EQ(lookupQualified(second.globalScope.get(), QualifiedName("I.v"), NoLookupOptions, &at), viaImport);
  EXPECT_EQ(at, second.importScope.get());
  EXPECT_EQ(lookupQualified(second.globalScope.get(), QualifiedName("A.B.c"), NoLookupOptions, &at), c2);
  EXPECT_EQ(at, second.globalScope.get());
  EXPECT_EQ(a1->memberScope->resolveMemberPath(QualifiedName("A.B.c"), NoLookupOptions), c1);
  EXPECT_EQ(a1->memberScope->resolveMemberPath(QualifiedName("A"), NoLookupOptions), nullptr);
}

TEST(Lookup, StopsAtAParentThatIsGone) {
  auto root = Scope::createRoot();
  root->addSymbol("x", Entity, nullptr);
  std::shared_ptr<Scope> child = root->createChildScope("");
  auto own = child->addSymbol("y", Entity, nullptr);
  EXPECT_NE(lookupQualified(child, "x", NoLookupOptions), nullptr);
  root.reset();
  EXPECT_EQ(child->parent.get(), nullptr);
  EXPECT_EQ(lookupQualified(child, "x", NoLookupOptions), nullptr);
  EXPECT_EQ(lookupQualified(child.get(), QualifiedName("x"), NoLookupOptions), nullptr);
  EXPECT_EQ(lookupQualified(child, "y", NoLookupOptions), own);
}

TEST(Lookup, GenerationMovesWithEveryChangeALookupCouldSee) {
  SymbolTable table;
  auto base = declareClass(table.globalScope, "Base");
  auto derived = declareClass(table.globalScope, "Derived");
  auto other = Scope::createRoot();
  auto inner = SymbolTable::createScope(derived->memberScope, "");
  const struct {
    const char* change;
    std::function<void()> make;
    bool moves;
  } cases[] = {
      {"add", [&] { table.importScope->addSymbol("x", Entity, nullptr); }, true},
      {"add of a name already there", [&] { table.importScope->addSymbol("x", Entity, nullptr); }, false},
      {"set", [&] { table.importScope->set("x", std::make_shared<Symbol>(Entity, nullptr)); }, true},
      {"remove", [&] { table.importScope->remove("x"); }, true},
      {"remove of a missing name", [&] { table.importScope->remove("x"); }, false},
      {"base added", [&] { derived->addBase(base.get()); }, true},
      {"base class removed", [&] { derived->removeBaseClass(); }, true},
      {"base class set", [&] { derived->setBaseClass(base.get()); }, true},
      {"parent replaced", [&] { inner->setParent(other); }, true},
      {"lookups",
       [&] {
         lookupQualified(inner, "Base.x", NoLookupOptions);
         lookupQualified(table.globalScope.get(), QualifiedName("Derived.y.z"), MergedModules);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const std::uint64_t before = lookupGeneration();
    c.make();
    EXPECT_EQ(lookupGeneration() != before, c.moves);
  }
}

TEST(Lookup, MergedModulesOptionSeesOtherDeclarations) {
  // Two files declare module M; each sees only its own members until merged scopes are used.
  SymbolTable first;
  SymbolTable second;
  auto m1 = declareModule(first.globalScope, "M");
  auto m2 = declareModule(second.globalScope, "M");
  auto x = m1->memberScope->addSymbol("x", Entity, nullptr);
  auto y = m2->memberScope->addSymbol("y", Entity, nullptr);
  auto merged = Scope::createRoot();
  merged->copyEntriesFrom(*m1->memberScope);
  merged->copyEntriesFrom(*m2->memberScope);
  m1->mergedScope = merged;
  m2->mergedScope = merged;

  EXPECT_EQ(lookupQualified(first.globalScope, "M.y", NoLookupOptions), nullptr);
  EXPECT_EQ(lookupQualified(first.globalScope, "M.y", MergedModules), y);
  EXPECT_EQ(lookupQualified(second.globalScope, "M.x", MergedModules), x);
  // Unqualified, from inside the module body.
  auto body = SymbolTable::createScope(m1->memberScope, "");
  EXPECT_EQ(lookupQualified(body, "y", NoLookupOptions), nullptr);
  EXPECT_EQ(lookupQualified(body, "y", MergedModules), y);
}

TEST(Scopes, AnyAncestorStopsAfterTheFirstNamedOrGlobalScope) {
  SymbolTable table;
  auto module = declareModule(table.globalScope, "M");
  auto inner = SymbolTable::createScope(module->memberScope, "");
  int calls = 0;
  auto isImport = [&](Scope* s) {
    ++calls;
    return s->isImportScope;
  };
  EXPECT_TRUE(inner->anyAncestor(isImport, false));
  EXPECT_EQ(calls, 4);  // inner, module, global, import
  calls = 0;
  EXPECT_FALSE(inner->anyAncestor(isImport, true));
  EXPECT_EQ(calls, 2);  // inner, module

  auto unowned = std::make_unique<Scope>(std::weak_ptr<Scope>(), "", false);
  EXPECT_THROW(unowned->createChildScope("x"), std::bad_weak_ptr);
}

TEST(Scopes, SetParentAppendsToTheNewParent) {
  auto oldParent = Scope::createRoot();
  auto newParent = Scope::createRoot();
  auto child = oldParent->createChildScope("");
  child->setParent(newParent);
  EXPECT_EQ(child->parent.lock(), newParent);
  ASSERT_EQ(newParent->children().size(), 1u);
  EXPECT_EQ(oldParent->children().size(), 1u);
}

// The parent owns its children through links between them, so the list's order, the scopes it
// keeps alive and how it is let go are all its own.
TEST(Scopes, ChildrenAreOwnedInOrderAndReleasedFlat) {
  auto root = Scope::createRoot();
  auto first = root->createChildScope("a");
  auto second = root->createChildScope("");
  auto adopted = Scope::createRoot()->createChildScope("");  // its first parent is gone at once
  EXPECT_TRUE(adopted->parent.expired());
  adopted->setParent(root);
  auto third = root->createChildScope("c");
  std::vector<std::shared_ptr<Scope>> expected{first, second, adopted, third};
  EXPECT_EQ(root->children(), expected);

  // A scope moved from a parent that still lists it is owned by both, each listing it once.
  auto movedParent = Scope::createRoot();
  second->setParent(movedParent);
  EXPECT_EQ(root->children(), expected);
  expected.clear();
  EXPECT_EQ(movedParent->children(), std::vector<std::shared_ptr<Scope>>{second});

  // Only the tree holds the children: dropped by the caller, they live while the parent does.
  std::weak_ptr<Scope> held = first;
  first.reset();
  third.reset();
  EXPECT_FALSE(held.expired());
  root.reset();
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(movedParent->children().front(), second);

  // Far more siblings than a recursion over the list could release without running out of stack.
  auto wide = Scope::createRoot();
  for (int i = 0; i < 300000; ++i) wide->createChildScope("");
  std::weak_ptr<Scope> last = wide->createChildScope("");
  wide.reset();
  EXPECT_TRUE(last.expired());
}

TEST(ScopeEntries, RemoveKeepsTheOrderOfTheOthers) {
  auto scope = Scope::createRoot();
  for (const char* name : {"a", "b", "c"}) scope->addSymbol(name, Entity, nullptr);
  EXPECT_TRUE(scope->remove("b"));
  EXPECT_FALSE(scope->remove("b"));
  EXPECT_FALSE(scope->find("b"));
  ASSERT_EQ(scope->symbols->entries().size(), 2u);
  EXPECT_EQ(scope->symbols->entries()[1].first, "c");
  EXPECT_TRUE(scope->find("c"));
  scope->addSymbol("b", Entity, nullptr);  // the name can be declared again
  EXPECT_EQ(scope->symbols->entries().back().first, "b");
}

// A copied scope reads and writes a map of its own, small or large enough to be indexed, and
// keeps it when the original goes.
TEST(ScopeEntries, ACopyHasEntriesOfItsOwn) {
  for (const int count : {2, 40}) {
    auto original = Scope::createRoot();
    std::vector<std::shared_ptr<Symbol>> symbols;
    for (int i = 0; i < count; ++i) symbols.push_back(original->addSymbol("e" + std::to_string(i), Entity, nullptr));
    auto copy = std::make_shared<Scope>(*original);
    auto added = copy->addSymbol("added", Entity, nullptr);
    auto replacement = std::make_shared<Symbol>(Label, nullptr);
    copy->set("e1", replacement);
    EXPECT_EQ(original->find("added"), nullptr) << count;
    EXPECT_EQ(original->find("e1"), symbols[1]) << count;
    EXPECT_EQ(original->symbols->size(), static_cast<std::size_t>(count));
    original.reset();
    ASSERT_EQ(copy->symbols->size(), static_cast<std::size_t>(count) + 1);
    EXPECT_EQ(copy->find("added"), added) << count;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(copy->find("e" + std::to_string(i)), i == 1 ? replacement : symbols[i]) << count << " " << i;
    }
  }
}

// A copy is in no parent's list: given a parent, it is listed there like any other child.
TEST(Scopes, ACopyOfAChildJoinsTheListOfItsNewParent) {
  auto root = Scope::createRoot();
  auto child = root->createChildScope("c");
  auto copy = std::make_shared<Scope>(*child);
  EXPECT_EQ(copy->parent.get(), root.get());
  auto other = Scope::createRoot();
  copy->setParent(other);
  const auto children = other->children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], copy);
  EXPECT_EQ(root->children().size(), 1u);
}

}  // namespace
}  // namespace kelv::symbol_table

namespace kelv::symbol_table {
namespace {

TEST(SymbolMapByAtom, TextsAtomsAndAtomsOfOtherTablesFindTheSameEntry) {
  common::ArenaScope scope(nullptr);
  SymbolTable table;
  auto symbol = table.globalScope->addSymbol(common::Atom("value"), Entity, nullptr);
  EXPECT_EQ(table.globalScope->find("value"), symbol);
  EXPECT_EQ(table.globalScope->find(std::string("value")), symbol);
  EXPECT_EQ(table.globalScope->find(common::Atom("value")), symbol);
  EXPECT_EQ(lookupQualified(table.globalScope, common::Atom("value"), NoLookupOptions), symbol);
  {
    common::ArenaScope other(nullptr);
    const common::Atom foreign("value");
    EXPECT_EQ(table.globalScope->find(foreign), symbol);
    // Inserting a foreign atom finds the existing entry.
    EXPECT_FALSE(table.globalScope->symbols->insert(foreign, std::make_shared<Symbol>(Entity, nullptr)));
  }
  EXPECT_EQ(table.globalScope->find("other"), nullptr);
  EXPECT_EQ(table.globalScope->find(common::Atom("other")), nullptr);
}

// A map takes its keys from the table of the arena current when it was made, the process's
// own when no compilation is: it keeps finding them after that compilation has left the thread,
// by text and by atoms of any table.
TEST(SymbolMapByAtom, AMapKeepsItsTableAfterItsCompilationEnds) {
  const auto symbol = std::make_shared<Symbol>(Entity, nullptr);
  SymbolMap processMap;
  ASSERT_TRUE(processMap.insert(common::Atom("value"), symbol));
  std::optional<SymbolMap> compilationMap;
  {
    common::ArenaScope scope(nullptr);
    compilationMap.emplace();
    ASSERT_TRUE(compilationMap->insert(common::Atom("kept"), symbol));
    EXPECT_EQ(processMap.find(common::Atom("value")), symbol);
    EXPECT_FALSE(processMap.insert(common::Atom("value"), symbol));
  }
  for (const SymbolMap* map : {&processMap, &*compilationMap}) {
    const char* name = map == &processMap ? "value" : "kept";
    SCOPED_TRACE(name);
    EXPECT_EQ(map->find(name), symbol);
    EXPECT_EQ(map->find(common::Atom(name)), symbol);
    EXPECT_EQ(map->find("absent"), nullptr);
  }
  const SymbolMap copy = *compilationMap;
  compilationMap.reset();
  EXPECT_EQ(copy.find(common::Atom("kept")), symbol);
}

TEST(SymbolMapByAtom, LargeMapsKeepInsertionOrderAndReplaceInPlace) {
  common::ArenaScope scope(nullptr);
  SymbolMap map;
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (int i = 0; i < 100; ++i) {
    symbols.push_back(std::make_shared<Symbol>(Entity, nullptr));
    EXPECT_TRUE(map.insert("n" + std::to_string(i), symbols.back()));
  }
  EXPECT_FALSE(map.insert("n7", std::make_shared<Symbol>(Entity, nullptr)));
  auto replacement = std::make_shared<Symbol>(Label, nullptr);
  map.set("n42", replacement);
  ASSERT_EQ(map.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(map.entries()[i].first, "n" + std::to_string(i));
    EXPECT_EQ(map.find("n" + std::to_string(i)), i == 42 ? replacement : symbols[i]) << i;
  }
  EXPECT_EQ(map.find("n100"), nullptr);
}

// Many keys share a bit of the map's key filter: removing one must leave every other findable,
// and a removed key must read as absent by text and by atom alike.
TEST(SymbolMapByAtom, ErasingFromAManyKeyedMapKeepsTheOthersFindable) {
  common::ArenaScope scope(nullptr);
  SymbolMap map;
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (int i = 0; i < 200; ++i) {
    symbols.push_back(std::make_shared<Symbol>(Entity, nullptr));
    ASSERT_TRUE(map.insert("k" + std::to_string(i), symbols.back()));
  }
  for (int i = 0; i < 200; i += 3) ASSERT_TRUE(map.erase("k" + std::to_string(i)));
  for (int i = 0; i < 200; ++i) {
    const std::string name = "k" + std::to_string(i);
    const auto expected = i % 3 == 0 ? nullptr : symbols[i];
    EXPECT_EQ(map.find(name), expected) << name;
    EXPECT_EQ(map.find(common::Atom(name)), expected) << name;
  }
  EXPECT_TRUE(map.insert("k0", symbols[0]));
  EXPECT_EQ(map.find(common::Atom("k0")), symbols[0]);
}

// A file's names arrive as atoms of its table, as texts and as atoms of other tables: each
// name is kept once, in the order first seen, whichever way it came.
TEST(FileNames, EachNameOnceInFirstSeenOrderHoweverItArrives) {
  common::ArenaScope scope(nullptr);
  SymbolTable table;
  EXPECT_TRUE(table.names.insert(common::Atom("b")));
  EXPECT_TRUE(table.names.insert(std::string("a")));
  EXPECT_FALSE(table.names.insert("b"));
  EXPECT_FALSE(table.names.insert(common::Atom("a")));
  {
    common::ArenaScope other(nullptr);
    EXPECT_FALSE(table.names.insert(common::Atom("a")));
    EXPECT_TRUE(table.names.insert(common::Atom("c")));
  }
  EXPECT_TRUE(table.names.insert(""));
  EXPECT_FALSE(table.names.insert(common::Atom()));
  std::vector<std::string> seen(table.names.begin(), table.names.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "c", ""}));
  struct Case {
    const char* name;
    std::size_t count;
  };
  for (const Case& c : std::initializer_list<Case>{{"a", 1}, {"b", 1}, {"c", 1}, {"", 1}, {"d", 0}, {"ab", 0}}) {
    EXPECT_EQ(table.names.count(c.name), c.count) << c.name;
  }
}

}  // namespace
}  // namespace kelv::symbol_table
