#include "compiler/diagnostics/error_reporter.h"
#include "compiler/diagnostics/message_tables.h"
#include "parser/ast/node.h"

namespace kelv::common {

namespace {

constexpr std::uint32_t kUndeclared = 1;
constexpr std::uint32_t kArgumentsObject = 5;

}  // namespace

void ErrorReporter::reportUndeclared(const parser::Node& node, const std::string& name) {
  const SourceLocation& location = node.getLocation();
  if (name == "arguments") {
    for (const parser::Node* up = node.parent; up != nullptr; up = up->parent) {
      if (up->kind == parser::NodeKind::FunctionDeclaration || up->kind == parser::NodeKind::FunctionExpression) {
        reportError(kArgumentsObject, {location});
        return;
      }
    }
  }
  reportError(kUndeclared, {location}, {{"symbol", name}});
}

void ErrorReporter::reportUndeclaredName(const parser::Named& named) {
  reportUndeclared(named.node(), named.name);
}

}  // namespace kelv::common
