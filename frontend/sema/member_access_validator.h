#pragma once
#include <memory>
#include <string>

#include "common/source_location.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Node;
struct Identifier;
struct MemberExpression;
struct NewExpression;
struct CallExpression;
struct StatementModifier;
struct ExpressionModifier;
struct ParameterModifier;
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class ModifiersResolver;
class ISemanticAnalysis;
class TypeConversionRules;
struct Modifiers;

// Protection levels of members and the rules on where and how modifiers may be written.
// Every rule reports and the walk goes on; results only feed the visit results.
class MemberAccessValidator {
 public:
  virtual ~MemberAccessValidator() = default;

  // False after reporting 141 (208 for a constructor). An empty location means the access
  // node's own.
  virtual bool validateAccess(parser::Node* access, parser::Node& declaration, const std::string& fqn,
                              common::SourceLocation at) = 0;
  // The getter of a property that is read and written back by one expression.
  virtual bool checkIdentifierGetterAccess(parser::Identifier& node, const symbol_table::Symbol& symbol) = 0;
  virtual bool checkMemberGetterAccess(parser::MemberExpression& node, const symbol_table::Symbol& symbol) = 0;

  virtual void checkStatementModifier(parser::StatementModifier& node) = 0;
  virtual void checkExpressionModifier(parser::ExpressionModifier& node) = 0;
  virtual void checkParameterModifier(parser::ParameterModifier& node) = 0;
  // For a class or interface member; false when a rule that makes the method unusable reported.
  virtual bool checkMethodModifiers(parser::FunctionDeclaration& function, const Modifiers& modifiers) = 0;

  // The access checks at the places a declared name is used: a name read as a value, a
  // member, a type name, the constructor `new` and `super(...)` call.
  // The symbol is the one bound to the name.
  virtual bool checkNameAccess(parser::Identifier& node, const std::shared_ptr<symbol_table::Symbol>& bound) = 0;
  virtual bool checkMemberAccess(parser::MemberExpression& node,
                                 const std::shared_ptr<symbol_table::Symbol>& bound) = 0;
  virtual bool checkTypeAccess(parser::Node& typeNode) = 0;
  virtual bool checkConstructorAccess(parser::Node& call) = 0;
};

// The conversion rules are accepted for the callers' symmetry and not kept.
std::unique_ptr<MemberAccessValidator> createMemberAccessValidator(ModifiersResolver& modifiers,
                                                                   TypeConversionRules* rules,
                                                                   ISemanticAnalysis& analysis,
                                                                   common::ErrorReporter& diagnostics);

}  // namespace kelv::frontend
