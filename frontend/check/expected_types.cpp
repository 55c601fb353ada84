// Settling of provisional literal types: a top-down walk that hands each position's expected type to its child
// expression and replaces every type list by a final type. It starts at a statement, whose settling depends on
// nothing above it, so a body can be settled alone.
#include "frontend/check/expected_types.h"

#include <algorithm>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

using global_annotation::findType;
using ExpressionSlot = std::unique_ptr<parser::Expression>;
using ExpressionSlots = std::vector<ExpressionSlot>;

// A node without a type reads as the error type, so that nothing is expected below it.
const KelvType& typeOf(const parser::Node* node) {
  const KelvType* type = node ? findType(*node) : nullptr;
  return type ? *type : KelvType::errorType();
}

// Tells resolveWith to fall back on the child's own first candidate, since neither type can select
// a member of a list.
bool expectsNothing(const KelvType& expected) { return expected.isNone() || expected.isError(); }

// The parent decides the type of a child before the child is visited, so a visit method can treat
// its own node's type as final and derive from it what its children should be. settleBody handles
// single bodies ahead of time and records them; settleRest then walks the whole programs and
// passes those bodies by.
class ExpectedTypePass final : public parser::VisitorVisitChildrenByDefault, public IExpectedTypeSettler {
 public:
  ExpectedTypePass(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers) : stdlib_(stdlib), wrappers_(wrappers) {}

  void settleBody(parser::BlockStatement& body, const std::vector<std::size_t>& statements) override {
    // Only the listed statements are visited, but the whole block is recorded as settled and the
    // final walk skips it. The caller must therefore list every statement that needs settling,
    // with indexes inside the block.
    for (std::size_t i : statements) visitChildStatement(body.body[i]);
    settledBodies_.push_back(&body);
  }

  void settleRest(Programs& programs) override {
    // Set before the walk starts, so that programs without any body settled ahead skip the lookup
    // for their blocks.
    checkBlocks_ = !settledBodies_.empty();
    for (auto& program : programs) program->accept(*this);
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::BlockStatement& node) override {
    // The tests run from cheap to costly. Nested blocks are never recorded as declaration bodies,
    // so they are visited without a lookup, which would also break the order that the fast path
    // relies on.
    if (!checkBlocks_ || !isDeclarationBody(node) || !isSettledBody(node)) visitChildren(node);
  }

  void visit(parser::CallExpression& node) override { visitCall(node.callee, node.arguments); }
  void visit(parser::NewExpression& node) override { visitCall(node.callee, node.arguments); }

  void visit(parser::MemberExpression& node) override {
    if (!node.computed) {
      settle(node.object);
      visitChildren(node);
      return;
    }
    const KelvType& type = typeOf(&node);
    settleAndVisit(node.property);
    // The element type is known from the access itself, so the object is expected to be a
    // one-dimensional array of it. An access of type int selects the int array among the object's
    // candidates. Without a real type the object falls back on its first candidate.
    resolveWith(node.object, type.isRealType() ? TypeCreator::makeArray(type, 1, NoVariance) : KelvType::errorType());
  }

  void visit(parser::ConditionalExpression& node) override {
    settleAndVisit(node.test);
    const KelvType& type = typeOf(&node);
    resolveWith(node.consequent, type);
    resolveWith(node.alternate, type);
  }

  void visit(parser::LogicalExpression& node) override {
    const KelvType& type = typeOf(&node);
    resolveWith(node.left, type);
    resolveWith(node.right, type);
  }

  void visit(parser::UnaryExpression& node) override { resolveWith(node.argument, typeOf(&node)); }
  void visit(parser::UpdateExpression& node) override { resolveWith(node.argument, typeOf(&node)); }

  void visit(parser::AssignmentExpression& node) override {
    // The target is visited but not settled; only the assigned value takes the type of the
    // assignment.
    visitChildExpression(node.left);
    resolveWith(node.right, typeOf(&node));
  }

