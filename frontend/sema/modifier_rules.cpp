#include "frontend/sema/modifier_rules.h"

#include <cstdint>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using Locations = std::vector<common::SourceLocation>;

bool isAccessModifier(std::uint32_t id) { return id <= PrivateModifier; }

// What a misplaced modifier reports; access modifiers report 126 with the keyword.
std::uint32_t misplacedCode(std::uint32_t id) {
  switch (id) {
    case FinalModifier: return 125;
    case StaticModifier: return 127;
    case VirtualModifier: return 236;
    case OverrideModifier: return 237;
    case OverwriteModifier: return 240;
    case AbstractModifier: return 238;
    case PropertyModifier: return 239;
    default: return 126;
  }
}

// The modifiers an abstract method must not carry, in the order they are reported.
constexpr std::uint32_t kNotOnAbstract[] = {StaticModifier, FinalModifier, OverrideModifier, OverwriteModifier,
                                            PrototypeModifier};

template <typename Wrapper>
void checkDuplicates(common::ErrorReporter& diagnostics, Wrapper& node) {
  if (node.parent && node.parent->kind == node.kind) return;
  // The chain is walked in place and locations are taken only for a report: almost every
  // chain is one modifier long and clean.
  auto below = [&node](Wrapper* wrapper) -> Wrapper* {
    Node* next = wrapper->modified.get();
    return next && next->kind == node.kind ? static_cast<Wrapper*>(next) : nullptr;
  };
  for (Wrapper* current = &node; current; current = below(current)) {
    const std::uint32_t id = current->modifier;
    bool handled = false;
    for (Wrapper* earlier = &node; earlier != current && !handled; earlier = below(earlier)) {
      handled = earlier->modifier == id;
    }
    if (handled) continue;
    bool repeated = false;
    bool otherAccessBelow = false;
    for (Wrapper* next = below(current); next; next = below(next)) {
      repeated = repeated || next->modifier == id;
      otherAccessBelow = otherAccessBelow || (isAccessModifier(id) && isAccessModifier(next->modifier) && next->modifier != id);
    }
    if (repeated) {
      Locations same{parser::nodeLocation(*current)};
      for (Wrapper* next = below(current); next; next = below(next)) {
        if (next->modifier == id) same.push_back(parser::nodeLocation(*next));
      }
      diagnostics.reportError(isAccessModifier(id) ? 138 : 122, same, {{"modifier", parser::modifierText(id)}});
    }
    if (otherAccessBelow) {
      Locations otherAccess{parser::nodeLocation(*current)};
      for (Wrapper* next = below(current); next; next = below(next)) {
        if (isAccessModifier(next->modifier) && next->modifier != id) otherAccess.push_back(parser::nodeLocation(*next));
      }
      diagnostics.reportError(139, otherAccess);
    }
  }
}

void reportMisplaced(common::ErrorReporter& diagnostics, Node& wrapper, std::uint32_t id) {
  const Locations at{parser::nodeLocation(wrapper)};
  if (isAccessModifier(id)) {
    diagnostics.reportError(126, at, {{"modifier", parser::modifierText(id)}});
  } else {
    diagnostics.reportError(misplacedCode(id), at);
  }
}

bool statementModifierAllowed(std::uint32_t id, const Node* statement, const Node* container) {
  const bool function = isKind(statement, NodeKind::FunctionDeclaration);
  const bool inClass = isKind(container, NodeKind::ClassDeclaration);
  const bool inInterface = isKind(container, NodeKind::InterfaceDeclaration);
  switch (id) {
    case PublicModifier:
    case ProtectedModifier:
    case PrivateModifier: return inClass || inInterface || isKind(container, NodeKind::ModuleDeclaration);
    case StaticModifier:
      return isKind(statement, NodeKind::ConstructorDeclaration) ||
             ((function || isKind(statement, NodeKind::VariableStatement)) && inClass);
    case FinalModifier:
      return isKind(statement, NodeKind::ClassDeclaration) || isKind(statement, NodeKind::VariableStatement) ||
             (function && inClass) ||
             (isKind(statement, NodeKind::VariableDeclaration) &&
              (isKind(container, NodeKind::ForInStatement) || isKind(container, NodeKind::ForEachStatement)));
    case PropertyModifier: return function && (inClass || inInterface);
    case AbstractModifier: return isKind(statement, NodeKind::ClassDeclaration) || (function && inClass);
    case VirtualModifier:
    case OverrideModifier:
    case OverwriteModifier: return function && inClass;
    default: return true;
  }
}

}  // namespace

