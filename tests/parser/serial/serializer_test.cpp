/*
 * Pins down the archive format from three sides: round trips over the whole corpus, exact bytes
 * for small trees, and the error text for damaged input or failed output. Round trips alone cannot
 * notice a reader and writer that swap two fields in the same way, so the byte tests spell out the
 * expected record by hand with Bytes. Most tests go through the helpers write and read; those that
 * care about state kept between calls or about the stream position hold on to one serializer.
 */
#include <gtest/gtest.h>
#include <cereal/details/helpers.hpp>

#include <set>
#include <sstream>
#include <streambuf>
#include <string>

#include "archive_test_support.h"
#include "corpus.h"
#include "parser/serial/ast_post_deserialize.h"
#include "tree_dump.h"

namespace kelv::parser::testing {
namespace {

// Turns the outcome into text so that a table of cases can compare it. Input that loads gives "no
// error", which then differs from the expected message; exceptions of other types pass through and
// fail the test.
std::string errorOf(const std::string& bytes) {
  try {
    read(bytes);
  } catch (const cereal::Exception& error) {
    return error.what();
  }
  return "no error";
}

// Kinds that hold no archivable class: 51 has none, 43 links outside the tree.
bool archivable(std::uint64_t kind) { return kind != 43 && kind != 51; }

TEST(SerializerRoundTrip, CorpusCoversEveryArchivableKind) {
  auto programs = CorpusBuilder::programs();
  KindCollector collector;
  for (auto& program : programs) {
    // The corpus contains a null program, and visit needs a reference.
    if (program) collector.visit(*program);
  }
  // Runs over 0 to 82 inclusive and checks both ways: an archivable kind must be present, and
  // kinds 43 and 51 must be absent. A new node class therefore needs an entry in the corpus and a
  // higher bound here.
  for (std::uint64_t kind = 0; kind <= 82; ++kind) {
    EXPECT_EQ(collector.kinds.count(kind), archivable(kind) ? 1u : 0u) << "kind " << kind;
  }
}

TEST(SerializerRoundTrip, ReadGivesTheSameTreesAndWritingThemAgainTheSameBytes) {
  const auto original = CorpusBuilder::programs();
  const std::string bytes = write(original);
  const auto loaded = read(bytes);
  // The dump compares content, so it catches a field that was lost or changed. Writing the loaded
  // trees again then shows that sharing of paths and the null entries survived as well.
  EXPECT_EQ(TreeDump::of(loaded), TreeDump::of(original));
  EXPECT_EQ(write(loaded), bytes);
}

TEST(SerializerRoundTrip, PathObjectsAreSharedAsTheyWereWritten) {
  const auto loaded = read(write(CorpusBuilder::programs()));
  ASSERT_EQ(loaded.size(), 5u);
  ASSERT_TRUE(loaded[0] && loaded[1] && loaded[4]);
  // Compares the shared pointers, not the text: both programs must hold the very same string
  // object.
  EXPECT_EQ(loaded[0]->path, loaded[1]->path);
  EXPECT_EQ(*loaded[0]->path, "/lib/a.kelv");
  // Equal text in another object stays another object.
  EXPECT_NE(loaded[4]->path, loaded[0]->path);
  EXPECT_EQ(*loaded[4]->path, "/lib/a.kelv");
  EXPECT_EQ(loaded[2]->path, nullptr);
  EXPECT_EQ(loaded[3], nullptr);
}

TEST(SerializerRoundTrip, LoadedNodesCarryNothingButTheArchivedFields) {
  auto original = CorpusBuilder::programs();
  for (auto& program : original) {
    if (!program) continue;
    // Gives each node a location, and the corpus creator has set parents, so both fields are
    // filled before writing. Finding them null after loading shows that neither goes into the
    // archive.
    forEachNode(program.get(), [](Node& n) { n.location = std::make_unique<common::SourceLocation>(); });
  }
  auto loaded = read(write(original));
  std::size_t count = 0;
  for (auto& program : loaded) {
    if (!program) continue;
    forEachNode(program.get(), [&](Node& n) {
      ++count;
      EXPECT_EQ(n.location, nullptr) << n.typeName();
      EXPECT_EQ(n.parent, nullptr) << n.typeName();
    });
  }
  // Keeps the test from passing on trees that came back nearly empty.
  EXPECT_GT(count, 200u);
}

// Path ids belong to one call. If the table outlived it, the second call would find the paths
// already known and write a bare id without the text, and that output could not be read alone.
TEST(SerializerRoundTrip, EachCallNumbersItsPathsFromOne) {
  auto serializer = createAstSerializer(false);
  const auto programs = CorpusBuilder::programs();
  std::ostringstream first(std::ios::binary), second(std::ios::binary);
  serializer->serialize(programs, first);
  serializer->serialize(programs, second);
  EXPECT_EQ(first.str(), second.str());
}

TEST(SerializerRoundTrip, ReadingStopsRightAfterTheArchive) {
  const std::string one = write(CorpusBuilder::programs());
  Programs single;
  single.push_back(CorpusBuilder::make().createProgram({}, std::make_shared<std::string>("b"), {}));
  const std::string two = write(single);
  // Two archives and some loose bytes lie in one stream. A reader that fetched more than it needs
  // would leave the position past the first archive, and the second read would start in the wrong
  // place.
  std::istringstream in(one + two + "tail", std::ios::binary);
  auto serializer = createAstSerializer(false);
  EXPECT_EQ(serializer->deserialize(in).size(), 5u);
  // The position must equal the exact size of the first archive, with nothing read ahead.
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), one.size());
  auto next = serializer->deserialize(in);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(*next[0]->path, "b");  // ids start again for the second archive
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), one.size() + two.size());
}

