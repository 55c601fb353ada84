#include "frontend/sema/override_rules.h"

#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using common::SourceLocation;

namespace {

int accessLevel(const Modifiers& m) {
  if (m.has(PublicModifier)) return 0;
  if (m.has(ProtectedModifier)) return 1;
  return 2;
}

std::string signatureOf(parser::Node& declaration) {
  if (declaration.kind != parser::NodeKind::FunctionDeclaration) return {};
  return functionSignatureText(static_cast<parser::FunctionDeclaration&>(declaration));
}

// Members are function declarations: those are read without a cast through the hierarchy.
const std::shared_ptr<symbol_table::Symbol>* symbolOf(parser::Node& declaration) {
  if (declaration.kind == parser::NodeKind::FunctionDeclaration) {
    return &static_cast<parser::FunctionDeclaration&>(declaration).symbol;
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
  return owner && *owner && (*owner)->kind == symbol_table::InterfaceKind;
}

}  // namespace

std::string OverrideRules::memberKindWord(parser::Node& declaration) const {
  if (!modifiers_.getModifiers(declaration).has(PropertyModifier)) return "method";
  const KelvType& type = ga::getTypeOrError(declaration);
  return type.getTag() == KelvType::Callable && type.getReturnType().isVoid() ? "setter" : "getter";
}

namespace {

// From a written 'final' or 'override', else the whole declaration.
SourceLocation overrideKeywordLocation(ModifiersResolver& modifiers, parser::Node& node) {
  const Modifiers m = modifiers.getModifiers(node);
  if (m.isWritten(FinalModifier)) return parser::locationOfModifier(&node, FinalModifier);
  if (m.isWritten(OverrideModifier)) return parser::locationOfModifier(&node, OverrideModifier);
  return parser::nodeLocation(node);
}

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
  auto* parentNode = static_cast<parser::Node*>(parent.node);
  if (!parentNode) return false;
  const Modifiers cm = modifiers_.getModifiers(child);
  const Modifiers pm = modifiers_.getModifiers(*parentNode);
  const bool parentInInterface = ownedByInterface(*parentNode);
  const bool overridePath = cm.has(OverrideModifier) || (parentInInterface && cm.has(AbstractModifier));
  if (!overridePath) {
    if (cm.has(OverwriteModifier)) return checkOverwrite(child, *parentNode);
    reportConflict(child, *parentNode);
    return false;
  }
  if (cm.has(OverwriteModifier)) return checkOverwrite(child, *parentNode);
  // Locations are taken only for a report: almost every override is sound.
  const auto childAt = [&] { return overrideKeywordLocation(modifiers_, child); };
  const auto parentAt = [&] { return parser::nodeLocation(*parentNode); };
  if (!pm.has(VirtualModifier)) {
    diagnostics_.reportError(212, {childAt(), parentAt()}, {{"fqn", parent.name}});
    return false;
  }
  if (pm.has(FinalModifier)) {
    diagnostics_.reportError(201, {childAt(), parentAt()},
                             {{"childSignature", signatureOf(child)},
                              {"parentSignature", signatureOf(*parentNode)},
                              {"method_getter_or_setter", memberKindWord(child)}});
    return false;
  }
  const auto spans = [&]() -> std::vector<SourceLocation> {
    return {parser::locationSpanningModifiers(&child), parser::locationSpanningModifiers(parentNode)};
  };
  if (parentInInterface && !cm.has(PublicModifier)) {
    diagnostics_.reportError(184, spans());
    return false;
  }
  if (!parentInInterface && accessLevel(cm) != accessLevel(pm)) {
    diagnostics_.reportError(213, spans(),
                             {{"parentSignature", signatureOf(*parentNode)}, {"childSignature", signatureOf(child)}});
    return false;
  }
  if (cm.has(PropertyModifier) != pm.has(PropertyModifier)) {
    diagnostics_.reportError(cm.has(PropertyModifier) ? 215 : 216, spans(),
                             {{"fqnParent", parent.name}, {"fqnChild", symbolName(child)}});
    return false;
  }
  const KelvType& parentType = ga::getTypeOrNone(*parentNode);
  if (parentType.isNone() || parentType.isError()) return false;
  const KelvType& childType = ga::getTypeOrError(child);
  if (childType.getTag() != KelvType::Callable || !(childType.getReturnType() == recordedReturnType)) {
    diagnostics_.reportError(214, {parser::nodeLocation(child), parentAt()}, {{"fqnChild", symbolName(child)}});
    return false;
  }
  const std::shared_ptr<symbol_table::Symbol>* childSymbol = symbolOf(child);
  if (childSymbol && *childSymbol) ga::addOverrideLink(*parentNode, childSymbol->get());
  return true;
}

void OverrideRules::reportConflict(parser::Node& child, parser::Node& parent) {
  const Modifiers pm = modifiers_.getModifiers(parent);
  const std::uint32_t code = pm.has(FinalModifier) ? 251 : pm.has(VirtualModifier) ? 250 : 252;
  diagnostics_.reportError(code, {parser::nodeLocation(child), governingModifierLocation(modifiers_, parent)},
                           {{"childSignature", signatureOf(child)}, {"parentSignature", signatureOf(parent)}});
}

void OverrideRules::checkNewMember(parser::Node& child) {
  const Modifiers cm = modifiers_.getModifiers(child);
  if (cm.has(AbstractModifier) || (!cm.has(OverrideModifier) && !cm.has(OverwriteModifier))) return;
  if (cm.has(OverwriteModifier)) {
    diagnostics_.reportError(253, {parser::locationOfModifier(&child, OverwriteModifier)},
                             {{"childSignature", signatureOf(child)}, {"methodOrGetterOrSetter", memberKindWord(child)}});
    return;
  }
  if (ownedByInterface(child)) return;
  diagnostics_.reportError(200, {overrideKeywordLocation(modifiers_, child)},
                           {{"method_getter_or_setter", memberKindWord(child)}, {"fqn", symbolName(child)}});
}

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
    if (!isInterfaceMethod(&parent)) {
      diagnostics_.reportError(255, {at, governingModifierLocation(modifiers_, parent)},
                               {{"parentSignature", parentSignature}, {"parentMethodOrGetterOrSetter", parentWord}});
    } else {
      diagnostics_.reportError(256, {at, governingModifierLocation(modifiers_, parent)},
                               {{"parentSignature", parentSignature}});
    }
    passed = false;
  }
  const common::DiagnosticArgs both = {{"childSignature", childSignature},
                                                 {"parentSignature", parentSignature},
                                                 {"parentMethodOrGetterOrSetter", parentWord},
                                                 {"childMethodOrGetterOrSetter", childWord}};
  if (cm.has(StaticModifier) != pm.has(StaticModifier)) {
    if (pm.has(StaticModifier)) {
      diagnostics_.reportError(257, {at, parser::locationOfModifier(&parent, StaticModifier)}, both);
    } else {
      diagnostics_.reportError(258, {at, parser::nodeLocation(parent)}, both);
    }
    passed = false;
  }
  if (accessLevel(cm) != accessLevel(pm)) {
    auto arguments = both;
    arguments["parentAccessModifier"] = parser::modifierText(static_cast<std::uint32_t>(accessLevel(pm)));
    diagnostics_.reportError(259, {at, parser::locationOfOutermostModifier(&parent)}, arguments);
    passed = false;
  }
  const SourceLocation childSpan = parser::locationWithModifiers(&child, {OverwriteModifier, PropertyModifier});
  const SourceLocation parentSpan = parser::locationWithModifiers(&parent, {PropertyModifier});
  if (cm.has(PropertyModifier) != pm.has(PropertyModifier)) {
    diagnostics_.reportError(260, {childSpan, parentSpan}, both);
    passed = false;
  }
  const KelvType* childType = ga::findType(child);
  const KelvType* parentType = ga::findType(parent);
  if (childType && parentType && childType->getTag() == KelvType::Callable &&
      parentType->getTag() == KelvType::Callable && !(childType->getReturnType() == parentType->getReturnType())) {
    diagnostics_.reportError(261, {childSpan, parentSpan}, both);
    passed = false;
  }
  return passed;
}

}  // namespace kelv::frontend
