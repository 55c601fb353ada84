#include "sourcemap/source_map.h"

#include <utility>

// JSON assertions become the map's own exception: a broken document is a state that must not occur.
#define RAPIDJSON_ASSERT_THROWS
#define RAPIDJSON_ASSERT(x) \
  ((x) ? static_cast<void>(0) : throw ::kelv::sourcemap::SourceMapException("JSON value not " #x))
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelv::sourcemap {

namespace {

bool isValid(const Mapping& m) {
  if (m.generated.line < 1 || m.generated.column < 0) return false;
  const bool noOriginal = m.original.line <= 0 && m.original.column < 0 && m.source.empty() && m.name.empty();
  const bool withOriginal = m.original.line >= 1 && m.original.column >= 0 && !m.source.empty();
  return noOriginal || withOriginal;
}

std::string describe(const Mapping& m) {
  return "Invalid mapping: { generated: {" + std::to_string(m.generated.line) + ", " +
         std::to_string(m.generated.column) + "}, source: " + m.source + ", original: {" +
         std::to_string(m.original.line) + ", " + std::to_string(m.original.column) + "},name: " + m.name + "}";
}

rapidjson::Value stringValue(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
  rapidjson::Value value;
  value.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
  return value;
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
      skipValidation_(other.skipValidation_) {
  other.sources_ = StringIndexSet();
  other.names_ = StringIndexSet();
  other.mappings_ = MappingCollection();
}

SourceMap& SourceMap::operator=(SourceMap&& other) noexcept {
  if (this != &other) {
    version_ = other.version_;
    file_ = std::move(other.file_);
    sourceRoot_ = std::move(other.sourceRoot_);
    sources_ = std::move(other.sources_);
    names_ = std::move(other.names_);
    mappings_ = std::move(other.mappings_);
    skipValidation_ = other.skipValidation_;
    other.sources_ = StringIndexSet();
    other.names_ = StringIndexSet();
    other.mappings_ = MappingCollection();
  }
  return *this;
}

void SourceMap::addMapping(const Mapping& mapping) { addMapping(Mapping(mapping)); }

void SourceMap::addMapping(Mapping&& mapping) {
  if (!skipValidation_ && !isValid(mapping)) throw SourceMapException(describe(mapping));
  if (!mapping.source.empty()) sources_.add(mapping.source);
  if (!mapping.name.empty()) names_.add(mapping.name);
  mappings_.add(std::move(mapping));
}

std::string SourceMap::encodeMappings() {
  // Read in place: encoding changes nothing, and a copy would double the map's memory.
  const std::vector<Mapping>& sorted = mappings_.toArray();
  std::int32_t previousLine = 1;
  std::int32_t previousColumn = 0;
  std::int32_t previousSource = 0;
  std::int32_t previousOriginalLine = 0;
  std::int32_t previousOriginalColumn = 0;
  std::int32_t previousName = 0;
  const std::string* lastSource = nullptr;
  std::int32_t lastSourceIndex = 0;
  std::string result;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Mapping& m = sorted[i];
    if (m.generated.line != previousLine) {
      while (previousLine < m.generated.line) {
        result += ';';
        ++previousLine;
      }
      previousLine = m.generated.line;
      previousColumn = 0;
    } else if (i > 0) {
      if (compareMappingsByGenerated(m, sorted[i - 1]) == 0) continue;
      result += ',';
    }
    result += encodeBase64Vlq(m.generated.column - previousColumn);
    previousColumn = m.generated.column;
    if (!m.source.empty()) {
      // Mappings of one source follow each other: its index is looked up once per run.
      if (!lastSource || m.source != *lastSource) {
        lastSourceIndex = static_cast<std::int32_t>(sources_.indexOf(m.source));
        lastSource = &m.source;
      }
      const std::int32_t source = lastSourceIndex;
      result += encodeBase64Vlq(source - previousSource);
      previousSource = source;
      result += encodeBase64Vlq(m.original.line - 1 - previousOriginalLine);
      previousOriginalLine = m.original.line - 1;
      result += encodeBase64Vlq(m.original.column - previousOriginalColumn);
      previousOriginalColumn = m.original.column;
    }
    if (!m.name.empty()) {
      const auto name = static_cast<std::int32_t>(names_.indexOf(m.name));
      result += encodeBase64Vlq(name - previousName);
      previousName = name;
    }
  }
  return result;
}

std::string SourceMap::toString() {
  rapidjson::Document document;
  document.SetObject();
  auto& allocator = document.GetAllocator();
  document.AddMember("version", rapidjson::Value(version_), allocator);
  if (!file_.empty()) document.AddMember("file", stringValue(file_, allocator), allocator);
  if (!sourceRoot_.empty()) document.AddMember("sourceRoot", stringValue(sourceRoot_, allocator), allocator);
  const auto addList = [&](const char* key, const StringIndexSet& set) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& item : set.toArray()) list.PushBack(stringValue(item, allocator), allocator);
    document.AddMember(rapidjson::StringRef(key), list, allocator);
  };
  addList("sources", sources_);
  addList("names", names_);
  document.AddMember("mappings", stringValue(encodeMappings(), allocator), allocator);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace kelv::sourcemap
