/*
 * Infers the type arguments of a generic call by walking each argument type against the parameter
 * type at the same place. Where the two differ and the parameter side is a placeholder, the
 * argument side is bound to it, and a later occurrence is merged with the earlier binding or
 * reported as disagreeing. The bindings then become a substitution map that rewrites the callable
 * type, and placeholders still left in it are reported. Each call gets its own visitor, which must
 * see all arguments before its map is taken.
 */
#include "frontend/check/generic_args_inferencer.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "common/scope_guard.h"
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/double_type_visitor.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

// Members of x that also meet y; exact equality for plain types.
KelvType intersect(const KelvType& x, const KelvType& y) {
  const bool xList = x.getTag() == KelvType::TypeList;
  const bool yList = y.getTag() == KelvType::TypeList;
  if (!xList && !yList) return x == y ? x : KelvType::errorType();
  // Swapping the sides makes x the list from here on, so one loop serves both mixed orders.
  if (!xList) return intersect(y, x);
  KelvType::TypeSet common;
  for (const KelvType& member : x.getTypeSet()) {
    // With x = {int, double} and y = {double, byte}, int meets nothing and is skipped, while
    // double meets y, so double alone remains.
    KelvType meet = intersect(member, y);
    if (!meet.isNone() && !meet.isError()) common.insert(std::move(meet));
  }
  // An empty meeting is an error type and not an empty list; onMismatch depends on this to see a
  // disagreement.
  if (common.empty()) return KelvType::errorType();
  return KelvType::fromTypeSet(std::move(common));
}

// Gives two locations in a fixed order, the call and then the declaration. The second is an empty
// location when there is no declaration node, so the count stays the same.
std::vector<common::SourceLocation> reportLocations(parser::CallExpression& call,
                                                    const symbol_table::Symbol& function) {
  std::vector<common::SourceLocation> locations{call.getLocation()};
  auto* declaration = parser::symbolNode(function);
  locations.push_back(declaration != nullptr ? declaration->getLocation() : parser::emptyLocation());
  return locations;
}

// Collects bindings while the base class walks two types side by side and calls onMatch or
// onMismatch. One visitor serves all arguments of a single call.
class InferenceVisitor final : public DoubleTypeVisitor {
 public:
  // nested marks a type taken from inside another type, where a later merge must be exact and may
  // not convert.
  struct Binding {
    KelvType type;
    bool nested = false;
  };

  InferenceVisitor(TypeConversionRules& rules, common::ErrorReporter& reporter, parser::CallExpression& call,
                   const symbol_table::Symbol& function)
      : DoubleTypeVisitor(kKeepFirstTypeList),
        rules_(&rules),
        reporter_(&reporter),
        call_(&call),
        function_(&function) {}

  void onMatch(const KelvType& first, const KelvType& second) override {
    // Matches can lie within matches, so the former value is restored and not simply false;
    // otherwise the rest of an outer type would be treated as top level.
    const bool saved = inNested_;
    common::ScopeGuard restore([this, saved] { inNested_ = saved; });
    inNested_ = true;
    visitNested(first, second);
  }

  void onMismatch(const KelvType& argument, const KelvType& parameter) override {
    // A difference at a parameter that is no placeholder binds nothing and is not reported here.
    if (!parameter.isSelfGenericParameter()) return;
    auto found = index_.find(parameter);
    if (found == index_.end()) {
      // The position is taken before the append, so it names the element added next. Positions
      // stay valid when the vector grows, unlike addresses.
      index_.emplace(parameter, bindings_.size());
      bindings_.emplace_back(parameter, Binding{argument, inNested_});
      return;
    }
    Binding& binding = bindings_[found->second].second;
    // An error type means that this parameter has been reported already, so further arguments for
    // it stay silent.
    if (binding.type.isError()) return;
    // For two top-level uses of T, int and double are offered to commonConversion. Inside matched
    // types the same pair must intersect, and as int and double are not equal this gives an error
    // and the report below.
    const KelvType merged = (inNested_ || binding.nested) ? intersect(binding.type, argument)
                                                          : rules_->commonConversion(binding.type, argument);
    if (!merged.isNone() && !merged.isError()) {
      if (merged != binding.type) binding = {merged, binding.nested || inNested_};
      return;
    }
    reporter_->report(diag::GenericArgumentsDisagree, reportLocations(*call_, *function_),
                      arg::genericParam(parameter.toString()), arg::funcFqn(function_->name),
                      arg::argumentVariant1(binding.type.toString()), arg::argumentVariant2(argument.toString()));
    // Set after the report, which still prints the earlier type as its first variant.
    binding.type = KelvType::errorType();
  }

