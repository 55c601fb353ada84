/*
 * Replaces calls by the expression the called function returns, and turns method calls on wrapper
 * objects into calls of free functions that take the wrapped value. The walk goes bottom-up: a
 * call's children come first, then the call-site rewriters, then the callee's own body, so that a
 * copied body has already been through the same work. A call that cannot be inlined may still be
 * redirected to a free version, made on demand by moving the method's body out and leaving a
 * delegating call behind. Both paths refill the owning slot, which destroys the old node.
 */
#include "frontend/lower/steps/inline/call_inliner.h"

#include <utility>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/loop_condition_evaluator.h"
#include "frontend/lower/kit/split_queries.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/steps/inline/inline_substitution.h"
#include "frontend/lower/steps/inline/pure_set_value.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using ExpressionPtr = std::unique_ptr<parser::Expression>;

// Null when the symbol's node is something other than a function declaration; the callers below
// take null to mean that there is nothing to inline or move.
parser::FunctionDeclaration* functionOf(const SymbolPtr& symbol) {
  auto* node = parser::symbolNode(symbol);
  return parser::nodeAs<parser::FunctionDeclaration>(node);
}

parser::ConstructorDeclaration* constructorOf(const SymbolPtr& symbol) {
  auto* node = parser::symbolNode(symbol);
  return parser::nodeAs<parser::ConstructorDeclaration>(node);
}

// Read in place: most uses only compare it.
const SymbolPtr& ownerOf(const Node& node) {
  // The function returns a reference, so the empty fallback has to outlive the call.
  static const SymbolPtr none;
  const auto* owner = global_annotation::findOwnerClass(node);
  return owner ? *owner : none;
}

// The member access a call goes through, looking through a generic instantiation.
parser::MemberExpression* calleeMember(parser::CallExpression& call) {
  Node* callee = call.callee.get();
  if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(callee)) callee = instantiation->base.get();
  return parser::nodeAs<parser::MemberExpression>(callee);
}

// The receiver's value: through groups, directive calls, casts that keep the type and
// generic instantiations.
Node* receiverValue(Node* node) {
  // Each round peels one layer, so the layers may be nested in any order: a group around a cast
  // around a group still ends at the innermost value.
  while (node) {
    if (auto* group = parser::nodeAs<parser::GroupExpression>(node)) {
      node = group->expression.get();
    } else if (node->kind == NodeKind::CallExpression && phase_flags::isDirectiveCall(*node) &&
               !parser::nodeCast<parser::CallExpression>(node)->arguments.empty()) {
      // A directive call carries its value as the last argument. One without arguments fails the
      // test above and is itself the result.
      node = parser::nodeCast<parser::CallExpression>(node)->arguments.back().get();
    } else if (auto* cast = parser::nodeAs<parser::CastExpression>(node)) {
      // A cast that changes the type ends the search: what lies beneath has another type than the
      // receiver the method was called on.
      if (!cast->expression ||
          global_annotation::getTypeOrNone(*cast) != global_annotation::getTypeOrNone(*cast->expression)) {
        break;
      }
      node = cast->expression.get();
    } else if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(node)) {
      node = instantiation->base.get();
    } else {
      break;
    }
  }
  return node;
}

// The expression a body ends in: the value of its last return or expression statement, with
// nothing before it but directives (and the leading test of a conditional function, when the
// decision found that it runs nothing for this call). Null when the body has another shape.
parser::Expression* returnedExpression(parser::FunctionDeclaration& function, bool skipLeadingIf, bool& bareReturn) {
  // A null result has two meanings, and this flag tells them apart: set for `return;`, which can
  // be inlined as undefined, and clear for a body of the wrong shape.
  bareReturn = false;
  if (!function.body || function.body->body.empty()) return nullptr;
  auto& statements = function.body->body;
  const parser::IfStatement* skipped = skipLeadingIf ? leadingIf(function) : nullptr;
  // Looks at each statement but the last. For a directive followed by `return x` only the
  // directive is tested here; a declaration before the return makes the function unfit, as an
  // expression has no place for it.
  for (std::size_t i = 0; i + 1 < statements.size(); ++i) {
    Node* statement = statements[i].get();
    if (annotation::isDirectiveNode(*statement) || statement == skipped) continue;
    return nullptr;
  }
  Node* last = statements.back().get();
  if (auto* returned = parser::nodeAs<parser::ReturnStatement>(last)) {
    auto* argument = returned->argument.get();
    bareReturn = argument == nullptr;
    return argument;
  }
  if (auto* statement = parser::nodeAs<parser::ExpressionStatement>(last)) return statement->expression.get();
  return nullptr;
}

