/*
 * Judges a class or interface member against the inherited declaration it matches. The modifiers
 * in force pick one of three paths: a sound override, an overwrite, or a conflict when the member
 * claims neither. The override path stops at its first broken rule and, if none is broken, links
 * the child to the parent's declaration; the overwrite path goes through all its rules and may
 * report several. Members without an inherited counterpart take a separate entry, which reports an
 * override or overwrite of nothing.
 */
#include "frontend/sema/override_rules.h"

#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using common::SourceLocation;

namespace {

// Callers compare levels for equality only. checkOverwrite also passes the number to modifierText
// to name the parent's access, so the values cannot be renumbered here alone. Without a public or
// protected modifier a member counts as 2.
int accessLevel(const Modifiers& m) {
  if (m.has(PublicModifier)) return 0;
  if (m.has(ProtectedModifier)) return 1;
  return 2;
}

std::string signatureOf(parser::Node& declaration) {
  auto* function = parser::nodeAs<parser::FunctionDeclaration>(&declaration);
  // Text exists only for function declarations; other nodes give an empty string, which then
  // appears in the message.
  return function ? functionSignatureText(*function) : std::string();
}

// Members are function declarations: those are read without a cast through the hierarchy.
const std::shared_ptr<symbol_table::Symbol>* symbolOf(parser::Node& declaration) {
  if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(&declaration)) {
    return &function->symbol;
  }
  auto* symboled = dynamic_cast<parser::Symboled*>(&declaration);
  return symboled ? &symboled->symbol : nullptr;
}

std::string symbolName(parser::Node& declaration) {
  const std::shared_ptr<symbol_table::Symbol>* symbol = symbolOf(declaration);
  return symbol && *symbol ? (*symbol)->name : std::string();
}

bool ownedByInterface(const parser::Node& declaration) {
  const auto* owner = ga::findOwnerClass(declaration);
  // A declaration without an owner class counts as not belonging to an interface.
  return owner && *owner && (*owner)->kind == symbol_table::InterfaceKind;
}

}  // namespace

std::string OverrideRules::memberKindWord(parser::Node& declaration) const {
  // Only members with the property modifier are accessors. Among those a callable type returning
  // void means a setter, and everything else, a type that is not callable included, is called a
  // getter.
  if (!modifiers_.getModifiers(declaration).has(PropertyModifier)) return "method";
  const KelvType& type = ga::getTypeOrError(declaration);
  return type.getTag() == KelvType::Callable && type.getReturnType().isVoid() ? "setter" : "getter";
}

namespace {

// From a written 'final' or 'override', else the whole declaration.
SourceLocation overrideKeywordLocation(ModifiersResolver& modifiers, parser::Node& node) {
  const Modifiers m = modifiers.getModifiers(node);
  // Asks for written modifiers because only those have a place in the source. If both words are
  // written, `final` is the one pointed at.
  if (m.isWritten(FinalModifier)) return parser::locationOfModifier(&node, FinalModifier);
  if (m.isWritten(OverrideModifier)) return parser::locationOfModifier(&node, OverrideModifier);
  return parser::nodeLocation(node);
}

// Picks the parent's modifier to point at in a conflict or overwrite report, trying `final`,
// `override`, `abstract` and `virtual` in that order. With none of them written, the whole
// declaration is marked.
SourceLocation governingModifierLocation(ModifiersResolver& modifiers, parser::Node& node) {
  const Modifiers m = modifiers.getModifiers(node);
  if (m.isWritten(FinalModifier)) return parser::locationOfModifier(&node, FinalModifier);
  if (m.isWritten(OverrideModifier)) return parser::locationOfModifier(&node, OverrideModifier);
  if (m.isWritten(AbstractModifier)) return parser::locationOfModifier(&node, AbstractModifier);
  if (!m.isWritten(VirtualModifier)) return parser::nodeLocation(node);
  return parser::locationOfModifier(&node, VirtualModifier);
}

}  // namespace

