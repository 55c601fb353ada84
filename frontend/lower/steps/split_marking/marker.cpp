// Split marking: the mark goes on the outermost expression of the statement part that holds a
// spot whose later lowering evaluates an operand twice or needs statements of its own.
#include "frontend/lower/steps/split_marking/marker.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/split_queries.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/closures/closure_generator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using namespace parser;
namespace ga = global_annotation;
namespace ta = transformation_annotation;

struct TypeHash {
  std::size_t operator()(const KelvType& type) const { return static_cast<std::size_t>(type.hash()); }
};

// Narrow enough that a conversion after the operation is needed: the operand must not be read twice.
bool hasSmallIntegralType(const Node& node) {
  static const std::unordered_set<KelvType, TypeHash> small{
      KelvType::intType(),   KelvType::unsignedIntType(),   KelvType::byteType(), KelvType::signedByteType(),
      KelvType::shortType(), KelvType::unsignedShortType(), KelvType::charType()};
  const KelvType& type = ga::getTypeOrNone(node);
  return !type.isNone() && small.count(type) != 0;
}

bool hasOptionalType(const Node* node) {
  const KelvType* type = node != nullptr ? ga::findType(*node) : nullptr;
  return type != nullptr && type->getTag() == KelvType::Optional;
}

class SplitMarker : public VisitorVisitChildrenByDefault {
 public:
  SplitMarker(ModifiersResolver& modifiers, StdlibSymbols& stdlib, TransformUtils& utils, TransformationHelper& helper,
              IClosureGenerator& closures, const CallChooser& chooseCall)
      : modifiers_(modifiers),
        stdlib_(stdlib),
        utils_(utils),
        helper_(helper),
        closures_(closures),
        chooseCall_(chooseCall) {
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  // What the walk recorded, once every program is visited.
  MarkerRecord takeRecord() { return std::move(record_); }

  // Once every program is visited: marks the parts that read a variable before a call when a
  // function other than the variable's own writes it.
  void markReadsBeforeCalls() {
    for (const auto& [part, symbol] : readsBeforeCalls_) {
      if (writtenElsewhere_.count(symbol) != 0 && !ta::isExpressionMarked(*part)) markNode(*part);
    }
    readsBeforeCalls_.clear();
  }

  void visit(MemberExpression& node) override {
    if (node.optional || (node.computed && hasOptionalType(node.object.get()))) optionalOperation(node);
    noteRead(node);
    tracked(node, [&] { member(node); });
  }
  void visit(Identifier& node) override {
    if (node.isReference) noteRead(node);
  }
  void visit(CallExpression& node) override {
    if (chooseCall_ && chooseCall_(node, currentClass_)) record_.chosenCalls.addHoldersOf(node);
    tracked(node, [&] {
      callMayOverwriteReads();
      call(node);
    });
  }
  void visit(FunctionDeclaration& node) override { inFunction(node); }
  void visit(ConstructorDeclaration& node) override { inFunction(node); }
  void visit(ClassDeclaration& node) override {
    Restore<const symbol_table::Symbol*> inClass(currentClass_, node.symbol.get());
    Restore inBody(inDeclarationBody_, true);
    visitChildren(node);
  }
  void visit(ModuleDeclaration& node) override {
    Restore inBody(inDeclarationBody_, true);
    visitChildren(node);
  }
  void visit(NewExpression& node) override {
    tracked(node, [&] { callMayOverwriteReads(); });
  }
  void visit(ConditionalExpression& node) override {
    tracked(node, [] {});
  }
  void visit(LogicalExpression& node) override {
    tracked(node, [] {});
  }
  void visit(UpdateExpression& node) override {
    if (writesOptional(node.argument.get(), true)) optionalOperation(node);
    tracked(node, [&] {
      overwritesRead(node.argument.get());
      update(node);
    });
  }
  void visit(AssignmentExpression& node) override {
    // Any write to an element: splitting may leave a plain one where a compound one stood.
    const auto* member = parser::nodeAs<MemberExpression>(node.left.get());
    const bool elementWrite = member && utils_.isArrayElement(*member);
    if (node.op == AssignmentExpression::NullCoalescingAssign ||
        writesOptional(node.left.get(), node.op != AssignmentExpression::Assign) || elementWrite) {
      optionalOperation(node);
    }
    tracked(
        node,
        [&] {
          overwritesRead(node.left.get());
          assignment(node);
        },
        [&] {
          // In the order JavaScript evaluates them, for the reads they note.
          visitChildExpression(node.left);
          visitChildExpression(node.right);
        });
  }
  void visit(BinaryExpression& node) override {
    if (node.op == BinaryExpression::NullCoalescing) optionalOperation(node);
    tracked(node, [&] { binary(node); });
  }
  void visit(UnaryExpression& node) override {
    tracked(node, [] {});
  }
  void visit(SequenceExpression& node) override {
    tracked(node, [] {});
  }
  void visit(ArrayExpression& node) override {
    tracked(node, [] {});
  }
  void visit(GroupExpression& node) override {
    tracked(node, [] {});
  }
  void visit(ObjectExpression& node) override {
    tracked(node, [] {});
  }
  void visit(CastExpression& node) override {
    tracked(node, [&] { cast(node); });
  }
  void visit(ThisExpression& node) override {
    tracked(node, [] {});
  }
  void visit(SuperExpression& node) override {
    tracked(node, [] {});
  }

  // A nested function's statements get marks of their own.
  void visit(FunctionExpression& node) override {
    record_.nestedFunctions.addHoldersOf(node);
    Restore restore(outermost_);
    PartReads outerPart = std::move(part_);
    part_ = PartReads();
    Restore<const Node*> inNode(function_, &node);
    Restore inBody(inDeclarationBody_, false);
    outermost_ = nullptr;
    visitChildren(node);
    part_ = std::move(outerPart);
  }

  void visit(ForEachStatement& node) override {
    if (node.right) markNode(*node.right);
    visitChildren(node);
  }

  void visit(ForInStatement& node) override {
    if (node.right) {
      const KelvType& type = ga::getTypeOrNone(*node.right);
      if (!annotation::getOperatorInfoType(node).isNone() || type.getTag() == KelvType::MixedArray ||
          type.getTag() == KelvType::NestedExternalArray || type.isArray()) {
        markNode(*node.right);
      }
    }
    visitChildren(node);
  }

 private:
  // Puts a member back as it was when the walk leaves the node; the second form sets it meanwhile.
  template <typename T>
  struct Restore {
    explicit Restore(T& slot) : slot_(slot), saved_(slot) {}
    Restore(T& slot, T value) : Restore(slot) { slot_ = value; }
    ~Restore() { slot_ = saved_; }
    T& slot_;
    T saved_;
  };

  template <typename N>
  void inFunction(N& node) {
    // A function inside another is recorded with its own body.
    if (function_ != nullptr && node.body) record_.nestedFunctions.addHoldersOf(*node.body);
    Restore<const Node*> inNode(function_, &node);
    Restore inBody(inDeclarationBody_, false);
    visitChildren(node);
  }

  template <typename N, typename Rule>
  void tracked(N& node, Rule rule) {
    tracked(node, rule, [&] { visitChildren(node); });
  }

  template <typename N, typename Rule, typename Children>
  void tracked(N& node, Rule rule, Children children) {
    Restore restore(outermost_);
    if (outermost_ == nullptr) {
      outermost_ = &node;
      // Emptied in place: the next part reuses the room of the last.
      part_.reads.clear();
      part_.beforeCall = 0;
    }
    rule();
    children();
  }

  // A variable that an operand reads, when the node is one: a local, a parameter or a static
  // field, each written as a JavaScript variable. The embedded engine reads such an operand
  // of an operator only when the operator applies, after the later operands ran: where one
  // of them writes the variable, the statement part is split so that the value is saved first.
  const symbol_table::Symbol* variableOf(const Node* node) const {
    node = node != nullptr ? stripGroupExpressions(const_cast<Node*>(node)) : nullptr;
    if (node == nullptr) return nullptr;
    const auto* memberNode = nodeAs<MemberExpression>(node);
    const bool member = memberNode != nullptr;
    if (member && memberNode->computed) return nullptr;
    if (!member && node->nodeKind() != NodeKind::Identifier) return nullptr;
    const symbol_table::Symbol* symbol = ga::getSymbol(*node).get();
    const Node* declaration = declarationOf(symbol);
    if (declaration == nullptr) return nullptr;
    if (declaration->nodeKind() == NodeKind::FormalParameter) return member ? nullptr : symbol;
    if (declaration->nodeKind() != NodeKind::VariableDeclarator) return nullptr;
    if (member || isFieldDeclarator(const_cast<Node*>(declaration))) {
      return isStaticMethodOrFieldSymbol(*symbol, modifiers_) ? symbol : nullptr;
    }
    return symbol;
  }

  // An update reads its operand when it writes it; a plain assignment does not read its target.
  void noteRead(Node& node) {
    if (outermost_ == nullptr || isWriteOnlyTarget(&node)) return;
    if (node.parent != nullptr && node.parent->nodeKind() == NodeKind::UpdateExpression) return;
    if (const symbol_table::Symbol* symbol = variableOf(&node)) part_.reads.push_back(symbol);
  }

  // The target of a write about to run, tested against what the statement part read before.
  void overwritesRead(const Node* target) {
    const symbol_table::Symbol* symbol = variableOf(target);
    if (symbol == nullptr) return;
    if (declaringFunction(*symbol) != function_) writtenElsewhere_.insert(symbol);
    for (const symbol_table::Symbol* read : part_.reads) {
      if (read == symbol) return mark();
    }
  }

  // A call may write, through the function it runs, a variable the part read before it: decided
  // once the walk has seen every write.
  void callMayOverwriteReads() {
    if (outermost_ == nullptr) return;
    for (std::size_t i = part_.beforeCall; i < part_.reads.size(); ++i) {
      readsBeforeCalls_.push_back({outermost_, part_.reads[i]});
    }
    part_.beforeCall = part_.reads.size();
  }

  // The function, constructor or function expression that declares the variable; null for a
  // variable of a program, a module or a class.
  static const Node* declaringFunction(const symbol_table::Symbol& symbol) {
    for (const Node* node = declarationOf(&symbol); node != nullptr; node = node->parent) {
      switch (node->nodeKind()) {
        case NodeKind::FunctionDeclaration:
        case NodeKind::FunctionExpression:
        case NodeKind::ConstructorDeclaration:
          return node;
        default:
          break;
      }
    }
    return nullptr;
  }

  void mark() {
    if (outermost_ != nullptr && !ta::isExpressionMarked(*outermost_)) markNode(*outermost_);
  }

  void markNode(Expression& node) {
    ta::markExpression(node);
    record_.split.addHoldersOf(node);
  }

  void optionalOperation(Expression& node) { record_.optionalOperations.addHoldersOf(node); }

  // A write to an optional target (when compound or an update) or to a member of an optional object.
  static bool writesOptional(const Expression* target, bool compound) {
    if (target == nullptr) return false;
    if (compound && hasOptionalType(target)) return true;
    const auto* member = nodeAs<MemberExpression>(target);
    return member && hasOptionalType(member->object.get());
  }

  bool safe(Node* node) const { return isSafeToEvaluateTwice(node, modifiers_); }

  void assignment(AssignmentExpression& node) {
    const bool compound = node.op != AssignmentExpression::Assign;
    // x ?= v reads its target, tests it and writes it: the target's object and index are
    // evaluated once.
    auto* target = parser::nodeAs<MemberExpression>(node.left.get());
    if (node.op == AssignmentExpression::NullCoalescingAssign && target) {
      if (!safe(target->object.get()) || (target->computed && !safe(target->property.get()))) return mark();
    }
    if (compound && hasOptionalType(node.left.get())) return mark();
    if (target && hasOptionalType(target->object.get())) return mark();
    if (node.left && modifiers_.isPropertyAccess(*node.left)) return mark();
    if (utils_.isArrayElementAssignment(node) && (inDeclarationBody_ || !isGuardedInPlace(*target, node.right.get()))) {
      return mark();
    }
    if (!compound || !node.left || node.left->nodeKind() == NodeKind::Identifier) return;
    if (!target) return;
    const bool unsafeParts = (target->computed && !safe(target->property.get())) || !safe(target->object.get());
    if (unsafeParts && hasSmallIntegralType(*target)) mark();
  }

  // a[i] = v is checked against the array's length where it stands when a and i read the same
  // after v ran and v writes nothing (the check then evaluates v first, into a temporary).
  bool isGuardedInPlace(MemberExpression& target, Node* value) const {
    return isStableOperand(target.object.get(), modifiers_) && isStableOperand(target.property.get(), modifiers_) &&
           writesNothing(value, modifiers_);
  }

  void binary(BinaryExpression& node) {
    if (node.op == BinaryExpression::Instanceof) {
      const KelvType& right = ga::getTypeOrNone(*node.right);
      const bool manyArguments = right.hasTypeArguments() && right.getTypeArguments()->size() > 1;
      if ((manyArguments || hasOptionalType(node.left.get())) && !safe(node.left.get())) mark();
      return;
    }
    // The lowering holds the left side in a temporary, declared before the statement: a field
    // or module variable initializer has no place for one.
    if (node.op == BinaryExpression::NullCoalescing && inDeclarationBody_) mark();
  }

  void call(CallExpression& node) {
    if (!helper_.isInlinedCall(node) || annotation::isUnsafeCast(node)) return;
    if (node.callee) {
      const SymbolPtr& symbol = ga::getSymbol(*node.callee);
      auto* declaration = parser::symbolNode(symbol);
      if (declaration != nullptr && declaration->nodeKind() == NodeKind::FunctionDeclaration &&
          annotation::isDontCauseSplit(*declaration)) {
        return;
      }
    }
    bool allSafe = safe(node.callee.get());
    for (auto& argument : node.arguments) allSafe = allSafe && safe(argument.get());
    if (!allSafe) mark();
  }

  void cast(CastExpression& node) {
    if (!node.expression || !node.type || safe(node.expression.get())) return;
    const KelvType& target = ga::getTypeOrNone(*node.type);
    const KelvType& source = ga::getTypeOrNone(*node.expression);
    if ((source.isExternalOrReturnsExternal() && target == KelvType::stringType()) ||
        (source.isPrimitive() && target.getTag() == KelvType::Enum) ||
        (source.isExternalOrReturnsExternal() && target.getTag() == KelvType::Optional)) {
      return mark();
    }
    // A checked cast holds its operand in a temporary (see ??).
    if (inDeclarationBody_ && (isOptionalNarrowingCast(source, target) || isRuntimeCheckedCast(node))) mark();
  }

  void member(MemberExpression& node) {
    if (node.optional) {
      // Its lowering leaves a plain method value.
      if (closures_.needsClosure(node)) record_.nestedFunctions.addHoldersOf(node);
      return mark();
    }
    if (node.computed) {
      // Reading o[i] of an optional o tests o before reading it: o must be evaluated once.
      if (hasOptionalType(node.object.get()) && !safe(node.object.get())) return mark();
      if (stdlib_.hasStandardLibrary() && node.object && stdlib_.isDictionaryType(ga::getTypeOrNone(*node.object)) &&
          !isWriteOnlyTarget(&node)) {
        mark();
      }
      return;
    }
    if (!closures_.needsClosure(node)) return;
    record_.nestedFunctions.addHoldersOf(node);
    if (!safe(node.object.get())) mark();
  }

  void update(UpdateExpression& node) {
    if (hasOptionalType(&node)) return mark();
    Node* operand = node.argument.get();
    if (operand == nullptr) return;
    bool unsafeParts = false;
    if (auto* target = nodeAs<MemberExpression>(operand)) {
      unsafeParts = (target->computed && !safe(target->property.get())) || !safe(target->object.get());
    } else if (operand->nodeKind() != NodeKind::Identifier) {
      unsafeParts = !safe(operand);
    }
    if (unsafeParts || (!node.prefix && isExpressionValueUsed(&node))) {
      if (hasSmallIntegralType(*operand) || modifiers_.isPropertyAccess(*operand)) mark();
    }
  }

  ModifiersResolver& modifiers_;
  StdlibSymbols& stdlib_;
  TransformUtils& utils_;
  TransformationHelper& helper_;
  IClosureGenerator& closures_;
  const CallChooser& chooseCall_;
  const symbol_table::Symbol* currentClass_ = nullptr;
  Expression* outermost_ = nullptr;
  // The variables read so far by the statement part of `outermost_`, in the order read, and how
  // many of them a call has followed.
  struct PartReads {
    std::vector<const symbol_table::Symbol*> reads;
    std::size_t beforeCall = 0;
  };
  PartReads part_;
  // The function being walked (null outside every function).
  const Node* function_ = nullptr;
  // Directly in the body of a class or a module, outside every function: its variable
  // initializers cannot have statements put before them.
  bool inDeclarationBody_ = false;
  // Variables written by a function other than the one declaring them (only looked up).
  std::unordered_set<const symbol_table::Symbol*> writtenElsewhere_;
  // Each variable read before a call, with the part it was read in.
  std::vector<std::pair<Expression*, const symbol_table::Symbol*>> readsBeforeCalls_;
  MarkerRecord record_;
};

}  // namespace

MarkerRecord runMarker(Programs& programs, ModifiersResolver& modifiers, StdlibSymbols& stdlib, TransformUtils& utils,
                       TransformationHelper& helper, IClosureGenerator& closures, const CallChooser& chooseCall) {
  SplitMarker marker(modifiers, stdlib, utils, helper, closures, chooseCall);
  for (auto& program : programs) marker.visit(*program);
  marker.markReadsBeforeCalls();
  return marker.takeRecord();
}

}  // namespace kelv::frontend
