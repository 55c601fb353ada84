/*
 * Writes syntax trees to a compact binary archive and rebuilds them from a stream or from memory.
 * One set of field functions describes each node class; Writer and Reader both offer the
 * operations those functions call, so a single description serves both directions. Reader takes
 * its raw values from StreamSource or MemorySource, which decode the same bytes, and adds the
 * checks on depth, kinds and lengths as well as the optional parent links. Since the format
 * carries no field names or tags, the order of the calls is the format: both sides must make the
 * same calls in the same order.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/string.hpp>

#include "parser/ast/nodes.h"
#include "parser/serial/ast_serializer.h"

namespace kelv::parser::serial {

namespace {

// Loaded trees are walked recursively by every later pass, so a corrupted archive must not
// build one deep enough to exhaust the stack. The library's trees are some 25 levels deep,
// and the build step reads its archive back, so a deeper library fails the build.
constexpr std::uint32_t kMaxDepth = 512;

// Texts longer than this are checked against the bytes left before memory is reserved for
// them, so a corrupted length cannot ask for gigabytes.
constexpr std::uint64_t kUncheckedLength = 1u << 16;

using OptionalRecords = std::unique_ptr<GenericParameterList>;

// The article is part of the result because throwMisfit puts it straight into its sentence, as in
// "cannot stand in an expression field". A field type not listed here is reported as "a node".
template <typename T>
const char* fieldClassName() {
  if constexpr (std::is_same_v<T, Expression>) return "an expression";
  if constexpr (std::is_same_v<T, Statement>) return "a statement";
  if constexpr (std::is_same_v<T, Type>) return "a type";
  if constexpr (std::is_same_v<T, Parameter>) return "a parameter";
  return "a node";
}

// Out of line, so that the recursive readers keep small stack frames.
[[noreturn, gnu::noinline]] void throwInvalidKind(std::uint64_t kind) {
  throw cereal::Exception("Invalid node kind " + std::to_string(kind) + " in syntax tree archive");
}

[[noreturn, gnu::noinline]] void throwLinkKind(std::uint64_t kind) {
  throw cereal::Exception("Unexpected node kind " + std::to_string(kind) +
                          " (FunctionDeclarationLink) in syntax tree archive");
}

[[noreturn, gnu::noinline]] void throwTooDeep() {
  throw cereal::Exception("Syntax tree archive nests nodes deeper than " + std::to_string(kMaxDepth));
}

const char* kindName(std::uint64_t kind);

[[noreturn, gnu::noinline]] void throwMisfit(std::uint64_t kind, const char* field) {
  throw cereal::Exception("Node kind " + std::to_string(kind) + " (" + kindName(kind) + ") cannot stand in " + field +
                          " field of a syntax tree archive");
}

// The cases come from the same list as the reading and writing switches, so a kind added there
// gets its name here too. A number outside the list gives "none".
const char* kindName(std::uint64_t kind) {
  switch (kind) {
#define KELV_KIND_NAME(Name, number, Category) \
  case number:                                 \
    return #Name;
    KELV_NODE_KINDS(KELV_KIND_NAME)
#undef KELV_KIND_NAME
  }
  return "none";
}

// The fields of each node class in archive order, one function per field layout. The same
// function drives writing and reading, so the two sides cannot disagree.
template <typename IO>
void fields(IO& io, Program& n) {
  // The path is a shared pointer, and cereal recognises repeats by the object pointed to, not by
  // its text. Programs that share one string object store it once and share one string again after
  // loading.
  io.path(n.path);
  io.nodes(n.body);
}
template <typename IO>
void fields(IO& io, Identifier& n) {
  // Reordering, adding or removing a call in any of these functions changes the archive format.
  // Archives written before such a change then have to be written anew, because nothing in the
  // bytes tells the reader which layout it has met.
  io.flag(n.isReference);
  io.text(n.name);
}
template <typename IO>
void fields(IO& io, IdentifierType& n) {
  io.flag(n.keyword);
  io.flag(n.member);
  io.text(n.name);
}
template <typename IO>
void fields(IO& io, MemberedType& n) {
  // A node field may hold any class derived from its type, so its kind number is archived. A
  // record field has the one class its declaration names and stores no kind. Switching a field
  // between the two therefore changes the bytes.
  io.node(n.base);
  io.record(n.member);
}
template <typename IO>
void fields(IO& io, ArrayType& n) {
  io.node(n.elementType);
  io.number(n.dimensions);
  io.number(n.variance);
}
template <typename IO>
void fields(IO& io, CallbackType& n) {
  io.node(n.returnType);
  io.nodes(n.cbParams);
  io.records(n.paramNames);
  io.index(n.variadicIndex);
}
// Shared by two classes that have the same member names; the template needs no common base class
// for them.
template <typename IO, typename T>
void genericInstantiationFields(IO& io, T& n) {
  io.node(n.base);
  io.nodes(n.genericArguments);
  io.numbers(n.variances);
}
template <typename IO>
void fields(IO& io, GenericInstantiationType& n) {
  genericInstantiationFields(io, n);
}
template <typename IO>
void fields(IO& io, GenericInstantiation& n) {
  genericInstantiationFields(io, n);
}
template <typename IO>
void fields(IO& io, BlockStatement& n) {
  io.nodes(n.body);
}
template <typename IO>
void fields(IO& io, FormalParameter& n) {
  io.node(n.type);
  io.record(n.name);
  io.flag(n.variadic);
}
template <typename IO>
void fields(IO& io, GenericParameter& n) {
  io.record(n.name);
  io.nodes(n.constraints);
}
template <typename IO>
void fields(IO& io, DocComment& n) {
  io.text(n.text);
}
template <typename IO>
void fields(IO& io, ExpressionStatement& n) {
  io.node(n.expression);
}
template <typename IO>
void fields(IO& io, ForHeaderStatement& n) {
  io.node(n.expression);
}
template <typename IO>
void fields(IO& io, GroupExpression& n) {
  io.node(n.expression);
}
template <typename IO>
void fields(IO& io, IfStatement& n) {
  io.node(n.test);
  io.node(n.consequent);
  io.node(n.alternate);
}
template <typename IO>
void fields(IO& io, ConditionalExpression& n) {
  io.node(n.test);
  io.node(n.consequent);
  io.node(n.alternate);
}
template <typename IO>
void fields(IO& io, LabeledStatement& n) {
  io.record(n.label);
  io.node(n.body);
}
template <typename IO>
void fields(IO& io, BreakStatement& n) {
  io.record(n.label);
}
template <typename IO>
void fields(IO& io, ContinueStatement& n) {
  io.record(n.label);
}
template <typename IO>
void fields(IO& io, WithStatement& n) {
  io.node(n.object);
  io.node(n.body);
}
template <typename IO>
void fields(IO& io, WhileStatement& n) {
  io.node(n.test);
  io.node(n.body);
}
template <typename IO>
void fields(IO& io, DoWhileStatement& n) {
  // The body comes before the test, the reverse of WhileStatement. Both orders are part of the
  // format.
  io.node(n.body);
  io.node(n.test);
}
template <typename IO>
void fields(IO& io, ForStatement& n) {
  io.node(n.init);
  io.node(n.test);
  io.node(n.update);
  io.node(n.body);
}
template <typename IO>
void fields(IO& io, ForEach& n) {
  io.node(n.left);
  io.node(n.right);
  io.node(n.body);
}
template <typename IO>
void fields(IO& io, ForInStatement& n) {
  // The cast selects the overload for the base class. Without it the call would choose this same
  // function again and recurse without end.
  fields(io, static_cast<ForEach&>(n));
}
template <typename IO>
void fields(IO& io, ForEachStatement& n) {
  fields(io, static_cast<ForEach&>(n));
}
template <typename IO>
void fields(IO& io, SwitchCase& n) {
  io.node(n.test);
  io.nodes(n.consequent);
}
template <typename IO>
void fields(IO& io, SwitchStatement& n) {
  io.node(n.discriminant);
  io.records(n.cases);
}
template <typename IO>
void fields(IO& io, ReturnStatement& n) {
  io.node(n.argument);
}
template <typename IO>
void fields(IO& io, ThrowStatement& n) {
  io.node(n.argument);
}
template <typename IO>
void fields(IO& io, CatchClause& n) {
  io.record(n.param);
  io.record(n.body);
}
template <typename IO>
void fields(IO& io, TryStatement& n) {
  io.record(n.block);
  io.records(n.handlers);
  io.record(n.finalizer);
}
template <typename IO>
void fields(IO& io, GlrForkStatement& n) {
  io.nodes(n.cases);
}
template <typename IO>
void fields(IO& io, GlrForkExpression& n) {
  io.nodes(n.cases);
}
template <typename IO>
void fields(IO& io, EnumDeclaration& n) {
  io.record(n.name);
  io.node(n.type);
  io.records(n.members);
}
template <typename IO, typename T>
void declaratorFields(IO& io, T& n) {
  io.record(n.name);
  io.node(n.init);
}
template <typename IO>
void fields(IO& io, Enumerator& n) {
  declaratorFields(io, n);
}
template <typename IO>
void fields(IO& io, VariableDeclarator& n) {
  declaratorFields(io, n);
}
template <typename IO>
void fields(IO& io, ExternalDeclarator& n) {
  declaratorFields(io, n);
}
template <typename IO>
void fields(IO& io, Structure& n) {
  io.record(n.name);
  io.nodes(n.body);
  io.nodes(n.inherits);
  io.optionalRecords(n.genericParams);
}
template <typename IO>
void fields(IO& io, ClassDeclaration& n) {
  // As with ForEach, the cast leads to the base class's layout. A field added to Structure thus
  // enters the archives of classes and interfaces alike.
  fields(io, static_cast<Structure&>(n));
}
template <typename IO>
void fields(IO& io, InterfaceDeclaration& n) {
  fields(io, static_cast<Structure&>(n));
}
template <typename IO>
void fields(IO& io, ConstructorDeclaration& n) {
  io.nodes(n.params);
  io.record(n.body);
}
// The parameter type Modifier<T> lets the compiler deduce T from the base class of each of the
// three modifier classes, so one layout covers modified statements, expressions and parameters.
template <typename IO, typename T>
void modifierFields(IO& io, Modifier<T>& n) {
  io.number(n.modifier);
  io.node(n.modified);
}
template <typename IO>
void fields(IO& io, StatementModifier& n) {
  modifierFields(io, n);
}
template <typename IO>
void fields(IO& io, ExpressionModifier& n) {
  modifierFields(io, n);
}
template <typename IO>
void fields(IO& io, ParameterModifier& n) {
  modifierFields(io, n);
}
template <typename IO>
void fields(IO& io, ModuleDeclaration& n) {
  io.flag(n.synthesized);
  io.record(n.name);
  io.nodes(n.body);
}
template <typename IO>
void fields(IO& io, Function& n) {
  io.node(n.returnType);
  io.record(n.name);
  io.nodes(n.params);
  io.optionalRecords(n.genericParams);
  // This list is archived for each function, but the parent links made while reading treat the
  // optional lists of a FunctionExpression differently; see Reader::optionalRecords.
  io.optionalRecords(n.externalGenericConstraints);
  io.record(n.body);
}
template <typename IO>
void fields(IO& io, FunctionDeclaration& n) {
  fields(io, static_cast<Function&>(n));
}
template <typename IO>
void fields(IO& io, FunctionExpression& n) {
  fields(io, static_cast<Function&>(n));
}
template <typename IO>
void fields(IO& io, VariableDeclaration& n) {
  io.records(n.declarations);
  io.node(n.type);
}
template <typename IO>
void fields(IO& io, VariableStatement& n) {
  io.record(n.declaration);
}
template <typename IO>
void fields(IO& io, ExternalStatement& n) {
  io.records(n.declarations);
}
template <typename IO>
void fields(IO& io, ImportStatement& n) {
  io.node(n.name);
}
template <typename IO>
void fields(IO& io, ExportStatement& n) {
  io.node(n.name);
}
template <typename IO>
void fields(IO& io, CastExpression& n) {
  io.node(n.type);
  io.node(n.expression);
}
template <typename IO>
void fields(IO& io, ArrayExpression& n) {
  io.nodes(n.elements);
}
template <typename IO>
void fields(IO& io, SequenceExpression& n) {
  io.nodes(n.expressions);
}
template <typename IO>
void fields(IO& io, Property& n) {
  // This kind is a text of the property itself and has nothing to do with the node kind number
  // that Writer::node archives.
  io.text(n.kind);
  io.node(n.key);
  io.node(n.value);
}
template <typename IO>
void fields(IO& io, ObjectExpression& n) {
  io.records(n.properties);
}
template <typename IO>
void fields(IO& io, UnaryExpression& n) {
  io.number(n.op);
  io.node(n.argument);
}
template <typename IO, typename T>
void binaryFields(IO& io, T& n) {
  io.number(n.op);
  io.node(n.left);
  io.node(n.right);
}
template <typename IO>
void fields(IO& io, BinaryExpression& n) {
  binaryFields(io, n);
}
template <typename IO>
void fields(IO& io, AssignmentExpression& n) {
  binaryFields(io, n);
}
template <typename IO>
void fields(IO& io, LogicalExpression& n) {
  binaryFields(io, n);
}
template <typename IO>
void fields(IO& io, UpdateExpression& n) {
  io.number(n.op);
  io.node(n.argument);
  io.flag(n.prefix);
}
template <typename IO, typename T>
void callFields(IO& io, T& n) {
  io.node(n.callee);
  io.nodes(n.arguments);
}
template <typename IO>
void fields(IO& io, CallExpression& n) {
  callFields(io, n);
}
template <typename IO>
void fields(IO& io, NewExpression& n) {
  callFields(io, n);
}
template <typename IO>
void fields(IO& io, MemberExpression& n) {
  io.node(n.object);
  io.node(n.property);
  io.flag(n.computed);
  io.flag(n.optional);
}
template <typename IO>
void fields(IO& io, RegExpLiteral& n) {
  io.text(n.pattern);
  io.text(n.flags);
}
template <typename IO, typename T>
void quotedLiteralFields(IO& io, T& n) {
  io.text(n.raw);
  io.text(n.value);
}
template <typename IO>
void fields(IO& io, StringLiteral& n) {
  quotedLiteralFields(io, n);
}
template <typename IO>
void fields(IO& io, CharLiteral& n) {
  quotedLiteralFields(io, n);
}
template <typename IO>
void fields(IO& io, NumericLiteral& n) {
  // The number stays text in the archive, so a load converts nothing and cannot round it.
  io.text(n.value);
  io.text(n.suffix);
}
template <typename IO>
void fields(IO& io, BooleanLiteral& n) {
  io.flag(n.value);
}
template <typename IO>
void fields(IO& io, RawExpression& n) {
  io.text(n.code);
}
template <typename IO>
void fields(IO& io, NullableType& n) {
  io.node(n.type);
}
template <typename IO>
void fields(IO& io, ExistentType& n) {
  io.node(n.type);
}
// Classes without archived fields.
#define KELV_NO_FIELDS(Name) \
  template <typename IO>     \
  void fields(IO&, Name&) {}
// The writer's switch calls fields for each class in the node kind list, so even a class with
// nothing to store needs an overload to compile. Held in a node field, such a node takes 9 bytes:
// one for presence and eight for its kind.
KELV_NO_FIELDS(EmptyStatement)
KELV_NO_FIELDS(WrongStatement)
KELV_NO_FIELDS(DebuggerStatement)
KELV_NO_FIELDS(ThisExpression)
KELV_NO_FIELDS(SuperExpression)
KELV_NO_FIELDS(NullLiteral)
KELV_NO_FIELDS(UndefinedLiteral)
KELV_NO_FIELDS(IllegalExpression)
KELV_NO_FIELDS(FunctionDeclarationLink)  // refused on both sides before this is reached
#undef KELV_NO_FIELDS

}  // namespace

// ---- writing -------------------------------------------------------------------------------

namespace {

// The writing side of the fields functions. Optional things start with a presence byte and lists
// start with a 64-bit count, so the reader knows what follows without any closing marks. When
// names are wanted, it also records them in the order in which it writes them.
class Writer {
 public:
  explicit Writer(std::ostream& out, ArchiveNames* names = nullptr) : archive_(out), names_(names) {}

  // An absent program is kept as a single 0 byte, so the positions in the list survive a round
  // trip.
  void write(const std::vector<std::unique_ptr<Program>>& programs) {
    archive_(cereal::make_size_tag(static_cast<cereal::size_type>(programs.size())));
    for (const auto& program : programs) {
      // The fields functions take mutable references for the reader's sake; nothing is changed.
      record(const_cast<std::unique_ptr<Program>&>(program));
    }
  }

  // Stored as one byte of 0 or 1, whatever size bool has on the platform.
  void flag(bool& value) { archive_(static_cast<std::uint8_t>(value ? 1 : 0)); }
  void number(std::uint32_t& value) { archive_(value); }
  // A negative index survives the unsigned detour: -1 is stored as 64 set bits and Reader::index
  // casts it back to -1.
  void index(std::int64_t& value) { archive_(static_cast<std::uint64_t>(value)); }
  void text(std::string& value) { archive_(value); }
  // An atom has the same bytes as a plain string, its length and then its characters. Only atoms
  // are noted as names, and the reader likewise consults the name table only for atoms; noting
  // plain strings too would put the two out of step.
  void text(common::Atom& value) {
    archive_(value.str());
    if (names_) noteName(value.str());
  }
  // Here cereal writes a 32-bit id: 0 for a null pointer, an id with its top bit set and then the
  // text at the first use, and the bare id at later uses. Reader::path decodes exactly this by
  // hand.
  void path(std::shared_ptr<std::string>& value) { archive_(value); }

  void numbers(std::vector<std::uint32_t>& values) {
    archive_(cereal::make_size_tag(static_cast<cereal::size_type>(values.size())));
    for (auto value : values) archive_(value);
  }

  // Writes a presence byte, the 64-bit kind and then the fields of the actual class. The kind
  // decides which class the reader creates, so it has to come before the fields.
  template <typename T>
  void node(std::unique_ptr<T>& field) {
    if (!field) {
      archive_(std::uint8_t{0});
      return;
    }
    Node& n = *field;
    // The check precedes the node's own bytes, but whatever was written before it is already in
    // the stream. After this exception the output is not a complete archive.
    if (n.kind == NodeKind::FunctionDeclarationLink) {
      throw cereal::Exception(
          "Cannot write a FunctionDeclarationLink: it refers to a declaration outside the archived tree");
    }
    archive_(std::uint8_t{1});
    archive_(static_cast<std::uint64_t>(n.kind));
    switch (n.kind) {
#define KELV_WRITE_KIND(Name, number, Category) \
  case number:                                  \
    fields(*this, static_cast<Name&>(n));       \
    return;
      KELV_NODE_KINDS(KELV_WRITE_KIND)
#undef KELV_WRITE_KIND
    }
  }

  template <typename T>
  void nodes(std::vector<std::unique_ptr<T>>& list) {
    archive_(cereal::make_size_tag(static_cast<cereal::size_type>(list.size())));
    for (auto& element : list) node(element);
  }

  // The class is known from the field, so only the presence byte precedes the fields.
  template <typename T>
  void record(std::unique_ptr<T>& field) {
    archive_(static_cast<std::uint8_t>(field ? 1 : 0));
    if (field) fields(*this, *field);
  }

  template <typename T>
  void records(std::vector<std::unique_ptr<T>>& list) {
    archive_(cereal::make_size_tag(static_cast<cereal::size_type>(list.size())));
    for (auto& element : list) record(element);
  }

  // Keeps a missing list apart from an empty one: the former is a single 0 byte, the latter a 1
  // followed by a count of zero.
  void optionalRecords(OptionalRecords& list) {
    archive_(static_cast<std::uint8_t>(list ? 1 : 0));
    if (list) records(*list);
  }

 private:
  // A new name gets the current length of the distinct list as its number, which is the index it
  // is then pushed to. Names a, b, a give the distinct list a, b and the order 0, 1, 0.
  void noteName(const std::string& name) {
    auto [slot, added] = numbers_.try_emplace(name, static_cast<std::uint32_t>(names_->distinct.size()));
    if (added) names_->distinct.push_back(name);
    names_->order.push_back(slot->second);
  }

  // Values go out in the machine's own byte order, and both sources read them that way, so writer
  // and reader must run on machines of the same byte order.
  cereal::BinaryOutputArchive archive_;
  // Borrowed from the caller; null when no names are wanted.
  ArchiveNames* names_;
  // Looked up, never iterated.
  std::unordered_map<std::string, std::uint32_t> numbers_;
};

// ---- reading -------------------------------------------------------------------------------

[[noreturn, gnu::noinline]] void throwShortRead(std::uint64_t asked, std::uint64_t obtained) {
  throw cereal::Exception("Failed to read " + std::to_string(asked) + " bytes from input stream! Read " +
                          std::to_string(obtained));
}

[[noreturn, gnu::noinline]] void throwUnknownPath(std::uint32_t id) {
  throw cereal::Exception("Error while trying to deserialize a smart pointer. Could not find id " + std::to_string(id));
}

// The archive's values read by cereal's binary archive from a stream.
class StreamSource {
 public:
  // Measures where the stream ends so that remaining() can judge lengths, then returns to the
  // start position, from which the archive is read. If the position or the end cannot be told,
  // end_ keeps its maximum and the length checks let everything pass; short reads are then found
  // by cereal.
  explicit StreamSource(std::istream& in) : in_(in), archive_(in) {
    const auto start = in.tellg();
    if (start == std::istream::pos_type(-1)) return;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(start);
    if (end != std::istream::pos_type(-1) && end >= start) end_ = static_cast<std::uint64_t>(end);
  }

  template <typename T>
  T fixed() {
    T value = 0;
    archive_(value);
    return value;
  }

  std::uint64_t size() {
    cereal::size_type value = 0;
    archive_(cereal::make_size_tag(value));
    return value;
  }

  // The caller has checked a long length against the bytes left.
  void text(std::string& value, std::uint64_t length) {
    value.resize(static_cast<std::size_t>(length));
    archive_(cereal::binary_data(value.data(), static_cast<std::size_t>(length)));
  }

  // The scratch string is reused for each name, so its capacity carries over and most names need
  // no new buffer.
  common::Atom atom(std::uint64_t length) {
    text(scratch_, length);
    return common::Atom(std::string_view(scratch_));
  }

  // Uses the registry inside cereal's archive: id 0 gives a null pointer and an id not registered
  // before throws.
  std::shared_ptr<std::string> knownPath(std::uint32_t id) {
    return std::static_pointer_cast<std::string>(archive_.getSharedPointer(id));
  }
  void enterPath(std::uint32_t id, const std::shared_ptr<std::string>& path) {
    archive_.registerSharedPointer(id, path);
  }

  // An unknown position counts as unlimited, and a position at or past the end gives 0 instead of
  // wrapping around to a huge number.
  std::uint64_t remaining() {
    const auto position = in_.tellg();
    if (position == std::istream::pos_type(-1)) return std::numeric_limits<std::uint64_t>::max();
    const auto here = static_cast<std::uint64_t>(position);
    return here < end_ ? end_ - here : 0;
  }

 private:
  std::istream& in_;
  std::string scratch_;
  cereal::BinaryInputArchive archive_;
  std::uint64_t end_ = std::numeric_limits<std::uint64_t>::max();
};

// Copying with memcpy permits addresses that are not aligned for the word, which is the normal
// case inside a text.
template <typename Word>
Word loadWord(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof(Word));
  return word;
}

// Whether two texts are the same, by a few word loads: names are short, and each name read
// from the table is checked against the bytes, where a library call would cost more than the
// comparison.
bool sameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    // The loop stops before the last 8 bytes, and one load that ends exactly at the end covers the
    // rest, overlapping if need be. For 20 bytes it compares offsets 0 and 8, then the final load
    // takes bytes 12 to 19. For 8 bytes the loop does not run at all.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (loadWord<std::uint64_t>(p + i) != loadWord<std::uint64_t>(q + i)) return false;
    }
    return loadWord<std::uint64_t>(p + n - 8) == loadWord<std::uint64_t>(q + n - 8);
  }
  if (n >= 4) {
    // Two overlapping loads cover 4 to 7 bytes: for a length of 5 they take bytes 0 to 3 and 1 to
    // 4.
    return loadWord<std::uint32_t>(p) == loadWord<std::uint32_t>(q) &&
           loadWord<std::uint32_t>(p + n - 4) == loadWord<std::uint32_t>(q + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return false;
  }
  return true;
}

// The same values read in place from bytes in memory (the embedded library): no stream
// call per value, and names are interned straight from the bytes. The failures are
// cereal's, word for word.
class MemorySource {
 public:
  // The bytes are borrowed and must stay in place until the read is done.
  MemorySource(const char* data, std::size_t size) : cursor_(data), end_(data + size) {}

  // Each distinct name is interned once, in the order the bytes would intern them.
  MemorySource(const char* data, std::size_t size, const ArchiveNameTable& names) : MemorySource(data, size) {
    order_ = names.order;
    orderSize_ = names.orderSize;
    atoms_.reserve(names.count);
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < names.count; ++i) {
      const std::uint32_t end = names.ends[i];
      // Ends must not decrease, or the unsigned length would wrap around. With ends 3, 7, 5 the
      // third name would end before its start at 7. Setting the order's size to 0 switches the
      // table off, so that all names are read from the bytes.
      if (end < start) {
        orderSize_ = 0;
        break;
      }
      atoms_.emplace_back(std::string_view(names.text + start, end - start));
      start = end;
    }
  }

  template <typename T>
  T fixed() {
    T value;
    // Values follow one another without padding, so they may be unaligned and are copied out, not
    // read through a cast pointer.
    std::memcpy(&value, advance(sizeof(T)), sizeof(T));
    return value;
  }

  std::uint64_t size() { return fixed<std::uint64_t>(); }

  void text(std::string& value, std::uint64_t length) {
    const char* start = advance(length);
    value.assign(start, static_cast<std::size_t>(length));
  }

  common::Atom atom(std::uint64_t length) {
    // The cursor moves past the name's bytes even when the atom comes from the table, since the
    // next value starts behind them.
    const char* start = advance(length);
    const std::string_view text(start, static_cast<std::size_t>(length));
    if (next_ < orderSize_) {
      const std::uint16_t number = order_[next_++];
      // Both the number and the text are checked, so a wrong entry costs only speed. After the
      // first mismatch the remaining entries are not tried.
      if (number < atoms_.size() && sameText(atoms_[number].str(), text)) return atoms_[number];
      orderSize_ = 0;  // the table has lost step with the bytes
    }
    return common::Atom(text);
  }

  std::shared_ptr<std::string> knownPath(std::uint32_t id) {
    if (id == 0) return nullptr;
    const auto found = paths_.find(id);
    if (found == paths_.end()) throwUnknownPath(id);
    return found->second;
  }
  void enterPath(std::uint32_t id, const std::shared_ptr<std::string>& path) {
    // The first use of a path carries an id with the top bit set, later uses the bare id. Storing
    // 0x80000001 under 1 lets knownPath(1) find it.
    paths_[id & ~cereal::detail::msb_32bit] = path;
  }

  std::uint64_t remaining() const { return static_cast<std::uint64_t>(end_ - cursor_); }

 private:
  // The start of the next `count` bytes, which are then behind the cursor.
  const char* advance(std::uint64_t count) {
    // The count is compared with the bytes left before the cursor moves. Adding an unchecked count
    // to the pointer first could carry it past the end of the buffer.
    if (count > remaining()) shortRead(count);
    const char* start = cursor_;
    cursor_ += count;
    return start;
  }

  [[noreturn, gnu::noinline]] void shortRead(std::uint64_t count) {
    const std::uint64_t left = remaining();
    // The bytes left are counted first, for the message; the cursor then stands at the end, as if
    // the partial read had consumed them.
    cursor_ = end_;
    throwShortRead(count, left);
  }

  // Stays between the start of the data and end_, because advance is checked and shortRead stops
  // at the end. The subtraction in remaining() relies on this.
  const char* cursor_;
  const char* end_;
  // The table's names as atoms and the number of each name read; none without a table.
  std::vector<common::Atom> atoms_;
  // Borrowed from the table. An orderSize_ of 0 means that names come from the bytes, either
  // because no table was given or because it was given up.
  const std::uint16_t* order_ = nullptr;
  std::size_t orderSize_ = 0;
  std::size_t next_ = 0;
  // The archive's shared paths by id; looked up, never iterated.
  std::unordered_map<std::uint32_t, std::shared_ptr<std::string>> paths_;
};

// With `linkParents`, each node read names the node that holds it as parent, exactly as
// the post-deserialization walk would link it afterwards: the generic parameter lists of a
// function expression are not its children, so they and everything below them stay
// unlinked. Linking while the holder is at hand saves a second walk over cold nodes.
template <typename Source>
class Reader {
 public:
  // The source is borrowed and has to outlive the reader. One reader serves one archive.
  Reader(Source& source, bool linkParents) : source_(source), linking_(linkParents) {}

  // No node holds a program, so when linking is on its parent is set to null.
  std::vector<std::unique_ptr<Program>> read() {
    std::vector<std::unique_ptr<Program>> programs;
    const std::uint64_t count = size();
    programs.reserve(reservable(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      programs.emplace_back();
      record(programs.back());
    }
    return programs;
  }

  void flag(bool& value) { value = byte() != 0; }
  void number(std::uint32_t& value) { value = source_.template fixed<std::uint32_t>(); }
  void index(std::int64_t& value) { value = static_cast<std::int64_t>(source_.template fixed<std::uint64_t>()); }

  void text(std::string& value) { source_.text(value, textLength()); }

  // Names are interned in the current compilation's table.
  void text(common::Atom& value) { value = source_.atom(textLength()); }

  // A set top bit announces a new path whose text follows; otherwise the id names a path met
  // earlier, or 0 for none. The new string is registered while still empty and filled afterwards,
  // which works because the registry shares the same string object.
  void path(std::shared_ptr<std::string>& value) {
    const std::uint32_t id = source_.template fixed<std::uint32_t>();
    if ((id & cereal::detail::msb_32bit) == 0) {
      value = source_.knownPath(id);
      return;
    }
    value = std::make_shared<std::string>();
    source_.enterPath(id, value);
    text(*value);
  }

  void numbers(std::vector<std::uint32_t>& values) {
    const std::uint64_t count = size();
    values.reserve(reservable(count / sizeof(std::uint32_t)));
    for (std::uint64_t i = 0; i < count; ++i) values.push_back(source_.template fixed<std::uint32_t>());
  }

  // Reads what Writer::node wrote. An absent node leaves the field as it was, which is null in the
  // freshly made nodes and list entries that the reader passes in.
  template <typename T>
  void node(std::unique_ptr<T>& field) {
    if (byte() == 0) return;
    const std::uint64_t kind = source_.template fixed<std::uint64_t>();
    Depth depth(*this);
    // The switch takes the full 64-bit number instead of a NodeKind, so a damaged value outside
    // the list falls through to the error below and is not cut down to some valid kind.
    switch (kind) {
#define KELV_READ_KIND(Name, number, Category) \
  case number:                                 \
    field = make<T, Name>(kind);               \
    return;
      KELV_NODE_KINDS(KELV_READ_KIND)
#undef KELV_READ_KIND
    }
    throwInvalidKind(kind);
  }

  // Each entry is appended as null and then filled in place. The reference stays valid while the
  // node is read, because the nodes inside it go into lists of their own.
  template <typename T>
  void nodes(std::vector<std::unique_ptr<T>>& list) {
    const std::uint64_t count = size();
    list.reserve(reservable(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      list.emplace_back();
      node(list.back());
    }
  }

  template <typename T>
  void record(std::unique_ptr<T>& field) {
    if (byte() == 0) return;
    // Records count towards the depth just as nodes do, so a chain that alternates between the two
    // cannot slip past the limit.
    Depth depth(*this);
    field = std::make_unique<T>();
    // Something that is not a Node has no parent field and does not become a holder; nodes inside
    // it are linked to the nearest node around it.
    if constexpr (std::is_base_of_v<Node, T>) {
      Holding holding(*this, *field, false);
      fields(*this, *field);
    } else {
      fields(*this, *field);
    }
  }

  template <typename T>
  void records(std::vector<std::unique_ptr<T>>& list) {
    const std::uint64_t count = size();
    list.reserve(reservable(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      list.emplace_back();
      record(list.back());
    }
  }

  void optionalRecords(OptionalRecords& list) {
    if (byte() == 0) return;
    list = std::make_unique<GenericParameterList>();
    if (!notChildren_) {
      records(*list);
      return;
    }
    // Linking is switched off for everything below the lists, however deep. The earlier value is
    // restored instead of plain true, since this function expression may itself sit inside a list
    // for which linking is already off.
    const bool linking = linking_;
    linking_ = false;
    records(*list);
    linking_ = linking;
  }

 private:
  // Makes a node just read the holder of the nodes read inside it.
  struct Holding {
    Holding(Reader& r, Node& node, bool listsAreNotChildren)
        : reader(r), holder(r.holder_), notChildren(r.notChildren_) {
      // The parent is taken before the node becomes the holder itself; in the other order it would
      // be its own parent.
      if (reader.linking_) node.parent = holder;
      reader.holder_ = &node;
      reader.notChildren_ = listsAreNotChildren;
    }
    // Restoring in the destructor puts the outer holder back before the next sibling is read, so
    // that siblings get the same parent.
    ~Holding() {
      reader.holder_ = holder;
      reader.notChildren_ = notChildren;
    }
    Reader& reader;
    Node* holder;
    bool notChildren;
  };

  struct Depth {
    explicit Depth(Reader& r) : reader(r) {
      // The count goes up before the comparison, so 512 nested levels are accepted and the 513th
      // throws.
      if (++reader.depth_ > kMaxDepth) throwTooDeep();
    }
    ~Depth() { --reader.depth_; }
    Reader& reader;
  };

  // A class that cannot stand in the field would be read as another class.
  template <typename T, typename N>
  std::unique_ptr<T> make(std::uint64_t kind) {
    // The choice is made at compile time for each pair of field type and node class, so a case
    // that does not fit contains only the throw. A statement kind found in an expression field is
    // thus refused before any of its fields are read.
    if constexpr (std::is_same_v<N, FunctionDeclarationLink>) {
      throwLinkKind(kind);
    } else if constexpr (std::is_base_of_v<T, N>) {
      auto created = std::make_unique<N>();
      // The node becomes the holder before its fields are read, so its children can link to it at
      // once. Its address is final by then: returning the unique pointer moves only the pointer.
      Holding holding(*this, *created, std::is_same_v<N, FunctionExpression>);
      fields(*this, *created);
      return created;
    } else {
      throwMisfit(kind, fieldClassName<T>());
    }
  }

  // Read before every node and record: kept inline.
  [[gnu::always_inline]] std::uint8_t byte() { return source_.template fixed<std::uint8_t>(); }
  std::uint64_t size() { return source_.size(); }

  // A text's length; one longer than the bytes left fails with the report of the short read
  // that would follow, before memory is reserved for it.
  std::uint64_t textLength() {
    const std::uint64_t length = size();
    // A length of 65536 is still taken unchecked and 65537 is the first to be compared. Short
    // texts avoid the call to remaining(), which asks a stream for its position.
    if (length > kUncheckedLength) {
      const std::uint64_t left = source_.remaining();
      if (length > left) throwShortRead(length, left);
    }
    return length;
  }

  // Every element takes at least one byte, so no more than the bytes left are reserved.
  std::size_t reservable(std::uint64_t count) {
    // Small counts are reserved as they stand, again without asking for the position. A damaged
    // count of 1000000 with 300 bytes left reserves 300 entries, and the read then fails when the
    // bytes run out.
    if (count <= 64) return static_cast<std::size_t>(count);
    return static_cast<std::size_t>(std::min(count, source_.remaining()));
  }

  Source& source_;
  std::uint32_t depth_ = 0;
  bool linking_;
  // The innermost node being read, which becomes the parent of the next one; null between
  // programs.
  Node* holder_ = nullptr;
  // Whether the optional lists of the node being read are outside its children.
  bool notChildren_ = false;
};

// Deduces the source's type, so each of the two sources gets its own compiled reader, without
// virtual calls per value.
template <typename Source>
std::vector<std::unique_ptr<Program>> readArchive(Source& source, bool linkParents) {
  Reader<Source> reader(source, linkParents);
  return reader.read();
}

}  // namespace

// Keeps no state between calls apart from the verbose flag. Each call builds its own writer or
// source, so path ids and name numbers start afresh for each archive.
class CerealAstSerializer final : public IAstSerializer {
 public:
  using IAstSerializer::IAstSerializer;

  void serialize(const std::vector<std::unique_ptr<Program>>& programs, std::ostream& out) override {
    Writer writer(out);
    writer.write(programs);
  }

  void serialize(const std::vector<std::unique_ptr<Program>>& programs, std::ostream& out,
                 ArchiveNames& names) override {
    // Clears what the caller passed in. Leftover entries in the order would stand before this
    // archive's first name and put the table out of step from the start.
    names = ArchiveNames();
    Writer writer(out, &names);
    writer.write(programs);
  }

  std::vector<std::unique_ptr<Program>> deserialize(std::istream& in) override {
    // The trees come back without parent links; the caller can add them with
    // createAstPostDeserialize.
    StreamSource source(in);
    return readArchive(source, false);
  }

  std::vector<std::unique_ptr<Program>> deserializeLinked(std::istream& in) override {
    StreamSource source(in);
    return readArchive(source, true);
  }

  std::vector<std::unique_ptr<Program>> deserializeLinked(const char* data, std::size_t size) override {
    MemorySource source(data, size);
    return readArchive(source, true);
  }

  std::vector<std::unique_ptr<Program>> deserializeLinked(const char* data, std::size_t size,
                                                          const ArchiveNameTable& names) override {
    // The table's names are interned here, before the first node is read, so the table must be
    // complete at this point.
    MemorySource source(data, size, names);
    return readArchive(source, true);
  }
};

}  // namespace kelv::parser::serial

namespace kelv::parser {

std::unique_ptr<IAstSerializer> createAstSerializer(bool verbose) {
  return std::make_unique<serial::CerealAstSerializer>(verbose);
}

}  // namespace kelv::parser
