#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelv::sourcemap {

// Every failure of the map: states the code generator never produces.
class SourceMapException : public std::exception {
 public:
  explicit SourceMapException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Line from 1, column from 0; the default means "no original position".
struct Position {
  std::int32_t line = 0;
  std::int32_t column = -1;
};

struct Mapping {
  Mapping() = default;
  explicit Mapping(Position generatedPosition) : generated(generatedPosition) {}
  Mapping(Position generatedPosition, Position originalPosition, std::string sourceUri, std::string nameText)
      : generated(generatedPosition),
        original(originalPosition),
        source(std::move(sourceUri)),
        name(std::move(nameText)) {}

  Position generated;
  Position original;
  std::string source;
  std::string name;
};

// A mapping as the map keeps it: source and name are indexes into the map's string sets
// (kNoString for none), so a mapping holds no text of its own.
struct StoredMapping {
  static constexpr std::int32_t kNoString = -1;

  Position generated;
  Position original;
  std::int32_t source = kNoString;
  std::int32_t name = kNoString;
};

// Strings in order of first addition, with their 0-based indexes.
class StringIndexSet {
 public:
  // Returns the text's index, new or found.
  std::size_t add(const std::string& text);
  bool has(const std::string& text) const { return index_.count(text) != 0; }
  std::size_t indexOf(const std::string& text) const;
  const std::vector<std::string>& toArray() const { return items_; }

 private:
  std::vector<std::string> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Orders stored mappings by generated position, then source text, original position and
// name text, reading the texts from the sets the indexes point into.
class MappingOrder {
 public:
  MappingOrder(const StringIndexSet& sources, const StringIndexSet& names) : sources_(&sources), names_(&names) {}
  int compare(const StoredMapping& a, const StoredMapping& b) const;

 private:
  const StringIndexSet* sources_;
  const StringIndexSet* names_;
};

// Mappings in order of addition; sorted once, on first read, only if one arrived out of order.
class MappingCollection {
 public:
  MappingCollection();
  void add(const StoredMapping& mapping, const MappingOrder& order);
  void reserve(std::size_t count) { mappings_.reserve(count); }
  const std::vector<StoredMapping>& toArray(const MappingOrder& order);

 private:
  // True when the mapping keeps the collection in order (then it becomes the last).
  bool follows(const StoredMapping& mapping, const MappingOrder& order) const;

  std::vector<StoredMapping> mappings_;
  bool sorted_ = true;
  StoredMapping last_;
};

std::string encodeBase64Vlq(std::int32_t value);
void appendBase64Vlq(std::string& text, std::int32_t value);  // the same, onto the end of text
char encodeBase64Digit(std::uint32_t digit);

// A version 3 source map written as compact JSON with base64 VLQ mappings.
class SourceMap {
 public:
  SourceMap(std::string file, std::string sourceRoot, bool skipValidation);
  SourceMap(SourceMap&& other) noexcept;
  SourceMap& operator=(SourceMap&& other) noexcept;
  SourceMap(const SourceMap&) = delete;
  SourceMap& operator=(const SourceMap&) = delete;

  // Throws SourceMapException for an invalid mapping, recording nothing.
  void addMapping(const Mapping& mapping);
  // The same without building a Mapping: the texts are read, not kept (empty for none).
  void addMapping(Position generated, Position original, const std::string& source, const std::string& name);
  // Room for this many mappings in all, when the count is known before they are added.
  void reserveMappings(std::size_t count) { mappings_.reserve(count); }
  std::string toString();

  const StringIndexSet& sources() const { return sources_; }
  const StringIndexSet& names() const { return names_; }

 private:
  std::string encodeMappings();
  MappingOrder order() const { return MappingOrder(sources_, names_); }

  std::uint32_t version_ = 3;
  std::string file_;
  std::string sourceRoot_;
  StringIndexSet sources_;
  StringIndexSet names_;
  MappingCollection mappings_;
  std::int32_t lastSource_ = StoredMapping::kNoString;  // index of the last mapping's source
  bool skipValidation_;
};

}  // namespace kelv::sourcemap
