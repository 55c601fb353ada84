/*
 * Converts between a raw named-value stream and a list of fields, and gives typed access to the
 * fields. Names and text are held as UTF-16LE; the accessors take UTF-8 names and convert them, so
 * a lookup compares stored bytes. fromWire() and add() both refuse a repeated name, so the first
 * match in find() is the sole one. A field has no type tag: the getter called decides how its
 * bytes are read.
 */
#include "wire/message.h"

#include <cstring>
#include <unordered_set>

#include "text/utf.h"

namespace luahelm::wire {
namespace {

// The caller must make sure that size bytes exist from pos on; nothing is checked here.
std::int64_t readLittleEndian(std::string_view bytes, std::size_t pos, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
  // Four bytes FF FF FF FF become -1, not 4294967295. Size 8 is left out because the cast already
  // gives the sign and a shift by 64 bits is undefined.
  if (size < 8 && (v >> (8 * size - 1)) != 0) v |= ~std::uint64_t{0} << (8 * size);  // sign-extend
  return static_cast<std::int64_t>(v);
}

void appendLittleEndian(std::uint64_t v, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

Message Message::fromWire(std::string idBytes, std::string_view data) {
  Message m;
  m.idBytes_ = std::move(idBytes);
  std::size_t pos = 0;
  const auto take = [&](std::size_t headerSize) -> std::string_view {
    // pos never passes data.size(), so the subtraction cannot wrap.
    if (data.size() - pos < headerSize) throw WireError("named value cut short");
    const std::int64_t len = readLittleEndian(data, pos, headerSize);
    pos += headerSize;
    if (len < 0) throw WireError("negative length in named value");
    // Compares with what remains instead of computing pos + len, which could overflow for a huge
    // 8-byte length. The cast is sound because negative lengths were refused above.
    if (static_cast<std::uint64_t>(len) > data.size() - pos) throw WireError("named value runs past the data");
    std::string_view piece = data.substr(pos, static_cast<std::size_t>(len));
    pos += static_cast<std::size_t>(len);
    return piece;
  };
  // Names seen so far, as views into data: one lookup per entry keeps a
  // frame of many entries linear.
  std::unordered_set<std::string_view> names;
  while (pos < data.size()) {
    // The name has a 4-byte length and the value an 8-byte one, so a one-unit name with an Integer
    // takes 4 + 2 + 8 + 4 = 18 bytes.
    std::string_view name = take(4);
    std::string_view value = take(8);
    if (!names.insert(name).second) throw WireError("repeated name in message");
    m.fields_.push_back({std::string(name), std::string(value)});
  }
  return m;
}

std::string Message::id() const { return text::utf16leToUtf8(idBytes_); }

void Message::setId(std::string_view utf8) { idBytes_ = text::utf8ToUtf16le(utf8); }

const Message::Field* Message::find(std::string_view utf8Name) const {
  const std::string name = text::utf8ToUtf16le(utf8Name);
  for (const Field& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

std::int32_t Message::getInteger(std::string_view name) const {
  const Field* f = find(name);
  if (f == nullptr || f->value.size() != 4) return 0;
  return static_cast<std::int32_t>(readLittleEndian(f->value, 0, 4));
}

std::string Message::getString(std::string_view name) const {
  const Field* f = find(name);
  return f == nullptr ? std::string() : text::utf16leToUtf8(f->value);
}

std::string Message::getUnits(std::string_view name) const {
  const Field* f = find(name);
  if (f == nullptr) return {};
  // Clearing the lowest bit of the size rounds it down to whole units: 5 bytes give 4.
  return f->value.substr(0, f->value.size() & ~std::size_t{1});
}

void Message::add(std::string_view utf8Name, std::string value) {
  if (find(utf8Name) != nullptr) throw WireError("Value with name \"" + std::string(utf8Name) + "\" already exists");
  fields_.push_back({text::utf8ToUtf16le(utf8Name), std::move(value)});
}

void Message::setInteger(std::string_view name, std::int32_t value) {
  std::string bytes;
  // Goes through the unsigned type to write the two's complement bytes: -2 becomes FE FF FF FF.
  appendLittleEndian(static_cast<std::uint32_t>(value), 4, bytes);
  add(name, std::move(bytes));
}

void Message::setString(std::string_view name, std::string_view utf8) {
  // Returns before add(), so empty text raises no error even for a name already present, and
  // getString() gives the same empty result for text left out.
  if (utf8.empty()) return;
  add(name, text::utf8ToUtf16le(utf8));
}

std::string Message::dataBytes() const {
  std::string out;
  for (const Field& f : fields_) {
    // The length widths must match those fromWire() reads, 4 for names and 8 for values.
    appendLittleEndian(f.name.size(), 4, out);
    out += f.name;
    appendLittleEndian(f.value.size(), 8, out);
    out += f.value;
  }
  return out;
}

}  // namespace luahelm::wire
