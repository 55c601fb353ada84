#pragma once
#include <set>

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
struct ConstructorDeclaration;
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

// Overloads with equal parameter types (error 109) and functions reusing the name of a
// function of an enclosing scope (error 196).
class OverloadConflicts {
 public:
  explicit OverloadConflicts(common::ErrorReporter& diagnostics) : diagnostics_(diagnostics) {}

  // False when an earlier overload of the same scope takes the same parameter types; the
  // later declaration reports, and the earlier one it names fails silently afterwards.
  bool checkSignature(parser::ConstructorDeclaration& constructor);
  bool checkSignature(parser::FunctionDeclaration& function);
  bool checkEnclosingScopes(parser::FunctionDeclaration& function);

 private:
  template <typename Declaration, typename Name>
  bool checkSignatureOf(Declaration& declaration, const Name& name);

  common::ErrorReporter& diagnostics_;
  // Only asked whether a declaration was named: the order of the set never shows.
  std::set<const parser::Node*> reportedPartners_;
};

}  // namespace kelv::frontend