// Whether every `this` in the method reads the wrapped field or calls a method that can
// itself take the wrapped value: then the body works on the value alone.
class ThisUseChecker : public parser::VisitorVisitChildrenByDefault {
 public:
  ThisUseChecker(const SymbolPtr& field, const SymbolPtr& classSymbol, ModifiersResolver& modifiers)
      : field_(field), classSymbol_(classSymbol), modifiers_(modifiers) {
    skipTypeNodes = true;
  }
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::MemberExpression& node) override {
    // A computed access such as `this[k]` falls through to the children, where the bare `this`
    // clears `ok`, since the field it names is not known here.
    if (isKind(node.object.get(), NodeKind::ThisExpression) && !node.computed) {
      const SymbolPtr& symbol = global_annotation::getSymbol(node);
      // A write would be lost: the free version holds a copy of the value.
      if (symbol == field_) {
        // Returning without a visit to the children keeps the accepted `this` away from the
        // ThisExpression visit, which would reject it.
        if (isAssignmentTarget(&node)) ok = false;
        return;
      }
      if (auto* method = calledMethod(node, symbol)) {
        // Only the callee is settled here. The arguments are siblings of this member access, so
        // the walk over the call still checks any `this` inside them.
        called.push_back(method);
        return;
      }
      ok = false;
      return;
    }
    visitChildren(node);
  }
  // Reached only for a `this` that the member case did not accept, for example one passed as an
  // argument: the body then needs the object itself, not just its value.
  void visit(parser::ThisExpression&) override { ok = false; }
  void visit(parser::SuperExpression&) override { ok = false; }

  // Goes from true to false and never back, so one bad use anywhere decides the outcome.
  bool ok = true;
  // The methods of the class called on `this`: each must take the wrapped value as well.
  std::vector<parser::FunctionDeclaration*> called;

 private:
  parser::FunctionDeclaration* calledMethod(parser::MemberExpression& member, const SymbolPtr& symbol) {
    auto* call = parser::nodeAs<parser::CallExpression>(member.parent);
    // `this.f` read without being called would need a function bound to the object, so only the
    // callee position counts.
    if (!call || call->callee.get() != &member) {
      return nullptr;
    }
    auto* method = functionOf(symbol);
    // The class must match exactly: a method inherited from a base class has another owner and
    // makes the check fail.
    const bool ownInstanceMethod =
        method && ownerOf(*method) == classSymbol_ && !modifiers_.getModifiers(*method).has(parser::StaticModifier);
    return ownInstanceMethod ? method : nullptr;
  }

  SymbolPtr field_;
  SymbolPtr classSymbol_;
  ModifiersResolver& modifiers_;
};

}  // namespace

// Calls of the class's own methods inside a moved or copied body call their free versions.
class SameClassMethodConverter : public parser::VisitorVisitChildrenByDefault {
 public:
  SameClassMethodConverter(CallInliner& inliner, const SymbolPtr& classSymbol)
      : inliner_(inliner), classSymbol_(classSymbol) {
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::CallExpression& node) override {
    // Children first: in `this.a(this.b())` the inner call is already converted when the arguments
    // are moved into the new outer call.
    visitChildren(node);
    auto* member = calleeMember(node);
    auto* method = member ? functionOf(global_annotation::getSymbol(*member)) : nullptr;
    if (!method || ownerOf(*method) != classSymbol_ || !member->object ||
        inliner_.modifiers_.getModifiers(*method).has(parser::StaticModifier) || !hasInstanceFields(*classSymbol_)) {
      return;
    }
    // The call can only be replaced through the slot that owns it. A call that is the root of the
    // walk has no such slot and stays.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return;
    const auto field = getFirstInstanceField(*classSymbol_);
    auto* free = inliner_.freeVersionOf(*method, field);
    // Nothing has been moved out of the call yet, so a method that cannot become free leaves it as
    // it was.
    if (!free) return;
    auto& creator = inliner_.creator_;
    std::vector<ExpressionPtr> arguments;
    // `o.f(a)` becomes `F(o.field, a)`. Inside a method body `o` is `this`, and a later
    // substitution replaces that field read by the wrapped value.
    arguments.push_back(creator.createSymbolReference(std::move(member->object), field));
    for (auto& argument : node.arguments) arguments.push_back(std::move(argument));
    auto call = creator.createCallExpression(creator.createSymbolIdentifierExpression(free->getSymbol(), node.scope),
                                             std::move(arguments), global_annotation::getTypeOrNone(node));
    auto& slot = *expressionSlots.back();
    // Filling the slot destroys `node`, so its parent is read beforehand.
    Node* parent = node.parent;
    slot = std::move(call);
    slot->parent = parent;
  }

