/*
 * Pins down how annotations are stored on syntax tree nodes and what the typed helpers over that
 * store promise. The first tests cover the store itself: one entry per key, keys compared by text,
 * and the ownership rules of insert, copy and move. The later ones cover helpers whose writes have
 * side effects or whose reads fall back to another record. Several tests count entries or the
 * owners of a shared symbol, because a leaked or doubled annotation would not show in the values
 * alone.
 */
#include "parser/ast/annotations.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "parser/ast/global_annotations.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"
#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;
using frontend::KelvType;
namespace ga = frontend::global_annotation;
namespace fa = frontend::annotation;

// Readers must not create the record they look for. The final count of 0 proves it for the whole
// series of reads above it, so a new reader added here belongs before that line.
TEST(AnnotationsTest, ReadersAnswerDefaultsAndCreateNothing) {
  auto node = id("x");
  EXPECT_EQ(ga::findType(*node), nullptr);
  EXPECT_EQ(ga::getTypeOrError(*node).getTag(), KelvType::Error);
  EXPECT_EQ(ga::getTypeOrNone(*node).getTag(), KelvType::None);
  EXPECT_EQ(ga::getSymbol(*node), nullptr);
  EXPECT_EQ(ga::getNameKind(*node), 0u);
  EXPECT_FALSE(frontend::phase_flags::isNamedBySignature(*node));
  EXPECT_TRUE(ga::getParentMethods(*node).empty());
  EXPECT_TRUE(fa::getFunctionInfoSet(*node).empty());
  EXPECT_FALSE(annotation::ParamInfo::flagOf(*node));
  EXPECT_EQ(node->annotationCount(), 0u);
}

TEST(AnnotationsTest, SecondInsertUnderOneKeyIsAnInternalError) {
  auto node = id("x");
  frontend::tc_annotation::insertExpressionInfo(*node);
  // A second, different annotation is added so that the test can show the failed insert below
  // leaves the node's other entries alone.
  frontend::tc_annotation::markVariadicArrayArgument(*node);
  try {
    frontend::tc_annotation::insertExpressionInfo(*node);
    FAIL() << "expected the insert error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Internal Error: AST annotation was already inserted.");
  }
  EXPECT_TRUE(frontend::tc_annotation::isVariadicArrayArgument(*node)) << "the first annotation stays";

  // The pointer can still be set after the throw only if insert leaves it unmoved until the key is
  // accepted. Had insert taken it by value, the caller would be left with null.
  auto annotation = std::make_unique<ga::TypeInfo>();
  node->insert(ga::TypeInfo::key, std::make_unique<ga::TypeInfo>());
  EXPECT_THROW(node->insert(ga::TypeInfo::key, std::move(annotation)), std::runtime_error);
  EXPECT_NE(annotation, nullptr) << "a refused annotation stays with the caller";
}

// An entry of the wrong class under a key reads as absent, yet it still occupies the key. The
// writer therefore must throw; it can neither reuse the entry as a TypeInfo nor add a second one.
TEST(AnnotationsTest, WriterMeetingAnotherClassUnderItsKeyFails) {
  auto node = id("x");
  node->insert(ga::TypeInfo::key, std::make_unique<ga::SymbolInfo>());
  EXPECT_EQ(ga::findType(*node), nullptr);
  EXPECT_THROW(ga::setType(*node, KelvType::errorType()), std::runtime_error);
}

