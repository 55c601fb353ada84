/*
 * Compares type arguments with the constraints of the generic parameters they bind, and checks
 * each constraint list for members that cannot stand together. Arguments arrive as type nodes or
 * as recorded arguments; both forms become a plain list of types, which is paired with the
 * parameters by position and tested constraint by constraint. One lazily made substitution serves
 * a whole instantiation, so constraints that mention parameters can be read with the actual
 * arguments. Constraint lists take a separate path that needs no arguments. Both paths read types
 * already annotated on the nodes.
 */
#include "frontend/sema/generic_constraint_validator.h"

#include <algorithm>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/generic_constraints.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;

// None and error types come from errors already reported: nothing is checked against them.
bool isUnknown(const KelvType& type) { return type.isNone() || type.isError(); }

// Interfaces are struct types too, so the symbol's kind tells them apart. A struct type without a
// symbol does not count as a class.
bool isClassType(const KelvType& type) {
  if (!type.isStruct()) return false;
  auto symbol = type.getSymbol();
  return symbol && symbol->kind == symbol_table::ClassKind;
}

// The substitution of an instantiated type, looked up on first use.
class LazySubstitution {
 public:
  // The instantiated type is held by reference and must outlive this object; validate keeps it on
  // the stack for the length of one call.
  LazySubstitution(ITypeUtils& typeUtils, const KelvType& instantiated)
      : typeUtils_(typeUtils), instantiated_(instantiated) {}
  const IGenericConstraintValidator::Substitution& get() {
    // A flag rather than a null test records the lookup, so even a null result is not looked up a
    // second time.
    if (!made_) {
      substitution_ = typeUtils_.getSubstitutionMap(instantiated_);
      made_ = true;
    }
    return substitution_;
  }

 private:
  ITypeUtils& typeUtils_;
  const KelvType& instantiated_;
  IGenericConstraintValidator::Substitution substitution_;
  bool made_ = false;
};

class GenericConstraintValidator final : public IGenericConstraintValidator {
 public:
  GenericConstraintValidator(common::ErrorReporter& diagnostics, StdlibSymbols& stdlib, ITypeUtils& typeUtils,
                             TypeConversionRules& conversions)
      : diagnostics_(diagnostics), stdlib_(stdlib), typeUtils_(typeUtils), conversions_(conversions) {}

  void validateTypeArgumentNodes(const std::shared_ptr<Symbol>& generic, const KelvType& genericType,
                                 const std::vector<std::unique_ptr<parser::Type>>& arguments, const parser::Node& at,
                                 const KelvType& instantiated) override {
    // Tested before the list is built, so that a symbol with nothing to check costs no copies;
    // validate looks the parameters up again for its own use.
    if (!genericParametersOf(generic, genericType)) return;
    std::vector<KelvType> types;
    types.reserve(arguments.size());
    for (const auto& argument : arguments) {
      // A missing node still takes its place as an error type, which checkArgument skips. Dropping
      // it would shift the later arguments onto the wrong parameters: with the first of two
      // missing, the second must still meet the second parameter.
      types.push_back(argument ? global_annotation::getTypeOrError(*argument) : KelvType::errorType());
    }
    validate(generic, genericType, types, at, instantiated);
  }

  void validateGenericArguments(const std::shared_ptr<Symbol>& generic, const KelvType& genericType,
                                const GenericArgs& arguments, const parser::Node& at,
                                const KelvType& instantiated) override {
    if (!genericParametersOf(generic, genericType)) return;
    std::vector<KelvType> types;
    types.reserve(arguments.size());
    // Only the type of a recorded argument matters here; its variance is the variance validator's
    // concern.
    for (const auto& argument : arguments) types.push_back(argument.type);
    validate(generic, genericType, types, at, instantiated);
  }

  void validateConstraintLists(const Symbol& declaration,
                               const std::vector<std::unique_ptr<parser::GenericParameter>>& parameters) override {
    for (const auto& parameter : parameters) {
      if (parameter) validateConstraintList(declaration, *parameter);
    }
  }

