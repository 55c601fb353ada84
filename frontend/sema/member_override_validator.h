#pragma once
#include <memory>

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct ClassDeclaration;
struct InterfaceDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class ModifiersResolver;
class ITypeUtils;

// How each method, getter and setter of a class or interface relates to the members it
// inherits: overrides are checked and recorded (the overridden declaration's override links,
// the overriding one's parent methods), conflicts and misplaced 'override'/'overwrite' are
// reported, and a class's abstract or unimplemented members. Each declaration is walked once,
// after its bases.
class MemberOverrideValidator {
 public:
  virtual ~MemberOverrideValidator() = default;
  virtual void validateClass(parser::ClassDeclaration& declaration) = 0;
  virtual void validateMembers(parser::InterfaceDeclaration& declaration) = 0;
};

std::unique_ptr<MemberOverrideValidator> createMemberOverrideValidator(ModifiersResolver& modifiers,
                                                                       ITypeUtils& typeUtils,
                                                                       common::ErrorReporter& diagnostics);

}  // namespace kelv::frontend
