/*
 * Gives scripts run by Duktape a console object whose members write lines to the process's
 * standard streams. Each call joins its arguments into one UTF-8 line, writes it and flushes it.
 * The object sits behind a Proxy, so a script calling a member that is not in the table carries
 * on.
 */
#include "compiler/duk_console.h"

#include <duktape.h>

#include <cstdio>
#include <string>

#include "compiler/utf8_output.h"

namespace kelv::compiler {

namespace {

enum class Stream { Out, Err };

// Joins the arguments from the given index on with single spaces; the result is empty when there
// are none.
std::string joinArguments(duk_context* ctx, duk_idx_t first) {
  std::string line;
  const duk_idx_t count = duk_get_top(ctx);
  for (duk_idx_t i = first; i < count; ++i) {
    if (i != first) line += ' ';
    duk_size_t length = 0;
    // The safe conversion turns a failing toString into text instead of throwing an error past the
    // live std::string.
    const char* text = duk_safe_to_lstring(ctx, i, &length);
    // Duktape keeps characters beyond U+FFFF as two encoded surrogates, which are not valid UTF-8.
    line += cesu8ToUtf8(text, length);
  }
  return line;
}

void writeLine(Stream stream, const std::string& line) {
  std::FILE* out = stream == Stream::Out ? stdout : stderr;
  // Written by length, so a zero byte inside the text does not cut the line.
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

template <Stream stream>
duk_ret_t print(duk_context* ctx) {
  writeLine(stream, joinArguments(ctx, 0));
  return 0;
}

duk_ret_t consoleAssert(duk_context* ctx) {
  // A call without arguments counts as failed. assert(false, "a", 1) prints "Assertion failed: a
  // 1", and a true first argument prints nothing.
  if (duk_get_top(ctx) > 0 && duk_to_boolean(ctx, 0)) return 0;
  std::string line = "Assertion failed";
  const std::string rest = joinArguments(ctx, 1);
  if (!rest.empty()) line += ": " + rest;
  writeLine(Stream::Out, line);
  return 0;
}

struct Member {
  const char* name;
  duk_c_function function;
};

const Member kMembers[] = {
    {"log", print<Stream::Out>},   {"info", print<Stream::Out>},      {"debug", print<Stream::Out>},
    {"trace", print<Stream::Out>}, {"assert", consoleAssert},         {"warn", print<Stream::Err>},
    {"error", print<Stream::Err>}, {"exception", print<Stream::Err>}, {"dir", print<Stream::Err>},
};

// Reading an unknown member gives a function that does nothing.
const char kProxyWrapper[] =
    "(function (target) {"
    "  var nothing = function () {};"
    "  return new Proxy(target, { get: function (t, key) { return key in t ? t[key] : nothing; } });"
    "})";

}  // namespace

void installConsole(duk_hthread* ctx) {
  duk_push_global_object(ctx);
  duk_eval_string(ctx, kProxyWrapper);
  duk_push_object(ctx);
  for (const Member& member : kMembers) {
    // DUK_VARARGS makes the stack top equal the number of arguments passed, which joinArguments
    // relies on.
    duk_push_c_function(ctx, member.function, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, member.name);
  }
  // Replaces the wrapper function and its target on the stack with the Proxy, leaving the global
  // object just below it for the next call.
  duk_call(ctx, 1);
  duk_put_prop_string(ctx, -2, "console");
  duk_pop(ctx);
}

}  // namespace kelv::compiler
