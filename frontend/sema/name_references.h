#pragma once
#include <memory>
#include <string>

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
}  // namespace kelv::parser

namespace kelv::frontend {

// The rules on each use of a declared name: a declaration later in the same file is not
// used too early (error 1 and free-function hoisting), and static and instance members are
// reached the right way (errors 142, 153, 156). Each returns false when it reported.
class NameReferenceRules {
 public:
  explicit NameReferenceRules(common::ErrorReporter& diagnostics) : diagnostics_(diagnostics) {}

  // A use of a constructor stands for its class.
  static const symbol_table::Symbol* classOfConstructor(const symbol_table::Symbol* symbol);

  // The identifier is read as an expression and bound to the symbol, which has a declaration.
  bool checkIdentifier(parser::Identifier& use, const std::shared_ptr<symbol_table::Symbol>& symbol,
                       bool inStaticContext);
  // The member expression is not an index access and its object passed its own checks.
  bool checkMember(parser::MemberExpression& use, const std::shared_ptr<symbol_table::Symbol>& symbol);

 private:
  bool checkVariableOrder(parser::Node& use, parser::Node& declaration);
  bool checkExternalOrder(parser::Node& use, parser::Node& declaration);
  bool checkTypeOrder(parser::Node& use, parser::Node& declaration, const std::string& name);
  bool checkFreeFunction(parser::Node& use, const symbol_table::Symbol& symbol, parser::Node& declaration);
  bool checkOrder(parser::Node& use, parser::Node& declaration);

  common::ErrorReporter& diagnostics_;
};

}  // namespace kelv::frontend