void ModifierRules::checkStatementModifier(parser::StatementModifier& node) {
  checkDuplicates(diagnostics_, node);
  Node* outermost = &node;
  while (isKind(outermost->parent, NodeKind::StatementModifier)) outermost = outermost->parent;
  const Node* statement = node.modified.get();
  while (isKind(statement, NodeKind::StatementModifier)) {
    statement = static_cast<const parser::StatementModifier*>(statement)->modified.get();
  }
  if (!statementModifierAllowed(node.modifier, statement, outermost->parent)) {
    reportMisplaced(diagnostics_, node, node.modifier);
  }
}

void ModifierRules::checkExpressionModifier(parser::ExpressionModifier& node) {
  checkDuplicates(diagnostics_, node);
  reportMisplaced(diagnostics_, node, node.modifier);
}

void ModifierRules::checkParameterModifier(parser::ParameterModifier& node) {
  checkDuplicates(diagnostics_, node);
  if (node.modifier != FinalModifier) reportMisplaced(diagnostics_, node, node.modifier);
}

bool ModifierRules::checkMethodModifiers(parser::FunctionDeclaration& function, const Modifiers& modifiers) {
  const auto has = [&](std::uint32_t id) { return modifiers.has(id); };
  const auto written = [&](std::uint32_t id) { return modifiers.isWritten(id); };
  const auto wrapper = [&](std::uint32_t id) {
    parser::StatementModifier* found = parser::findModifier(&function, id);
    return found ? parser::nodeLocation(*found) : parser::nodeLocation(function);
  };
  const auto from = [&](std::uint32_t id) {
    return parser::findModifier(&function, id) ? parser::locationOfModifier(&function, id)
                                               : parser::nodeLocation(function);
  };
  // Locations and names are taken only for a report: almost every method is clean.
  const auto spanning = [&] { return parser::locationSpanningModifiers(&function); };
  const SymbolPtr* owner = global_annotation::findOwnerClass(function);
  const bool inInterface = owner && *owner && (*owner)->kind == symbol_table::InterfaceKind;
  const auto kindAndName = [&]() -> common::DiagnosticArgs {
    return {{"method_or_property", has(PropertyModifier) ? "property" : "method"},
            {"fqn", function.symbol ? function.symbol->name : std::string()}};
  };
  bool ok = true;
  const auto fail = [&](std::uint32_t code, const Locations& at, const common::DiagnosticArgs& args = {}) {
    diagnostics_.reportError(code, at, args);
    ok = false;
  };

  if (!has(AbstractModifier) && has(StaticModifier) && has(VirtualModifier)) {
    const std::uint32_t second = written(OverrideModifier) ? OverrideModifier
                                 : written(FinalModifier)  ? FinalModifier
                                                           : VirtualModifier;
    fail(145, {wrapper(StaticModifier), wrapper(second)});
  }
  if (has(OverwriteModifier) && has(VirtualModifier)) {
    // An interface method is virtual without a keyword: the second place is the declaration.
    const std::uint32_t second = written(FinalModifier)      ? FinalModifier
                                 : written(OverrideModifier) ? OverrideModifier
                                 : written(AbstractModifier) ? AbstractModifier
                                                             : VirtualModifier;
    fail(254, {from(OverwriteModifier), from(second)}, {{"virtualModifier", parser::modifierText(second)}});
  }
  if (!inInterface) {
    if (has(PrivateModifier) && has(VirtualModifier) && !has(OverrideModifier)) fail(148, {spanning()});
    if (written(VirtualModifier) && written(OverrideModifier)) fail(211, {spanning()});
    if (written(VirtualModifier) && written(FinalModifier)) fail(234, {spanning()});
    if (written(OverrideModifier) && written(FinalModifier)) fail(235, {spanning()});
  }
  if (has(AbstractModifier) && function.body) {
    fail(217, {from(AbstractModifier)}, kindAndName());
  }
  if (!has(AbstractModifier) && !function.body) {
    fail(218, {spanning()}, kindAndName());
  }
  if (inInterface && (written(PrivateModifier) || written(ProtectedModifier))) {
    diagnostics_.reportError(222, {spanning()});
  }
  if (!inInterface && has(AbstractModifier)) {
    for (std::uint32_t id : kNotOnAbstract) {
      if (written(id)) diagnostics_.reportError(149, {wrapper(id)}, {{"modifier", parser::modifierText(id)}});
    }
  }
  return ok;
}

}  // namespace kelv::frontend
