#pragma once
// The rules between one member and an inherited declaration of the same name and parameter
// signature: override, conflict and overwrite.
#include <string>

#include "frontend/type/kelv_type.h"
#include "symbol_table/symbol.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class ModifiersResolver;

class OverrideRules {
 public:
  OverrideRules(ModifiersResolver& modifiers, common::ErrorReporter& diagnostics)
      : modifiers_(modifiers), diagnostics_(diagnostics) {}

  // True when `child` is accepted as overriding `parent`, whose signature records
  // `recordedReturnType` (the first inherited declaration's, with generic arguments applied);
  // the override is then linked on the parent's declaration.
  bool checkInheritedMember(parser::Node& child, symbol_table::Symbol& parent, const KelvType& recordedReturnType);
  // A member that inherits nothing although it says 'override' or 'overwrite'.
  void checkNewMember(parser::Node& child);

  // "getter", "setter" or "method".
  std::string memberKindWord(parser::Node& declaration) const;

 private:
  bool checkOverwrite(parser::Node& child, parser::Node& parent);
  void reportConflict(parser::Node& child, parser::Node& parent);

  ModifiersResolver& modifiers_;
  common::ErrorReporter& diagnostics_;
};

}  // namespace kelv::frontend
