/*
 * One protected evaluation per heap: a thrown value is left on the engine's stack, turned into
 * UTF-8 text and sent to standard error behind a coloured label.
 */
#include "compiler/script_runner.h"

#include <duktape.h>

#include <iostream>
#include <memory>

#include "compiler/duk_console.h"
#include "compiler/utf8_output.h"

namespace kelv::compiler {

bool runScript(const std::string& code, ConsoleStyle& errorStyle) {
  std::unique_ptr<duk_context, void (*)(duk_context*)> heap(
      duk_create_heap(nullptr, nullptr, nullptr, nullptr, nullptr), duk_destroy_heap);
  if (!heap) {
    std::cerr << "Execution Error: cannot create the JavaScript heap" << std::endl;
    return false;
  }
  duk_context* ctx = heap.get();
  installConsole(ctx);
  // With the length, so that a NUL byte inside the text does not cut the script.
  if (duk_peval_lstring(ctx, code.data(), code.size()) == 0) return true;
  duk_size_t length = 0;
  // The text belongs to the value on the engine's stack, so it is copied before the pop can
  // release it.
  const char* text = duk_safe_to_lstring(ctx, -1, &length);
  const std::string error = cesu8ToUtf8(text, length);
  duk_pop(ctx);
  // Each change of style follows a flush, so the colour covers the label alone.
  std::cerr << std::flush;
  errorStyle.setBackground(ConsoleStyle::Red);
  errorStyle.setForeground(ConsoleStyle::White);
  std::cerr << "Execution Error:" << std::flush;
  errorStyle.reset();
  std::cerr << " " << error << std::endl;
  return false;
}

}  // namespace kelv::compiler