// A key is its text, wherever the text is held: one buffer reused for other texts must not
// find an entry stored under an earlier text, and a copy of a text finds its entry.
TEST(AnnotationsTest, KeysCompareByTextNotByAddress) {
  auto node = id("x");
  std::string key = "first-key";
  node->insert(key, std::make_unique<ga::TypeInfo>());
  // Both texts have nine characters, so the assignment can reuse the same storage. A store that
  // remembered the address instead of the text would now find the first entry here.
  key = "other-key";
  EXPECT_EQ(node->find(key), nullptr);
  node->insert(key, std::make_unique<ga::SymbolInfo>());
  key = "first-key";
  EXPECT_NE(node->get<ga::TypeInfo>(key), nullptr);
  const std::string copy = "other-key";
  EXPECT_NE(node->get<ga::SymbolInfo>(copy), nullptr);
  EXPECT_EQ(internKey(copy), internKey("other-key"));
  EXPECT_EQ(node->annotationCount(), 2u);

  auto target = id("y");
  // The target starts with a TypeInfo under "other-key", where the source holds a SymbolInfo.
  // After the copy the target has the source's two keys, and the class stored under the shared key
  // has changed along with the value.
  target->insert("other-key", std::make_unique<ga::TypeInfo>());
  target->copyAnnotationsFrom(*node);
  EXPECT_EQ(target->annotationCount(), 2u) << "a same-text key is replaced, not added";
  EXPECT_NE(target->get<ga::SymbolInfo>("other-key"), nullptr);
  EXPECT_EQ(target->get<ga::TypeInfo>("other-key"), nullptr) << "the copy keeps its own class";
}

// Copying replaces same-keyed annotations where they stand; a node copied onto itself keeps
// one annotation per key, with its values.
TEST(AnnotationsTest, CopyReplacesSameKeyedAnnotationsAndSurvivesItself) {
  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, "s", nullptr);
  auto source = id("x");
  ga::setSymbol(*source, symbol);
  ga::setType(*source, KelvType::errorType());
  ga::setNameKind(*source, 7);

  // The target gets three entries, two of them under keys the source also uses. Copying the
  // source's three entries replaces those two and adds the symbol, which gives 3 + 1 = 4.
  auto target = id("y");
  ga::setNameKind(*target, 3);
  fa::markDirectiveNode(*target);
  ga::setType(*target, KelvType::fromTag(KelvType::Array));
  target->copyAnnotationsFrom(*source);
  EXPECT_EQ(target->annotationCount(), 4u);
  EXPECT_EQ(ga::getNameKind(*target), 7u);
  EXPECT_EQ(ga::getTypeOrNone(*target).getTag(), KelvType::Error);
  EXPECT_EQ(ga::getSymbol(*target), symbol);
  EXPECT_TRUE(fa::isDirectiveNode(*target));

  // Copying a node onto itself reads and replaces the same entries, so an implementation that
  // drops the old entry before cloning it would lose the values checked here.
  target->copyAnnotationsFrom(*target);
  EXPECT_EQ(target->annotationCount(), 4u);
  EXPECT_EQ(ga::getNameKind(*target), 7u);
  EXPECT_TRUE(fa::isDirectiveNode(*target));
  // The three owners are the local variable, the source's annotation and the target's annotation.
  // The self-copy made a further clone of the target's entry, so a count of 4 would mean the old
  // one was never destroyed.
  EXPECT_EQ(symbol.use_count(), 3) << "the replaced copies let go of the symbol";
  source.reset();
  target.reset();
  EXPECT_EQ(symbol.use_count(), 1);
}

// A node replacing another takes its annotations: a bare one the very objects, which the
// source no longer holds (so that destroying it releases nothing the target reads); one that
// holds annotations already gets copies replacing its same-keyed ones, as copying does.
TEST(AnnotationsTest, MoveTakesTheAnnotationsOfTheReplacedNode) {
  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, "s", nullptr);
  auto source = id("x");
  ga::setSymbol(*source, symbol);
  ga::setType(*source, KelvType::errorType());
  ga::setNameKind(*source, 7);
  // Remembers the address of the record, so that a later comparison can tell a transfer from a
  // clone with equal contents.
  const ga::TypeInfo* typeInfo = readAnnotation<ga::TypeInfo>(*source);

  auto bare = id("y");
  bare->moveAnnotationsFrom(*source);
  EXPECT_EQ(bare->annotationCount(), 3u);
  EXPECT_EQ(readAnnotation<ga::TypeInfo>(*bare), typeInfo) << "taken, not cloned";
  EXPECT_EQ(ga::getSymbol(*bare), symbol);
  EXPECT_EQ(ga::getNameKind(*bare), 7u);
  EXPECT_EQ(source->annotationCount(), 0u);
  EXPECT_EQ(readAnnotation<ga::TypeInfo>(*source), nullptr) << "the filter went with the list";
  // Destroying the old node first shows that the reads below depend on nothing it owned.
  source.reset();
  EXPECT_EQ(ga::getSymbol(*bare), symbol);
  // One owner is the local variable, the other is the single annotation that was handed over.
  EXPECT_EQ(symbol.use_count(), 2);

  // This node already has two entries, one of them a type. Taking over three entries that include
  // a type gives 2 + 3 - 1 = 4, with the incoming type winning and the directive mark untouched.
  auto holding = id("z");
  ga::setType(*holding, KelvType::fromTag(KelvType::Array));
  fa::markDirectiveNode(*holding);
  holding->moveAnnotationsFrom(*bare);
  EXPECT_EQ(holding->annotationCount(), 4u);
  EXPECT_EQ(ga::getTypeOrNone(*holding).getTag(), KelvType::Error);
  EXPECT_TRUE(fa::isDirectiveNode(*holding));
  EXPECT_EQ(bare->annotationCount(), 3u) << "copied: the source keeps its own";
  bare.reset();
  holding.reset();
  EXPECT_EQ(symbol.use_count(), 1);
}

