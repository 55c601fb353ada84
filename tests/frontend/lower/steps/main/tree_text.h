#pragma once
// A compact JavaScript-like text of lowered trees, for assertions. Compiler-made names (empty
// or starting with "<") print as t1, t2, ... in order of first appearance, so that texts do
// not depend on the fresh-name counter.
#include <map>
#include <string>

#include "parser/ast/nodes.h"

namespace kelv::frontend::testing {

class TreeText {
 public:
  std::string statement(const parser::Node* node);
  std::string expression(const parser::Node* node);
  std::string statements(const std::vector<std::unique_ptr<parser::Statement>>& list);

 private:
  std::string name(const symbol_table::Symbol* symbol, const parser::Node& node, const std::string& text);
  std::map<const void*, int> internalNames_;
};

// The text of the statements of the first program, the user's file.
std::string userCodeText(const parser::Program& program);

}  // namespace kelv::frontend::testing
