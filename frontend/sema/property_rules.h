#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct FunctionDeclaration;
}

namespace kelv::frontend {

class ModifiersResolver;

// The shape of getters and setters and how they overload; each rule reports and returns
// false when the function breaks it.
class PropertyRules {
 public:
  PropertyRules(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers)
      : diagnostics_(diagnostics), modifiers_(modifiers) {}

  bool isProperty(parser::FunctionDeclaration& function) const;
  // Errors 146 and 154 (a getter has no parameter, a setter one plain parameter), then 210.
  bool checkShape(parser::FunctionDeclaration& function);
  // Errors 229 (getter against its setters) and the free-text error for several setters.
  bool checkAccessorTypes(parser::FunctionDeclaration& function);
  // Error 199: an ordinary method overloading a property.
  bool checkPlainOverload(parser::FunctionDeclaration& function);

 private:
  bool checkGetterAgainstSetters(parser::FunctionDeclaration& getter);
  bool checkSingleSetter(parser::FunctionDeclaration& setter);

  common::ErrorReporter& diagnostics_;
  const ModifiersResolver& modifiers_;
};

}  // namespace kelv::frontend
