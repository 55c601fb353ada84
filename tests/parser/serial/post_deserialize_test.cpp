/*
 * Checks that parent links are rebuilt after an archive is read, both by the separate pass over
 * loaded trees and by the reader that links while it reads. The corpus is written and read back
 * first, which drops the links its creator made, so any parent seen afterwards comes from the code
 * under test. ParentCheck walks all fields generically, the named cases pin down single links by
 * hand, and the last tests cover empty input and the timing output.
 */
#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "corpus.h"
#include "parser/serial/ast_post_deserialize.h"
#include "tree_dump.h"

namespace kelv::parser::testing {
namespace {

// The plain read leaves parents null, so the pass must run before a test looks at them.
Programs loadedCorpus() {
  auto programs = read(write(CorpusBuilder::programs()));
  createAstPostDeserialize()->run(programs);
  return programs;
}

// Checks, field by field, that every child names its holder as parent. Only the generic
// parameters of a function expression are left unlinked, with everything below them.
class ParentCheck {
 public:
  std::size_t checked = 0;

  // Finds the concrete class of the node and hands each of its fields to the matching field()
  // overload. With pointers to nodes this recurses, so one call on a program covers its whole
  // tree.
  void check(Node& holder) {
    withConcreteClass(holder,
                      [&](auto& concrete) { forEachField(concrete, [&](auto& f) { field(holder, f, false); }); });
  }

 private:
  // Takes the fields that hold no nodes, such as flags and text. The overloads below are more
  // specialized and win for wrappers, pointers and lists.
  template <typename T>
  void field(Node&, T&, bool) {}
  template <typename R>
  void field(Node& holder, NotAChild<R>& f, bool) {
    // Being wrapped does not by itself mean unlinked: under a holder other than a function
    // expression the content must still name that holder.
    field(holder, f.ref, holder.nodeKind() == NodeKind::FunctionExpression);
  }
  template <typename T>
  void field(Node& holder, std::unique_ptr<T>& f, bool unlinked) {
    // A pointer to something that is no node, such as a generic parameter list, has no parent of
    // its own. Its elements are checked against the same holder, so a parameter in that list must
    // point at the function, not at the list.
    if constexpr (std::is_base_of_v<Node, T>) {
      if (!f) return;
      ++checked;
      EXPECT_EQ(f->parent, unlinked ? nullptr : &holder) << f->typeName() << " under " << holder.typeName();
      // The walk stops at an unlinked node, so nothing is claimed about the nodes below it.
      if (!unlinked) check(*f);
    } else if (f) {
      field(holder, *f, unlinked);
    }
  }
  template <typename T>
  void field(Node& holder, std::vector<T>& list, bool unlinked) {
    // Null elements are passed on as well and are dropped by the pointer overload.
    for (auto& element : list) field(holder, element, unlinked);
  }
};

TEST(PostDeserialize, EveryChildGetsItsHolderAsParent) {
  auto programs = loadedCorpus();
  ParentCheck check;
  for (auto& program : programs) {
    if (!program) continue;
    EXPECT_EQ(program->parent, nullptr);
    check.check(*program);
  }
  // Guards against a walk that visits almost nothing and so passes without checking.
  EXPECT_GT(check.checked, 200u);
}

// The reader that links as it reads gives every node the parent the walk would.
TEST(PostDeserialize, LinkedReadMatchesTheWalk) {
  const std::string bytes = write(CorpusBuilder::programs());
  auto walked = read(bytes);
  createAstPostDeserialize()->run(walked);
  std::istringstream in(bytes, std::ios::binary);
  auto linked = createAstSerializer(false)->deserializeLinked(in);
  // Compared as plain lists of numbers, so the two sets of trees need not share any node.
  const auto expected = parentLinks(walked);
  EXPECT_GT(expected.size(), 200u);
  EXPECT_EQ(parentLinks(linked), expected);
  EXPECT_EQ(TreeDump::of(linked), TreeDump::of(walked));
}

TEST(PostDeserialize, NamedCases) {
  auto programs = loadedCorpus();
  // The casts are unchecked and rest on the order in which the corpus is built: program 0 holds
  // Outer, then Inner, then Box.
  auto& outer = static_cast<ModuleDeclaration&>(*programs[0]->body[0]);
  auto& inner = static_cast<ModuleDeclaration&>(*outer.body[0]);
  auto& box = static_cast<ClassDeclaration&>(*inner.body[0]);
  EXPECT_EQ(box.name->parent, &box);
  EXPECT_EQ(box.parent, &inner);

  // The method with a where clause: its constraints reach up to the function.
  auto& modifier = static_cast<StatementModifier&>(*box.body[2]);
  auto& sort = static_cast<FunctionDeclaration&>(*modifier.modified);
  ASSERT_NE(sort.externalGenericConstraints, nullptr);
  auto& where = *sort.externalGenericConstraints->at(0);
  EXPECT_EQ(where.parent, &sort);
  EXPECT_EQ(where.constraints[0]->parent, &where);
  EXPECT_EQ(where.name->parent, &where);

  Program& statements = *programs[1];
  // Searched by kind rather than by index, so new statements in the corpus do not disturb it. A
  // null result ends the test at the assertion below.
  auto* enumeration = [&]() -> EnumDeclaration* {
    for (auto& s : statements.body) {
      if (s->nodeKind() == NodeKind::EnumDeclaration) return static_cast<EnumDeclaration*>(s.get());
    }
    return nullptr;
  }();
  ASSERT_NE(enumeration, nullptr);
  EXPECT_EQ(enumeration->members[0]->parent, enumeration);

  auto* variable = [&]() -> VariableStatement* {
    for (auto& s : statements.body) {
      if (s->nodeKind() == NodeKind::VariableStatement) return static_cast<VariableStatement*>(s.get());
    }
    return nullptr;
  }();
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->declaration->parent, variable);
  auto& callback = static_cast<CallbackType&>(*variable->declaration->type);
  // Index 0 is the named parameter; the entry after it is null.
  EXPECT_EQ(callback.paramNames[0]->parent, &callback);

