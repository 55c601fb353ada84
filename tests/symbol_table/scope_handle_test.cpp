#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "symbol_table/scope.h"
#include "symbol_table/scope_handle.h"

namespace kelv::symbol_table {
namespace {

// A handle must answer exactly as the weak pointer it stands for, in every state a node's
// scope goes through.
TEST(ScopeHandle, AnswersAsAWeakPointer) {
  struct Case {
    const char* name;
    // Sets the handle (and, alongside, the weak pointer it must agree with); may let scopes go.
    void (*step)(ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner);
    bool alive;
  };
  const Case cases[] = {
      {"never set", [](ScopeHandle&, std::weak_ptr<Scope>&, std::shared_ptr<Scope>&) {}, false},
      {"set from a shared pointer",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         handle = owner;
         weak = owner;
       },
       true},
      {"set from a weak pointer",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         weak = owner;
         handle = weak;
       },
       true},
      {"set from an expired weak pointer",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         weak = owner;
         owner.reset();
         handle = weak;
       },
       false},
      {"scope gone after setting",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         handle = owner;
         weak = owner;
         owner.reset();
       },
       false},
      {"reset",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         handle = owner;
         handle.reset();
         weak.reset();
       },
       false},
      {"set again to another scope",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         auto first = Scope::createRoot();
         handle = first;
         handle = owner;
         weak = owner;
       },
       true},
      {"set from a null shared pointer",
       [](ScopeHandle& handle, std::weak_ptr<Scope>& weak, std::shared_ptr<Scope>& owner) {
         handle = owner;
         handle = std::shared_ptr<Scope>();
         weak.reset();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Scope> owner = Scope::createRoot();
    Scope* const address = owner.get();
    ScopeHandle handle;
    std::weak_ptr<Scope> weak;
    c.step(handle, weak, owner);
    EXPECT_EQ(handle.expired(), weak.expired());
    EXPECT_EQ(handle.lock(), weak.lock());
    // Read in place, the handle gives the same scope, and nothing once the scope is gone.
    EXPECT_EQ(handle.get(), weak.lock().get());
    EXPECT_EQ(handle.expired(), !c.alive);
    const std::weak_ptr<Scope> converted = handle;
    EXPECT_EQ(converted.expired(), !c.alive);
    if (c.alive) {
      EXPECT_EQ(handle.lock().get(), address);
      EXPECT_EQ(converted.lock().get(), address);
    }
  }
}

// Copies and moves keep the reference, and handles may outlive their scope in any order.
TEST(ScopeHandle, CopiesShareTheScopeAndOutliveIt) {
  auto scope = Scope::createRoot();
  auto child = scope->createChildScope("inner");
  ScopeHandle first;
  first = child;
  ScopeHandle copy(first);
  ScopeHandle assigned;
  assigned = copy;
  ScopeHandle moved(std::move(copy));
  EXPECT_TRUE(copy.expired());  // NOLINT: a moved-from handle refers to nothing
  for (const ScopeHandle* handle : {&first, &assigned, &moved}) EXPECT_EQ(handle->lock(), child);

  const ScopeHandle& same = assigned;
  assigned = same;  // self-assignment keeps the reference
  EXPECT_EQ(assigned.lock(), child);

  auto kept = std::make_unique<ScopeHandle>(first);
  child.reset();
  scope.reset();  // the parent owned the child: both go now
  for (const ScopeHandle* handle : {&first, &assigned, &moved, kept.get()}) {
    EXPECT_TRUE(handle->expired());
    EXPECT_EQ(handle->lock(), nullptr);
  }
  kept.reset();
  first = ScopeHandle();
  EXPECT_TRUE(first.expired());
}

// A copy of a scope is a scope of its own: handles to the copy do not reach the original.
TEST(ScopeHandle, CopiedScopeHasItsOwnAnchor) {
  auto original = Scope::createRoot();
  ScopeHandle toOriginal;
  toOriginal = original;
  auto copy = std::make_shared<Scope>(*original);
  ScopeHandle toCopy;
  toCopy = copy;
  EXPECT_EQ(toCopy.lock(), copy);
  EXPECT_EQ(toCopy.get(), copy.get());
  EXPECT_EQ(toOriginal.get(), original.get());
  original.reset();
  EXPECT_TRUE(toOriginal.expired());
  EXPECT_EQ(toOriginal.get(), nullptr);
  EXPECT_EQ(toCopy.lock(), copy);
}

// Anchors go by numbers that are given out again once unreferenced: a handle must never come
// to see another scope, whatever the order scopes and handles go in, across chunks of numbers.
TEST(ScopeHandle, ReusedNumbersNeverReachAnotherScope) {
  auto kept = Scope::createRoot();
  auto dying = Scope::createRoot();
  auto freed = Scope::createRoot();
  ScopeHandle toKept, toDying, toFreed;
  toKept = kept;
  toDying = dying;
  toFreed = freed;
  dying.reset();  // its anchor stays: a handle still refers to it
  freed.reset();
  toFreed.reset();  // nothing refers to that anchor now

  constexpr std::size_t kMany = 20000;  // more than one chunk of numbers
  std::vector<std::shared_ptr<Scope>> scopes;
  std::vector<ScopeHandle> handles(kMany);
  for (std::size_t i = 0; i < kMany; ++i) {
    scopes.push_back(Scope::createRoot());
    handles[i] = scopes.back();
  }
  for (std::size_t i = 0; i < kMany; i += 2) scopes[i].reset();
  for (std::size_t i = 0; i < kMany; ++i) {
    ASSERT_EQ(handles[i].lock(), i % 2 == 0 ? nullptr : scopes[i]) << i;
    ASSERT_EQ(handles[i].get(), i % 2 == 0 ? nullptr : scopes[i].get()) << i;
  }
  EXPECT_EQ(toKept.lock(), kept);
  EXPECT_TRUE(toDying.expired());
  EXPECT_EQ(toDying.lock(), nullptr);
}

}  // namespace
}  // namespace kelv::symbol_table