  void visit(parser::BinaryExpression& node) override {
    const KelvType& type = typeOf(&node);
    if (expectsNothing(type)) {
      settleAndVisit(node.left);
      settleAndVisit(node.right);
      return;
    }
    const auto* operands = annotation::getBinExprOperandTypes(node);
    // Relies on the order of the operator enumeration: the operators up to Mod use the recorded
    // operand types, later ones give both operands the result type.
    if (node.op <= parser::BinaryExpression::Mod && operands) {
      // The recorded pair holds the right operand's type first.
      resolveWith(node.left, operands->second);
      resolveWith(node.right, operands->first);
      return;
    }
    resolveWith(node.left, type);
    resolveWith(node.right, type);
  }

  void visit(parser::SequenceExpression& node) override {
    // Guards the subtraction below, which would wrap around for an empty list. With three
    // expressions, the first two are settled on their own and the third, which is the value of the
    // sequence, takes the sequence's type.
    if (node.expressions.empty()) return;
    const std::size_t last = node.expressions.size() - 1;
    for (std::size_t i = 0; i < last; ++i) settleAndVisit(node.expressions[i]);
    resolveWith(node.expressions[last], typeOf(&node));
  }

  void visit(parser::GroupExpression& node) override { resolveWith(node.expression, typeOf(&node)); }
  void visit(parser::ReturnStatement& node) override { resolveWith(node.argument, typeOf(&node)); }

  void visit(parser::ObjectExpression& node) override {
    const KelvType& type = typeOf(&node);
    KelvType valueType;
    // While the literal itself still has a list of candidates there is no single value type, so
    // valueType stays none and each value settles on its own. A dictionary passes on its first
    // type argument, and an external-like type passes on the external type.
    if (type.getTag() != KelvType::TypeList) {
      if (stdlib_.isDictionaryType(type)) {
        const auto& arguments = type.getTypeArguments();
        valueType = arguments && !arguments->empty() ? arguments->front().type : KelvType::errorType();
      } else if (type.isExternalLike()) {
        valueType = KelvType::externalType();
      }
    }
    for (auto& property : node.properties) {
      if (!property) continue;
      visitChildExpression(property->key);
      if (valueType.isNone()) {
        settleAndVisit(property->value);
      } else {
        resolveWith(property->value, valueType);
      }
    }
  }

  void visit(parser::Property& node) override {
    visitChildExpression(node.key);
    resolveWith(node.value, typeOf(&node));
  }

  void visit(parser::ArrayExpression& node) override {
    const KelvType& type = typeOf(&node);
    // Three cases: with candidates left, the elements settle on their own; a type that is not an
    // array is handed to the elements unchanged; an array hands down its element type.
    if (type.getTag() == KelvType::TypeList) {
      settleEach(node.elements);
    } else if (!type.isArray() && !stdlib_.isArrayType(type)) {
      resolveEach(node.elements, type);
    } else {
      resolveEach(node.elements, wrappers_.iterationElementType(type));
    }
  }

  void visit(parser::GlrForkExpression& node) override { resolveEach(node.cases, typeOf(&node)); }

  void visit(parser::CastExpression& node) override {
    if (node.type) node.type->accept(*this);
    resolveWith(node.expression, typeOf(&node));
  }

  void visit(parser::VariableDeclaration& node) override {
    // The type node goes first because its visit may replace a missing type with the error type,
    // which is then read as the declared type. A declaration without a type node also reads as the
    // error type, so its initializers settle on their first candidate.
    if (node.type) node.type->accept(*this);
    const KelvType& declared = typeOf(node.type.get());
    for (auto& declarator : node.declarations) {
      if (declarator) resolveWith(declarator->init, declared);
    }
  }

  // Reached only through a declaration visit above, or alone: then its parent gives the declared type.
  void visit(parser::VariableDeclarator& node) override {
    auto* declaration = parser::nodeAs<parser::VariableDeclaration>(node.parent);
    resolveWith(node.init, declaration ? typeOf(declaration->type.get()) : KelvType::errorType());
  }

