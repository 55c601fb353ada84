/*
 * Holds a JSON document in RapidJSON form and converts between its members and Variants. Text
 * enters through setText, where the reader sends events to a BoundedBuilder that checks depth and
 * converts numbers before passing them on to the document. The valid_ flag is set once a parse has
 * succeeded, and reading, printing and storing go through usable(), which throws while it is
 * false. Lookups are linear scans by literal name.
 */
#include <cstdint>
#include <optional>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include "json/json_document.h"
#include "json/json_number.h"
#include "json/json_printer.h"

namespace luahelm::json {
namespace {

// Forwards the reader's events to the document while it counts nesting in
// those same events, so that no text (comments included) gets past the bound.
// Numbers arrive as their text and are converted here: the reader's own
// full-precision conversion overflows a signed int on long digit runs.
class BoundedBuilder {
 public:
  BoundedBuilder(rapidjson::Document& doc, int maxDepth) : doc_(doc), maxDepth_(maxDepth) {}

  // Int through Double complete the handler interface; with numbers parsed as strings, they arrive
  // at RawNumber instead.
  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(std::int64_t i) { return doc_.Int64(i); }
  bool Uint64(std::uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const std::optional<NumberValue> v = readNumber(std::string_view(text, length));
    if (!v) {
      failure_ = "number too big";
      // Returning false makes the reader stop with a termination error; failure_ keeps the real
      // reason for setText.
      return false;
    }
    switch (v->kind) {
      case NumberValue::Kind::Signed:
        return doc_.Int64(v->i);
      case NumberValue::Kind::Unsigned:
        return doc_.Uint64(v->u);
      case NumberValue::Kind::Real:
        return doc_.Double(v->d);
    }
    return false;
  }
  bool String(const char* s, rapidjson::SizeType length, bool copy) { return doc_.String(s, length, copy); }
  bool Key(const char* s, rapidjson::SizeType length, bool copy) { return doc_.Key(s, length, copy); }
  bool StartObject() { return enter() && doc_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) {
    // Gives back the level taken by enter(), so siblings do not add up: [[],[]] reaches depth 2,
    // not 3.
    --depth_;
    return doc_.EndObject(members);
  }
  bool StartArray() { return enter() && doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    return doc_.EndArray(elements);
  }

  // Why the reader was stopped; null when it stopped by itself.
  const char* failure() const { return failure_; }

 private:
  bool enter() {
    // Counts the new level before comparing: with a bound of 512 the 512th nested container passes
    // and the 513th stops the parse.
    if (++depth_ <= maxDepth_) return true;
    failure_ = "JSON text nested too deeply";
    return false;
  }

  rapidjson::Document& doc_;
  const int maxDepth_;
  int depth_ = 0;
  const char* failure_ = nullptr;
};

// The reader never recurses, so the nesting bound is the only limit on depth.
constexpr unsigned kParseFlags =
    rapidjson::kParseCommentsFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

class JsonDocumentImpl final : public IJsonDocument {
 public:
  explicit JsonDocumentImpl(std::string_view json) { setText(json); }

  std::string text() const override {
    std::string out;
    printIndented(usable(), out);
    return out;
  }

  std::optional<std::string> textWithin(std::size_t maxBytes, int maxDepth) const override {
    std::string out;
    // Text printed before a refusal is dropped with out, so callers do not see a partial document.
    if (!printIndentedWithin(usable(), maxBytes, maxDepth, out)) return std::nullopt;
    return out;
  }

  void setText(std::string_view json) override {
    // Cleared first, so a parse that throws leaves the document marked unusable until a later
    // setText or clear succeeds.
    valid_ = false;
    // A new document also releases the old memory pool. The pool does not reclaim single values,
    // so strings overwritten by setValue take up room until this point.
    doc_ = rapidjson::Document();
    if (json.empty()) json = "{}";
    rapidjson::MemoryStream bytes(json.data(), json.size());
    // This stream skips a UTF-8 byte order mark at the start of the text.
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
    rapidjson::Reader reader;
    BoundedBuilder builder(doc_, kMaxJsonDepth);
    // Populate takes over the built value when this returns true; after a failed parse it discards
    // the events gathered so far.
    auto generate = [&](rapidjson::Document&) { return !reader.Parse<kParseFlags>(stream, builder).IsError(); };
    doc_.Populate(generate);
    if (reader.HasParseError()) {
      // The builder's reason comes first, because the reader itself just knows that its handler
      // stopped it.
      if (builder.failure() != nullptr) throw JsonError(builder.failure());
      throw JsonError(std::string("invalid JSON text: ") + rapidjson::GetParseError_En(reader.GetParseErrorCode()));
    }
    valid_ = true;
  }

  std::string textUnquoted() const override {
    const rapidjson::Value& v = usable();
    std::string out = "{";
    if (v.IsObject()) {
      for (const auto& m : v.GetObject()) {
        out += "\r\n";
        // Names go out raw, without quotes or escapes, and the comma follows the last member too:
        // {"a":1} gives "{", CRLF, "a: 1,}".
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
    // A root that is an array or a plain value counts as 0.
    return v.IsObject() ? v.MemberCount() : 0;
  }

  // Makes a document usable again after a failed parse; default_ is not touched.
  void clear() override { setText("{}"); }

  void setValue(std::string_view name, const Variant& value) override {
    // Called for its check alone: it throws if the last parse failed.
    usable();
    if (!doc_.IsObject()) throw JsonError("the JSON document is not an object");
    auto& alloc = doc_.GetAllocator();
    rapidjson::Value v;
    switch (value.kind()) {
      case Variant::Kind::Boolean:
        v.SetBool(value.boolValue());
        break;
      case Variant::Kind::Integer:
        v.SetInt64(value.intValue());
        break;
      case Variant::Kind::Double:
        v.SetDouble(value.doubleValue());
        break;
      case Variant::Kind::String:
        v.SetString(value.stringValue().data(), static_cast<rapidjson::SizeType>(value.stringValue().size()), alloc);
        break;
      case Variant::Kind::Null:
      case Variant::Kind::Array:
        // Returns before the lookup, so storing Null or an array leaves an existing member with
        // its old value.
        return;
    }
    auto it = findMember(name);
    if (it != doc_.MemberEnd()) {
      it->value = std::move(v);
      return;
    }
    // The name is copied into the pool, as the caller's view may not live as long as the document.
    rapidjson::Value key(name.data(), static_cast<rapidjson::SizeType>(name.size()), alloc);
    doc_.AddMember(key, v, alloc);
  }

  bool hasPath(std::string_view name) const override {
    usable();
    return doc_.IsObject() && findMember(name) != doc_.MemberEnd();
  }

  Variant getValue(std::string_view name, const Variant& fallback) const override {
    // Also covers a root that is not an object: it has no members, so the fallback is returned.
    if (!hasPath(name)) return fallback;
    const rapidjson::Value& v = findMember(name)->value;
    if (v.IsBool()) return Variant::boolean(v.GetBool());
    // Tested before IsNumber, which integers satisfy too: 3 comes back as an integer and 1.5 as a
    // double. An unsigned value above 9223372036854775807 does not fit and comes back as a double,
    // possibly rounded.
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
    // The first match wins: after parsing {"a":1,"a":2}, "a" reads as 1 and setValue changes that
    // first member, while count() is 2.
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
  // Returned by value() for absent members, nulls, objects and arrays; it outlasts setText and
  // clear.
  Variant default_;
};

}  // namespace

std::unique_ptr<IJsonDocument> makeJsonDocument(std::string_view json) {
  return std::make_unique<JsonDocumentImpl>(json);
}

}  // namespace luahelm::json
