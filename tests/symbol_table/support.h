#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parser/parse.h"

namespace kelv::symbol_table::testing {

// Parses one source with its symbol table built; a syntax error fails the test.
inline std::unique_ptr<parser::Program> parseSource(const std::string& text, const std::string& path = "a.kelv") {
  try {
    return parser::parse(text, path, 0);
  } catch (const parser::ParseError& error) {
    ADD_FAILURE() << "parse error in " << path << ": " << error.message << "\n" << text;
    return nullptr;
  }
}

}  // namespace kelv::symbol_table::testing