// ---- exact bytes ----------------------------------------------------------------------------

Programs oneProgram(OwnedList<Statement> body, std::shared_ptr<std::string> path = nullptr) {
  // Without a path the program's part before its body is short: presence byte 1, then path id 0.
  // Together with the leading program count of 1 this is the prefix the byte tests below expect.
  Programs programs;
  programs.push_back(CorpusBuilder::make().createProgram(std::move(body), std::move(path), {}));
  return programs;
}

TEST(SerializerBytes, EmptyVectorIsAZeroCount) { EXPECT_EQ(write({}), Bytes().u64(0).str()); }

TEST(SerializerBytes, ProgramsAndPaths) {
  // A path is written as a 32-bit id. The first use of an object sets the top bit and is followed
  // by the text, so id 1 appears as 0x80000001; a later use is the plain id 1 with no text; 0
  // stands for no path. The last program has equal text in another object, so it gets id 2 and
  // writes the text again.
  auto path = std::make_shared<std::string>("p.kelv");
  Programs programs;
  auto& c = CorpusBuilder::make();
  programs.push_back(c.createProgram({}, path, {}));
  programs.push_back(c.createProgram({}, path, {}));
  // A null program takes a single zero byte, with no path and no body count after it.
  programs.push_back(nullptr);
  programs.push_back(c.createProgram({}, nullptr, {}));
  programs.push_back(c.createProgram({}, std::make_shared<std::string>("p.kelv"), {}));
  const std::string expected = Bytes()
                                   .u64(5)
                                   .u8(1)
                                   .u32(0x80000001)
                                   .text("p.kelv")
                                   .u64(0)
                                   .u8(1)
                                   .u32(1)
                                   .u64(0)  // the shared object again: its id alone
                                   .u8(0)
                                   .u8(1)
                                   .u32(0)
                                   .u64(0)  // no path
                                   .u8(1)
                                   .u32(0x80000002)
                                   .text("p.kelv")
                                   .u64(0)
                                   .str();
  EXPECT_EQ(write(programs), expected);
  // Reads the bytes written by hand, so the reader is checked against the format and not just
  // against the writer.
  EXPECT_EQ(write(read(expected)), expected);
}

