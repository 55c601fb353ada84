/*
 * Tests modifier keywords against the syntax tree and reports breaches to the shared error
 * reporter. Modifiers are nodes wrapped around what they modify, so `public static f` is a chain
 * of two wrappers that ends at f. The wrapper checks each take one wrapper: they have its chain
 * searched for repeats, then judge its own modifier by what it stands on. The method check works
 * from the resolved modifier set instead and looks up wrappers only for a place to report. No call
 * depends on an earlier one.
 */
#include "frontend/sema/modifier_rules.h"

#include <cstdint>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using Locations = std::vector<common::SourceLocation>;

// Holds only while the access modifiers have the lowest ids, with PrivateModifier the highest of
// them; another modifier numbered below it would be taken for an access modifier.
bool isAccessModifier(std::uint32_t id) { return id <= PrivateModifier; }

// What a misplaced modifier reports; access modifiers report 126 with the keyword.
// The rule a misplaced modifier breaks; none for an access modifier, whose rule names it.
const diag::PlainError* misplacedRule(std::uint32_t id) {
  switch (id) {
    case FinalModifier:
      return &diag::FinalMisplaced;
    case StaticModifier:
      return &diag::StaticMisplaced;
    case VirtualModifier:
      return &diag::VirtualMisplaced;
    case OverrideModifier:
      return &diag::OverrideMisplaced;
    case OverwriteModifier:
      return &diag::OverwriteMisplaced;
    case AbstractModifier:
      return &diag::AbstractMisplaced;
    case PropertyModifier:
      return &diag::PropertyMisplaced;
    default:
      return nullptr;
  }
}

// The modifiers an abstract method must not carry, in the order they are reported.
constexpr std::uint32_t kNotOnAbstract[] = {StaticModifier, FinalModifier, OverrideModifier, OverwriteModifier,
                                            PrototypeModifier};

// Takes each distinct modifier at its first place in the chain and gathers repeats and rivals from
// the wrappers below it. For `public private public` the first `public` gives a duplicate report
// for places 1 and 3 and a several-access report for 1 and 2; `private` then gives a
// several-access report for 2 and 3; the last `public` is skipped as handled.
template <typename Wrapper>
void checkDuplicates(common::ErrorReporter& diagnostics, Wrapper& node) {
  // An inner wrapper leaves the work to the outermost one; without this a chain of three would be
  // reported again from its second wrapper.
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
      otherAccessBelow =
          otherAccessBelow || (isAccessModifier(id) && isAccessModifier(next->modifier) && next->modifier != id);
    }
    if (repeated) {
      Locations same{parser::nodeLocation(*current)};
      for (Wrapper* next = below(current); next; next = below(next)) {
        if (next->modifier == id) same.push_back(parser::nodeLocation(*next));
      }
      diagnostics.report(isAccessModifier(id) ? diag::DuplicateAccessModifier : diag::DuplicateModifier, same,
                         arg::modifier(parser::modifierText(id)));
    }
    // Only access modifiers further down are listed, so `public protected private` reports all
    // three from `public`, then the last two from `protected`.
    if (otherAccessBelow) {
      Locations otherAccess{parser::nodeLocation(*current)};
      for (Wrapper* next = below(current); next; next = below(next)) {
        if (isAccessModifier(next->modifier) && next->modifier != id)
          otherAccess.push_back(parser::nodeLocation(*next));
      }
      diagnostics.report(diag::SeveralAccessModifiers, otherAccess);
    }
  }
}

void reportMisplaced(common::ErrorReporter& diagnostics, Node& wrapper, std::uint32_t id) {
  const Locations at{parser::nodeLocation(wrapper)};
  if (const diag::PlainError* rule = misplacedRule(id)) {
    diagnostics.report(*rule, at);
  } else {
    diagnostics.report(diag::AccessModifierMisplaced, at, arg::modifier(parser::modifierText(id)));
  }
}

bool statementModifierAllowed(std::uint32_t id, const Node* statement, const Node* container) {
  const bool function = isKind(statement, NodeKind::FunctionDeclaration);
  const bool inClass = isKind(container, NodeKind::ClassDeclaration);
  const bool inInterface = isKind(container, NodeKind::InterfaceDeclaration);
  switch (id) {
    case PublicModifier:
    case ProtectedModifier:
    case PrivateModifier:
      return inClass || inInterface || isKind(container, NodeKind::ModuleDeclaration);
    case StaticModifier:
      // A constructor takes `static` whatever its container; functions and variable statements
      // take it in a class only.
      return isKind(statement, NodeKind::ConstructorDeclaration) ||
             ((function || isKind(statement, NodeKind::VariableStatement)) && inClass);
    case FinalModifier:
      // A variable statement may be final anywhere, a bare variable declaration only under a
      // for-in or for-each loop, and a function only in a class, not in an interface.
      return isKind(statement, NodeKind::ClassDeclaration) || isKind(statement, NodeKind::VariableStatement) ||
             (function && inClass) ||
             (isKind(statement, NodeKind::VariableDeclaration) &&
              (isKind(container, NodeKind::ForInStatement) || isKind(container, NodeKind::ForEachStatement)));
    case PropertyModifier:
      return function && (inClass || inInterface);
    case AbstractModifier:
      return isKind(statement, NodeKind::ClassDeclaration) || (function && inClass);
    case VirtualModifier:
    case OverrideModifier:
    case OverwriteModifier:
      return function && inClass;
    default:
      return true;
  }
}

}  // namespace