 private:
  CallInliner& inliner_;
  SymbolPtr classSymbol_;
};

CallInliner::CallInliner(StdlibSymbols& stdlib, ModifiersResolver& modifiers, TransformationHelper& helper,
                         const std::vector<ICallSiteRewriter*>& callSites)
    : stdlib_(stdlib), modifiers_(modifiers), helper_(helper), creator_(helper.nodeCreator()), callSites_(callSites) {
  trackExpressionSlots = true;
  skipTypeNodes = true;
}

// Null means that the innermost tracked slot does not hold this node. Callers then leave the node
// in place, because writing to that slot would overwrite a different expression.
CallInliner::ExpressionPtr* CallInliner::currentSlot(const parser::Expression& node) {
  if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return nullptr;
  return expressionSlots.back();
}

void CallInliner::visit(parser::FunctionDeclaration& node) { process(node); }

void CallInliner::process(parser::FunctionDeclaration& function) {
  // The function is marked before its body is walked. A recursive function that reaches itself
  // through one of its calls therefore finds the mark and returns instead of descending forever.
  if (processed_.insert(&function)) visitChildren(function);
}

void CallInliner::visit(parser::Identifier& node) {
  if (!node.isReference) return;
  const Node* parent = node.parent;
  // The name after the dot is handled by the visit of the whole access. Replacing the name alone
  // would turn `C.size` into something like `C.5`.
  if (const auto* member = parser::nodeAs<parser::MemberExpression>(parent);
      member && member->property.get() == &node) {
    return;
  }
  replaceForceInlineConstant(node);
}

void CallInliner::visit(parser::NewExpression& node) {
  visitChildren(node);
  for (ICallSiteRewriter* rewriter : callSites_) rewriter->afterNew(node);
}

void CallInliner::visit(parser::ConstructorDeclaration& node) {
  visitChildren(node);
  for (ICallSiteRewriter* rewriter : callSites_) rewriter->afterConstructor(node);
}

void CallInliner::visit(parser::VariableDeclarator& node) {
  visitChildren(node);
  // Recorded after the children, when the initializer has had its call sites rewritten. A use met
  // earlier finds no entry here and has the rewriting applied to its own copy.
  if (!callSites_.empty() && annotation::isForceInline(node)) walkedConstants_.insert(&node);
}

void CallInliner::visit(parser::MemberExpression& node) {
  visitChildren(node);
  if (!node.computed) replaceForceInlineConstant(node);
}

// A constant declared (FORCE_INLINE, value) reads as a copy of its value.
void CallInliner::replaceForceInlineConstant(parser::Expression& node) {
  // Read in place: the node may be replaced below, and only the declaration is kept.
  const SymbolPtr& symbol = global_annotation::getSymbol(node);
  auto* declarator = parser::nodeAs<parser::VariableDeclarator>(parser::symbolNode(symbol));
  if (!declarator || !annotation::isForceInline(*declarator)) return;
  // A use that is written to keeps its name, as a copied value cannot be assigned to. Without an
  // initializer there is nothing to copy.
  if (!declarator->init || !node.parent || isAssignmentTarget(&node)) return;
  auto* slot = currentSlot(node);
  if (!slot) return;
  // Assigning the slot destroys `node`, and the `symbol` reference read from it must not be used
  // after that.
  Node* parent = node.parent;
  *slot = parser::cloneAs(*declarator->init);
  (*slot)->parent = parent;
  // A value the walk has not reached yet is copied as it was before the call sites' rewriting.
  if (!callSites_.empty() && !walkedConstants_.count(declarator)) rewriteCallSitesIn(**slot, callSites_);
}

void CallInliner::visit(parser::CallExpression& node) {
  visitChildren(node);
  for (ICallSiteRewriter* rewriter : callSites_) rewriter->afterCall(node);
  if (!node.callee) return;
  // Looked up after the rewriters have run, so if one of them changed the callee, the new one is
  // considered.
  auto* function = functionOf(global_annotation::getSymbol(*node.callee));
  if (!function || annotation::isInternal(*function) || annotation::isNative(*function) || !hasNoLocation(*function)) {
    return;
  }
  // The callee's body is finished first, so that the expression copied from it already has its own
  // calls inlined. With recursion this returns at once and the body is taken as it stands.
  process(*function);
  auto* slot = currentSlot(node);
  // Once inlineCall succeeds `node` no longer exists, so this branch works only through the slot
  // and returns without touching the call again.
  if (slot && helper_.isInlinedCall(node) && inlineCall(*slot, node, *function)) {
    // The method now delegates to its free version: that call is inlined too.
    if (phase_flags::delegatesToFreeVersion(*function) && isKind(slot->get(), NodeKind::CallExpression)) {
      auto& delegated = static_cast<parser::CallExpression&>(**slot);
      auto* free = delegated.callee ? functionOf(global_annotation::getSymbol(*delegated.callee)) : nullptr;
      if (free) {
        process(*free);
        // The result may be ignored: if this second step is refused, the slot keeps the call of
        // the free version, which already stands for the original call.
        inlineCall(*slot, delegated, *free);
      }
    }
    return;
  }
  // The order matters. A successful rewrite destroys `node`, and the short circuit then skips the
  // second test; a refused one has moved nothing, so the call can still be examined.
  if (!rewriteWrapperCall(node, *function) && isDictionaryMethodCall(node, *function)) dictionaryMethodCallLeft = true;
}