// A plain list is a count, with 0 for empty, so it has no absent state. A list held by pointer has
// a presence byte first: 0 when absent, or 1 and then a count of 0 when it is present but empty.
TEST(SerializerBytes, AbsentAndEmptyListsAndRecords) {
  auto& c = CorpusBuilder::make();
  OwnedList<Statement> body;
  // void f<>() where-less, without body: generic list present but empty.
  body.push_back(c.createFunctionDeclaration(CorpusBuilder::type("void", true), CorpusBuilder::name("f"), {}, nullptr,
                                             std::make_unique<GenericParameterList>()));
  body.push_back(c.createExpressionStatement(c.createFunctionExpression(nullptr, nullptr, {}, CorpusBuilder::block())));
  body.push_back(c.createSwitchStatement(CorpusBuilder::ref("s"),
                                         CorpusBuilder::list<SwitchCase>(c.createSwitchCase(nullptr, {}))));
  // Two kinds of field appear here. Where several classes may stand, the record opens with the
  // node kind, as for the return type with kind 2. Where the class is fixed, a presence byte takes
  // its place, as for the function's name, its body or a switch case. That is why the empty body
  // of the function expression is just 1 and a zero count, without the kind of a block.
  const std::string expected = Bytes()
                                   .u64(1)
                                   .u8(1)
                                   .u32(0)
                                   .u64(3)
                                   // FunctionDeclaration: return type, name, params, generics, where, body
                                   .node(42)
                                   .node(2)
                                   .u8(1)
                                   .u8(0)
                                   .text("void")
                                   .u8(1)
                                   .u8(0)
                                   .text("f")
                                   .u64(0)
                                   .u8(1)
                                   .u64(0)
                                   .u8(0)
                                   .u8(0)
                                   // anonymous FunctionExpression with an empty body
                                   .node(13)
                                   .node(59)
                                   .none()
                                   .none()
                                   .u64(0)
                                   .u8(0)
                                   .u8(0)
                                   .u8(1)
                                   .u64(0)
                                   // switch with a default case: no test, no statements
                                   .node(21)
                                   .node(1)
                                   .u8(1)
                                   .text("s")
                                   .u64(1)
                                   .u8(1)
                                   .none()
                                   .u64(0)
                                   .str();
  EXPECT_EQ(write(oneProgram(std::move(body))), expected);
  const auto loaded = read(expected);
  auto& function = static_cast<FunctionDeclaration&>(*loaded[0]->body[0]);
  ASSERT_NE(function.genericParams, nullptr);
  // An empty generic list must come back as an empty list and an absent where list as null;
  // treating the two alike would change the bytes on the next write.
  EXPECT_TRUE(function.genericParams->empty());
  EXPECT_EQ(function.externalGenericConstraints, nullptr);
  auto& expression = static_cast<ExpressionStatement&>(*loaded[0]->body[1]);
  EXPECT_EQ(static_cast<FunctionExpression&>(*expression.expression).name, nullptr);
}

TEST(SerializerBytes, FixedWidthFieldsAndFlags) {
  auto& c = CorpusBuilder::make();
  // The -1 is there to show sign extension: it must fill all 64 bits, which the expected bytes
  // give as ~0.
  auto callback = c.createCallbackType(nullptr, {}, {}, -1, nullptr);
  auto array = c.createArrayType(std::move(callback), 3, Variance::Descend);
  OwnedList<Statement> body;
  body.push_back(c.createExpressionStatement(c.createCastExpression(
      std::move(array), c.createMemberExpression(MemberExpression::Computed, CorpusBuilder::ref("a"), nullptr))));
  // Records nest in the order of the fields, so the cast is followed at once by its whole type:
  // array, then callback with its empty parts, and only then the array's own 3 and its variance,
  // Descend as 1. The cast's argument comes last. Counts take 64 bits, the array's number and the
  // variance 32 bits, and flags one byte.
  const std::string expected = Bytes()
                                   .u64(1)
                                   .u8(1)
                                   .u32(0)
                                   .u64(1)
                                   .node(13)
                                   .node(53)
                                   .node(4)
                                   .node(5)
                                   .none()
                                   .u64(0)
                                   .u64(0)
                                   .u64(~0ull)
                                   .u32(3)
                                   .u32(1)
                                   .node(70)
                                   .node(1)
                                   .u8(1)
                                   .text("a")
                                   .none()
                                   .u8(1)
                                   .u8(0)
                                   .str();
  EXPECT_EQ(write(oneProgram(std::move(body))), expected);
}

