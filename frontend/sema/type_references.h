#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Type;
struct IdentifierType;
struct NewExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

class ModifiersResolver;

// A top-level class or interface named before its declaration in the same file (error 1)
// and a generic parameter of the class used in its static code (error 5061).
bool checkIdentifierTypeReference(common::ErrorReporter& diagnostics, parser::IdentifierType& type,
                                  const symbol_table::Symbol* currentClass, bool inStaticInitialization);
// The order rule alone, for a qualified type whose qualifier passed.
bool checkTypeReference(common::ErrorReporter& diagnostics, parser::Type& type);
// Interfaces (error 220) and abstract classes (error 219) are not instantiated.
bool checkInstantiation(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                        parser::NewExpression& expression);

}  // namespace kelv::frontend