bool OverrideRules::checkInheritedMember(parser::Node& child, symbol_table::Symbol& parent,
                                         const KelvType& recordedReturnType) {
  auto* parentNode = parser::symbolNode(parent);
  // Without a declaration to compare with, the member is refused and nothing is reported.
  if (!parentNode) return false;
  const Modifiers cm = modifiers_.getModifiers(child);
  const Modifiers pm = modifiers_.getModifiers(*parentNode);
  const bool parentInInterface = ownedByInterface(*parentNode);
  // An abstract member matching an interface member takes the override path even without
  // `override`. Against a class member, `override` is required.
  const bool overridePath = cm.has(OverrideModifier) || (parentInInterface && cm.has(AbstractModifier));
  if (!overridePath) {
    if (cm.has(OverwriteModifier)) return checkOverwrite(child, *parentNode);
    // Neither word was used, so the shared signature is itself the error, however well the two
    // members would fit.
    reportConflict(child, *parentNode);
    return false;
  }
  // `overwrite` wins when a member has both modifiers.
  if (cm.has(OverwriteModifier)) return checkOverwrite(child, *parentNode);
  // Locations are taken only for a report: almost every override is sound.
  const auto childAt = [&] { return overrideKeywordLocation(modifiers_, child); };
  const auto parentAt = [&] { return parser::nodeLocation(*parentNode); };
  // Comes before the test for `final`: a parent that is final but not virtual is reported as
  // non-virtual.
  if (!pm.has(VirtualModifier)) {
    diagnostics_.report(diag::OverrideOfNonVirtual, {childAt(), parentAt()}, arg::fqn(parent.name));
    return false;
  }
  if (pm.has(FinalModifier)) {
    diagnostics_.report(diag::OverrideOfFinal, {childAt(), parentAt()}, arg::childSignature(signatureOf(child)),
                        arg::parentSignature(signatureOf(*parentNode)),
                        arg::method_getter_or_setter(memberKindWord(child)));
    return false;
  }
  const auto spans = [&]() -> std::vector<SourceLocation> {
    return {parser::locationSpanningModifiers(&child), parser::locationSpanningModifiers(parentNode)};
  };
  // Interface members only require the child to be public, so the comparison of access levels
  // below is kept to class parents.
  if (parentInInterface && !cm.has(PublicModifier)) {
    diagnostics_.report(diag::InterfaceImplementationNotPublic, spans());
    return false;
  }
  // The levels must be equal, so widening is an error too: a protected parent is 1, a public child
  // 0.
  if (!parentInInterface && accessLevel(cm) != accessLevel(pm)) {
    diagnostics_.report(diag::OverrideChangesAccess, spans(), arg::parentSignature(signatureOf(*parentNode)),
                        arg::childSignature(signatureOf(child)));
    return false;
  }
  // The child's side picks the rule: a child that is a property here has a method as its parent.
  if (cm.has(PropertyModifier) != pm.has(PropertyModifier)) {
    diagnostics_.report(cm.has(PropertyModifier) ? diag::MethodOverriddenAsProperty : diag::PropertyOverriddenAsMethod,
                        spans(), arg::fqnParent(parent.name), arg::fqnChild(symbolName(child)));
    return false;
  }
  const KelvType& parentType = ga::getTypeOrNone(*parentNode);
  // With no usable type on the parent the override is refused without a report, and no link is
  // made.
  if (parentType.isNone() || parentType.isError()) return false;
  const KelvType& childType = ga::getTypeOrError(child);
  // Compares with the recorded type, not the parent's own. If a generic base declares a return
  // type `T` and the child extends it with `number`, the record holds `number`, while the parent's
  // declaration still says `T`.
  if (childType.getTag() != KelvType::Callable || !(childType.getReturnType() == recordedReturnType)) {
    diagnostics_.report(diag::OverrideChangesReturnType, {parser::nodeLocation(child), parentAt()},
                        arg::fqnChild(symbolName(child)));
    return false;
  }
  const std::shared_ptr<symbol_table::Symbol>* childSymbol = symbolOf(child);
  // Reached only once every rule has passed, so a rejected override is not linked from here.
  if (childSymbol && *childSymbol) ga::addOverrideLink(*parentNode, childSymbol->get());
  return true;
}

void OverrideRules::reportConflict(parser::Node& child, parser::Node& parent) {
  const Modifiers pm = modifiers_.getModifiers(parent);
  // `final` is asked first, so a parent that is both final and virtual is reported as final.
  const auto& rule = pm.has(FinalModifier)     ? diag::ConflictsWithFinal
                     : pm.has(VirtualModifier) ? diag::ConflictsWithVirtual
                                               : diag::ConflictsWithInherited;
  diagnostics_.report(rule, {parser::nodeLocation(child), governingModifierLocation(modifiers_, parent)},
                      arg::childSignature(signatureOf(child)), arg::parentSignature(signatureOf(parent)));
}