 private:
  // The parameters an instantiation of the generic binds, or null when nothing is checked.
  static parser::GenericParameterList* genericParametersOf(const std::shared_ptr<Symbol>& generic,
                                                           const KelvType& genericType) {
    if (!generic) return nullptr;
    // Parameters are looked up only for functions, classes and interfaces; a base with another
    // type, an error type for instance, is left alone.
    if (genericType.getTag() != KelvType::Callable && genericType.getTag() != KelvType::Struct) return nullptr;
    return getGenericParameters(*generic);
  }

  void validate(const std::shared_ptr<Symbol>& generic, const KelvType& genericType,
                const std::vector<KelvType>& arguments, const parser::Node& at, const KelvType& instantiated) {
    parser::GenericParameterList* parameters = genericParametersOf(generic, genericType);
    if (!parameters) return;
    LazySubstitution substitution(typeUtils_, instantiated);
    // Surplus parameters or arguments were reported by the type checker.
    const std::size_t paired = std::min(parameters->size(), arguments.size());
    // Two parameters and three arguments give two pairs, and the third argument is not looked at.
    for (std::size_t i = 0; i < paired; ++i) {
      if ((*parameters)[i]) checkArgument(genericType, *(*parameters)[i], arguments[i], at, substitution);
    }
  }

  // An unconstrained parameter stands for the constraint `*`, which everything satisfies.
  void checkArgument(const KelvType& genericType, parser::GenericParameter& parameter, const KelvType& argument,
                     const parser::Node& at, LazySubstitution& substitution) {
    if (isUnknown(argument)) return;
    for (const auto& node : parameter.constraints) {
      if (!node) continue;
      const KelvType& constraint = global_annotation::getTypeOrError(*node);
      // Each failed constraint gets its own report, pointing at both the use and the parameter.
      // The message shows the constraint as declared, not with the arguments filled in.
      if (satisfies(argument, constraint, substitution)) continue;
      diagnostics_.report(diag::ConstraintNotSatisfied, {parser::nodeLocation(at), parser::nodeLocation(parameter)},
                          arg::fqn(genericType.toString()), arg::arg(argument.toString()),
                          arg::constraint(constraint.toString()));
    }
  }

  // The order of the tests matters. The enum and function keyword constraints come before the
  // struct test because that test accepts every constraint that is no struct, and they would pass
  // unchecked after it. An argument that is itself a generic parameter is judged by its own
  // constraints throughout.
  bool satisfies(const KelvType& argument, const KelvType& constraint, LazySubstitution& substitution) {
    if (isUnknown(constraint) || constraint.isStar()) return true;
    const bool argumentIsParameter = argument.getTag() == KelvType::GenericParameter;
    // Takes an enum type, or a parameter that is itself constrained to enum, so a generic can hand
    // its parameter on to another generic with the same constraint.
    if (constraint.isEnumKeywordType()) {
      return argument.getTag() == KelvType::Enum ||
             (argumentIsParameter &&
              hasOwnConstraint(argument, [](const KelvType& c) { return c.isEnumKeywordType(); }));
    }
    if (constraint.isFunctionKeywordType()) {
      return argument.getTag() == KelvType::Callable ||
             (argumentIsParameter &&
              hasOwnConstraint(argument, [](const KelvType& c) { return c.isFunctionKeywordType(); }));
    }
    // Nullable, array, callable and other primitive constraints are not enforced here.
    if (!constraint.isStruct()) return true;
    if (argumentIsParameter) {
      // A parameter satisfies a class or interface constraint through its own constraints.
      // A constraint that names the instantiated declaration's own parameters is compared as
      // this instantiation binds them too: T : IComparable<T> passes T on to another
      // IComparable<T> constraint.
      const KelvType bound = typeUtils_.substituteGenericArguments(constraint, substitution.get());
      // Own constraints match when equal to the constraint, as written or as bound, or when
      // derived from it: with Dog derived from Animal, a parameter constrained to Dog satisfies
      // Animal.
      return hasOwnConstraint(argument, [&](const KelvType& own) {
        return own.isStruct() && (own == constraint || own == bound || constraint.isBaseStructOf(own));
      });
    }
    // Comes before the object test, so an argument that is no struct fails even a constraint on
    // the object type.
    if (!argument.isStruct()) return false;
    if (stdlib_.isObjectType(constraint)) return true;
    // For T : IComparable<T> and the argument Foo the constraint becomes IComparable<Foo>, and Foo
    // must convert to that. Without the substitution Foo would be compared with the open
    // IComparable<T>.
    const KelvType bound = typeUtils_.substituteGenericArguments(constraint, substitution.get());
    return conversions_.isImplicitlyConvertible(argument, bound);
  }