bool CallInliner::isDictionaryMethodCall(parser::CallExpression& call, parser::FunctionDeclaration& method) {
  auto* member = calleeMember(call);
  if (!member || !member->object || modifiers_.getModifiers(method).has(parser::StaticModifier)) return false;
  // Calls on `this` run only inside a method that was itself called on a wrapper.
  if (isKind(member->object.get(), NodeKind::ThisExpression)) return false;
  // Either side is enough: a method declared by a dictionary class, or a receiver whose type, with
  // its optional part removed, is a dictionary type.
  return stdlib_.isDictionaryClass(ownerOf(method)) ||
         stdlib_.isDictionaryType(global_annotation::getTypeOrNone(*member->object).stripOptional());
}

bool CallInliner::inlineCall(ExpressionPtr& slot, parser::CallExpression& call, parser::FunctionDeclaration& function) {
  // All refusals come before the first move out of `call`, so false leaves the tree unchanged.
  // After true, `call` has been destroyed and `slot` holds the result.
  if (slot.get() != &call) return false;
  bool bareReturn = false;
  const bool skipLeadingIf = annotation::isConditionalInline(function) && helper_.isInlinedCall(call);
  parser::Expression* returned = returnedExpression(function, skipLeadingIf, bareReturn);
  if (!returned && !bareReturn) return false;
  // Parameters and arguments are paired by position, with no filling in of defaults or gathering
  // of extras: `f(a, b)` called as `f(1)` remains a call.
  if (function.params.size() != call.arguments.size()) return false;

  const bool isStatic = modifiers_.getModifiers(function).has(parser::StaticModifier);
  auto* member = calleeMember(call);
  const bool methodCall = !isStatic && ownerOf(function) != nullptr;
  bool hasReceiver = false;
  if (methodCall) {
    if (!member || !member->object || !global_annotation::getTypeOrNone(*member->object).isStructLike()) return false;
    hasReceiver = true;
  }

  // A clone, since the function keeps its body for other calls. A bare `return;` contributes an
  // undefined literal.
  ExpressionPtr copy =
      returned ? parser::cloneAs(*returned) : ExpressionPtr(creator_.createUndefinedLiteral(call.scope));
  std::vector<SymbolPtr> parameters;
  parameters.reserve(function.params.size());
  for (auto& parameter : function.params) {
    parameters.push_back(getParameterSymbol(stripParameterModifiers(parameter.get())));
  }
  // Counted on the untouched copy, before any argument is put into it, so reads that belong to the
  // arguments themselves do not distort the numbers.
  const UseCounts uses = countUses(*copy, parameters);

  // A value whose parameter is read other than exactly once, and that is not safe to
  // evaluate again, is evaluated once, in order with the other unsafe ones, as the argument
  // of a function holding the body.
  const bool receiverSafe = hasReceiver && (isSafeToEvaluateTwice(member->object.get(), modifiers_) ||
                                            copiesAsItsValue(*member->object, *copy));
  // Take `return a + b + a` called as `f(g(), 2)`, where g() is not safe to repeat: `a` has count
  // 2, so plain substitution would run g() twice. With `return b` the count is 0 and g() would not
  // run at all. Both cases set `hoist`; a count of 1 does not.
  bool hoist = hasReceiver && uses.ofThis != 1 && !receiverSafe;
  for (std::size_t i = 0; i < parameters.size() && !hoist; ++i) {
    // A parameter without a symbol has no reads of its own: it is counted with `this`.
    const std::size_t count = parameters[i] ? uses.ofSymbols[i] : uses.ofThis;
    hoist = count != 1 && !isSafeToEvaluateTwice(call.arguments[i].get(), modifiers_);
  }

  const KelvType callType = global_annotation::getTypeOrNone(call);
  // The slot assignment at the end destroys `call`, so whatever is needed by then is read now.
  Node* parent = call.parent;
  const auto scope = call.scope;
  Substitution substitution;
  substitution.arguments.reserve(parameters.size());
  std::vector<const symbol_table::Symbol*> hoisted;
  std::vector<ExpressionPtr> values;
  if (hasReceiver) {
    substitution.replacesThis = true;
    const KelvType receiverType = global_annotation::getTypeOrNone(*member->object);
    // The body is written in terms of the class's type parameters; this map, taken from the
    // receiver's type, supplies what they stand for at this call.
    substitution.genericArguments = helper_.typeUtils().getSubstitutionMap(receiverType.stripOptional());
    ExpressionPtr receiver = std::move(member->object);
    if (hoist && !receiverSafe) {
      // Null marks `this` among the hoisted symbols. The receiver goes in before the arguments,
      // which keeps it first in evaluation order.
      hoisted.push_back(nullptr);
      values.push_back(std::move(receiver));
    } else {
      substitution.receiver = std::move(receiver);
    }
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    ExpressionPtr argument = std::move(call.arguments[i]);
    // Once one value is hoisted, all unsafe ones are, even those read just once. With `return a +
    // b + a` and `f(g(), h())`, leaving h() in the body would separate it from g(); as arguments
    // they run in the order written.
    if (hoist && !isSafeToEvaluateTwice(argument.get(), modifiers_)) {
      hoisted.push_back(parameters[i].get());
      values.push_back(std::move(argument));
    } else {
      substitution.arguments[parameters[i].get()] = std::move(argument);
    }
  }

  // Done before substitution, while the copy holds only the method's own code; afterwards the walk
  // would also reach calls that came in with the arguments.
  if (hasReceiver) {
    // Walked through its slot, which the converter may refill: the copy stays unlinked until
    // it takes the call's place.
    if (const auto& owner = ownerOf(function)) convertSameClassCallsIn(copy, owner);
  }
  ExpressionPtr result;
  if (hoisted.empty()) {
    substitute(copy, substitution, helper_);
    result = std::move(copy);
  } else {
    result = hoistedCopy(std::move(copy), substitution, hoisted, values, callType, scope);
  }
  // The surroundings were typed against the call, so the result takes over the call's type instead
  // of keeping the one the body's expression had.
  if (!callType.isNone()) global_annotation::setType(*result, callType);
  slot = std::move(result);
  slot->parent = parent;
  return true;
}

