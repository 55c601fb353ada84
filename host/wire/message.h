#pragma once
// One message of the wire: an ID and a stream of named values, each an
// Integer (4 bytes) or a UTF-16LE string. Names compare exactly.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace luahelm::wire {

// Raised for a message that breaks the wire rules.
class WireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Message {
 public:
  Message() = default;

  // Splits a received named-value stream; a length that runs past the data,
  // a negative length or a repeated name throws WireError.
  static Message fromWire(std::string idBytes, std::string_view data);

  std::string id() const;  // UTF-8
  void setId(std::string_view utf8);
  const std::string& idBytes() const { return idBytes_; }

  // 0 when absent, and when the value is not exactly 4 bytes.
  std::int32_t getInteger(std::string_view name) const;
  // Empty when absent.
  std::string getString(std::string_view name) const;
  // The UTF-16LE units of a string value exactly as received, a trailing odd
  // byte dropped; for comparisons that a conversion to UTF-8 would make lossy.
  std::string getUnits(std::string_view name) const;
  // A name written twice throws WireError; empty text is not written.
  void setInteger(std::string_view name, std::int32_t value);
  void setString(std::string_view name, std::string_view utf8);

  std::size_t fieldCount() const { return fields_.size(); }
  // The named-value stream in the order the values were written.
  std::string dataBytes() const;

 private:
  struct Field {
    std::string name;   // UTF-16LE
    std::string value;  // raw bytes
  };
  const Field* find(std::string_view utf8Name) const;
  void add(std::string_view utf8Name, std::string value);

  std::string idBytes_;
  std::vector<Field> fields_;
};

}  // namespace luahelm::wire
