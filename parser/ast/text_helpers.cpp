/*
 * Supplies the text utilities of the parser: a table of reserved names, escaping for JavaScript
 * string literals, ordering of source locations and UTF-8 decoding. The name table has two views
 * over one static array, a range that reads it in place and a hash set built on first use, so a
 * name added to the array reaches both. The string functions are independent of each other and
 * keep no state between calls.
 */
#include "parser/ast/text_helpers.h"

#include <algorithm>
#include <iterator>

#include "utf8.h"

namespace kelv::parser {

namespace {
// The views refer to string literals, so they stay valid for the whole run. Order does not matter
// to the set, and a name repeated in a second group, such as "catch" or "all", is harmless there.
constexpr std::string_view kReservedIdentifiers[] = {
    // JavaScript and Java keywords and literals
    "abstract", "arguments", "async", "await", "boolean", "break", "byte", "case", "catch", "char", "class", "const",
    "continue", "debugger", "default", "delete", "do", "double", "else", "enum", "eval", "export", "extends", "false",
    "final", "finally", "float", "for", "function", "goto", "if", "implements", "import", "in", "instanceof", "int",
    "interface", "let", "long", "native", "new", "null", "package", "private", "protected", "public", "return", "short",
    "static", "super", "switch", "synchronized", "this", "throw", "throws", "transient", "true", "try", "typeof", "var",
    "void", "volatile", "while", "with", "yield",
    // global objects and properties
    "Array", "Date", "Infinity", "Math", "NaN", "Number", "Object", "String", "eval", "function", "hasOwnProperty",
    "isFinite", "isNaN", "isPrototypeOf", "length", "name", "prototype", "toString", "undefined", "valueOf",
    // Java bridge names
    "JavaArray", "JavaObject", "JavaPackage", "getClass", "java", "javaClass",
    // browser globals
    "alert", "all", "anchor", "anchors", "area", "assign", "blur", "button", "checkbox", "clearInterval",
    "clearTimeout", "clientInformation", "close", "closed", "confirm", "constructor", "crypto", "decodeURI",
    "decodeURIComponent", "defaultStatus", "document", "element", "elements", "embed", "embeds", "encodeURI",
    "encodeURIComponent", "escape", "event", "fileUpload", "focus", "form", "forms", "frame", "frameRate", "frames",
    "hidden", "history", "image", "images", "innerHeight", "innerWidth", "layer", "layers", "link", "location",
    "mimeTypes", "navigate", "navigator", "offscreenBuffering", "open", "opener", "option", "outerHeight", "outerWidth",
    "packages", "pageXOffset", "pageYOffset", "parent", "parseFloat", "parseInt", "password", "pkcs11", "plugin",
    "prompt", "propertyIsEnum", "radio", "reset", "screenX", "screenY", "scroll", "secure", "select", "self",
    "setInterval", "setTimeout", "status", "submit", "taint", "text", "textarea", "top", "unescape", "untaint",
    "window",
    // event handlers
    "onblur", "onclick", "onerror", "onfocus", "onkeydown", "onkeypress", "onkeyup", "onload", "onmousedown",
    "onmouseover", "onmouseup", "onsubmit",
    // promise names
    "Promise", "resolve", "reject", "then", "catch", "all"};
}  // namespace

// The end pointer is one past the last name, and both pointers aim into the static array, so the
// range can be copied and kept freely.
TextRange reservedIdentifierTexts() { return {std::begin(kReservedIdentifiers), std::end(kReservedIdentifiers)}; }

const std::unordered_set<std::string>& reservedIdentifiers() {
  // The lambda runs once, on the first call, and the language makes that initialization
  // thread-safe. Later calls return the same set, so callers may hold the reference.
  static const std::unordered_set<std::string> names = [] {
    std::unordered_set<std::string> texts;
    for (std::string_view text : kReservedIdentifiers) texts.emplace(text);
    return texts;
  }();
  return names;
}

std::string escapeJsStringLiteral(const std::string& text) {
  std::string result;
  // This is the size when nothing needs escaping; each escape makes the result longer and may
  // cause a regrowth.
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\n':
        result += "\\n";
        // Inside the switch, continue moves on to the next character of the loop, which skips the
        // plain copy at the bottom.
        continue;
      case '\r':
        result += "\\r";
        continue;
      case '"':
        result += "\\\"";
        continue;
      case '\'':
        result += "\\'";
        continue;
      case '\\':
        result += "\\\\";
        continue;
      default:
        break;
    }
    // U+2028 and U+2029 end a line in JavaScript source.
    if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x80) {
      // In UTF-8 the two separators are E2 80 A8 and E2 80 A9, so the third byte decides. Another
      // sequence with the same start, such as E2 80 94, falls through and is copied byte by byte.
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (third == 0xA8 || third == 0xA9) {
        result += third == 0xA8 ? "\\u2028" : "\\u2029";
        // Only the two trailing bytes are skipped here, as the loop's own increment passes the
        // first.
        i += 2;
        continue;
      }
    }
    result += c;
  }
  return result;
}

void sortLocations(std::vector<common::SourceLocation>& locations) {
  std::sort(locations.begin(), locations.end(), common::SourceLocation::startsBefore);
}

}  // namespace kelv::parser

namespace kelv::common {

std::int64_t utf8Length(const std::string& text) {
  std::int64_t count = 0;
  try {
    // The count rises only after a code point has been decoded in full: "é1" has three bytes and
    // gives 2, and an empty text gives 0.
    for (auto it = text.begin(); it != text.end(); ++count) utf8::next(it, text.end());
  } catch (const utf8::invalid_utf8&) {
    return -1;
  }
  return count;
}

std::uint32_t firstCodePoint(const std::string& text) {
  auto it = text.begin();
  // The checked decoder throws on an empty or malformed start instead of reading past the end.
  // Bytes after the first code point are not examined.
  return utf8::next(it, text.end());
}

}  // namespace kelv::common
