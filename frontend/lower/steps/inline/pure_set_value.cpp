/*
 * Finds the argument that a marked constructor would store, and the field it goes to, without
 * changing the tree. It relies on the annotations set by countParameterUsages, which must have run
 * before.
 */
#include "frontend/lower/steps/inline/pure_set_value.h"

#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

PureSetValue pureSetValue(parser::NewExpression& construction) {
  const auto& symbol = construction.callee ? global_annotation::getSymbol(*construction.callee)
                                           : std::shared_ptr<symbol_table::Symbol>();
  auto* node = parser::nodeAs<parser::ConstructorDeclaration>(parser::symbolNode(symbol));
  if (!node || !annotation::isPureSetConstructor(*node)) return {};
  auto& constructor = *node;
  // back() needs a non-empty list, and `new C()` has no value to hand out.
  if (constructor.params.empty() || construction.arguments.empty() || !construction.arguments.back()) return {};
  // The own parameter is the last one: hidden descriptors come first.
  parser::Node* parameter = stripParameterModifiers(constructor.params.back().get());
  const auto* info = parameter ? transformation_annotation::getParamInfo(*parameter) : nullptr;
  if (!info || !info->value) return {};
  auto& argument = construction.arguments.back();
  const KelvType parameterType = TypeCreator::typeOfParameter(*parameter, true);
  // For a string parameter, an argument 5 would be stored as '5', so the field would not give back
  // the argument.
  if (parameterType.isPrimitive() && global_annotation::getTypeOrNone(*argument) != parameterType) return {};
  PureSetValue value;
  // This points into the construction's own argument list and is valid only while that node lives.
  value.argument = &argument;
  value.field = info->value;
  return value;
}

}  // namespace kelv::frontend
