#pragma once
// One fuzz input through the whole compiler, as the driver runs it: on the large compile stack,
// with the library when the first byte is odd. Shared by the fuzzer and the regression test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/large_stack.h"
#include "compiler/compiler.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::compiler::fuzz {

// Returns the JavaScript written (empty when diagnostics stopped the compile).
inline std::string compileInput(const std::uint8_t* data, std::size_t size) {
  const bool withLibrary = size > 0 && (data[0] & 1) != 0;
  const std::string source = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
  std::string javaScript;
  common::runOnLargeStack([&] {
    auto compiler = ICompiler::create();
    if (!withLibrary || !parser::serial::hasEmbeddedStandardLibrary()) compiler->disableStandardLibrary();
    CompileResult result;
    const std::vector<SourceFile> files = {{"/fuzz/main.kelv", source, false}};
    compiler->compile(result, files, javaScript, size % 2 == 0);
  });
  return javaScript;
}

}  // namespace kelv::compiler::fuzz
