#include "parser/parse_context.h"

#include <gtest/gtest.h>

namespace kelv::parser {
namespace {

TEST(ParseContext, LoopsSwitchesAndFunctions) {
  ParseContext c;
  auto program = c.push(ContextKind::Program);
  {
    auto loop = c.push(ContextKind::Loop);
    auto function = c.push(ContextKind::Function);
    EXPECT_FALSE(c.isInLoop());
    EXPECT_TRUE(c.isInFunction());
    auto inner = c.push(ContextKind::Loop);
    EXPECT_TRUE(c.isInLoop());
    auto block = c.push(ContextKind::Switch);
    EXPECT_TRUE(c.isInSwitch());
    EXPECT_TRUE(c.isInLoop());
  }
  EXPECT_TRUE(c.isTopLevel());
  EXPECT_EQ(c.kinds.size(), 1u);
}

TEST(ParseContext, NamedScopesAndKnownTypes) {
  ParseContext c;
  auto program = c.push(ContextKind::Program);
  {
    auto a = c.pushNamed(ContextKind::Module, "A");
    auto b = c.pushNamed(ContextKind::Class, "B");
    EXPECT_EQ(c.currentClassName(), "B");
    EXPECT_TRUE(c.isKnownTypeName("B"));
    EXPECT_FALSE(c.canHoldStatement());
    EXPECT_TRUE(c.canDeclareClass());
    EXPECT_FALSE(c.canDeclareModuleOrInterface());
  }
  EXPECT_TRUE(c.declaredNames.count("A"));
  EXPECT_TRUE(c.declaredNames.count("A.B"));
  EXPECT_TRUE(c.isKnownTypeName("A.B"));
  EXPECT_FALSE(c.isKnownTypeName("B"));
  EXPECT_EQ(c.currentClassName(), "");
  EXPECT_TRUE(c.scopes.empty());
  {
    // Inside class C the scope C itself is passed over.
    auto other = c.pushNamed(ContextKind::Module, "M");
    auto cls = c.pushNamed(ContextKind::Class, "C");
    EXPECT_TRUE(c.isKnownTypeName("C"));  // as M.C
    auto dotted = c.pushNamed(ContextKind::Class, "X.Y");
    EXPECT_EQ(c.currentClassName(), "Y");
  }
}

TEST(ParseContext, KnownTypesAmongSimilarNames) {
  ParseContext c;
  auto program = c.push(ContextKind::Program);
  auto widget = c.pushNamed(ContextKind::Class, "Widget");
  EXPECT_TRUE(c.isKnownTypeName("Widget"));
  // Same length, first and last letter: told apart all the same.
  EXPECT_FALSE(c.isKnownTypeName("Wodget"));
  EXPECT_FALSE(c.isKnownTypeName("Widge"));
  EXPECT_FALSE(c.isKnownTypeName(""));
  // Names put into the public sets directly count too, also after an answer was given.
  EXPECT_FALSE(c.isKnownTypeName("Gadget"));
  c.declaredSimpleNames.insert("Gadget");
  c.declaredNames.insert("Gadget");
  EXPECT_TRUE(c.isKnownTypeName("Gadget"));
}

// Answers are kept while the named scopes stay: each push or pop of one may change them.
TEST(ParseContext, KnownTypesFollowTheScopes) {
  ParseContext c;
  auto program = c.push(ContextKind::Program);
  auto module = c.pushNamed(ContextKind::Module, "M");
  {
    auto inner = c.pushNamed(ContextKind::Module, "N");
    auto cls = c.pushNamed(ContextKind::Class, "K");
    EXPECT_TRUE(c.isKnownTypeName("K"));     // as M.N.K
    EXPECT_FALSE(c.isKnownTypeName("N.K"));  // the enclosing names go in front together
  }
  EXPECT_FALSE(c.isKnownTypeName("K"));  // M.K is none
  EXPECT_TRUE(c.isKnownTypeName("N.K"));
  {
    auto other = c.pushNamed(ContextKind::Module, "N");
    EXPECT_TRUE(c.isKnownTypeName("K"));  // as M.N.K again
  }
  // More names than are kept, asked twice: the answers stay right.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"K", "N.K", "M", "Q", "M.N.K", "N"}) {
      const std::string text = name;
      EXPECT_EQ(c.isKnownTypeName(text), text != "K" && text != "Q") << text;
    }
  }
  {
    auto cls = c.pushNamed(ContextKind::Class, "K");
    EXPECT_TRUE(c.isKnownTypeName("K"));  // as M.K now
  }
}

TEST(ParseContext, LabelsAndSwitches) {
  ParseContext c;
  {
    auto label = c.addLabel("L");
    EXPECT_TRUE(c.hasLabel("L"));
    {
      auto function = c.replaceLabels({});
      EXPECT_FALSE(c.hasLabel("L"));
    }
    EXPECT_TRUE(c.hasLabel("L"));
  }
  EXPECT_FALSE(c.hasLabel("L"));
  {
    auto in = c.setAllowIn(false);
    EXPECT_FALSE(c.allowIn);
    auto labelled = c.setInLabelledStatement(true);
    EXPECT_FALSE(c.canDeclareModuleOrInterface());
  }
  EXPECT_TRUE(c.allowIn);
  EXPECT_FALSE(c.inLabelledStatement);
}

}  // namespace
}  // namespace kelv::parser
