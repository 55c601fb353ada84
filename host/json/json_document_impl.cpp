#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "json/json_document.h"
#include "json/json_printer.h"

namespace luahelm::json {
namespace {

// Counts bracket nesting outside strings, so that hostile input is refused
// before the recursive parser sees it.
bool nestingWithin(std::string_view s, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

class JsonDocumentImpl final : public IJsonDocument {
 public:
  explicit JsonDocumentImpl(std::string_view json) { setText(json); }

  std::string text() const override {
    std::string out;
    printIndented(usable(), out);
    return out;
  }

  void setText(std::string_view json) override {
    valid_ = false;
    doc_ = rapidjson::Document();
    if (json.empty()) json = "{}";
    if (!nestingWithin(json, kMaxJsonDepth)) throw JsonError("JSON text nested too deeply");
    doc_.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseFullPrecisionFlag>(json.data(),
                                                                                   json.size());
    if (doc_.HasParseError())
      throw JsonError(std::string("invalid JSON text: ") + rapidjson::GetParseError_En(doc_.GetParseError()));
    valid_ = true;
  }

  std::string textUnquoted() const override {
    const rapidjson::Value& v = usable();
    std::string out = "{";
    if (v.IsObject()) {
      for (const auto& m : v.GetObject()) {
        out += "\r\n";
        out.append(m.name.GetString(), m.name.GetStringLength());
        out += ": ";
        printCompact(m.value, out);
        out += ',';
      }
    }
    out += '}';
    return out;
  }

  std::size_t count() const override {
    const rapidjson::Value& v = usable();
    return v.IsObject() ? v.MemberCount() : 0;
  }

  void clear() override { setText("{}"); }

  void setValue(std::string_view name, const Variant& value) override {
    usable();
    if (!doc_.IsObject()) throw JsonError("the JSON document is not an object");
    auto& alloc = doc_.GetAllocator();
    rapidjson::Value v;
    switch (value.kind()) {
      case Variant::Kind::Boolean: v.SetBool(value.boolValue()); break;
      case Variant::Kind::Integer: v.SetInt64(value.intValue()); break;
      case Variant::Kind::Double: v.SetDouble(value.doubleValue()); break;
      case Variant::Kind::String:
        v.SetString(value.stringValue().data(), static_cast<rapidjson::SizeType>(value.stringValue().size()),
                    alloc);
        break;
      case Variant::Kind::Null:
      case Variant::Kind::Array: return;
    }
    auto it = findMember(name);
    if (it != doc_.MemberEnd()) {
      it->value = std::move(v);
      return;
    }
    rapidjson::Value key(name.data(), static_cast<rapidjson::SizeType>(name.size()), alloc);
    doc_.AddMember(key, v, alloc);
  }

  bool hasPath(std::string_view name) const override {
    usable();
    return doc_.IsObject() && findMember(name) != doc_.MemberEnd();
  }

  Variant getValue(std::string_view name, const Variant& fallback) const override {
    if (!hasPath(name)) return fallback;
    const rapidjson::Value& v = findMember(name)->value;
    if (v.IsBool()) return Variant::boolean(v.GetBool());
    if (v.IsInt64()) return Variant::integer(v.GetInt64());
    if (v.IsNumber()) return Variant::real(v.GetDouble());
    if (v.IsString()) return Variant::string(std::string(v.GetString(), v.GetStringLength()));
    return fallback;
  }

  Variant value(std::string_view name) const override { return getValue(name, default_); }

  const Variant& globalDefaultValue() const override { return default_; }
  void setGlobalDefaultValue(Variant value) override { default_ = std::move(value); }

 private:
  const rapidjson::Value& usable() const {
    if (!valid_) throw JsonError("the JSON document holds no valid text");
    return doc_;
  }

  // Literal comparison with the full length: names may hold any byte.
  rapidjson::Value::ConstMemberIterator findMember(std::string_view name) const {
    for (auto it = doc_.MemberBegin(); it != doc_.MemberEnd(); ++it)
      if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == name) return it;
    return doc_.MemberEnd();
  }
  rapidjson::Value::MemberIterator findMember(std::string_view name) {
    for (auto it = doc_.MemberBegin(); it != doc_.MemberEnd(); ++it)
      if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == name) return it;
    return doc_.MemberEnd();
  }

  rapidjson::Document doc_;
  bool valid_ = false;
  Variant default_;
};

}  // namespace

std::unique_ptr<IJsonDocument> makeJsonDocument(std::string_view json) {
  return std::make_unique<JsonDocumentImpl>(json);
}

}  // namespace luahelm::json
