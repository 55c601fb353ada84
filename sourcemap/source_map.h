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
      : generated(generatedPosition), original(originalPosition), source(std::move(sourceUri)),
        name(std::move(nameText)) {}

  Position generated;
  Position original;
  std::string source;
  std::string name;
};

// Strings in order of first addition, with their 0-based indexes.
class StringIndexSet {
 public:
  void add(const std::string& text);
  bool has(const std::string& text) const { return index_.count(text) != 0; }
  std::size_t indexOf(const std::string& text) const;
  const std::vector<std::string>& toArray() const { return items_; }

 private:
  std::vector<std::string> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Mappings in order of addition; sorted once, on first read, only if one arrived out of order.
class MappingCollection {
 public:
  MappingCollection();
  void add(const Mapping& mapping);
  void add(Mapping&& mapping);
  void reserve(std::size_t count) { mappings_.reserve(count); }
  const std::vector<Mapping>& toArray();

 private:
  // True when the mapping keeps the collection in order (then it becomes the last).
  bool follows(const Mapping& mapping) const;

  std::vector<Mapping> mappings_;
  bool sorted_ = true;
  Mapping last_;
};

int compareMappingsByGenerated(const Mapping& a, const Mapping& b);
std::string encodeBase64Vlq(std::int32_t value);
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
  void addMapping(Mapping&& mapping);  // the same, taking the mapping's texts
  // Room for this many mappings in all, when the count is known before they are added.
  void reserveMappings(std::size_t count) { mappings_.reserve(count); }
  std::string toString();

  const StringIndexSet& sources() const { return sources_; }
  const StringIndexSet& names() const { return names_; }

 private:
  std::string encodeMappings();

  std::uint32_t version_ = 3;
  std::string file_;
  std::string sourceRoot_;
  StringIndexSet sources_;
  StringIndexSet names_;
  MappingCollection mappings_;
  bool skipValidation_;
};

}  // namespace kelv::sourcemap
