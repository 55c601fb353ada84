/*
 * Appends a rapidjson value to the caller's string, either spread over lines or compact. printAt
 * and printCompactAt walk the value recursively and share the escaping and scalar code, so the two
 * layouts differ in white space alone. A Budget is handed down through the recursion; when the
 * text or the nesting outgrows it, an OverBudget exception leaves every level at once and
 * printIndentedWithin turns it into false.
 */
#include "json/json_printer.h"

#include <cmath>
#include <limits>

#include "text/utf.h"
#include "variant/variant.h"

namespace luahelm::json {
namespace {

void appendUnicodeEscape(unsigned unit, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// Output past the budget or nesting past maxDepth ends the print; the
// budget is checked as the text grows, so a refused print costs no more
// than the budget.
struct Budget {
  // npos is the largest size_t, so a default Budget can never be exceeded.
  std::size_t maxBytes = std::string::npos;
  int maxDepth = std::numeric_limits<int>::max();
};

struct OverBudget {};

void check(const Budget& budget, const std::string& out) {
  if (out.size() > budget.maxBytes) throw OverBudget{};
}

void appendQuotedWithin(std::string_view utf8, std::string& out, const Budget& budget) {
  out += '"';
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Checked before each character, so a long string stops at most one escape past the budget.
    if (out.size() > budget.maxBytes) throw OverBudget{};
    const char32_t cp = text::decodeUtf8(utf8, pos);
    switch (cp) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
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

void appendScalar(const rapidjson::Value& v, std::string& out, const Budget& budget) {
  if (v.IsNull()) {
    out += "null";
  } else if (v.IsBool()) {
    out += v.GetBool() ? "true" : "false";
  } else if (v.IsInt64()) {
    // Signed comes first, so the unsigned branch sees just the values above the int64 maximum, and
    // doubles are what remains for IsNumber.
    out += std::to_string(v.GetInt64());
  } else if (v.IsUint64()) {
    out += std::to_string(v.GetUint64());
  } else if (v.IsNumber()) {
    out += formatJsonDouble(v.GetDouble());
  } else if (v.IsString()) {
    appendQuotedWithin(std::string_view(v.GetString(), v.GetStringLength()), out, budget);
  }
}

void appendIndent(int level, std::string& out) { out.append(static_cast<std::size_t>(level), ' '); }

// Level is both the depth checked against the budget and the indent of the closing bracket;
// children sit one space further in. {"a":[1]} puts "a" after one space, 1 after two and ] after
// one.
void printAt(const rapidjson::Value& v, int level, std::string& out, const Budget& budget) {
  // Scalars count as a level too: with maxDepth 1, [[]] passes but [[1]] is refused, as the 1 is
  // at depth 2.
  if (level > budget.maxDepth) throw OverBudget{};
  check(budget, out);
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
      appendQuotedWithin(std::string_view(m.name.GetString(), m.name.GetStringLength()), out, budget);
      out += ": ";
      printAt(m.value, level + 1, out, budget);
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
      printAt(item, level + 1, out, budget);
    }
    out += "\r\n";
    appendIndent(level, out);
    out += ']';
  } else {
    appendScalar(v, out, budget);
  }
  // Catches what was added since the last check, such as a closing quote, a number or a bracket.
  check(budget, out);
}

// Empty containers need no case of their own here, since the loop adds nothing between the
// brackets.
void printCompactAt(const rapidjson::Value& v, std::string& out, const Budget& budget) {
  if (v.IsObject()) {
    out += '{';
    bool first = true;
    for (const auto& m : v.GetObject()) {
      if (!first) out += ',';
      first = false;
      appendQuotedWithin(std::string_view(m.name.GetString(), m.name.GetStringLength()), out, budget);
      out += ':';
      printCompactAt(m.value, out, budget);
    }
    out += '}';
  } else if (v.IsArray()) {
    out += '[';
    bool first = true;
    for (const auto& item : v.GetArray()) {
      if (!first) out += ',';
      first = false;
      printCompactAt(item, out, budget);
    }
    out += ']';
  } else {
    appendScalar(v, out, budget);
  }
}

}  // namespace

std::string formatJsonDouble(double v) {
  if (!std::isfinite(v)) return "null";
  std::string s = formatNumber(v);
  // A text of "3" becomes "3.0", while "2.5" and "1e+20" stay as they are.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

void appendQuoted(std::string_view utf8, std::string& out) { appendQuotedWithin(utf8, out, Budget{}); }

void printIndented(const rapidjson::Value& value, std::string& out) { printAt(value, 0, out, Budget{}); }

bool printIndentedWithin(const rapidjson::Value& value, std::size_t maxBytes, int maxDepth, std::string& out) {
  const std::size_t start = out.size();
  try {
    // The limit is compared with the whole length of out, so the text already there is added to
    // the allowance.
    printAt(value, 0, out, Budget{start + maxBytes, maxDepth});
    return true;
  } catch (const OverBudget&) {
    // Cuts off the partial text, leaving what the caller had before.
    out.resize(start);
    return false;
  }
}

void printCompact(const rapidjson::Value& value, std::string& out) { printCompactAt(value, out, Budget{}); }

}  // namespace luahelm::json