// Classes whose fields the tree model declares in another order than the archive holds them.
TEST(SerializerBytes, FieldOrderFollowsTheArchiveNotTheModel) {
  auto& c = CorpusBuilder::make();
  auto string = [](const std::string& s) { return Bytes().text(s).str(); };
  // Gives the record of a type as it stands in a field of fixed class: presence byte, keyword flag
  // 0, member flag, name. Where the field opens with node kind 2 instead, the callers cut the
  // presence byte off with substr(1).
  auto typeRecord = [&](const std::string& name, bool member) {
    return Bytes().u8(1).u8(0).u8(member ? 1 : 0).str() + string(name);
  };
  // The table is not const because the loop moves each expression out of it. Each case pairs a
  // tree with the bytes that follow the enclosing expression statement. For the update of i this
  // is kind 65, operator 1 for Decrement, the identifier record, and the prefix flag 1 at the end.
  struct {
    const char* name;
    Owned<Expression> expression;
    std::string bytes;
  } cases[] = {
      {"identifier: flag, name", CorpusBuilder::ref("x"), Bytes().node(1).u8(1).text("x").str()},
      {"string literal: raw, value", c.createStringLiteral("v", "'v'"), Bytes().node(74).text("'v'").text("v").str()},
      {"conditional: test, consequent, alternate",
       c.createConditionalExpression(CorpusBuilder::ref("t"), CorpusBuilder::ref("c"), CorpusBuilder::ref("a")),
       Bytes().node(67).node(1).u8(1).text("t").node(1).u8(1).text("c").node(1).u8(1).text("a").str()},
      {"generic instantiation: base, arguments, variances",
       c.createGenericInstantiation(CorpusBuilder::ref("f"), CorpusBuilder::list<Type>(CorpusBuilder::type("T")),
                                    {Variance::Ascend}),
       Bytes().node(52).node(1).u8(1).text("f").u64(1).node(2).str() + typeRecord("T", false).substr(1) +
           Bytes().u64(1).u32(2).str()},
      {"cast of a generic member type: base, arguments, variances; qualifier, member record",
       c.createCastExpression(
           c.createGenericInstantiationType(
               c.createMemberedType(CorpusBuilder::type("M"), c.createIdentifierType("N", false, true)), {}, {}),
           c.createThisExpression()),
       Bytes().node(53).node(6).node(3).node(2).str() + typeRecord("M", false).substr(1) + typeRecord("N", true) +
           Bytes().u64(0).u64(0).node(54).str()},
      {"update: operator, argument, prefix",
       c.createUpdateExpression(UpdateExpression::Decrement, CorpusBuilder::ref("i"), true),
       Bytes().node(65).u32(1).node(1).u8(1).text("i").u8(1).str()},
      {"object property: kind, key, value",
       c.createObjectExpression(
           CorpusBuilder::list<Property>(c.createProperty("init", CorpusBuilder::name("k"), c.createNullLiteral()))),
       Bytes().node(58).u64(1).u8(1).text("init").node(1).u8(0).text("k").node(71).str()},
  };
  for (auto& one : cases) {
    OwnedList<Statement> body;
    body.push_back(c.createExpressionStatement(std::move(one.expression)));
    // The common prefix is one program, present, without a path, holding one statement of kind 13.
    const std::string expected = Bytes().u64(1).u8(1).u32(0).u64(1).node(13).str() + one.bytes;
    EXPECT_EQ(write(oneProgram(std::move(body))), expected) << one.name;
  }
}

TEST(SerializerBytes, AnyNonZeroFlagByteReadsAsTrue) {
  // A C++ bool may hold just 0 or 1, so the reader has to test the byte against zero; copying 0x7F
  // straight into the field would leave it without a defined value.
  const std::string bytes = Bytes().u64(1).u8(1).u32(0).u64(1).node(13).node(77).u8(0x7F).str();
  const auto loaded = read(bytes);
  auto& statement = static_cast<ExpressionStatement&>(*loaded[0]->body[0]);
  EXPECT_TRUE(static_cast<BooleanLiteral&>(*statement.expression).value);
}

// ---- faults ---------------------------------------------------------------------------------