// A receiver new C(x) of a pure set constructor, with x safe to evaluate twice, may be copied
// when the body only reads the wrapped field of `this` (directly or through methods that take
// it as well): each copy then reads as x.
bool CallInliner::copiesAsItsValue(parser::Expression& receiver, parser::Expression& body) {
  Node* object = receiverValue(&receiver);
  auto* construction = parser::nodeAs<parser::NewExpression>(object);
  if (!construction) return false;
  const PureSetValue stored = pureSetValue(*construction);
  if (!stored || !isSafeToEvaluateTwice(stored.argument->get(), modifiers_)) return false;
  auto* constructor =
      constructorOf(construction->callee ? global_annotation::getSymbol(*construction->callee) : nullptr);
  const SymbolPtr& owner = constructor ? ownerOf(*constructor) : ownerOf(*construction);
  // The converter takes the first instance field as the wrapped value, so a constructor that
  // stores into another field would not match what the converted calls read.
  if (!owner || getFirstInstanceField(*owner) != stored.field) return false;
  ThisUseChecker checker(stored.field, owner, modifiers_);
  body.accept(checker);
  if (!checker.ok) return false;
  // A method called on `this` must be able to take the bare value too, otherwise the copied body
  // would still need the wrapper object.
  for (auto* called : checker.called) {
    if (!canBecomeFree(*called, stored.field)) return false;
  }
  return true;
}

