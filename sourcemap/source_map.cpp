#include "sourcemap/source_map.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelv::sourcemap {

SourceMap::SourceMap(std::string fileName, std::string root, bool option)
    : file(std::move(fileName)), sourceRoot(std::move(root)), flag(option) {}

std::string SourceMap::toString() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  auto writeList = [&writer](const char* key, const std::vector<std::string>& items) {
    writer.Key(key);
    writer.StartArray();
    for (const auto& item : items) writer.String(item.c_str(), static_cast<rapidjson::SizeType>(item.size()));
    writer.EndArray();
  };
  writer.StartObject();
  writer.Key("version");
  writer.Int(3);
  writer.Key("file");
  writer.String(file.c_str(), static_cast<rapidjson::SizeType>(file.size()));
  writer.Key("sourceRoot");
  writer.String(sourceRoot.c_str(), static_cast<rapidjson::SizeType>(sourceRoot.size()));
  writeList("sources", sources);
  writeList("sourcesContent", sourcesContent);
  writeList("names", names);
  writer.Key("mappings");
  writer.String(mappings.c_str(), static_cast<rapidjson::SizeType>(mappings.size()));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace kelv::sourcemap
