/*
 * Turns each rule violation into a reportError or reportWarning call with a fixed code and named
 * text arguments. The functions keep no state: the caller passes the reporter, the places and the
 * texts, and the texts are put in a map under the key strings written here. A single location is
 * wrapped in a one-element list, while a Locations argument goes on unchanged, in the caller's
 * order. The compiler checks neither codes nor keys, so a misspelt key or a changed number still
 * builds.
 */
#pragma once
// One reporting call per diagnostic of the semantic-analysis pass, so that a call site names
// the rule and its arguments instead of a bare code and a string map.
#include <string>
#include <vector>

#include "common/source_location.h"
#include "compiler/diagnostics/error_reporter.h"

namespace kelv::frontend::diag {

using Locations = std::vector<common::SourceLocation>;

// The caller supplies the wording itself under the key text, with code 0 for all such messages.
inline void freeText(common::ErrorReporter& r, const common::SourceLocation& at, const std::string& text) {
  r.reportError(0, {at}, {{"text", text}});
}
inline void externalOrder(common::ErrorReporter& r, const common::SourceLocation& at) { r.reportError(3, {at}); }
// Takes a list, so that the clashing declarations can be shown in one report rather than in one
// report for each.
inline void redeclaration(common::ErrorReporter& r, const Locations& at, const std::string& symbol) {
  r.reportError(4, at, {{"symbol", symbol}});
}
// The key is identifier here and symbol in redeclaration, so the two calls cannot share their
// maps.
inline void parameterRedeclaration(common::ErrorReporter& r, const Locations& at, const std::string& identifier) {
  r.reportError(6, at, {{"identifier", identifier}});
}
// The one call in this header that reports a warning, so a shadowing name alone raises no error.
// The two names are of the same type, and swapping them compiles.
inline void shadows(common::ErrorReporter& r, const Locations& at, const std::string& fqn1, const std::string& fqn2) {
  r.reportWarning(16, at, {{"fqn1", fqn1}, {"fqn2", fqn2}});
}
inline void invalidModuleFile(common::ErrorReporter& r, const Locations& at, const std::string& path) {
  r.reportError(106, at, {{"path", path}});
}
inline void illegalAssignment(common::ErrorReporter& r, const common::SourceLocation& at, const std::string& fqn) {
  r.reportError(119, {at}, {{"fqn", fqn}});
}
inline void importOrder(common::ErrorReporter& r, const common::SourceLocation& at) { r.reportError(124, {at}); }
inline void catchAllNotLast(common::ErrorReporter& r, const common::SourceLocation& at) { r.reportError(140, {at}); }
inline void severalClassBases(common::ErrorReporter& r, const Locations& at) { r.reportError(161, at); }
// The noun goes under the key Class_or_Interface, so one code serves both kinds of declaration and
// the caller picks the word.
inline void inheritsFromItself(common::ErrorReporter& r, const common::SourceLocation& at, const std::string& noun,
                               const std::string& className) {
  r.reportError(162, {at}, {{"Class_or_Interface", noun}, {"className", className}});
}
inline void finalBase(common::ErrorReporter& r, const Locations& at, const std::string& className) {
  r.reportError(163, at, {{"className", className}});
}
inline void cyclicInheritance(common::ErrorReporter& r, const Locations& at) { r.reportError(164, at); }
// Takes several places, unlike finalNotInitialized, which has a single one to show.
inline void finalReassigned(common::ErrorReporter& r, const Locations& at, const std::string& id) {
  r.reportError(167, at, {{"id", id}});
}
inline void finalNotInitialized(common::ErrorReporter& r, const common::SourceLocation& at, const std::string& id) {
  r.reportError(168, {at}, {{"id", id}});
}
inline void severalForInVariables(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(172, {at});
}
inline void initializedForInVariable(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(173, {at});
}
// Both names are plain strings, so their order matters: the inheriting interface first, then the
// base that is not one.
inline void interfaceInheritsClass(common::ErrorReporter& r, const Locations& at, const std::string& interfaceName,
                                   const std::string& nonInterfaceName) {
  r.reportError(176, at, {{"interfaceName", interfaceName}, {"nonInterfaceName", nonInterfaceName}});
}
// Three strings in a row: the noun fills Class_or_Interface as in inheritsFromItself, and the key
// interfaceName stays the same whatever the noun says.
inline void inheritedTwice(common::ErrorReporter& r, const Locations& at, const std::string& noun,
                           const std::string& interfaceName, const std::string& inheritFQN) {
  r.reportError(178, at, {{"Class_or_Interface", noun}, {"interfaceName", interfaceName}, {"inheritFQN", inheritFQN}});
}
inline void severalStaticConstructors(common::ErrorReporter& r, const Locations& at, const std::string& className) {
  r.reportError(186, at, {{"className", className}});
}
inline void staticConstructorParameters(common::ErrorReporter& r, const common::SourceLocation& at,
                                        const std::string& className) {
  r.reportError(187, {at}, {{"className", className}});
}
inline void staticConstructorAccess(common::ErrorReporter& r, const common::SourceLocation& at,
                                    const std::string& className) {
  r.reportError(188, {at}, {{"className", className}});
}
inline void cyclicDependency(common::ErrorReporter& r, const common::SourceLocation& at, const std::string& fqn) {
  r.reportError(198, {at}, {{"fqn", fqn}});
}
// The key for the interface is interface here, not interfaceName as in interfaceInheritsClass and
// inheritedTwice.
inline void ambiguousByReturnType(common::ErrorReporter& r, const common::SourceLocation& at,
                                  const std::string& interfaceName, const std::string& methodFqn) {
  r.reportError(5080, {at}, {{"interface", interfaceName}, {"methodFqn", methodFqn}});
}
inline void genericParameterPassedOn(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(7002, {at});
}
inline void interfaceImplementedTwice(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(7003, {at});
}
// The codes are not in numeric order in this header, so search for a number before giving it to a
// new call.
inline void recursiveConstructorCall(common::ErrorReporter& r, const Locations& at) { r.reportError(305, at); }
inline void memberNamedLikeClass(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(207, {at});
}
inline void methodNamedLikeType(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(209, {at});
}

// Generic constraints, variance and instantiations.
inline void severalClassConstraints(common::ErrorReporter& r, const common::SourceLocation& at,
                                    const std::string& genericFqn) {
  r.reportError(232, {at}, {{"genericFqn", genericFqn}});
}
// fqn, arg and constraint share one type, so a call with two of them swapped compiles and gives a
// misleading message.
inline void constraintNotSatisfied(common::ErrorReporter& r, const Locations& at, const std::string& fqn,
                                   const std::string& arg, const std::string& constraint) {
  r.reportError(233, at, {{"fqn", fqn}, {"arg", arg}, {"constraint", constraint}});
}
inline void starWithOtherConstraint(common::ErrorReporter& r, const common::SourceLocation& at,
                                    const std::string& constraint) {
  r.reportError(241, {at}, {{"constraint", constraint}});
}
inline void mixedNullableConstraints(common::ErrorReporter& r, const common::SourceLocation& at) {
  r.reportError(242, {at});
}
// 5102 for a covariant argument, 5103 for a contravariant one.
inline void varianceProhibitsMethod(common::ErrorReporter& r, bool covariant, const Locations& at,
                                    const std::string& genericArgType, const std::string& methodFqn) {
  r.reportError(covariant ? 5102 : 5103, at, {{"genericArgType", genericArgType}, {"methodFqn", methodFqn}});
}
// Writing and reading through an index have their own codes, 5104 and 5105, with the same two
// keys.
inline void covariantIndexWrite(common::ErrorReporter& r, const common::SourceLocation& at,
                                const std::string& genericArgType, const std::string& objectType) {
  r.reportError(5104, {at}, {{"genericArgType", genericArgType}, {"objectType", objectType}});
}
inline void contravariantIndexRead(common::ErrorReporter& r, const common::SourceLocation& at,
                                   const std::string& genericArgType, const std::string& objectType) {
  r.reportError(5105, {at}, {{"genericArgType", genericArgType}, {"objectType", objectType}});
}
// The key is iterableType here, where the index calls use objectType.
inline void contravariantForEachSource(common::ErrorReporter& r, const common::SourceLocation& at,
                                       const std::string& genericArgType, const std::string& iterableType) {
  r.reportError(5107, {at}, {{"genericArgType", genericArgType}, {"iterableType", iterableType}});
}
// The parameters follow the order type, param, genericFqn, and the compiler cannot tell them
// apart, as all three are strings.
inline void existentConstraint(common::ErrorReporter& r, const common::SourceLocation& at, const std::string& type,
                               const std::string& param, const std::string& genericFqn) {
  r.reportError(5205, {at}, {{"type", type}, {"param", param}, {"genericFqn", genericFqn}});
}

}  // namespace kelv::frontend::diag
