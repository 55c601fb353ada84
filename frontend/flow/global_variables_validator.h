#pragma once
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class StdlibSymbols;
class IEnumValues;
class ModifiersResolver;

// A static field without initializer is assigned on every path through its class's static
// constructor, and is read neither there nor in a function it uses before that (6001).
class GlobalVariablesValidator {
 public:
  GlobalVariablesValidator(const StdlibSymbols* stdlib, common::ErrorReporter& diagnostics, IEnumValues& enumValues,
                           const ModifiersResolver& modifiers);

  void validate(parser::Program& program);

 private:
  void validateClass(parser::ClassDeclaration& node);
  void check(parser::ConstructorDeclaration* staticConstructor, const std::vector<parser::VariableDeclarator*>& fields);

  const StdlibSymbols* stdlib_;
  common::ErrorReporter& diagnostics_;
  IEnumValues& enumValues_;
  const ModifiersResolver& modifiers_;
};

}  // namespace kelv::frontend