  void visit(parser::EnumDeclaration& node) override {
    const KelvType& underlying = typeOf(node.type.get());
    for (auto& member : node.members) {
      if (member) resolveWith(member->init, underlying);
    }
  }

  void visit(parser::Enumerator& node) override {
    auto* declaration = parser::nodeAs<parser::EnumDeclaration>(node.parent);
    resolveWith(node.init, declaration ? typeOf(declaration->type.get()) : KelvType::errorType());
  }

  void visit(parser::ExternalDeclarator& node) override { settleAndVisit(node.init); }
  void visit(parser::ExpressionModifier& node) override { settleAndVisit(node.modified); }
  void visit(parser::ExpressionStatement& node) override { settleAndVisit(node.expression); }
  void visit(parser::ThrowStatement& node) override { settleAndVisit(node.argument); }
  void visit(parser::ForHeaderStatement& node) override { settleAndVisit(node.expression); }

  void visit(parser::IfStatement& node) override {
    // Only settled here, because visitChildren below visits the test together with the branches.
    settle(node.test);
    visitChildren(node);
  }

  void visit(parser::WhileStatement& node) override {
    settleAndVisit(node.test);
    visitChildStatement(node.body);
  }

  void visit(parser::WithStatement& node) override {
    settleAndVisit(node.object);
    visitChildStatement(node.body);
  }

  void visit(parser::DoWhileStatement& node) override {
    settleAndVisit(node.test);
    visitChildStatement(node.body);
  }

  void visit(parser::ForStatement& node) override {
    visitChildStatement(node.init);
    settleAndVisit(node.test);
    settleAndVisit(node.update);
    visitChildStatement(node.body);
  }

  void visit(parser::ForInStatement& node) override { visitLoop(node); }
  void visit(parser::ForEachStatement& node) override { visitLoop(node); }

  void visit(parser::SwitchStatement& node) override {
    settleAndVisit(node.discriminant);
    // Read after the discriminant is settled; before that it could still be a type list, and the
    // case tests would be matched against the list instead of the final type.
    const KelvType& discriminant = typeOf(node.discriminant.get());
    for (auto& switchCase : node.cases) {
      if (switchCase) visitCase(*switchCase, discriminant);
    }
  }

  void visit(parser::SwitchCase& node) override {
    auto* switchNode = parser::nodeAs<parser::SwitchStatement>(node.parent);
    visitCase(node, switchNode ? typeOf(switchNode->discriminant.get()) : KelvType::errorType());
  }

  // Type nodes and parameters left without a type end as the error type.
#define KELV_TYPE_NODE_VISIT(Name)                                                                  \
  void visit(parser::Name& node) override {                                                         \
    visitChildren(node);                                                                            \
    const KelvType* type = findType(node);                                                          \
    if (type == nullptr || type->isNone()) global_annotation::setType(node, KelvType::errorType()); \
  }
  KELV_TYPE_NODE_VISIT(IdentifierType)
  KELV_TYPE_NODE_VISIT(MemberedType)
  KELV_TYPE_NODE_VISIT(ArrayType)
  KELV_TYPE_NODE_VISIT(CallbackType)
  KELV_TYPE_NODE_VISIT(GenericInstantiationType)
  KELV_TYPE_NODE_VISIT(NullableType)
  KELV_TYPE_NODE_VISIT(ExistentType)
  KELV_TYPE_NODE_VISIT(FormalParameter)
  KELV_TYPE_NODE_VISIT(GenericParameter)
#undef KELV_TYPE_NODE_VISIT

