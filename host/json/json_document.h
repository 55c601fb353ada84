#pragma once
// The one JSON document type of the host: every request text is read through
// it and every answer text is built in it. Member names are literal names.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "variant/variant.h"

namespace luahelm::json {

// A text that is not JSON; the document is unusable until it is cleared.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IJsonDocument {
 public:
  virtual ~IJsonDocument() = default;

  // Indented, pure-ASCII text of the document.
  virtual std::string text() const = 0;
  // text(), or nullopt when it would be longer than maxBytes or hold values
  // nested deeper than maxDepth; a refusal costs no more than maxBytes.
  virtual std::optional<std::string> textWithin(std::size_t maxBytes, int maxDepth) const = 0;
  // Replaces the document; empty text means "{}". Throws JsonError.
  virtual void setText(std::string_view json) = 0;
  // "{", then per member CRLF, name, ": ", compact value, ","; then "}".
  virtual std::string textUnquoted() const = 0;
  virtual std::size_t count() const = 0;
  virtual void clear() = 0;

  // Stores booleans, integers, doubles and strings; drops every other kind.
  // An existing member keeps its place and takes the new value.
  virtual void setValue(std::string_view name, const Variant& value) = 0;
  virtual bool hasPath(std::string_view name) const = 0;
  // Null, objects and arrays read as the default.
  virtual Variant getValue(std::string_view name, const Variant& fallback) const = 0;
  // getValue with the document's default.
  virtual Variant value(std::string_view name) const = 0;

  virtual const Variant& globalDefaultValue() const = 0;
  virtual void setGlobalDefaultValue(Variant value) = 0;
};

// Throws JsonError when the text is not JSON.
std::unique_ptr<IJsonDocument> makeJsonDocument(std::string_view json = {});

// Deeper documents are refused: printing and freeing them must not exhaust the stack.
constexpr int kMaxJsonDepth = 512;

}  // namespace luahelm::json