// The frequent keys are numbered when compiling: an annotation stored under the key's text
// must be the one the typed readers find, and a node holding other keys must not hide it.
TEST(AnnotationsTest, TextKeysAndTypedReadersAgree) {
  namespace ta = frontend::transformation_annotation;
  // The typed readers use the number from annotationKey, while text lookups go through
  // internKeyNumber. If the two differed for one key, an entry stored by text would be invisible
  // to its typed reader.
  EXPECT_EQ(annotationKey<ga::TypeInfo>(), internKeyNumber(ga::TypeInfo::key));
  EXPECT_EQ(annotationKey<ga::SymbolInfo>(), internKeyNumber(ga::SymbolInfo::key));
  EXPECT_EQ(annotationKey<fa::ModuleInfo>(), internKeyNumber(fa::ModuleInfo::key)) << "a key outside the table";
  EXPECT_EQ(annotationKey<ta::ParamInfo>(), internKeyNumber(ta::ParamInfo::key)) << "a key outside the table";
  // Runs over the whole table, so a key added to kFrequentKeys is checked without touching this
  // test.
  for (const char* key : kFrequentKeys) {
    EXPECT_EQ(internKeyNumber(key), frequentKeyNumber(key)) << key;
  }

  auto node = id("x");
  ga::setNameKind(*node, 5);
  fa::setModuleInfoValue(*node, nullptr);
  ta::setParamInfoFlag(*node);
  // The node holds other entries but no type. The lookup has to report absence both when the
  // filter rules a key out and when, as in the next check, a shared bit lets it through to the
  // list.
  EXPECT_EQ(ga::findType(*node), nullptr);
  EXPECT_EQ(ta::getExpressionValue(*node).has_value(), false) << "shares a filter bit with present keys";
  // Stored by text after the typed reader has already missed once. The insert must update the
  // filter as well as the list, or the typed read below would still answer None.
  node->insert(ga::TypeInfo::key, std::make_unique<ga::TypeInfo>());
  node->get<ga::TypeInfo>(ga::TypeInfo::key)->type = KelvType::errorType();
  EXPECT_EQ(ga::getTypeOrNone(*node).getTag(), KelvType::Error);
  EXPECT_EQ(ga::getNameKind(*node), 5u);
  EXPECT_TRUE(ta::getParamInfo(*node)->flag);
  EXPECT_NE(node->find(fa::ModuleInfo::key), nullptr);
}