// (function (h1, ..., hk) { return <body>; }).call(this, v1, ..., vk)
CallInliner::ExpressionPtr CallInliner::hoistedCopy(ExpressionPtr body, Substitution& substitution,
                                                    std::vector<const symbol_table::Symbol*>& hoisted,
                                                    std::vector<ExpressionPtr>& values, const KelvType& type,
                                                    const std::weak_ptr<symbol_table::Scope>& scope) {
  // `hoisted` and `values` run in parallel: the made function's parameter k has the type of
  // values[k] and replaces hoisted[k].
  auto parameterTypes = std::make_shared<TypeVector>();
  for (const auto& value : values) parameterTypes->push_back(global_annotation::getTypeOrNone(*value));
  const KelvType returnType = type.isNone() ? KelvType::externalType() : type;
  const KelvType functionType = TypeCreator::makeCallableUnnamed(returnType, parameterTypes, KelvType::kNoVariadic);
  auto function = helper_.createFunctionExpression(
      functionType,
      [&](parser::FunctionExpression* made, std::weak_ptr<symbol_table::Scope> bodyScope) {
        for (std::size_t k = 0; k < hoisted.size() && k < made->params.size(); ++k) {
          auto identifier =
              creator_.createSymbolIdentifierExpression(getParameterSymbol(made->params[k].get()), bodyScope);
          // These entries complete the substitution, so they must be in place before it runs
          // below. Safe arguments are already in it and go straight into the body.
          if (hoisted[k]) {
            substitution.arguments[hoisted[k]] = std::move(identifier);
          } else {
            substitution.receiver = std::move(identifier);
          }
        }
        substitute(body, substitution, helper_);
        std::vector<std::unique_ptr<parser::Statement>> statements;
        statements.push_back(creator_.createReturnStatement(std::move(body), bodyScope, returnType));
        return creator_.createBlockStatement(std::move(statements), bodyScope);
      },
      scope);
  std::vector<ExpressionPtr> arguments;
  // Arguments substituted into the body may mention the caller's `this`. Inside a function
  // expression that would mean something else, so the caller's value is passed along through
  // `call`.
  arguments.push_back(creator_.createExternalThisExpression(scope));
  for (auto& value : values) arguments.push_back(std::move(value));
  auto callee = creator_.createMemberAccess(std::move(function), "call", KelvType::externalType());
  return creator_.createCallExpression(std::move(callee), std::move(arguments), returnType);
}

// For a root that keeps its identity, such as a block. Calls below it are replaced through their
// slots, but the root itself cannot be.
void CallInliner::convertSameClassCalls(parser::Node& root, const SymbolPtr& classSymbol) {
  SameClassMethodConverter converter(*this, classSymbol);
  root.accept(converter);
}

// Entering through the slot lets the expression itself be replaced, which matters when the whole
// copy is a single call such as `this.g()`.
void CallInliner::convertSameClassCallsIn(ExpressionPtr& slot, const SymbolPtr& classSymbol) {
  SameClassMethodConverter converter(*this, classSymbol);
  converter.visitChildExpression(slot);
}

// o.f(args) on a `new` of a pure set constructor or on a dictionary: F(value, args).
bool CallInliner::rewriteWrapperCall(parser::CallExpression& call, parser::FunctionDeclaration& method) {
  auto* member = calleeMember(call);
  if (!member || !member->object || modifiers_.getModifiers(method).has(parser::StaticModifier)) return false;
  const auto owner = ownerOf(method);
  // The slot is secured before anything is moved, because a refusal has to leave the call whole.
  auto* slot = currentSlot(call);
  if (!owner || !slot) return false;
  Node* object = receiverValue(member->object.get());
  if (!object) return false;

  ExpressionPtr value;
  parser::FunctionDeclaration* free = nullptr;
  if (auto* construction = parser::nodeAs<parser::NewExpression>(object)) {
    auto* constructor =
        constructorOf(construction->callee ? global_annotation::getSymbol(*construction->callee) : nullptr);
    const PureSetValue stored = pureSetValue(*construction);
    // The method must belong to the very class being constructed. One inherited from a base class
    // has a different owner and is left alone.
    if (!constructor || !stored || ownerOf(*constructor) != owner) return false;
    free = freeVersionOf(method, stored.field);
    if (!free) return false;
    // Only x is taken from `new C(x).f(a)`, giving `F(x, a)`. The emptied construction disappears
    // with the old call, so no wrapper is created at run time.
    value = std::move(*stored.argument);
  } else if (stdlib_.isDictionaryType(global_annotation::getTypeOrNone(*object).stripOptional())) {
    if (!stdlib_.isDictionaryClass(owner) || !hasInstanceFields(*owner)) return false;
    // The value getter itself needs no free version: inlined, it reads the backing object.
    if (method.name && method.name->name.str() == "valueOf") return false;
    free = freeVersionOf(method, getFirstInstanceField(*owner));
    if (!free) return false;
    // Here the entire receiver is moved, with its groups and casts, since the value is obtained by
    // calling the getter on it.
    value = std::move(member->object);
    helper_.createValueOfCall(value);
    bool inlined = false;
    if (isKind(value.get(), NodeKind::CallExpression)) {
      auto& valueOf = static_cast<parser::CallExpression&>(*value);
      auto* getter = valueOf.callee ? functionOf(global_annotation::getSymbol(*valueOf.callee)) : nullptr;
      if (getter && helper_.isInlinedCall(valueOf)) {
        // The getter's body is finished before it is copied, as for any other inlined call.
        process(*getter);
        inlined = inlineCall(value, valueOf, *getter);
      }
    }
    // The getter call stays in the tree as a method call on a dictionary, so the flag has to
    // report it even though the outer call was rewritten.
    if (!inlined) dictionaryMethodCallLeft = true;
  } else {
    return false;
  }
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(std::move(value));
  for (auto& argument : call.arguments) arguments.push_back(std::move(argument));
  auto replacement =
      creator_.createCallExpression(creator_.createSymbolIdentifierExpression(free->getSymbol(), call.scope),
                                    std::move(arguments), global_annotation::getTypeOrNone(call));
  Node* parent = call.parent;
  *slot = std::move(replacement);
  (*slot)->parent = parent;
  return true;
}

