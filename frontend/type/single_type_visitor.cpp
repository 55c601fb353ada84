/*
 * Walks one level of a composite type: the tag selects which parts exist, and each is handed to
 * the visitor in a fixed order, a callable's return type before its parameters and generic
 * arguments. Nothing here recurses, so depth is decided by the visitor.
 */
#include "frontend/type/single_type_visitor.h"

#include "frontend/type/type_objects.h"

namespace kelv::frontend {

namespace {

void visitArguments(SingleTypeVisitor& visitor, const std::shared_ptr<const GenericArgs>& arguments) {
  if (!arguments) return;
  for (const auto& argument : *arguments) visitor.visit(argument.type);
}

}  // namespace

void forEachComponentType(SingleTypeVisitor& visitor, const KelvType& type) {
  switch (type.getTag()) {
    case KelvType::Array:
      visitor.visit(type.getArrayElement());
      break;
    case KelvType::Callable: {
      visitor.visit(type.getReturnType());
      // With kNoVariadic as the count, Callable::expandParameterTypes gives back the declared
      // list, so a variadic parameter is visited once and not repeated.
      const auto parameters = type.getParameterTypes(KelvType::kNoVariadic);
      for (const auto& parameter : *parameters) visitor.visit(parameter);
      visitArguments(visitor, type.getTypeArguments());
      break;
    }
    case KelvType::Struct:
      visitArguments(visitor, type.getTypeArguments());
      break;
    case KelvType::Enum:
      visitor.visit(type.getEnumUnderlyingType());
      break;
    case KelvType::Optional:
      visitor.visit(type.getOptionalObj().inner);
      break;
    case KelvType::TypeList:
      for (const KelvType& member : type.getTypeSet()) visitor.visit(member);
      break;
    // Types with any other tag have no components, so the visitor is not called.
    default:
      break;
  }
}

void forEachNonParameterComponent(SingleTypeVisitor& visitor, const KelvType& type) {
  visitor.visit(type.getReturnType());
  if (type.hasTypeArguments()) visitArguments(visitor, type.getTypeArguments());
}

}  // namespace kelv::frontend