  // Resolves a type list to a single type for each parameter. Bindings that ended as the error
  // type go into the map as well.
  std::shared_ptr<const SubstitutionMap> substitutionMap() const {
    auto map = std::make_shared<SubstitutionMap>();
    for (const auto& [parameter, binding] : bindings_) {
      map->insert(parameter, GenericArgType{binding.type.resolveTypeList(), NoVariance});
    }
    return map;
  }

 private:
  TypeConversionRules* rules_;
  common::ErrorReporter* reporter_;
  parser::CallExpression* call_;
  const symbol_table::Symbol* function_;
  // In the order first bound, so that the map and its reports never depend on hashing.
  std::vector<std::pair<KelvType, Binding>> bindings_;
  std::unordered_map<KelvType, std::size_t> index_;
  bool inNested_ = false;
};

// Dereferences the type arguments, so hasTypeArguments must have been tested first, as infer does.
bool hasPlaceholderArgument(const KelvType& callable) {
  for (const GenericArgType& argument : *callable.getTypeArguments()) {
    if (argument.type.isSelfGenericParameter()) return true;
  }
  return false;
}

class GenericArgsInferencerImpl final : public IGenericArgsInferencer {
 public:
  GenericArgsInferencerImpl(ITypeUtils& typeUtils, TypeConversionRules& rules)
      : typeUtils_(&typeUtils), rules_(&rules) {}

  void infer(KelvType& callable, parser::CallExpression& call, const TypeVector& argumentTypes,
             common::ErrorReporter& reporter) override {
    if (callable.getTag() != KelvType::Callable || !call.callee) return;
    const SymbolPtr function = global_annotation::getSymbol(*call.callee);
    // The node must be known to exist before the next line asks for its kind.
    if (!function || function->node == nullptr) return;
    if (parser::symbolNode(*function)->nodeKind() != parser::NodeKind::FunctionDeclaration) return;
    if (!callable.hasTypeArguments() || !hasGenericParameters(*function)) return;
    if (!hasPlaceholderArgument(callable)) return;

    InferenceVisitor visitor(*rules_, reporter, call, *function);
    auto parameters = callable.getParameterTypes(argumentTypes.size());
    // With a different count nothing is bound, and the placeholders that remain after the
    // substitution are reported below as not inferred.
    if (parameters->size() == argumentTypes.size()) {
      for (std::size_t i = 0; i < argumentTypes.size(); ++i) visitor.visit(argumentTypes[i], (*parameters)[i]);
    }
    callable = typeUtils_->substituteGenericArguments(callable, visitor.substitutionMap());
    // The loop below dereferences the type arguments, which the substituted type may no longer
    // have.
    if (callable.isNone() || callable.isError() || !callable.hasTypeArguments()) return;
    for (const GenericArgType& argument : *callable.getTypeArguments()) {
      if (!argument.type.isSelfGenericParameter()) continue;
      reporter.report(diag::GenericArgumentNotInferred, reportLocations(call, *function),
                      arg::genericParam(argument.type.toString()), arg::funcFqn(function->name));
    }
  }

 private:
  // Both are borrowed and must outlive the inferencer.
  ITypeUtils* typeUtils_;
  TypeConversionRules* rules_;
};

}  // namespace

std::unique_ptr<IGenericArgsInferencer> createGenericArgsInferencer(ITypeUtils& typeUtils, TypeConversionRules& rules) {
  return std::make_unique<GenericArgsInferencerImpl>(typeUtils, rules);
}

}  // namespace kelv::frontend
