#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
struct AssignmentExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

class ModifiersResolver;

// Error 119: only variables, fields, parameters and properties can be assigned.
void checkAssignmentTarget(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                           parser::AssignmentExpression& assignment);
// Error 167 when the target names a final variable or parameter; final fields may be
// assigned in constructors (the flow checks decide there).
void checkFinalReassignment(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                            parser::Node& target, parser::Node& site);

}  // namespace kelv::frontend
