/*
 * Checks how symbols answer questions about inheritance, member lookup and overload sets, on small
 * graphs put together by hand instead of parsed from source. Each struct gets a root scope of its
 * own, addBase links the structs, and the expectations read back walk orders, paths or found
 * members. Bases are plain pointers, so the shared_ptr locals of a test must stay alive for as
 * long as the graph is queried. The last tests turn to ownership through getShared and to the
 * casts that go by a symbol's kind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parser/ast/nodes.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::symbol_table {
namespace {

// T is Class or Interface here. The null first argument leaves the symbol without a syntax node,
// and the name is set afterwards on both the symbol and its scope, since the constructor used
// takes none.
template <typename T>
std::shared_ptr<T> makeStruct(const std::string& name) {
  auto scope = Scope::createRoot();
  auto symbol = std::make_shared<T>(nullptr, scope);
  symbol->name = name;
  scope->name = name;
  scope->isNamed = true;
  return symbol;
}

// Records the walk as "name@depth" entries.
std::vector<std::string> walk(const Struct& start, std::uint32_t options) {
  std::vector<std::string> seen;
  // The callback never skips or stops, so the result is the complete walk. Depth counts the steps
  // from start, whether or not start itself is reported.
  visitStructHierarchy(&start, options, [&](const Struct* s, const Struct::VisitInfo& info) {
    seen.push_back(s->name + "@" + std::to_string(info.depth));
    return common::OnVisitRes::Continue;
  });
  return seen;
}

TEST(StructHierarchy, VisitsClassChainBeforeInterfacesAndDiamondOnce) {
  // D : B, J ; B : A, I ; J : I  -- I is reachable twice.
  auto a = makeStruct<Class>("A");
  auto b = makeStruct<Class>("B");
  auto d = makeStruct<Class>("D");
  auto i = makeStruct<Interface>("I");
  auto j = makeStruct<Interface>("J");
  b->addBase(i.get());
  b->addBase(a.get());  // a class base goes in front even when added later
  j->addBase(i.get());
  d->addBase(j.get());
  // B is added after J but is a class, so D's bases end up as B, J.
  d->addBase(b.get());
  ASSERT_TRUE(b->hasBaseClass);
  EXPECT_EQ(b->bases[0], a.get());

  EXPECT_EQ(walk(*d, IncludeStart), (std::vector<std::string>{"D@0", "B@1", "A@2", "I@2", "J@1"}));
  // Leaving out the start drops only D@0; the direct bases keep depth 1.
  EXPECT_EQ(walk(*d, NoWalkOptions), (std::vector<std::string>{"B@1", "A@2", "I@2", "J@1"}));
}

TEST(StructHierarchy, SkipAndStopAnswersAreHonoured) {
  auto a = makeStruct<Class>("A");
  auto b = makeStruct<Class>("B");
  auto c = makeStruct<Class>("C");
  auto i = makeStruct<Interface>("I");
  b->addBase(a.get());
  c->addBase(b.get());
  c->addBase(i.get());
  std::vector<std::string> seen;
  visitStructHierarchy(c.get(), IncludeStart, [&](const Struct* s, const Struct::VisitInfo&) {
    seen.push_back(s->name);
    // Skip cuts off only what lies below B: B itself is already recorded, A is never reached, and
    // the walk goes on with C's next base, I.
    return s == b.get() ? common::OnVisitRes::Skip : common::OnVisitRes::Continue;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "B", "I"}));

  seen.clear();
  visitStructHierarchy(c.get(), IncludeStart, [&](const Struct* s, const Struct::VisitInfo&) {
    seen.push_back(s->name);
    return s == b.get() ? common::OnVisitRes::Stop : common::OnVisitRes::Continue;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "B"}));
}

TEST(StructHierarchy, CyclesTerminate) {
  // X lists itself; Y and Z form a longer cycle.
  auto x = makeStruct<Class>("X");
  x->addBase(x.get());
  // A struct that lists itself directly does not count as inheriting from itself, unlike the
  // two-step cycle of Y and Z below.
  EXPECT_FALSE(x->inheritsFrom(x.get()));
  EXPECT_EQ(walk(*x, IncludeStart), (std::vector<std::string>{"X@0"}));

  auto y = makeStruct<Interface>("Y");
  auto z = makeStruct<Interface>("Z");
  y->addBase(z.get());
  z->addBase(y.get());
  EXPECT_TRUE(y->inheritsFrom(y.get()));
  // The ancestor is the first argument and the descendant the second, and both ends belong to the
  // path, so a cycle names Y twice with Z between.
  EXPECT_EQ(Struct::findInheritancePath(y.get(), y.get()), (std::vector<Struct*>{y.get(), z.get(), y.get()}));

  // A cycle that does not contain the ancestor must still end, with no path.
  auto unrelated = makeStruct<Interface>("U");
  EXPECT_TRUE(Struct::findInheritancePath(unrelated.get(), y.get()).empty());
  // Listing itself counts as being reached again through its bases.
  EXPECT_EQ(Struct::findInheritancePath(x.get(), x.get()), (std::vector<Struct*>{x.get(), x.get()}));
  auto plain = makeStruct<Class>("P");
  // Equal arguments are not a path by themselves: P has no bases that could lead back to it, so
  // the result is empty.
  EXPECT_TRUE(Struct::findInheritancePath(plain.get(), plain.get()).empty());
}

TEST(StructHierarchy, InheritsFromDoesNotLookForClassesBelowInterfaces) {
  // A class base that only an interface lists is no ancestor; an interface is found anywhere.
  auto c = makeStruct<Class>("C");
  auto i = makeStruct<Interface>("I");
  auto k = makeStruct<Interface>("K");
  auto hidden = makeStruct<Class>("Hidden");
  i->addBase(hidden.get());
  i->addBase(k.get());
  c->addBase(i.get());
  // Hidden is reachable only through I, so a search for a class misses it, while K, listed by the
  // same I, is found.
  EXPECT_FALSE(c->inheritsFrom(hidden.get()));
  EXPECT_TRUE(c->inheritsFrom(k.get()));
  EXPECT_FALSE(c->inheritsFrom(c.get()));
}

TEST(StructHierarchy, InheritsFromFollowsLongChainsAndBranches) {
  // C0 : C1 : ... : C11 : I : J, and C5 also lists K: longer than a chain followed in place, with
  // a branch in the middle and interfaces at the end.
  std::vector<std::shared_ptr<Class>> chain;
  for (int n = 0; n < 12; ++n) chain.push_back(makeStruct<Class>("C" + std::to_string(n)));
  auto i = makeStruct<Interface>("I");
  auto j = makeStruct<Interface>("J");
  auto k = makeStruct<Interface>("K");
  // The last round has n = 10 and links C10 to C11, which leaves C11 without a class base and free
  // to take I.
  for (int n = 0; n + 1 < 12; ++n) chain[n]->addBase(chain[n + 1].get());
  chain[11]->addBase(i.get());
  i->addBase(j.get());
  chain[5]->addBase(k.get());
  struct Case {
    const Struct* from;
    const Struct* target;
    bool inherits;
  };
  // K hangs on C5 alone: C4 reaches it one step up the chain, but C6 is a base of C5 and so does
  // not. The false rows also ask upside down (C11 for C0, J for I) and for a struct against
  // itself.
  const Case cases[] = {
      {chain[0].get(), chain[1].get(), true},   {chain[0].get(), chain[11].get(), true},
      {chain[6].get(), chain[11].get(), true},  {chain[0].get(), j.get(), true},
      {chain[4].get(), k.get(), true},          {chain[5].get(), k.get(), true},
      {chain[6].get(), k.get(), false},         {chain[11].get(), chain[0].get(), false},
      {chain[3].get(), chain[3].get(), false},  {i.get(), j.get(), true},
      {j.get(), i.get(), false},                {k.get(), chain[0].get(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.from->inheritsFrom(c.target), c.inherits) << c.from->name << " : " << c.target->name;
  }
}

TEST(StructHierarchy, InheritsFromStopsAtAClassBaseOfAnInterfaceInAChain) {
  // D : I : Hidden (a class an interface lists) ends the search for a class, not for an interface.
  auto d = makeStruct<Class>("D");
  auto i = makeStruct<Interface>("I");
  auto hidden = makeStruct<Class>("Hidden");
  auto deeper = makeStruct<Interface>("Deeper");
  d->addBase(i.get());
  i->addBase(hidden.get());
  hidden->addBase(deeper.get());
  EXPECT_FALSE(d->inheritsFrom(hidden.get()));
  EXPECT_TRUE(d->inheritsFrom(deeper.get()));
}

TEST(StructHierarchy, FindInheritancePathRunsFromAncestorToDescendant) {
  auto a = makeStruct<Class>("A");
  auto b = makeStruct<Class>("B");
  auto c = makeStruct<Class>("C");
  auto i = makeStruct<Interface>("I");
  b->addBase(a.get());
  c->addBase(b.get());
  c->addBase(i.get());
  EXPECT_EQ(Struct::findInheritancePath(a.get(), c.get()), (std::vector<Struct*>{a.get(), b.get(), c.get()}));
  EXPECT_EQ(Struct::findInheritancePath(i.get(), c.get()), (std::vector<Struct*>{i.get(), c.get()}));
  // With the arguments swapped the search starts at A, which has no bases, and an empty vector
  // means no path.
  EXPECT_TRUE(Struct::findInheritancePath(c.get(), a.get()).empty());
}

TEST(StructBases, BaseClassOperations) {
  auto a = makeStruct<Class>("A");
  auto a2 = makeStruct<Class>("A2");
  auto c = makeStruct<Class>("C");
  auto i = makeStruct<Interface>("I");
  c->addBase(i.get());
  EXPECT_FALSE(c->hasBaseClass);
  c->removeBaseClass();  // nothing to remove: the interface stays
  EXPECT_EQ(c->bases, (std::vector<Struct*>{i.get()}));
  // With no class base present, the new one is put in front of the interface.
  c->setBaseClass(a.get());
  EXPECT_EQ(c->bases, (std::vector<Struct*>{a.get(), i.get()}));
  // With one present, it is replaced in place: A gives way to A2 and the count of bases stays two.
  c->setBaseClass(a2.get());
  EXPECT_EQ(c->bases, (std::vector<Struct*>{a2.get(), i.get()}));
  EXPECT_EQ(c->getBaseClass(), a2);
  c->removeBaseClass();
  EXPECT_FALSE(c->hasBaseClass);
  EXPECT_EQ(c->bases, (std::vector<Struct*>{i.get()}));
}

TEST(MemberLookup, OwnMembersHideBaseClassMembersWhichHideInterfaceMembers) {
  auto a = makeStruct<Class>("A");
  auto b = makeStruct<Class>("B");
  auto i = makeStruct<Interface>("I");
  auto fromA = a->memberScope->addSymbol("m", Entity, nullptr);
  auto fromI = i->memberScope->addSymbol("m", Entity, nullptr);
  auto onlyI = i->memberScope->addSymbol("n", Entity, nullptr);
  b->addBase(i.get());
  b->addBase(a.get());
  EXPECT_EQ(b->findMember("m"), fromA);
  EXPECT_EQ(b->findMember("n"), onlyI);
  EXPECT_EQ(b->findMember("absent"), nullptr);
  auto own = b->memberScope->addSymbol("m", Entity, nullptr);
  // The member added after the first lookup is found at once, so an earlier answer for the same
  // name must not be kept.
  EXPECT_EQ(b->findMember("m"), own);
  EXPECT_EQ(b->findQualifiedMember("B.n"), onlyI);
  EXPECT_EQ(b->findQualifiedMember("m"), nullptr);  // no dot: nothing
  (void)fromI;

  // A class listing itself still finds its own members.
  b->addBase(b.get());
  EXPECT_EQ(b->findMember("m"), own);
}

TEST(MemberLookup, ModuleUsesMergedScopeOnceSet) {
  auto module = std::make_shared<Module>(nullptr, Scope::createRoot());
  auto own = module->memberScope->addSymbol("x", Entity, nullptr);
  EXPECT_EQ(module->findMember("x"), own);
  module->mergedScope = Scope::createRoot();
  auto other = module->mergedScope->addSymbol("y", Entity, nullptr);
  // The merged scope takes the place of the module's own scope and is not searched in addition to
  // it: x is still in memberScope but no longer found.
  EXPECT_EQ(module->findMember("x"), nullptr);
  EXPECT_EQ(module->findMember("y"), other);
  EXPECT_EQ(module->findQualifiedMember("M.y"), other);
}

TEST(OverloadSets, GetAllMembersModesAndSharedSets) {
  auto module = std::make_shared<Module>(nullptr, Scope::createRoot());
  auto v = module->memberScope->addSymbol("v", Entity, nullptr);
  auto group = std::make_shared<Overloaded>("M.f");
  // The three symbols share one full name, so the lists below tell them apart by pointer only.
  auto f1 = std::make_shared<Symbol>(Entity, "M.f", nullptr);
  auto f2 = std::make_shared<Symbol>(Entity, "M.f", nullptr);
  auto fOther = std::make_shared<Symbol>(Entity, "M.f", nullptr);
  group->overloads.insert(f2);
  group->overloads.insert(f1);
  // The scope key is the short name f, while the group itself is called M.f.
  module->memberScope->add("f", group);

  using List = std::vector<std::shared_ptr<Symbol>>;
  // Mode 0 gives the group itself, 1 its own overloads, 2 the shared set or, while there is none,
  // its own. Another number such as 7 leaves the group out and keeps plain members.
  EXPECT_EQ(module->getAllMembers(0), (List{v, group}));
  EXPECT_EQ(module->getAllMembers(1), (List{v, f2, f1}));  // declaration order, not address order
  EXPECT_EQ(module->getAllMembers(2), (List{v, f2, f1}));
  EXPECT_EQ(module->getAllMembers(7), (List{v}));

  group->sharedOverloads = std::make_shared<SymbolSet>();
  group->sharedOverloads->insert(f2);
  group->sharedOverloads->insert(f1);
  // Only the shared set holds fOther, which is what tells mode 2 from mode 1 from here on.
  group->sharedOverloads->insert(fOther);
  EXPECT_EQ(module->getAllMembers(1), (List{v, f2, f1}));
  EXPECT_EQ(module->getAllMembers(2), (List{v, f2, f1, fOther}));
  // Addresses are compared to show that the set itself is returned and not an equal copy.
  EXPECT_EQ(&getOverloadSet(*group), group->sharedOverloads.get());
  EXPECT_EQ(&getOverloadSetDirect(*group), &group->overloads);
}

TEST(Symbols, GetterAndSetterAndShared) {
  auto getter = std::make_shared<Symbol>(Entity, "C.get", nullptr);
  // Declared before the symbols that point to it, so it outlives them.
  parser::EmptyStatement setterNode;
  auto setter = std::make_shared<Symbol>(Entity, "C.set", &setterNode);
  auto pair = std::make_shared<GetterAndSetter>(getter, setter);
  EXPECT_EQ(pair->kind, GetterAndSetterKind);
  // The pair takes its name from the getter and its node from the setter; the getter here has no
  // node.
  EXPECT_EQ(pair->name, "C.get");
  EXPECT_EQ(pair->node, &setterNode);
  EXPECT_EQ(pair->getShared(), pair);

  Symbol unowned(Entity, nullptr);
  // getShared needs an owning shared_ptr; a symbol on the stack has none, so it throws instead of
  // returning null.
  EXPECT_THROW(unowned.getShared(), std::bad_weak_ptr);
}

// The kind tests stand for dynamic_cast: each symbol class answers as its class does, and a
// plain symbol of any other kind is neither a struct nor membered.
TEST(SymbolCasts, KindTellsTheClassAsDynamicCastDoes) {
  auto entity = std::make_shared<Symbol>(Entity, "x", nullptr);
  auto getter = std::make_shared<Symbol>(Entity, "C.get", nullptr);
  auto setter = std::make_shared<Symbol>(Entity, "C.set", nullptr);
  const std::shared_ptr<Symbol> symbols[] = {
      makeStruct<Class>("C"),
      makeStruct<Interface>("I"),
      std::make_shared<Enum>(nullptr, Scope::createRoot()),
      std::make_shared<Module>(nullptr, Scope::createRoot()),
      entity,
      std::make_shared<Symbol>(GenericParameterKind, "T", nullptr),
      std::make_shared<Symbol>(Conflict, "x", nullptr),
      std::make_shared<Overloaded>("M.f"),
      std::make_shared<GetterAndSetter>(getter, setter),
  };
  for (const auto& symbol : symbols) {
    // Adds the kind to a failure message, as the loop runs the same checks for all entries.
    SCOPED_TRACE(symbol->kind);
    EXPECT_EQ(asStruct(symbol.get()), dynamic_cast<Struct*>(symbol.get()));
    EXPECT_EQ(asMembered(symbol.get()), dynamic_cast<MemberedSymbol*>(symbol.get()));
    // The const pointer selects the const form of each cast, which is checked separately.
    const Symbol* constant = symbol.get();
    EXPECT_EQ(asStruct(constant), dynamic_cast<const Struct*>(constant));
    EXPECT_EQ(asMembered(constant), dynamic_cast<const MemberedSymbol*>(constant));
  }
  // The cast gives the null pointer a type, and null has to come back as null without the kind
  // being read.
  EXPECT_EQ(asStruct(static_cast<Symbol*>(nullptr)), nullptr);
  EXPECT_EQ(asMembered(static_cast<Symbol*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace kelv::symbol_table