  // Leaves: their parents settled them already.
#define KELV_LEAF_VISIT(Name) \
  void visit(parser::Name&) override {}
  KELV_LEAF_VISIT(BooleanLiteral)
  KELV_LEAF_VISIT(NumericLiteral)
  KELV_LEAF_VISIT(CharLiteral)
  KELV_LEAF_VISIT(StringLiteral)
  KELV_LEAF_VISIT(RegExpLiteral)
  KELV_LEAF_VISIT(UndefinedLiteral)
  KELV_LEAF_VISIT(NullLiteral)
  KELV_LEAF_VISIT(Identifier)
  KELV_LEAF_VISIT(ThisExpression)
  KELV_LEAF_VISIT(SuperExpression)
  KELV_LEAF_VISIT(GenericInstantiation)
  KELV_LEAF_VISIT(RawExpression)
  KELV_LEAF_VISIT(IllegalExpression)
  KELV_LEAF_VISIT(ImportStatement)
  KELV_LEAF_VISIT(ExportStatement)
  KELV_LEAF_VISIT(FunctionDeclarationLink)
  KELV_LEAF_VISIT(DebuggerStatement)
  KELV_LEAF_VISIT(DocComment)
  KELV_LEAF_VISIT(EmptyStatement)
  KELV_LEAF_VISIT(WrongStatement)
#undef KELV_LEAF_VISIT

 private:
  // A type list becomes its first member, the none type the error type; the child is not visited.
  static void settle(ExpressionSlot& slot) {
    if (!slot) return;
    const KelvType* type = findType(*slot);
    if (!type) return;
    if (type->isNone()) {
      global_annotation::setType(*slot, KelvType::errorType());
    } else if (type->getTag() == KelvType::TypeList) {
      global_annotation::setType(*slot, type->resolveTypeList());
    }
  }

  void settleAndVisit(ExpressionSlot& slot) {
    if (!slot) return;
    settle(slot);
    visitChildExpression(slot);
  }

  // Settles a child against the type its position expects, then visits it. A type that is already
  // definite stays as it is, even if it differs from the expected one; only a type list, the none
  // type and a nested external dictionary are replaced.
  void resolveWith(ExpressionSlot& slot, const KelvType& expected) {
    if (!slot) return;
    if (expectsNothing(expected)) {
      settleAndVisit(slot);
      return;
    }
    const KelvType* type = findType(*slot);
    if (!type) {
      // reads as the error type, which stays
    } else if (type->isNone()) {
      global_annotation::setType(*slot, KelvType::errorType());
    } else if (type->getTag() == KelvType::TypeList) {
      global_annotation::setType(*slot, choose(*type, expected));
    } else if (type->getTag() == KelvType::NestedExternalDictionary && stdlib_.isDictionaryType(expected)) {
      global_annotation::setType(*slot, expected);
    }
    visitChildExpression(slot);
  }

  // The member of the candidate list that the expected type selects.
  KelvType choose(const KelvType& list, const KelvType& expected) {
    // The steps go from exact to loose. From the list {A, B}, an expected B selects B, while an
    // expected C that none of the special cases covers gives A, the first member.
    if (list.typeListContains(expected)) return expected;
    if ((expected.isExternal() || wrappers_.isArrayOfExternal(expected)) && list.typeListContainsExternalArray()) {
      return KelvType::externalArrayType();
    }
    if ((expected.isExternal() || wrappers_.isDictionaryOfExternal(expected)) &&
        list.typeListContainsExternalDictionary()) {
      return KelvType::externalDictionaryType();
    }
    const KelvType first = list.resolveTypeList();
    // An expected library array type may be absent from the list while its unwrapped form is
    // there. That form is chosen only if the list contains it, otherwise the first member stands.
    if (stdlib_.isArrayType(expected) && (first.getTag() == KelvType::MixedArray ||
                                          first.getTag() == KelvType::NestedExternalArray || first.isArray())) {
      const KelvType unwrapped = wrappers_.unwrapType(expected);
      if (list.typeListContains(unwrapped)) return unwrapped;
    }
    return first;
  }

  void resolveEach(ExpressionSlots& slots, const KelvType& expected) {
    for (auto& slot : slots) resolveWith(slot, expected);
  }

  void settleEach(ExpressionSlots& slots) {
    // All elements get their final type before any of them is visited, whereas resolveEach
    // finishes one element, with everything below it, before the next.
    for (auto& slot : slots) settle(slot);
    for (auto& slot : slots) {
      if (slot) visitChildExpression(slot);
    }
  }

