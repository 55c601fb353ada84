#pragma once
#include "parser/ast/nodes.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class StdlibSymbols;
class IEnumValues;
class ModifiersResolver;

// Every constructor assigns each instance field on every path and reads none before it is
// assigned, following the non-virtual methods of its class that it uses (6001); a final
// field is not assigned where it may already hold a value (167).
class FieldsValidator {
 public:
  FieldsValidator(const StdlibSymbols* stdlib, common::ErrorReporter& diagnostics, IEnumValues& enumValues,
                  const ModifiersResolver& modifiers);

  void validate(parser::Program& program);

 private:
  void validateClass(parser::ClassDeclaration& node);
  const StdlibSymbols* stdlib_;
  common::ErrorReporter& diagnostics_;
  IEnumValues& enumValues_;
  const ModifiersResolver& modifiers_;
};

}  // namespace kelv::frontend