bool CallInliner::canBecomeFree(parser::FunctionDeclaration& method, const SymbolPtr& wrappedField) {
  // The set covers one question only, so an assumption made for a cycle does not leak into a later
  // check.
  common::PointerSet<parser::Node> visiting;
  return canBecomeFree(method, wrappedField, visiting);
}

// A virtual method may move when its class is final: `this` is then always of that class, so
// the call of the free version is the call the dispatch would make.
bool CallInliner::canBecomeFree(parser::FunctionDeclaration& method, const SymbolPtr& wrappedField,
                                common::PointerSet<parser::Node>& visiting) {
  if (functionOf(transformation_annotation::getFunctionInfoValue(method))) return true;
  // A method already being checked counts as fit. If a() calls b() and b() calls a(), the second
  // look at a() returns true and the answer rests on the other uses; a failure found anywhere
  // still turns the whole result false.
  if (!visiting.insert(&method)) return true;
  const auto owner = ownerOf(method);
  const auto symbol = method.getSymbol();
  if (!owner || !symbol || !method.body || !wrappedField) return false;
  const Modifiers modifiers = modifiers_.getModifiers(method);
  if (modifiers.has(parser::StaticModifier)) return false;
  if ((modifiers.has(parser::VirtualModifier) || hasOverrideLinks(*symbol)) && !isFinalClass(*owner)) return false;
  // Inlining comes first so that the checker judges the body as it will be moved: a getter call on
  // `this` that has been inlined to a field read no longer counts as a method call.
  process(method);
  ThisUseChecker checker(wrappedField, owner, modifiers_);
  method.body->accept(checker);
  if (!checker.ok) return false;
  for (auto* called : checker.called) {
    if (!canBecomeFree(*called, wrappedField, visiting)) return false;
  }
  return true;
}

bool CallInliner::isFinalClass(const symbol_table::Symbol& classSymbol) {
  auto* declaration = parser::symbolNode(classSymbol);
  return isKind(declaration, NodeKind::ClassDeclaration) &&
         modifiers_.getModifiers(*declaration).has(parser::FinalModifier);
}

// The method's body moves into a free function whose first parameter is the wrapped value;
// the method delegates to it.
parser::FunctionDeclaration* CallInliner::freeVersionOf(parser::FunctionDeclaration& method,
                                                        const SymbolPtr& wrappedField) {
  // Each method gets one free version. Later requests return it without looking at the field
  // passed in.
  if (auto* existing = functionOf(transformation_annotation::getFunctionInfoValue(method))) return existing;
  process(method);
  if (!canBecomeFree(method, wrappedField)) return nullptr;
  const KelvType methodType = TypeCreator::getFunctionType(method);
  // A method taking (a, b) gets the type (value, a, b), with the return type kept by the insertion
  // at position 0.
  const KelvType type = TypeCreator::withInsertedParameter(methodType, TypeCreator::typeOfSymbolPtr(wrappedField), 0);
  CommitCallback commit;
  auto* free = helper_.addInternalFunction(TransformationHelper::kProgramTarget, type, nullptr, commit);
  // The commit callback is collected here and not run, so this method alone does not complete the
  // addition of the function.
  pending.push_back(std::move(commit));
  // Marked first: calls of the method met while its body moves take the free version.
  transformation_annotation::setFunctionInfoValue(method, free->getSymbol());
  phase_flags::markDelegatesToFreeVersion(method);
  // The leading test moves along with the body, so the free version needs the same mark for
  // inlineCall to be allowed to skip that test.
  if (annotation::isConditionalInline(method)) annotation::setConditionalInline(*free);

  // Read before the move below, which leaves `method.body` null.
  const auto oldScope = method.body->scope;
  setChildWithParent(creator_.nodeCreator(), *free, free->body, std::move(method.body));
  // The method is left with an empty block in its old scope; the delegating statement is added to
  // it at the end.
  setChildWithParent(creator_.nodeCreator(), method, method.body, creator_.createBlockStatement({}, oldScope));
  // Has to precede the substitution: it turns `this.g()` into `G(this.field)`, and the
  // substitution then replaces that new field read by the parameter as well.
  convertSameClassCalls(*free->body, ownerOf(method));

  Substitution substitution;
  substitution.mapsThisMembers = true;
  const auto bodyScope = free->body->scope;
  // Keyed by the field's symbol: reads of `this.<field>` become reads of the first parameter, so
  // the body no longer needs an object.
  substitution.arguments[wrappedField.get()] =
      creator_.createSymbolIdentifierExpression(getParameterSymbol(free->params.front().get()), bodyScope);
  // Positions shift by one because the value comes first: for a method (a, b), `a` maps to the
  // free function's parameter 1 and `b` to parameter 2.
  for (std::size_t i = 0; i < method.params.size() && i + 1 < free->params.size(); ++i) {
    const auto from = getParameterSymbol(stripParameterModifiers(method.params[i].get()));
    substitution.arguments[from.get()] =
        creator_.createSymbolIdentifierExpression(getParameterSymbol(free->params[i + 1].get()), bodyScope);
  }
  substituteIn(*free->body, substitution, helper_);
  delegateToFreeVersion(method, *free, wrappedField);
  return free;
}