TEST(AnnotationsTest, TypesSymbolsAndSingleDeclaratorInfo) {
  auto node = id("x");
  // The first call finds no type and records one; the second finds one and must leave it alone.
  ga::setTypeIfNone(*node, KelvType::errorType());
  EXPECT_EQ(ga::getTypeOrNone(*node).getTag(), KelvType::Error);
  ga::setTypeIfNone(*node, KelvType::fromTag(KelvType::Array));
  EXPECT_EQ(ga::getTypeOrNone(*node).getTag(), KelvType::Error) << "a recorded type stays";

  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, "s", nullptr);
  FormalParameter parameter;
  // The cast stores the symbol through the Symboled base, and the next line reads it through the
  // parameter. Both views must reach the same record.
  ga::setSymbol(static_cast<Symboled&>(parameter), symbol);
  EXPECT_EQ(ga::getSymbol(parameter), symbol);

  auto one = variable("a", typeNamed("int", true));
  // The facts are recorded on the declarator but read through its declaration. That shortcut works
  // here because the declaration has exactly one declarator.
  ga::setDeclarationInfo(*one->declaration->declarations[0], symbol);
  EXPECT_EQ(ga::getSingleChildDeclarationInfo(*one->declaration), symbol);
  fa::getOrCreateDeclarationInfo(*one->declaration->declarations[0]);
  EXPECT_TRUE(fa::getDeclarationInfo(*one->declaration));

  auto two = creator().createVariableDeclaration(
      listOf<VariableDeclarator>(creator().createVariableDeclarator(id("a", false), nullptr),
                                 creator().createVariableDeclarator(id("b", false), nullptr)),
      typeNamed("int", true));
  // Both declarators carry the same symbol and their own info, yet the declaration must answer
  // with nothing: with two children there is no single one to speak for it.
  for (auto& declarator : two->declarations) {
    ga::setDeclarationInfo(*declarator, symbol);
    fa::getOrCreateDeclarationInfo(*declarator);
  }
  EXPECT_EQ(ga::getSingleChildDeclarationInfo(*two), nullptr);
  EXPECT_FALSE(fa::getDeclarationInfo(*two));
}

TEST(AnnotationsTest, FrontEndFunctionFacts) {
  auto function = creator().createFunctionDeclaration(typeNamed("void", true), id("f"), {}, nullptr, nullptr);
  // Marking a function native also marks it force-inline. Clearing native takes back only the
  // native mark, so callers cannot use clearNative to undo setNative completely.
  fa::setNative(*function);
  EXPECT_TRUE(fa::isNative(*function));
  EXPECT_TRUE(fa::isForceInline(*function));
  fa::clearNative(*function);
  EXPECT_FALSE(fa::isNative(*function));
  EXPECT_TRUE(fa::isForceInline(*function));

  // Setting the type checker's mark also makes the signature flag true, although nothing sets that
  // flag directly.
  fa::setTypeCheckerMark(*function);
  EXPECT_TRUE(fa::getTypeCheckerMark(*function));
  EXPECT_TRUE(frontend::phase_flags::isNamedBySignature(*function));

  // The return type is looked up in two steps. With nothing recorded it is None, with only a
  // general type on the node that type is the answer, and a type set explicitly as the return type
  // takes precedence over it.
  EXPECT_EQ(fa::getFunctionReturnType(*function).getTag(), KelvType::None);
  ga::setType(*function, KelvType::fromTag(KelvType::Callable));
  EXPECT_EQ(fa::getFunctionReturnType(*function).getTag(), KelvType::Callable);
  fa::setFunctionReturnType(*function, KelvType::fromTag(KelvType::Array));
  EXPECT_EQ(fa::getFunctionReturnType(*function).getTag(), KelvType::Array);

  fa::getOrCreateFunctionInfo(*function).typeIds.insert(42);
  EXPECT_TRUE(fa::functionInfoSetContains(42, *function));
  EXPECT_FALSE(fa::functionInfoSetContains(43, *function));
}

// The setters take (x, y) and the getters return the pair as (y, x). Code that reads the pair must
// count on this order: here first is y and second is x.
TEST(AnnotationsTest, BinaryExpressionTypesAreStoredSwapped) {
  auto node = id("x");
  const KelvType x = KelvType::fromTag(KelvType::Array);
  const KelvType y = KelvType::fromTag(KelvType::Callable);
  fa::setBinExprOperandTypes(*node, x, y);
  EXPECT_EQ(fa::getBinExprOperandTypes(*node)->first, y);
  // Operand types alone leave hasBinExprInfo false; it turns true once result types are stored.
  EXPECT_FALSE(fa::hasBinExprInfo(*node)) << "only result types count";
  fa::setBinExprResultTypes(*node, x, y);
  EXPECT_EQ(fa::getBinExprResultTypes(*node)->second, x);
  EXPECT_TRUE(fa::hasBinExprInfo(*node));
}