  auto& sequence = static_cast<SequenceExpression&>(*static_cast<ExpressionStatement&>(*statements.body[4]).expression);
  auto& function = static_cast<FunctionExpression&>(*sequence.expressions[0]);
  ASSERT_NE(function.genericParams, nullptr);
  // The generic parameter keeps a null parent, while the ordinary parameter of the same function
  // is linked.
  EXPECT_EQ(function.genericParams->at(0)->parent, nullptr);
  EXPECT_EQ(function.params[0]->parent, &function);
}

TEST(PostDeserialize, EmptyAndAbsentEntries) {
  Programs none;
  createAstPostDeserialize()->run(none);
  EXPECT_TRUE(none.empty());
  Programs withHole;
  withHole.push_back(nullptr);
  createAstPostDeserialize()->run(withHole);
  EXPECT_EQ(withHole[0], nullptr);
}

TEST(PostDeserialize, TimingsAreReportedOnlyWhenVerbose) {
  const std::string bytes = write(CorpusBuilder::programs());
  // The stream is made anew in each round because reading uses it up. Quiet mode must print
  // nothing, verbose mode exactly three lines in the order of the labels.
  for (bool verbose : {false, true}) {
    std::istringstream in(bytes, std::ios::binary);
    auto serializer = createAstSerializer(verbose);
    ::testing::internal::CaptureStderr();
    auto programs = deserializeWithTimings(*serializer, in);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(programs.size(), 5u);
    // Shows that deserializeWithTimings restores parents too, in both modes.
    EXPECT_EQ(programs[0]->body[0]->parent, programs[0].get());
    if (!verbose) {
      EXPECT_EQ(printed, "");
      continue;
    }
    std::istringstream lines(printed);
    std::string line;
    for (const char* label : {"Deserialization", "Parent pointers restoring", "Whole deserialization"}) {
      ASSERT_TRUE(std::getline(lines, line));
      // A result of 0 from rfind with start 0 means that the line begins with this text.
      EXPECT_EQ(line.rfind(std::string(label) + " took: ", 0), 0u) << line;
      EXPECT_EQ(line.substr(line.size() - 3), "ms.") << line;
    }
    EXPECT_FALSE(std::getline(lines, line));
  }
}

}  // namespace
}  // namespace kelv::parser::testing
