/*
 * Derives operator types, scopes and node classes from the type and symbol annotations already on
 * the tree. An operator's class is tested in a fixed order, and the first match decides its types.
 * Scope lookups go from a declaration to its symbol and on to the member scope, giving null where
 * a step has no answer. The element tests look through an optional object type before they decide
 * what is indexed.
 */
#include "frontend/lower/kit/transform_utils.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::BinaryExpression;
using parser::NodeKind;

// The right operand's type counts only in the bool and external tests; otherwise the unwrapped
// left type is the answer, so callers must handle mixed numeric operands themselves.
KelvType TransformUtils::binaryOperatorResultType(std::uint32_t op, const KelvType& left, const KelvType& right) const {
  if (parser::isComparisonOperator(op) || op == BinaryExpression::Instanceof || op == BinaryExpression::In) {
    return KelvType::boolType();
  }
  if (parser::isBitwiseOperator(op)) {
    // One bool operand is enough: bool & int gives bool, while int & int gives int and int >>> int
    // gives unsigned int.
    if (left == KelvType::boolType() || right == KelvType::boolType()) return KelvType::boolType();
    return op == BinaryExpression::UnsignedRightShift ? KelvType::unsignedIntType() : KelvType::intType();
  }
  // Tested after the bitwise case, so an external value shifted by an int is still an int.
  if (left.isExternal() || right.isExternal()) return KelvType::externalType();
  return wrappers_->unwrapIfWrapped(left);
}

std::pair<KelvType, KelvType> TransformUtils::binaryOperandTypes(const BinaryExpression& expression) const {
  const KelvType& left = ga::getTypeOrNone(*expression.left);
  const KelvType& right = ga::getTypeOrNone(*expression.right);
  const std::uint32_t op = expression.op;
  if (parser::isArithmeticOperator(op)) {
    // Operand types recorded on the expression win over the operands' own types.
    if (const auto* recorded = annotation::getBinExprOperandTypes(expression)) return *recorded;
    return {left, right};
  }
  if (parser::isBitwiseOperator(op)) {
    if (left.isExternal() && right.isExternal()) return {left, right};
    // The two range tests depend on the numeric order of the operator constants. Up to BitXor both
    // sides are int, up to RightShift only the shift count is unsigned, and what remains is
    // unsigned on both sides.
    if (op <= BinaryExpression::BitXor) return {KelvType::intType(), KelvType::intType()};
    if (op <= BinaryExpression::RightShift) return {KelvType::intType(), KelvType::unsignedIntType()};
    return {KelvType::unsignedIntType(), KelvType::unsignedIntType()};
  }
  if (op == BinaryExpression::NullCoalescing) {
    const KelvType& own = ga::getTypeOrNone(expression);
    // The left side is the nullable form of the whole expression's type: for a result of type int
    // the pair is nullable int and int.
    return {TypeCreator::makeNullable(own), own};
  }
  if (parser::isComparisonOperator(op)) return {wrappers_->unwrapIfWrapped(left), wrappers_->unwrapIfWrapped(right)};
  return {left, right};
}

// Takes the first statement's scope, so that a new declaration becomes a sibling of the existing
// ones. An empty body gets a child scope created on each call, so a caller adding several
// declarations there should keep the first result.
std::shared_ptr<symbol_table::Scope> TransformUtils::getBodyScope(parser::Node& container) const {
  std::vector<std::unique_ptr<parser::Statement>>* statements = nullptr;
  if (auto* program = parser::nodeAs<parser::Program>(&container)) {
    statements = &program->body;
  } else if (auto* block = parser::nodeAs<parser::BlockStatement>(&container)) {
    statements = &block->body;
  }
  if (statements && !statements->empty() && statements->front()) {
    if (auto scope = statements->front()->scope.lock()) return scope;
  }
  auto own = container.scope.lock();
  return own ? own->createChildScope("") : nullptr;
}

std::shared_ptr<symbol_table::Scope> TransformUtils::declarationScope(parser::Node& declaration) const {
  // By kind: a cross-cast from the node head costs a hierarchy search per call.
  auto* part = parser::asSymboled(&declaration);
  return part ? memberScope(*part) : nullptr;
}

std::shared_ptr<symbol_table::Scope> TransformUtils::memberScope(parser::Symboled& declaration) const {
  auto* membered = symbol_table::asMembered(declaration.getSymbol().get());
  return membered ? membered->memberScope : nullptr;
}

// Symbols come in declaration order; a node that is neither a function nor a constructor gives an
// empty list.
std::vector<TransformUtils::SymbolPtr> TransformUtils::parameterSymbols(parser::Node& function) const {
  std::vector<std::unique_ptr<parser::Parameter>>* parameters = nullptr;
  if (auto* part = dynamic_cast<parser::Function*>(&function)) {
    parameters = &part->params;
  } else if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function)) {
    parameters = &constructor->params;
  }
  std::vector<SymbolPtr> symbols;
  if (!parameters) return symbols;
  for (auto& parameter : *parameters) symbols.push_back(getParameterSymbol(parameter.get()));
  return symbols;
}

bool TransformUtils::isNonPropertyIdentifier(parser::Node& node) const {
  if (node.nodeKind() != NodeKind::Identifier) return false;
  const SymbolPtr& symbol = ga::getSymbol(node);
  // An identifier without a symbol counts as a non-property.
  return !symbol || !modifiers_->isPropertySymbol(*symbol);
}

bool TransformUtils::isArrayElementAssignment(const parser::AssignmentExpression& assignment) const {
  // Compound assignments are excluded: a[i] = v passes, a[i] += v does not.
  if (assignment.op != parser::AssignmentExpression::Assign || !assignment.left) return false;
  const auto* member = parser::nodeAs<parser::MemberExpression>(assignment.left);
  return member && isArrayElement(*member);
}

bool TransformUtils::isArrayElement(const parser::MemberExpression& target) const {
  if (!target.computed || !target.object) return false;
  // Stripping the optional lets an array that may be null count as an array; the computed test
  // above has already ruled out dotted accesses.
  const KelvType& objectType = ga::getTypeOrNone(*target.object).stripOptional();
  const std::uint32_t tag = objectType.getTag();
  return tag == KelvType::Array || tag == KelvType::MixedArray || tag == KelvType::NestedExternalArray ||
         stdlib_->isArrayType(objectType);
}

bool TransformUtils::isDictionaryEntry(const parser::MemberExpression& target) const {
  if (!target.computed || !target.object) return false;
  return stdlib_->isDictionaryType(ga::getTypeOrNone(*target.object).stripOptional());
}

}  // namespace kelv::frontend
