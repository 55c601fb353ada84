#include "json/json_printer.h"

#include <cmath>

#include "text/utf.h"
#include "variant/variant.h"

namespace luahelm::json {
namespace {

void appendUnicodeEscape(unsigned unit, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void appendScalar(const rapidjson::Value& v, std::string& out) {
  if (v.IsNull()) {
    out += "null";
  } else if (v.IsBool()) {
    out += v.GetBool() ? "true" : "false";
  } else if (v.IsInt64()) {
    out += std::to_string(v.GetInt64());
  } else if (v.IsUint64()) {
    out += std::to_string(v.GetUint64());
  } else if (v.IsNumber()) {
    out += formatJsonDouble(v.GetDouble());
  } else if (v.IsString()) {
    appendQuoted(std::string_view(v.GetString(), v.GetStringLength()), out);
  }
}

void appendIndent(int level, std::string& out) { out.append(static_cast<std::size_t>(level), ' '); }

void printAt(const rapidjson::Value& v, int level, std::string& out) {
  if (v.IsObject()) {
    if (v.MemberCount() == 0) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& m : v.GetObject()) {
      if (!first) out += ',';
      first = false;
      out += "\r\n";
      appendIndent(level + 1, out);
      appendQuoted(std::string_view(m.name.GetString(), m.name.GetStringLength()), out);
      out += ": ";
      printAt(m.value, level + 1, out);
    }
    out += "\r\n";
    appendIndent(level, out);
    out += '}';
  } else if (v.IsArray()) {
    if (v.Empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& item : v.GetArray()) {
      if (!first) out += ',';
      first = false;
      out += "\r\n";
      appendIndent(level + 1, out);
      printAt(item, level + 1, out);
    }
    out += "\r\n";
    appendIndent(level, out);
    out += ']';
  } else {
    appendScalar(v, out);
  }
}

}  // namespace

std::string formatJsonDouble(double v) {
  if (!std::isfinite(v)) return "null";
  std::string s = formatNumber(v);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

void appendQuoted(std::string_view utf8, std::string& out) {
  out += '"';
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = text::decodeUtf8(utf8, pos);
    switch (cp) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      default:
        if (cp < 32 || (cp > 127 && cp < 0x10000)) {
          appendUnicodeEscape(cp, out);
        } else if (cp >= 0x10000) {
          appendUnicodeEscape(0xD800 + ((cp - 0x10000) >> 10), out);
          appendUnicodeEscape(0xDC00 + ((cp - 0x10000) & 0x3FF), out);
        } else {
          out += static_cast<char>(cp);
        }
    }
  }
  out += '"';
}

void printIndented(const rapidjson::Value& value, std::string& out) { printAt(value, 0, out); }

void printCompact(const rapidjson::Value& v, std::string& out) {
  if (v.IsObject()) {
    out += '{';
    bool first = true;
    for (const auto& m : v.GetObject()) {
      if (!first) out += ',';
      first = false;
      appendQuoted(std::string_view(m.name.GetString(), m.name.GetStringLength()), out);
      out += ':';
      printCompact(m.value, out);
    }
    out += '}';
  } else if (v.IsArray()) {
    out += '[';
    bool first = true;
    for (const auto& item : v.GetArray()) {
      if (!first) out += ',';
      first = false;
      printCompact(item, out);
    }
    out += ']';
  } else {
    appendScalar(v, out);
  }
}

}  // namespace luahelm::json