TEST(SerializerErrors, ReaderReportsEachFault) {
  // Ends where the body count should begin. The next line works on a copy, because the Bytes
  // methods append to the object they are called on, and adds a count of 1 so that the reader
  // expects one statement.
  const Bytes program = Bytes().u64(1).u8(1).u32(0);
  const Bytes body = Bytes(program).u64(1);
  // Each input is sound up to the point of one fault, so the message shows which check fired. With
  // a length of ~0 and three bytes left, the reader must report the short read, not fail on an
  // allocation of that size. Path id 2 has no top bit, so it refers back to an object that was
  // never read. The kind cases part unknown numbers (51 and 83) from a known class in a field that
  // cannot hold it, and the message names that field.
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty input", "", "Failed to read 8 bytes from input stream! Read 0"},
      {"inside a count", std::string(3, '\0'), "Failed to read 8 bytes from input stream! Read 3"},
      {"inside a path text", Bytes().u64(1).u8(1).u32(0x80000001).u64(10).str() + "abc",
       "Failed to read 10 bytes from input stream! Read 3"},
      {"huge text length", Bytes().u64(1).u8(1).u32(0x80000001).u64(~0ull).str() + "abc",
       "Failed to read 18446744073709551615 bytes from input stream! Read 3"},
      {"missing presence", Bytes(body).str(), "Failed to read 1 bytes from input stream! Read 0"},
      {"unknown path id", Bytes().u64(1).u8(1).u32(2).str(),
       "Error while trying to deserialize a smart pointer. Could not find id 2"},
      {"kind above 82", Bytes(body).node(83).str(), "Invalid node kind 83 in syntax tree archive"},
      {"kind 51", Bytes(body).node(51).str(), "Invalid node kind 51 in syntax tree archive"},
      {"link kind", Bytes(body).node(43).str(),
       "Unexpected node kind 43 (FunctionDeclarationLink) in syntax tree archive"},
      {"expression as statement", Bytes(body).node(1).str(),
       "Node kind 1 (Identifier) cannot stand in a statement field of a syntax tree archive"},
      {"program as statement", Bytes(body).node(0).str(),
       "Node kind 0 (Program) cannot stand in a statement field of a syntax tree archive"},
      {"statement as type", Bytes(body).node(45).u64(0).node(7).str(),
       "Node kind 7 (BlockStatement) cannot stand in a type field of a syntax tree archive"},
      {"type as expression", Bytes(body).node(13).node(2).str(),
       "Node kind 2 (IdentifierType) cannot stand in an expression field of a syntax tree archive"},
      {"statement as parameter", Bytes(body).node(37).u64(1).node(11).str(),
       "Node kind 11 (EmptyStatement) cannot stand in a parameter field of a syntax tree archive"},
  };
  // The full text is compared, so changing the wording of a message means changing this table.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.bytes), c.error) << c.name;
}

TEST(SerializerErrors, NestingDeeperThanTheLimitIsRefused) {
  // Builds one expression statement with the given number of nested groups of kind 60 and an
  // absent expression in the innermost one.
  auto nested = [](int groups) {
    Bytes bytes = Bytes().u64(1).u8(1).u32(0).u64(1).node(13);
    for (int i = 0; i < groups; ++i) bytes.node(60);
    return bytes.none().str();
  };
  // 600 groups pass the limit of 512 and 500 stay under it, however the enclosing program and
  // statement are counted, so the test does not depend on the exact edge.
  EXPECT_EQ(errorOf(nested(600)), "Syntax tree archive nests nodes deeper than 512");
  // Just inside the limit a tree loads, links and is freed without trouble.
  auto loaded = read(nested(500));
  createAstPostDeserialize()->run(loaded);
  // Writing nests as deeply as reading, so this also shows that the writer copes with a tree the
  // reader accepts.
  EXPECT_EQ(write(loaded), nested(500));
}

TEST(SerializerErrors, LinkNodesAreRefusedByTheWriter) {
  auto link = std::make_unique<FunctionDeclarationLink>();
  OwnedList<Statement> body;
  body.push_back(std::move(link));
  try {
    write(oneProgram(std::move(body)));
    // Without this line a writer that accepts the link would throw nothing and the test would
    // pass.
    FAIL() << "a link was written";
  } catch (const cereal::Exception& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot write a FunctionDeclarationLink: it refers to a declaration outside the archived tree");
  }
}

// Takes nothing.
class FullBuffer : public std::streambuf {
 protected:
  // Refuses both ways into a stream buffer: blocks of bytes here, single characters in overflow.
  // The writer thus sees a count of 0 whichever one it uses.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(SerializerErrors, ShortWriteIsReported) {
  FullBuffer buffer;
  std::ostream out(&buffer);
  try {
    // Even an empty vector needs its 8-byte count, so this is the smallest archive that can meet a
    // failed write.
    createAstSerializer(false)->serialize({}, out);
    FAIL() << "no error";
  } catch (const cereal::Exception& error) {
    EXPECT_STREQ(error.what(), "Failed to write 8 bytes to output stream! Wrote 0");
  }
}

TEST(SerializerErrors, SerializerStaysUsableAfterAFailedRead) {
  auto serializer = createAstSerializer(true);
  EXPECT_TRUE(serializer->verbose);
  // Announces two programs but ends after the first, so the read fails with one program already
  // built and the reader's state in use.
  std::istringstream broken(Bytes().u64(2).u8(1).u32(0).u64(0).str(), std::ios::binary);
  EXPECT_THROW(serializer->deserialize(broken), cereal::Exception);
  const std::string bytes = write(CorpusBuilder::programs());
  std::istringstream good(bytes, std::ios::binary);
  // The same serializer must begin afresh: path ids or nesting depth kept from the broken read
  // would spoil this one.
  EXPECT_EQ(serializer->deserialize(good).size(), 5u);
}

}  // namespace
}  // namespace kelv::parser::testing
