/*
 * Makes implicit conversions explicit by comparing the annotated type of an expression with the
 * type its position expects and wrapping it in a cast when the run-time representation differs.
 * The expected type comes from the context: the callee's parameters, the assigned or declared
 * variable, the return statement, a condition, or the element type of a literal. Children are
 * visited before the casts around them are decided, and the tree is edited in place through the
 * owning pointers. Optional hooks let another pass ride on the same walk.
 */
#include "frontend/lower/steps/implicit_casts/implicit_casts.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

namespace ga = global_annotation;
using ExpressionPtr = std::unique_ptr<parser::Expression>;

// The implicit conversions the checker accepted that change a value's run-time
// representation, made explicit as casts to the expected type.
bool needsCast(const parser::Expression& x, const KelvType& source, const KelvType& target) {
  // Without two known types there is nothing to compare, so the expression stays as it is.
  if (source.isNone() || source.isError() || target.isNone() || target.isError()) return false;
  if (source.isExternalOrReturnsExternal() &&
      (target == KelvType::stringType() || target.getTag() == KelvType::Optional)) {
    return true;
  }
  // A callback read from an array is typed existent (T+): it changes representation alike.
  if (source.stripOptional().getTag() == KelvType::Callable) return true;
  // Has to precede the comparison of structs below: an object literal is cast even when its type
  // already equals the target.
  if (target.isStruct() && x.nodeKind() == parser::NodeKind::ObjectExpression) return true;
  // Going from a derived struct to its base, or to the same type, needs nothing; the way down, or
  // across to an unrelated struct, is cast.
  if (source.isStruct() && target.isStruct()) return !(target == source || target.isBaseStructOf(source));
  // Exactly one side being a struct calls for a cast, as when a primitive goes into its wrapper or
  // comes out of it. If neither is a struct, the value passes unchanged.
  return source.isStruct() != target.isStruct();
}

// Parameter types of a callee for that many arguments, or none when its type has none.
std::shared_ptr<const TypeVector> parameterTypesOf(const KelvType& callee, std::size_t count) {
  if (callee.isExternal() || callee.getTag() == KelvType::Callable) return callee.getParameterTypes(count);
  // A struct type can carry the callable as its first type argument; the parameters are then read
  // from there.
  if (callee.isStruct() && callee.hasTypeArguments() && !callee.getTypeArguments()->empty()) {
    const KelvType& first = (*callee.getTypeArguments())[0].type;
    if (first.isExternal() || first.getTag() == KelvType::Callable) return first.getParameterTypes(count);
  }
  return nullptr;
}