  void visitCall(ExpressionSlot& callee, ExpressionSlots& arguments) {
    // Copied, because settling the callee below may replace the type stored on its node.
    const KelvType callable = typeOf(callee.get());
    const bool matched = callee && global_annotation::getSymbol(*callee) && callable.getTag() == KelvType::Callable &&
                         !callable.isExternalOrReturnsExternal();
    auto parameters = matched ? callable.getParameterTypes(arguments.size()) : nullptr;
    // Without a resolved callable there are no parameter types to hand down, so callee and
    // arguments settle on their own. Callables that are external or return an external type take
    // this path as well.
    if (!parameters) {
      settleAndVisit(callee);
      settleEach(arguments);
      return;
    }
    visitChildExpression(callee);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (!arguments[i]) continue;
      // Arguments beyond the parameter list have no expected type and settle on their own.
      if (i >= parameters->size()) {
        settleAndVisit(arguments[i]);
        continue;
      }
      const KelvType& parameter = (*parameters)[i];
      // An argument marked as a whole variadic array is matched against an array of the parameter
      // type: for a parameter of type int it is expected to be an int array, not an int.
      resolveWith(arguments[i], tc_annotation::isVariadicArrayArgument(*arguments[i])
                                    ? TypeCreator::makeArray(parameter, 1, NoVariance)
                                    : parameter);
    }
  }

  template <typename Loop>
  void visitLoop(Loop& node) {
    visitChildStatement(node.left);
    // The left side is visited first, so the type read from it is the one its own visit left
    // behind.
    resolveWith(node.right, typeOf(node.left.get()));
    visitChildStatement(node.body);
  }

  void visitCase(parser::SwitchCase& node, const KelvType& discriminant) {
    resolveWith(node.test, discriminant);
    visitChildStatements(node.consequent);
  }

  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrappers_;
  // Bodies are typed, and settled, in tree order: the final walk meets them in the order kept here, and the
  // next one is one comparison away. A body met out of that order is looked up by address (answered alike
  // whatever the addresses are).
  bool isSettledBody(const parser::BlockStatement& node) {
    // With A, B and C settled and met in that order, each comparison hits and next_ moves from 0
    // to 3. A block that was never settled misses, leaves next_ alone and is answered by the
    // search below.
    if (next_ < settledBodies_.size() && settledBodies_[next_] == &node) {
      ++next_;
      return true;
    }
    // The sorted copy is made once, at the first miss. Bodies recorded after that would not be
    // found in it, so all settleBody calls must come before settleRest.
    if (sortedBodies_.empty()) {
      sortedBodies_ = settledBodies_;
      std::sort(sortedBodies_.begin(), sortedBodies_.end());
    }
    return std::binary_search(sortedBodies_.begin(), sortedBodies_.end(), &node);
  }

  std::vector<const parser::Node*> settledBodies_;
  std::vector<const parser::Node*> sortedBodies_;
  std::size_t next_ = 0;
  // Only the final walk passes settled bodies by; a body's own walk has none inside it.
  bool checkBlocks_ = false;
};

}  // namespace

// Depends on the parent links of the tree: a block without a parent is not a body. The address
// comparison makes sure that the block is the body itself and not just some other child of the
// declaration.
bool isDeclarationBody(const parser::BlockStatement& node) {
  const parser::Node* parent = node.parent;
  if (parent == nullptr) return false;
  if (const auto* function = parser::nodeAs<parser::FunctionDeclaration>(parent)) {
    return function->body.get() == &node;
  }
  if (const auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(parent)) {
    return constructor->body.get() == &node;
  }
  return false;
}

std::unique_ptr<IExpectedTypeSettler> createExpectedTypeSettler(StdlibSymbols& stdlib,
                                                                PrimitiveWrapperMapper& wrappers) {
  return std::make_unique<ExpectedTypePass>(stdlib, wrappers);
}

}  // namespace kelv::frontend
