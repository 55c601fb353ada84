/*
 * Compares two types step by step and reports each compared pair to a subclass hook. The walk does
 * not descend by itself: visit judges one pair and calls a hook, and going deeper depends on the
 * hook calling visitNested, which sends component pairs back through visit. The options therefore
 * apply at every depth, and a type list inside a generic argument is expanded like one at the top.
 */
#include "frontend/check/double_type_visitor.h"

#include "frontend/type/type_objects.h"

namespace kelv::frontend {

namespace {

bool sameArgumentShape(const KelvType& first, const KelvType& second) {
  // Only the presence and number of arguments count here; the arguments themselves are compared
  // later as pairs. Two types without arguments match, one with and one without do not.
  if (first.hasTypeArguments() != second.hasTypeArguments()) return false;
  return !first.hasTypeArguments() || first.getTypeArguments()->size() == second.getTypeArguments()->size();
}

void visitArgumentPairs(DoubleTypeVisitor& visitor, const KelvType& first, const KelvType& second) {
  if (!first.hasTypeArguments() || !second.hasTypeArguments()) return;
  const GenericArgs& a = *first.getTypeArguments();
  const GenericArgs& b = *second.getTypeArguments();
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) visitor.visit(a[i].type, b[i].type);
}

}  // namespace

bool DoubleTypeVisitor::shapesMatch(const KelvType& first, const KelvType& second) {
  if (first.getTag() != second.getTag()) return false;
  // Primitives and enums have no components to descend into, so they need full equality here. The
  // other listed kinds compare only counts and positions and leave their components to
  // visitNested.
  switch (first.getTag()) {
    case KelvType::Array:
      return first.getArrayDimensions() == second.getArrayDimensions();
    case KelvType::Primitive:
    case KelvType::Enum:
      return first == second;
    case KelvType::Callable:
      return first.getParameterCount() == second.getParameterCount() &&
             first.getVariadicParameterIndex() == second.getVariadicParameterIndex() &&
             sameArgumentShape(first, second);
    case KelvType::Struct:
      return sameArgumentShape(first, second);
    default:
      return true;
  }
}

void DoubleTypeVisitor::visit(const KelvType& first, const KelvType& second) {
  // The first side is expanded before the second, so lists {A, B} and {C, D} give A-C, A-D, B-C,
  // B-D. An empty list reaches neither hook.
  if (first.getTag() == KelvType::TypeList && (options_ & kKeepFirstTypeList) == 0) {
    for (const KelvType& member : first.getTypeSet()) visit(member, second);
    return;
  }
  if (second.getTag() == KelvType::TypeList && (options_ & kKeepSecondTypeList) == 0) {
    for (const KelvType& member : second.getTypeSet()) visit(first, member);
    return;
  }
  if (shapesMatch(first, second)) {
    onMatch(first, second);
  } else {
    onMismatch(first, second);
  }
}

void DoubleTypeVisitor::visitNested(const KelvType& first, const KelvType& second) {
  switch (first.getTag()) {
    case KelvType::Array:
      if (second.getTag() == KelvType::Array) visit(first.getArrayElement(), second.getArrayElement());
      return;
    case KelvType::Callable: {
      if (!shapesMatch(first, second)) return;
      auto a = first.getParameterTypes(KelvType::kNoVariadic);
      auto b = second.getParameterTypes(KelvType::kNoVariadic);
      for (std::size_t i = 0; i < a->size() && i < b->size(); ++i) visit((*a)[i], (*b)[i]);
      visit(first.getReturnType(), second.getReturnType());
      visitArgumentPairs(*this, first, second);
      return;
    }
    case KelvType::Struct:
      if (shapesMatch(first, second)) visitArgumentPairs(*this, first, second);
      return;
    case KelvType::Optional:
      if (second.getTag() == KelvType::Optional) {
        visit(first.getOptionalObj().inner, second.getOptionalObj().inner);
      }
      return;
    default:
      return;
  }
}

}  // namespace kelv::frontend
