#pragma once
#include <string>
#include <vector>

namespace kelv::sourcemap {

// A version 3 source map: the sources, their contents, names and the encoded mappings.
class SourceMap {
 public:
  SourceMap(std::string file, std::string sourceRoot, bool flag);
  SourceMap(SourceMap&&) = default;
  SourceMap& operator=(SourceMap&&) = default;

  // The JSON text of the map.
  std::string toString() const;

  std::string file;
  std::string sourceRoot;
  bool flag;
  std::vector<std::string> sources;
  std::vector<std::string> sourcesContent;
  std::vector<std::string> names;
  std::string mappings;
};

}  // namespace kelv::sourcemap
