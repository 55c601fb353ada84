/*
 * Inserts primitive conversions where generic code may have let an unconverted JavaScript value
 * through. One walk wraps the results of calls into generic code. The other adds conversions at
 * the start of function bodies, and in constructors also rewrites the arguments of the delegation
 * call, which run earlier. The walks share no state beyond the conversion generator, and the
 * per-function work of the second can be called alone from another pass's walk.
 */
#include "frontend/lower/steps/coercions/coercion_inserter.h"

#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {
namespace {

namespace ga = global_annotation;
namespace ta = transformation_annotation;

// A missing map means the same as an empty one: no type parameter is replaced.
bool hasEntries(const std::shared_ptr<const SubstitutionMap>& map) { return map && !map->empty(); }

// Decides from the callee alone, in three ways: its own type carries type arguments, it is an
// unqualified method name used in a class with substitutions in its hierarchy, or it is a member
// of an object whose type has substitutions. For example, in a class extending Box<int>, a bare
// get() counts through the hierarchy map, and b.get() on a Box<int> counts through the object's
// type.
bool calleeMayReturnFromGenericCode(const parser::CallExpression& call, const symbol_table::Symbol* enclosingClass,
                                    ITypeUtils& typeUtils) {
  if (!call.callee) return false;
  const KelvType& calleeType = ga::getTypeOrNone(*call.callee);
  if (calleeType.hasTypeArguments()) return true;
  if (call.callee->nodeKind() == parser::NodeKind::Identifier) {
    if (enclosingClass == nullptr) return false;
    auto symbol = ga::getSymbol(*call.callee);
    // A symbol without a node, or one declared as something other than a function, ends in a null
    // declaration. Functions without an owner class are not inherited, so the hierarchy says
    // nothing about them.
    auto* declaration = symbol ? dynamic_cast<parser::FunctionDeclaration*>(symbol->node) : nullptr;
    if (declaration == nullptr || !ga::hasOwnerClass(*declaration)) return false;
    auto* structure = symbol_table::asStruct(enclosingClass);
    return structure != nullptr && hasEntries(typeUtils.getHierarchySubstitutionMap(structure));
  }
  if (const auto* member = parser::nodeAs<parser::MemberExpression>(call.callee)) {
    // A computed access such as a[i]() is answered false here; it can only count through the type
    // arguments tested at the top.
    if (member->computed || !member->object) return false;
    return hasEntries(typeUtils.getSubstitutionMap(ga::getTypeOrNone(*member->object)));
  }
  return false;
}

// Generic code returns the JavaScript value it computed: a call into it gets the primitive
// conversion of its instantiated type (f(a) | 0, o.m() + '', ...).
class CoercionVisitorGenericCalls final : public parser::VisitorVisitChildrenByDefault {
 public:
  CoercionVisitorGenericCalls(ITypeUtils& typeUtils, IConversionGenerator& conversions,
                              const std::function<bool(const parser::Node&)>& mayHold)
      : typeUtils_(typeUtils), conversions_(conversions), mayHold_(mayHold) {
    // The slots are the owning pointers of the expressions being visited; through them a call can
    // be replaced by its converted form.
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Program& node) override {
    if (mayHold(node)) visitChildren(node);
  }
  void visit(parser::ModuleDeclaration& node) override {
    if (mayHold(node)) visitChildren(node);
  }
  void visit(parser::FunctionDeclaration& node) override {
    if (mayHold(node)) visitChildren(node);
  }
  void visit(parser::ConstructorDeclaration& node) override {
    if (mayHold(node)) visitChildren(node);
  }

  // An unqualified call is judged by the class it stands in, so the class is tracked during the
  // walk and the outer one comes back after a nested class.
  void visit(parser::ClassDeclaration& node) override {
    if (!mayHold(node)) return;
    symbol_table::Symbol* previous = currentClass_;
    currentClass_ = node.symbol.get();
    // A destructor does the resetting, so the outer class is restored even if the visit throws.
    struct Restore {
      symbol_table::Symbol*& slot;
      symbol_table::Symbol* value;
      ~Restore() { slot = value; }
    } restore{currentClass_, previous};
    visitChildren(node);
  }