void ModifierRules::checkStatementModifier(parser::StatementModifier& node) {
  checkDuplicates(diagnostics_, node);
  // Climbing and descending from any wrapper of a chain reaches the same container and statement,
  // so in `static final x` both modifiers are judged against one pair.
  Node* outermost = &node;
  while (isKind(outermost->parent, NodeKind::StatementModifier)) outermost = outermost->parent;
  const Node* statement = node.modified.get();
  while (const auto* modifier = parser::nodeAs<parser::StatementModifier>(statement)) {
    statement = modifier->modified.get();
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

// Returns false only for breaches reported through `fail`; the reports on interface visibility and
// on modifiers of abstract members leave the result true. Tests with `has` ask the resolved set,
// which can hold a modifier that has no keyword in the source; tests with `written` ask for the
// keyword itself.
bool ModifierRules::checkMethodModifiers(parser::FunctionDeclaration& function, const Modifiers& modifiers) {
  const auto has = [&](std::uint32_t id) { return modifiers.has(id); };
  const auto written = [&](std::uint32_t id) { return modifiers.isWritten(id); };
  const auto wrapper = [&](std::uint32_t id) {
    // The fallback serves a modifier without a wrapper, such as an implied `virtual`: the report
    // then points at the function.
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
  const auto memberKind = [&] { return arg::method_or_property(has(PropertyModifier) ? "property" : "method"); };
  const auto memberName = [&] { return arg::fqn(function.symbol ? function.symbol->name : std::string()); };
  bool ok = true;
  const auto fail = [&](const auto& rule, const Locations& at, auto... args) {
    diagnostics_.report(rule, at, std::move(args)...);
    ok = false;
  };

  // Abstract methods are left to the loop at the end, which reports a `static` written on an
  // abstract class method.
  if (!has(AbstractModifier) && has(StaticModifier) && has(VirtualModifier)) {
    // `virtual` may be implied, so a written `override` or `final` is preferred as the second
    // place.
    const std::uint32_t second = written(OverrideModifier) ? OverrideModifier
                                 : written(FinalModifier)  ? FinalModifier
                                                           : VirtualModifier;
    fail(diag::StaticWithVirtualModifier, {wrapper(StaticModifier), wrapper(second)});
  }
  if (has(OverwriteModifier) && has(VirtualModifier)) {
    // An interface method is virtual without a keyword: the second place is the declaration.
    const std::uint32_t second = written(FinalModifier)      ? FinalModifier
                                 : written(OverrideModifier) ? OverrideModifier
                                 : written(AbstractModifier) ? AbstractModifier
                                                             : VirtualModifier;
    fail(diag::OverwriteWithVirtualModifier, {from(OverwriteModifier), from(second)},
         arg::virtualModifier(parser::modifierText(second)));
  }
  // In an interface statementModifierAllowed already refuses `virtual`, `override` and `final` on
  // a function, so these combinations are not tested again there.
  if (!inInterface) {
    if (has(PrivateModifier) && has(VirtualModifier) && !has(OverrideModifier))
      fail(diag::PrivateAbstractOrVirtual, {spanning()});
    // The three keyword pairs are tested independently: `virtual override final` yields three
    // reports.
    if (written(VirtualModifier) && written(OverrideModifier)) fail(diag::VirtualWithOverride, {spanning()});
    if (written(VirtualModifier) && written(FinalModifier)) fail(diag::FinalWithVirtual, {spanning()});
    if (written(OverrideModifier) && written(FinalModifier)) fail(diag::FinalWithOverride, {spanning()});
  }
  if (has(AbstractModifier) && function.body) {
    fail(diag::AbstractWithBody, {from(AbstractModifier)}, memberKind(), memberName());
  }
  // Applies to interfaces too: an interface method without a body passes only if its resolved
  // modifiers include abstract.
  if (!has(AbstractModifier) && !function.body) {
    fail(diag::ConcreteWithoutBody, {spanning()}, memberKind(), memberName());
  }
  if (inInterface && (written(PrivateModifier) || written(ProtectedModifier))) {
    diagnostics_.report(diag::InterfaceMemberNotPublic, {spanning()});
  }
  if (!inInterface && has(AbstractModifier)) {
    for (std::uint32_t id : kNotOnAbstract) {
      // One report per keyword, in table order: `abstract static final` gives two.
      if (written(id))
        diagnostics_.report(diag::ModifierOnAbstractMember, {wrapper(id)}, arg::modifier(parser::modifierText(id)));
    }
  }
  return ok;
}

}  // namespace kelv::frontend