// return F(this.<field>, p1, ..., pn); or, for a variadic method,
// return F.apply(undefined, [].concat.call([], this.<field>, [].slice.apply(arguments)));
void CallInliner::delegateToFreeVersion(parser::FunctionDeclaration& method, parser::FunctionDeclaration& free,
                                        const SymbolPtr& wrappedField) {
  const auto scope = method.body->scope;
  const KelvType methodType = TypeCreator::getFunctionType(method);
  const KelvType returnType = methodType.getTag() == KelvType::Callable ? methodType.getReturnType() : KelvType();
  const KelvType external = KelvType::externalType();
  auto field = creator_.createSymbolReference(creator_.createThisExpression(ownerOf(method), scope), wrappedField);
  ExpressionPtr call;
  // The number of arguments is known only at run time, so they cannot be listed one by one.
  // `arguments` is array-like but not an array, hence the slice: for a call with 1 and 2 it yields
  // [1, 2], which concat can then append element by element.
  if (methodType.getTag() == KelvType::Callable && methodType.hasVariadicParameter()) {
    auto slice = creator_.createMemberAccess(
        creator_.createMemberAccess(creator_.createArrayExpression({}, external, scope), "slice", external), "apply",
        external);
    std::vector<ExpressionPtr> sliceArguments;
    sliceArguments.push_back(creator_.createIdentifier("arguments", true, scope, external));
    std::vector<ExpressionPtr> concatArguments;
    concatArguments.push_back(creator_.createArrayExpression({}, external, scope));
    concatArguments.push_back(std::move(field));
    concatArguments.push_back(creator_.createCallExpression(std::move(slice), std::move(sliceArguments), external));
    auto concat = creator_.createMemberAccess(
        creator_.createMemberAccess(creator_.createArrayExpression({}, external, scope), "concat", external), "call",
        external);
    auto freeReference = creator_.createSymbolIdentifierExpression(free.getSymbol(), scope);
    global_annotation::setType(*freeReference, external);
    std::vector<ExpressionPtr> applyArguments;
    // The free version does not read `this`, as the check before the move made sure, so undefined
    // will do.
    applyArguments.push_back(creator_.createUndefinedLiteral(scope));
    applyArguments.push_back(creator_.createCallExpression(std::move(concat), std::move(concatArguments), external));
    call = creator_.createCallExpression(creator_.createMemberAccess(std::move(freeReference), "apply", external),
                                         std::move(applyArguments), returnType);
  } else {
    std::vector<ExpressionPtr> arguments;
    arguments.push_back(std::move(field));
    // The parameters are passed on in declaration order, matching the free function's parameters
    // after the first.
    for (auto& parameter : method.params) arguments.push_back(helper_.createParameterIdentifier(*parameter, scope));
    call = creator_.createCallExpression(creator_.createSymbolIdentifierExpression(free.getSymbol(), scope),
                                         std::move(arguments), returnType);
  }
  std::unique_ptr<parser::Statement> statement;
  // Without a result to hand on, the call stands as a plain statement. returnedExpression accepts
  // this form as well as a return, so the delegating method can itself be inlined.
  if (returnType.isVoid() || returnType.isNone()) {
    statement = creator_.createExpressionStatement(std::move(call));
  } else {
    statement = creator_.createReturnStatement(std::move(call), scope);
  }
  // The block was empty, so this becomes its only statement.
  insertChildWithParent(creator_.nodeCreator(), *method.body, method.body->body, method.body->body.size(),
                        std::move(statement));
}

}  // namespace kelv::frontend