class _Visitor final : public parser::VisitorVisitChildrenByDefault {
 public:
  _Visitor(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, TypedNodeCreator& nodes, TransformUtils& utils,
           const RidingHooks& riding)
      : stdlib_(stdlib), wrapperMapper_(wrapperMapper), nodes_(nodes), utils_(utils), riding_(riding) {
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::CallExpression& node) override {
    // Runs before the children and before the callee's type is read, so the casts below work on
    // whatever the hook leaves in the node.
    if (riding_.beforeCall) riding_.beforeCall(node);
    visitChildren(node);
    // Tested after the children: the arguments of a directive are not cast themselves, but
    // expressions inside them are.
    if (annotation::isDirectiveNode(node)) return;
    castArguments(node.callee, node.arguments);
  }

  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    if (annotation::isDirectiveNode(node)) return;
    castArguments(node.callee, node.arguments);
  }

  void visit(parser::AssignmentExpression& node) override {
    visitChildren(node);
    if (!node.left) return;
    KelvType target = ga::getTypeOrNone(*node.left);
    // A compound assignment computes on the primitive. For `x += 1` with x of a wrapper type, the
    // target becomes the primitive and 1 stays uncast; with the wrapper as target, 1 would be
    // turned into a struct first.
    if (node.op != parser::AssignmentExpression::Assign) target = wrapperMapper_.unwrapIfWrapped(target);
    castIfNeeded(node.right, target);
  }

  void visit(parser::BinaryExpression& node) override {
    visitChildren(node);
    // Both operand types are fetched before either side is cast, so a cast on the left cannot
    // influence the type expected on the right.
    auto operandTypes = utils_.binaryOperandTypes(node);
    castIfNeeded(node.left, operandTypes.first);
    castIfNeeded(node.right, operandTypes.second);
  }

  // The value of `a || b` and `a && b` is one of the operands, unconverted: each becomes a value
  // of the expression's type, as a conditional's branches do. The left one is tested as a
  // condition tests it; a bool context converts the result.
  void visit(parser::LogicalExpression& node) override {
    visitChildren(node);
    const KelvType own = ga::getTypeOrNone(node);
    castIfNeeded(node.left, own);
    castIfNeeded(node.right, own);
  }

  void visit(parser::ConditionalExpression& node) override {
    visitChildren(node);
    const KelvType own = ga::getTypeOrNone(node);
    castIfNeeded(node.test, KelvType::boolType());
    castIfNeeded(node.consequent, own);
    castIfNeeded(node.alternate, own);
  }

  void visit(parser::UnaryExpression& node) override {
    visitChildren(node);
    // Depends on the order of the enumerators: operators up to and including Not have their
    // operand cast to the type of the expression, later ones do not. A new enumerator placed
    // before Not joins the first group.
    if (node.op <= parser::UnaryExpression::Not) castIfNeeded(node.argument, ga::getTypeOrNone(node));
  }

  void visit(parser::MemberExpression& node) override {
    visitChildren(node);
    // Called for plain member accesses too, hence before the test for computed ones, and before
    // the key is cast.
    if (riding_.afterMember) riding_.afterMember(node);
    if (!node.computed || !node.object) return;
    const KelvType& object = ga::getTypeOrNone(*node.object);
    // An index is an int unless the object says otherwise: for a dictionary d, an external k in
    // d[k] is cast to string. The external test comes first and wins over the dictionary test.
    KelvType key = KelvType::intType();
    if (object.isExternalOrReturnsExternal()) {
      key = KelvType::externalType();
    } else if (stdlib_.isDictionaryType(object)) {
      key = KelvType::stringType();
    }
    castIfNeeded(node.property, key);
  }

  void visit(parser::ArrayExpression& node) override {
    visitChildren(node);
    const KelvType& type = ga::getTypeOrNone(node);
    // A literal typed as anything else has no element type to convert to, so its elements stay
    // untouched.
    if (!(type.isArray() || type.isExternal() || type.getTag() == KelvType::MixedArray)) return;
    const KelvType element = type.getElementType();
    for (auto& item : node.elements) castIfNeeded(item, element);
  }

  void visit(parser::ObjectExpression& node) override {
    visitChildren(node);
    const KelvType& type = ga::getTypeOrNone(node);
    // Property values are expected to be external unless the literal is typed as a dictionary,
    // whose first type argument is then the value type.
    KelvType value = KelvType::externalType();
    if (stdlib_.isDictionaryType(type) && type.hasTypeArguments() && !type.getTypeArguments()->empty()) {
      value = (*type.getTypeArguments())[0].type;
    }
    for (auto& property : node.properties) {
      if (property) castIfNeeded(property->value, value);
    }
  }

  void visit(parser::VariableDeclarator& node) override {
    if (!node.init) return;
    visitChildExpression(node.init);
    castIfNeeded(node.init, declaredType(node));
  }

  void visit(parser::ExternalDeclarator& node) override {
    if (!node.init) return;
    visitChildExpression(node.init);
    castIfNeeded(node.init, KelvType::externalType());
  }

  void visit(parser::ReturnStatement& node) override {
    if (!node.argument) return;
    visitChildExpression(node.argument);
    // The expected type is annotated on the return statement itself, so the visitor need not track
    // the enclosing function.
    castIfNeeded(node.argument, ga::getTypeOrNone(node));
  }

  void visit(parser::IfStatement& node) override {
    visitChildren(node);
    castIfNeeded(node.test, KelvType::boolType());
  }
  void visit(parser::WhileStatement& node) override {
    visitChildren(node);
    castIfNeeded(node.test, KelvType::boolType());
  }
  void visit(parser::DoWhileStatement& node) override {
    visitChildren(node);
    castIfNeeded(node.test, KelvType::boolType());
  }
  void visit(parser::ForStatement& node) override {
    visitChildren(node);
    // The test may be absent, as in for (;;); the empty slot is then skipped.
    castIfNeeded(node.test, KelvType::boolType());
  }

  // The operand gets no cast of its own, since the written cast already converts it; only the
  // expressions inside it are visited.
  void visit(parser::CastExpression& node) override { visitChildExpression(node.expression); }

 private:
  void castArguments(const ExpressionPtr& callee, std::vector<ExpressionPtr>& arguments) {
    if (!callee) return;
    auto parameters = parameterTypesOf(ga::getTypeOrNone(*callee), arguments.size());
    if (!parameters) return;
    // Arguments beyond the known parameter types are left as they are: with 3 arguments and 2
    // types, the first 2 are checked.
    const std::size_t count = std::min(parameters->size(), arguments.size());
    for (std::size_t i = 0; i < count; ++i) castIfNeeded(arguments[i], (*parameters)[i]);
  }

  // The type written in the declaration wins; if there is none, or it has no annotated type, the
  // type of the variable's symbol is used.
  KelvType declaredType(parser::VariableDeclarator& declarator) {
    if (auto* declaration = dynamic_cast<parser::VariableDeclaration*>(declarator.parent)) {
      if (declaration->type) {
        const KelvType& type = ga::getTypeOrNone(*declaration->type);
        if (!type.isNone()) return type;
      }
    }
    return declarator.symbol ? TypeCreator::typeOfSymbolPtr(declarator.symbol) : KelvType();
  }

  void castIfNeeded(ExpressionPtr& slot, const KelvType& target) {
    // Callers pass optional children without testing them: an empty slot is ignored here, and so
    // is a directive.
    if (!slot || annotation::isDirectiveNode(*slot)) return;
    if (needsCast(*slot, ga::getTypeOrNone(*slot), target)) insertCast(slot, target);
  }

  void insertCast(ExpressionPtr& slot, const KelvType& target) {
    // Must be read before the move, which empties the slot. The cast then takes the expression's
    // place under the same parent.
    parser::Node* parent = slot->parent;
    slot = nodes_.createCastExpression(target, std::move(slot));
    slot->parent = parent;
  }

  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrapperMapper_;
  TypedNodeCreator& nodes_;
  TransformUtils& utils_;
  // Refers to the caller's hooks, which must outlive the visitor. Each hook is optional and tested
  // before it is called.
  const RidingHooks& riding_;
};

}  // namespace

// One visitor serves all programs, so the hooks are called for the nodes of each non-null program
// in turn.
void insertImplicitCasts(Programs& programs, StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper,
                         TransformationHelper& context, TransformUtils& utils, const RidingHooks& riding) {
  _Visitor visitor(stdlib, wrapperMapper, context.nodeCreator(), utils, riding);
  for (auto& program : programs) {
    if (program) visitor.visit(*program);
  }
}

}  // namespace kelv::frontend
