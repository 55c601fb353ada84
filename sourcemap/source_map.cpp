/*
 * Collects mappings from generated to original positions and writes them out as one JSON source
 * map. Adding a mapping validates it, unless that is switched off, and stores indexes in place of
 * its source and name. Writing builds a JSON document that refers to the map's own strings, with
 * the mappings encoded as differences between neighbours, which is why they are read in generated
 * order.
 */
#include "sourcemap/source_map.h"

#include <utility>

// JSON assertions become the map's own exception: a broken document is a state that must not occur.
#define RAPIDJSON_ASSERT_THROWS
// Has to be defined before the RapidJSON headers, which supply their own assertion only when none
// exists yet.
#define RAPIDJSON_ASSERT(x) \
  ((x) ? static_cast<void>(0) : throw ::kelv::sourcemap::SourceMapException("JSON value not " #x))
#include <rapidjson/document.h>
#include <rapidjson/writer.h>

namespace kelv::sourcemap {

namespace {

// Two shapes pass: a generated position alone, or one with a complete original position and a
// source. A name without a source fits neither and is refused.
bool isValid(Position generated, Position original, const std::string& source, const std::string& name) {
  if (generated.line < 1 || generated.column < 0) return false;
  const bool noOriginal = original.line <= 0 && original.column < 0 && source.empty() && name.empty();
  const bool withOriginal = original.line >= 1 && original.column >= 0 && !source.empty();
  return noOriginal || withOriginal;
}

std::string describe(Position generated, Position original, const std::string& source, const std::string& name) {
  return "Invalid mapping: { generated: {" + std::to_string(generated.line) + ", " + std::to_string(generated.column) +
         "}, source: " + source + ", original: {" + std::to_string(original.line) + ", " +
         std::to_string(original.column) + "},name: " + name + "}";
}

// The writer's output stream, appending to a string the caller owns.
struct StringOutput {
  using Ch = char;
  void Put(char c) { text.push_back(c); }
  void Flush() {}
  std::string& text;
};

// Strings are referenced, not copied: the map owns them for as long as the document lives.
rapidjson::Value stringValue(const std::string& text) {
  return rapidjson::Value(rapidjson::StringRef(text.data(), static_cast<rapidjson::SizeType>(text.size())));
}

}  // namespace

SourceMap::SourceMap(std::string file, std::string sourceRoot, bool skipValidation)
    : file_(std::move(file)), sourceRoot_(std::move(sourceRoot)), skipValidation_(skipValidation) {}

SourceMap::SourceMap(SourceMap&& other) noexcept
    : version_(other.version_),
      file_(std::move(other.file_)),
      sourceRoot_(std::move(other.sourceRoot_)),
      sources_(std::move(other.sources_)),
      names_(std::move(other.names_)),
      mappings_(std::move(other.mappings_)),
      lastSource_(other.lastSource_),
      skipValidation_(other.skipValidation_) {
  // A moved-from container is valid but not surely empty. The sets, the mappings and lastSource_
  // are reset together, because an index that outlived its set would make the next addMapping read
  // past the end of the source list.
  other.sources_ = StringIndexSet();
  other.names_ = StringIndexSet();
  other.mappings_ = MappingCollection();
  other.lastSource_ = StoredMapping::kNoString;
}

SourceMap& SourceMap::operator=(SourceMap&& other) noexcept {
  // Without this test a self-move would end with the resets below emptying the map.
  if (this != &other) {
    version_ = other.version_;
    file_ = std::move(other.file_);
    sourceRoot_ = std::move(other.sourceRoot_);
    sources_ = std::move(other.sources_);
    names_ = std::move(other.names_);
    mappings_ = std::move(other.mappings_);
    lastSource_ = other.lastSource_;
    skipValidation_ = other.skipValidation_;
    other.lastSource_ = StoredMapping::kNoString;
    other.sources_ = StringIndexSet();
    other.names_ = StringIndexSet();
    other.mappings_ = MappingCollection();
  }
  return *this;
}

void SourceMap::addMapping(const Mapping& mapping) {
  addMapping(mapping.generated, mapping.original, mapping.source, mapping.name);
}

void SourceMap::addMapping(Position generated, Position original, const std::string& source, const std::string& name) {
  if (!skipValidation_ && !isValid(generated, original, source, name)) {
    throw SourceMapException(describe(generated, original, source, name));
  }
  StoredMapping stored;
  stored.generated = generated;
  stored.original = original;
  // A mapping without a source leaves lastSource_ alone, so a run of one source goes on after it.
  if (!source.empty()) {
    // Mappings of one source follow each other: a run compares with the last source, not hashes.
    const auto& known = sources_.toArray();
    if (lastSource_ == StoredMapping::kNoString || known[static_cast<std::size_t>(lastSource_)] != source) {
      lastSource_ = static_cast<std::int32_t>(sources_.add(source));
    }
    stored.source = lastSource_;
  }
  if (!name.empty()) stored.name = static_cast<std::int32_t>(names_.add(name));
  mappings_.add(stored, order());
}

// Writes each field as the difference from that field's previous value; only the generated column
// starts again from 0 on a new line. For source 0, the mappings 1:0 to 1:0, 1:4 to 1:4 and 2:2 to
// 2:0 give "AAAA,IAAI;EACJ", where the last J is the original column going back from 4 to 0.
std::string SourceMap::encodeMappings() {
  // Read in place: encoding changes nothing, and a copy would double the map's memory.
  const MappingOrder mappingOrder = order();
  const std::vector<StoredMapping>& sorted = mappings_.toArray(mappingOrder);
  std::int32_t previousLine = 1;
  std::int32_t previousColumn = 0;
  std::int32_t previousSource = 0;
  std::int32_t previousOriginalLine = 0;
  std::int32_t previousOriginalColumn = 0;
  std::int32_t previousName = 0;
  std::string result;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const StoredMapping& m = sorted[i];
    if (m.generated.line != previousLine) {
      while (previousLine < m.generated.line) {
        result += ';';
        ++previousLine;
      }
      previousLine = m.generated.line;
      previousColumn = 0;
    } else if (i > 0) {
      // A mapping equal to the one before it is dropped before the comma is written, so no empty
      // segment appears.
      if (mappingOrder.compare(m, sorted[i - 1]) == 0) continue;
      result += ',';
    }
    appendBase64Vlq(result, m.generated.column - previousColumn);
    previousColumn = m.generated.column;
    // With validation on, a name comes only with a source, so a segment has one, four or five
    // fields.
    if (m.source != StoredMapping::kNoString) {
      appendBase64Vlq(result, m.source - previousSource);
      previousSource = m.source;
      // Original lines count from 1 in the map and from 0 in the encoded text.
      appendBase64Vlq(result, m.original.line - 1 - previousOriginalLine);
      previousOriginalLine = m.original.line - 1;
      appendBase64Vlq(result, m.original.column - previousOriginalColumn);
      previousOriginalColumn = m.original.column;
    }
    if (m.name != StoredMapping::kNoString) {
      appendBase64Vlq(result, m.name - previousName);
      previousName = m.name;
    }
  }
  return result;
}

std::string SourceMap::toString() {
  rapidjson::Document document;
  document.SetObject();
  auto& allocator = document.GetAllocator();
  document.AddMember("version", rapidjson::Value(version_), allocator);
  // An empty file or source root is left out altogether, while sources and names are written even
  // as empty lists.
  if (!file_.empty()) document.AddMember("file", stringValue(file_), allocator);
  if (!sourceRoot_.empty()) document.AddMember("sourceRoot", stringValue(sourceRoot_), allocator);
  const auto addList = [&](const char* key, const StringIndexSet& set) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& item : set.toArray()) list.PushBack(stringValue(item), allocator);
    document.AddMember(rapidjson::StringRef(key), list, allocator);
  };
  addList("sources", sources_);
  addList("names", names_);
  // The longest text of the map, written straight into the result: it is held twice at most.
  const std::string mappings = encodeMappings();
  // Only referenced by the document, so this string must stay alive and unchanged until Accept has
  // run.
  document.AddMember("mappings", stringValue(mappings), allocator);
  std::string text;
  // Room for the unescaped text, so that growing never holds an old and a new copy at once.
  std::size_t size = mappings.size() + file_.size() + sourceRoot_.size() + 128;
  for (const StringIndexSet* set : {&sources_, &names_}) {
    // Three more for an item's two quotes and its comma. Escaped characters can still push the
    // text past this estimate; the string then simply grows.
    for (const auto& item : set->toArray()) size += item.size() + 3;
  }
  text.reserve(size);
  StringOutput output{text};
  rapidjson::Writer<StringOutput> writer(output);
  document.Accept(writer);
  return text;
}

}  // namespace kelv::sourcemap