// One call must set two records, the specific directive and the general directive flag. The
// unsafe-cast check makes sure that marking one directive does not mark another.
TEST(AnnotationsTest, DirectiveCallsAlsoSetTheGlobalFlag) {
  auto call = creator().createCallExpression(id("allow_private"), listOf<Expression>(id("x")));
  fa::markAllowPrivate(*call);
  EXPECT_TRUE(fa::isAllowPrivate(*call));
  EXPECT_FALSE(fa::isUnsafeCast(*call));
  EXPECT_TRUE(frontend::phase_flags::isDirectiveCall(*call));
}

TEST(AnnotationsTest, RelocateSetsAreReplacedAndIterateInInsertionOrder) {
  auto root = program({});
  auto a = id("a"), b = id("b"), c = id("c");
  // The record is inserted once per root, and a repeated insert throws like any other second
  // insert under a key.
  annotation::RelocateInfo::insertInto(*root);
  EXPECT_THROW(annotation::RelocateInfo::insertInto(*root), std::runtime_error);

  std::vector<Node*> first{c.get(), a.get()}, second{b.get()};
  // The second replaceSets must drop what the first one stored: c is gone, and the empty fourth
  // list clears the second set. The caller's vectors are emptied, so they cannot be read
  // afterwards. Items keep the order given, b before a.
  annotation::RelocateInfo::replaceSets(*root, first, second);
  std::vector<Node*> third{b.get(), a.get()}, fourth{};
  annotation::RelocateInfo::replaceSets(*root, third, fourth);
  EXPECT_TRUE(third.empty());
  // The pointer is fetched once and read again after later calls, so those calls must change the
  // record in place rather than replace it.
  auto* info = annotation::RelocateInfo::get(*root);
  EXPECT_EQ(info->firstNodeSet.items(), (std::vector<Node*>{b.get(), a.get()}));
  EXPECT_TRUE(info->secondNodeSet.empty());

  std::vector<Node*> declarations{a.get()};
  annotation::RelocateInfo::setDeclarations(*root, declarations);
  EXPECT_TRUE(declarations.empty());
  EXPECT_EQ(info->nodeList.size(), 1u);
  // Resetting the cursor also empties the declaration list.
  annotation::RelocateInfo::resetCursor(*root);
  EXPECT_TRUE(info->nodeList.empty());

  // The repeated c is dropped and the first occurrence decides the order: c, a, c becomes c, a.
  std::vector<Node*> collected{c.get(), a.get(), c.get()};
  annotation::NodeToCheckForConflict conflicts(collected);
  EXPECT_TRUE(collected.empty());
  EXPECT_EQ(conflicts.nodes.items(), (std::vector<Node*>{c.get(), a.get()}));
}

TEST(AnnotationsTest, TransformationRecords) {
  namespace ta = frontend::transformation_annotation;
  auto node = id("x");
  EXPECT_FALSE(ta::getExpressionValue(*node).has_value());
  ta::markExpression(*node);
  EXPECT_TRUE(ta::isExpressionMarked(*node));
  ta::unmarkExpression(*node);
  EXPECT_FALSE(ta::isExpressionMarked(*node));
  // A type can be stored after the mark is taken off, so removing the mark does not block later
  // records on the node.
  ta::setExpressionType(*node, KelvType::errorType());
  ASSERT_TRUE(ta::getExpressionType(*node).has_value());
  EXPECT_EQ(ta::getExpressionType(*node)->getTag(), KelvType::Error);

  auto parameter = creator().createGenericParameter(id("T", false), {});
  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::GenericParameterKind, "T", parameter.get());
  // Entries belong to a node and are looked up by the generic parameter's node. A lookup before
  // the store answers null rather than failing.
  EXPECT_EQ(ta::lookupFunctionInfoEntry(*node, *parameter), nullptr);
  ta::storeFunctionInfoEntry(*node, *parameter, symbol);
  EXPECT_EQ(ta::lookupFunctionInfoEntry(*node, *parameter), symbol);
  EXPECT_FALSE(ta::hasOrigMemberedExpressionType(*node));
}

}  // namespace
}  // namespace kelv::parser