void OverrideRules::checkNewMember(parser::Node& child) {
  const Modifiers cm = modifiers_.getModifiers(child);
  // Abstract members are let through whatever else they say, as are members that claim no parent
  // at all.
  if (cm.has(AbstractModifier) || (!cm.has(OverrideModifier) && !cm.has(OverwriteModifier))) return;
  // Has no exemption for interfaces, unlike `override` below, and hides the override error when
  // both words are present.
  if (cm.has(OverwriteModifier)) {
    diagnostics_.report(diag::OverwriteOfNothing, {parser::locationOfModifier(&child, OverwriteModifier)},
                        arg::childSignature(signatureOf(child)), arg::methodOrGetterOrSetter(memberKindWord(child)));
    return;
  }
  // Inside an interface, `override` with nothing inherited is accepted.
  if (ownedByInterface(child)) return;
  diagnostics_.report(diag::OverrideOfNothing, {overrideKeywordLocation(modifiers_, child)},
                      arg::method_getter_or_setter(memberKindWord(child)), arg::fqn(symbolName(child)));
}

// Each rule clears the result and goes on, so one member can collect several reports. An overwrite
// that is static where its parent is not, and also differs in access, gives two.
bool OverrideRules::checkOverwrite(parser::Node& child, parser::Node& parent) {
  const Modifiers cm = modifiers_.getModifiers(child);
  const Modifiers pm = modifiers_.getModifiers(parent);
  const SourceLocation at = parser::locationOfModifier(&child, OverwriteModifier);
  const std::string childSignature = signatureOf(child);
  const std::string parentSignature = signatureOf(parent);
  const std::string childWord = memberKindWord(child);
  const std::string parentWord = memberKindWord(parent);
  bool passed = true;
  if (pm.has(AbstractModifier)) {
    // An abstract parent cannot be overwritten in either case; the branch only selects the message
    // for a class or an interface.
    if (!isInterfaceMethod(&parent)) {
      diagnostics_.report(diag::OverwriteOfAbstract, {at, governingModifierLocation(modifiers_, parent)},
                          arg::parentSignature(parentSignature), arg::parentMethodOrGetterOrSetter(parentWord));
    } else {
      diagnostics_.report(diag::OverwriteOfInterfaceMember, {at, governingModifierLocation(modifiers_, parent)},
                          arg::parentSignature(parentSignature));
    }
    passed = false;
  }
  // The rules below but the last name both members and their kinds.
  const auto reportBoth = [&](const auto& rule, const std::vector<SourceLocation>& locations, auto... more) {
    diagnostics_.report(rule, locations, arg::childSignature(childSignature), arg::parentSignature(parentSignature),
                        arg::parentMethodOrGetterOrSetter(parentWord), arg::childMethodOrGetterOrSetter(childWord),
                        std::move(more)...);
  };
  if (cm.has(StaticModifier) != pm.has(StaticModifier)) {
    if (pm.has(StaticModifier)) {
      // Points at the parent's `static`. In the opposite case the parent has no such word, so its
      // whole declaration is marked.
      reportBoth(diag::OverwriteStaticAsInstance, {at, parser::locationOfModifier(&parent, StaticModifier)});
    } else {
      reportBoth(diag::OverwriteInstanceAsStatic, {at, parser::nodeLocation(parent)});
    }
    passed = false;
  }
  // As with overrides, any difference counts. For a public child of a private parent, 0 against 2,
  // the report names the access of level 2.
  if (accessLevel(cm) != accessLevel(pm)) {
    reportBoth(diag::OverwriteChangesAccess, {at, parser::locationOfOutermostModifier(&parent)},
               arg::parentAccessModifier(parser::modifierText(static_cast<std::uint32_t>(accessLevel(pm)))));
    passed = false;
  }
  // Computed before the next two rules because both may use them. Only the child's span takes in
  // `overwrite`.
  const SourceLocation childSpan = parser::locationWithModifiers(&child, {OverwriteModifier, PropertyModifier});
  const SourceLocation parentSpan = parser::locationWithModifiers(&parent, {PropertyModifier});
  if (cm.has(PropertyModifier) != pm.has(PropertyModifier)) {
    reportBoth(diag::OverwriteChangesMemberKind, {childSpan, parentSpan});
    passed = false;
  }
  const KelvType* childType = ga::findType(child);
  const KelvType* parentType = ga::findType(parent);
  // A missing or non-callable type on either side skips this rule instead of failing it. The two
  // declared return types are compared directly, as no recorded type is passed in here.
  if (childType && parentType && childType->getTag() == KelvType::Callable &&
      parentType->getTag() == KelvType::Callable && !(childType->getReturnType() == parentType->getReturnType())) {
    diagnostics_.report(diag::OverwriteChangesReturnType, {childSpan, parentSpan}, arg::childSignature(childSignature),
                        arg::parentMethodOrGetterOrSetter(parentWord), arg::childMethodOrGetterOrSetter(childWord));
    passed = false;
  }
  return passed;
}

}  // namespace kelv::frontend