  template <typename Test>
  bool hasOwnConstraint(const KelvType& parameter, Test test) {
    const std::vector<KelvType> own = getGenericParameterConstraints(parameter, stdlib_);
    // One matching constraint is enough; an empty list satisfies nothing.
    return std::any_of(own.begin(), own.end(), test);
  }

  // Existent types are reported one by one and do not stop the checks after them. The class,
  // nullable and star checks follow in that order, and a failure in the first or second ends the
  // method, so a list gets errors from at most one of those three.
  void validateConstraintList(const Symbol& declaration, parser::GenericParameter& parameter) {
    // Keeps the node beside its type, as the report on an existent type points at the constraint
    // itself and not at the whole parameter.
    struct Constraint {
      parser::Type* node;
      KelvType type;
    };
    std::vector<Constraint> constraints;
    for (const auto& node : parameter.constraints) {
      if (!node) continue;
      const KelvType& type = global_annotation::getTypeOrError(*node);
      // Unknown types are dropped before counting, so they affect neither the number of classes
      // nor the nullable comparison.
      if (!isUnknown(type)) constraints.push_back({node.get(), type});
    }
    const std::string parameterName = parameter.symbol ? parameter.symbol->name : "";
    for (const Constraint& constraint : constraints) {
      if (constraint.type.isExistent()) {
        diagnostics_.report(diag::ExistentConstraint, {parser::nodeLocation(*constraint.node)},
                            arg::type(constraint.type.toString()), arg::param(parameterName),
                            arg::genericFqn(declaration.name));
      }
    }
    // Located only for a report: most lists report nothing.
    const auto at = [&parameter] { return parser::nodeLocation(parameter); };
    const auto count = [&](auto test) {
      return std::count_if(constraints.begin(), constraints.end(), [&](const Constraint& c) { return test(c.type); });
    };
    if (count(isClassType) > 1) {
      diagnostics_.report(diag::SeveralClassConstraints, {at()}, arg::genericFqn(declaration.name));
      return;
    }
    const auto nullable = count([](const KelvType& type) { return type.isNullable(); });
    // Either all constraints are nullable or none is: of three, one or two nullable ones are an
    // error, zero or three are not. The cast matches the signed result of count_if.
    if (nullable > 0 && nullable < static_cast<std::ptrdiff_t>(constraints.size())) {
      diagnostics_.report(diag::MixedNullableConstraints, {at()});
      return;
    }
    if (count([](const KelvType& type) { return type.isStar(); }) == 0) return;
    // A star stands alone: each other constraint beside it gets its own report, so a star with two
    // others gives two, and a star by itself gives none.
    for (const Constraint& constraint : constraints) {
      if (!constraint.type.isStar())
        diagnostics_.report(diag::StarWithOtherConstraint, {at()}, arg::constraint(constraint.type.toString()));
    }
  }

  common::ErrorReporter& diagnostics_;
  StdlibSymbols& stdlib_;
  ITypeUtils& typeUtils_;
  TypeConversionRules& conversions_;
};

}  // namespace

// The validator keeps references to all four arguments, so they must outlive it.
std::unique_ptr<IGenericConstraintValidator> createGenericConstraintValidator(common::ErrorReporter& diagnostics,
                                                                              StdlibSymbols& stdlib,
                                                                              ITypeUtils& typeUtils,
                                                                              TypeConversionRules& conversions) {
  return std::make_unique<GenericConstraintValidator>(diagnostics, stdlib, typeUtils, conversions);
}

}  // namespace kelv::frontend
