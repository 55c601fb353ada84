/*
 * Reports a name that has no declaration, with a separate diagnostic for "arguments" used inside a
 * function.
 */
#include "compiler/diagnostics/error_reporter.h"
#include "compiler/diagnostics/message_tables.h"
#include "parser/ast/node.h"

namespace kelv::common {

void ErrorReporter::reportUndeclared(const parser::Node& node, const std::string& name) {
  const SourceLocation& location = node.getLocation();
  if (name == "arguments") {
    // Only function declarations and function expressions among the ancestors count; with neither
    // above it, "arguments" is reported as any other undeclared name.
    for (const parser::Node* up = node.parent; up != nullptr; up = up->parent) {
      if (up->kind == parser::NodeKind::FunctionDeclaration || up->kind == parser::NodeKind::FunctionExpression) {
        report(diag::ArgumentsObject, {location});
        return;
      }
    }
  }
  report(diag::Undeclared, {location}, arg::symbol(name));
}

void ErrorReporter::reportUndeclaredName(const parser::Named& named) { reportUndeclared(named.node(), named.name); }

}  // namespace kelv::common