  // Children go first, so in f(g(x)) the result of g is converted inside the argument before the
  // call to f is wrapped. Wrapping comes last because it changes the slot that owns this node.
  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    const KelvType type = ga::getTypeOrNone(node);
    if (!conversions_.needsCoercion(type) || !calleeMayReturnFromGenericCode(node, currentClass_, typeUtils_)) return;
    // The slot on top must hold this very call; otherwise the conversion would replace some other
    // expression.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return;
    // A result nobody reads needs no conversion.
    if (isKind(node.parent, parser::NodeKind::ExpressionStatement)) return;
    conversions_.coerceGenericResult(*expressionSlots.back(), type);
  }

 private:
  // An empty predicate means walk everything, and it has to be tested first because calling an
  // empty std::function throws.
  bool mayHold(const parser::Node& node) const { return !mayHold_ || mayHold_(node); }

  ITypeUtils& typeUtils_;
  IConversionGenerator& conversions_;
  // Refers to the caller's function object, which must outlive this visitor.
  const std::function<bool(const parser::Node&)>& mayHold_;
  symbol_table::Symbol* currentClass_ = nullptr;
};

// The arguments of a constructor's this(...)/super(...) call run before the entry conversions,
// which follow the call: each read of a converted parameter there converts the value it reads.
class DelegationArgumentReads final : public parser::VisitorVisitChildrenByDefault {
 public:
  DelegationArgumentReads(IConversionGenerator& conversions,
                          std::vector<std::pair<const symbol_table::Symbol*, KelvType>> parameters)
      : conversions_(conversions), parameters_(std::move(parameters)) {
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  // For an int parameter n, super(n + 1) becomes super((n | 0) + 1). An assignment target is left
  // out since it is written, not read, and a conversion cannot stand on the left of an assignment.
  void visit(parser::Identifier& node) override {
    if (!node.isReference || isAssignmentTarget(&node)) return;
    auto symbol = ga::getSymbol(node);
    if (!symbol || expressionSlots.empty() || expressionSlots.back()->get() != &node) return;
    // Parameters are matched by symbol identity, so a nested function's own parameter of the same
    // name is not converted by mistake.
    for (const auto& [parameter, type] : parameters_) {
      if (parameter != symbol.get()) continue;
      conversions_.coerceGenericResult(*expressionSlots.back(), type);
      return;
    }
  }

 private:
  IConversionGenerator& conversions_;
  std::vector<std::pair<const symbol_table::Symbol*, KelvType>> parameters_;
};

void convertDelegationArgumentReads(parser::ConstructorDeclaration& constructor, IConversionGenerator& conversions) {
  parser::CallExpression* delegation = getConstructorDelegationCall(constructor);
  if (!delegation || delegation->arguments.empty()) return;
  std::vector<std::pair<const symbol_table::Symbol*, KelvType>> parameters;
  for (auto& parameter : constructor.params) {
    if (!parameter) continue;
    const KelvType type = TypeCreator::typeOfParameter(*parameter, true);
    auto symbol = getParameterSymbol(parameter.get());
    // Keeps just the parameters whose type needs a coercion and does not keep its representation;
    // if none is left, the arguments are not walked.
    if (symbol && conversions.needsCoercion(type) && !keepsRepresentation(type))
      parameters.emplace_back(symbol.get(), type);
  }
  if (parameters.empty()) return;
  DelegationArgumentReads reads(conversions, std::move(parameters));
  // The owning pointer is passed, not the node, so that an argument which is nothing but the
  // parameter, as in super(n), can itself be replaced.
  for (auto& argument : delegation->arguments) {
    if (argument) reads.visitChildExpression(argument);
  }
}

// Every function re-applies the conversion of each primitive parameter on entry.
void convertFunctionParameters(parser::Node& function, IConversionGenerator& conversions) {
  switch (function.nodeKind()) {
    case parser::NodeKind::FunctionDeclaration: {
      auto& node = parser::nodeCast<parser::FunctionDeclaration>(function);
      if (phase_flags::delegatesToFreeVersion(node) || !node.body) return;
      conversions.convertParameters(node.params, *node.body, 0);
      return;
    }
    case parser::NodeKind::FunctionExpression: {
      auto& node = parser::nodeCast<parser::FunctionExpression>(function);
      if (phase_flags::isSplitWrapperFunction(node) || !node.body) return;
      conversions.convertParameters(node.params, *node.body, 0);
      return;
    }
    case parser::NodeKind::ConstructorDeclaration: {
      auto& node = parser::nodeCast<parser::ConstructorDeclaration>(function);
      if (!node.body) return;
      convertDelegationArgumentReads(node, conversions);
      // The conversions go right behind the delegation call: a call at index 0 gives position 1,
      // and a negative index, meaning no such call, gives position 0.
      const std::int64_t delegation = getConstructorDelegationCallIndex(node);
      conversions.convertParameters(node.params, *node.body,
                                    delegation >= 0 ? static_cast<std::size_t>(delegation) + 1 : 0);
      return;
    }
    default:
      return;
  }
}

// Converts a function after its children, so nested functions are done first and the statements
// added to a body are not walked again.
class ParamsOptimizationConversionVisitor final : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit ParamsOptimizationConversionVisitor(IConversionGenerator& conversions) : conversions_(conversions) {
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::FunctionDeclaration& node) override {
    visitChildren(node);
    convertFunctionParameters(node, conversions_);
  }
  void visit(parser::FunctionExpression& node) override {
    visitChildren(node);
    convertFunctionParameters(node, conversions_);
  }
  void visit(parser::ConstructorDeclaration& node) override {
    visitChildren(node);
    convertFunctionParameters(node, conversions_);
  }

 private:
  IConversionGenerator& conversions_;
};

class CoercionInserterImpl final : public ICoercionInserter {
 public:
  // The transformation helper is part of the factory's signature; neither walk needs it.
  CoercionInserterImpl(ITypeUtils& typeUtils, TransformationHelper& /*context*/, IConversionGenerator& conversions)
      : typeUtils_(typeUtils), conversions_(conversions) {}

  // The visitor is local and keeps a reference to `mayHold`, which lives for the whole of this
  // call. Null programs are skipped.
  void insertGenericCallCoercions(Programs& programs,
                                  const std::function<bool(const parser::Node&)>& mayHold) override {
    CoercionVisitorGenericCalls visitor(typeUtils_, conversions_, mayHold);
    for (auto& program : programs) {
      if (program) visitor.visit(*program);
    }
  }

  void insertParameterConversions(Programs& programs) override {
    ParamsOptimizationConversionVisitor visitor(conversions_);
    for (auto& program : programs) {
      if (program) visitor.visit(*program);
    }
  }

  // Does no walk of its own: functions nested in this one stay unconverted until the caller's walk
  // reaches them.
  void convertParametersOf(parser::Node& function) override { convertFunctionParameters(function, conversions_); }

 private:
  ITypeUtils& typeUtils_;
  IConversionGenerator& conversions_;
};

}  // namespace

// Shares the callee test with the pass, so the two cannot drift apart. It ignores where the call
// stands, and may therefore answer true for a call whose result is discarded and which the pass
// leaves alone.
bool mayCoerceGenericResult(const parser::CallExpression& call, const symbol_table::Symbol* enclosingClass,
                            ITypeUtils& typeUtils) {
  return needsPrimitiveCoercion(ga::getTypeOrNone(call)) &&
         calleeMayReturnFromGenericCode(call, enclosingClass, typeUtils);
}

std::unique_ptr<ICoercionInserter> createCoercionInserter(ITypeUtils& typeUtils, TransformationHelper& context,
                                                          IConversionGenerator& conversions) {
  // The inserter keeps references to the type utilities and the conversion generator, so both must
  // outlive it.
  return std::make_unique<CoercionInserterImpl>(typeUtils, context, conversions);
}

}  // namespace kelv::frontend
