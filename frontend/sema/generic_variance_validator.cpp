/*
 * Reports uses that the variance of a generic argument forbids: methods, index reads and writes,
 * and for-each loops. Arrays and other types with a wrapper are first turned into their wrapper
 * type, so they follow the same rules as generic classes. For a method, a visitor walks its
 * declared type and records at which positions a parameter occurs; index accesses and loops need
 * only the variance of the container's single argument. Covariant arguments rule out writing,
 * contravariant ones rule out reading.
 */
#include "frontend/sema/generic_variance_validator.h"

#include <algorithm>
#include <bitset>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/single_type_visitor.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// Where a type occurs in a method type carries the number of the variance that forbids it:
// parameter types are written to (a covariant argument forbids that), the return type is
// read from (a contravariant argument forbids that).
constexpr VarianceKind kParameterPosition = DescendVariance;
// Because a position shares its number with the variance that forbids it, checkMethodUse can test
// the recorded positions with the variance itself. Changing either constant breaks that test.
constexpr VarianceKind kReturnPosition = AscendVariance;

VarianceKind swapped(VarianceKind position) {
  return position == kParameterPosition ? kReturnPosition : kParameterPosition;
}

// The positions at which one generic parameter occurs in a type.
class GenericParamVarianceVisitor final : public SingleTypeVisitor {
 public:
  GenericParamVarianceVisitor(KelvType parameter, VarianceKind position)
      : parameter_(std::move(parameter)), position_(position) {}

  // Walks the type recursively and adds to positions without clearing it, so a visitor serves one
  // parameter. In a method taking a callback `(T) => void`, entering the method flips return to
  // parameter and entering the callback flips it back, so T is recorded as read.
  void visit(const KelvType& type) override {
    if (type.getTag() == KelvType::GenericParameter && type == parameter_) {
      positions.set(position_);
      return;
    }
    if (type.getTag() != KelvType::Callable) {
      forEachComponentType(*this, type);
      return;
    }
    // A callback's parameters are written by whoever calls it: the position flips.
    position_ = swapped(position_);
    if (auto parameters = type.getParameterTypes(KelvType::kNoVariadic)) {
      for (const KelvType& parameter : *parameters) visit(parameter);
    }
    // Flipped back before the remaining components, so the return type is visited at the position
    // the callable itself had, and the caller finds position_ unchanged.
    position_ = swapped(position_);
    forEachNonParameterComponent(*this, type);
  }

  // Indexed by the variance numbers, so each must be below 3.
  std::bitset<3> positions;

 private:
  KelvType parameter_;
  VarianceKind position_;
};

// Parentheses are stripped first, so `(this).m` is treated like `this.m`.
bool isThisOrSuper(parser::Expression* object) {
  parser::Node* stripped = object ? stripGroupExpressions(object) : nullptr;
  return stripped &&
         (stripped->kind == parser::NodeKind::ThisExpression || stripped->kind == parser::NodeKind::SuperExpression);
}

class GenericVarianceValidatorImpl final : public IGenericVarianceValidator {
 public:
  // The library's presence is read once here and kept as a flag, so the standard library symbols
  // must be resolved before construction.
  GenericVarianceValidatorImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ITypeUtils& typeUtils)
      : wrappers_(wrappers), typeUtils_(typeUtils), libraryIncluded_(stdlib.hasStandardLibrary()) {}

  void checkMethodUse(parser::MemberExpression& member, common::ErrorReporter& diagnostics) override {
    if (member.computed || !member.object || isThisOrSuper(member.object.get())) return;
    KelvType object = global_annotation::getTypeOrError(*member.object);
    // Gives an array or another wrapped type the type arguments and the symbol that the steps
    // below need.
    if (wrappers_.hasWrapper(object)) object = wrappers_.wrapType(object);
    if (!object.isStruct() || !object.hasTypeArguments()) return;
    auto method = global_annotation::getSymbol(member);
    // Only declared methods are checked; a property that holds a function is not.
    if (!method || !method->node || parser::symbolNode(*method)->kind != parser::NodeKind::FunctionDeclaration) {
      return;
    }
    const KelvType declared = TypeCreator::typeOfSymbolPtr(method);
    if (declared.getTag() != KelvType::Callable) return;
    // Only an argument with a variance can forbid a method: most have none, and then the map of
    // variances is not built.
    const GenericArgs& given = *object.getTypeArguments();
    if (std::none_of(given.begin(), given.end(), [this](const GenericArgType& argument) {
          return typeUtils_.argumentVariance(argument) != NoVariance;
        })) {
      return;
    }
    auto variances = typeUtils_.computeVariance(object);
    if (!variances || !object.getSymbol()) return;
    // In the order the class declares its parameters, so that reports come in a fixed order.
    const std::vector<KelvType> parameters = getGenericParameterTypes(*object.getSymbol());
    const GenericArgs& arguments = *object.getTypeArguments();
    // Parameters and arguments are paired by position, and the shorter list ends the loop.
    for (std::size_t i = 0; i < parameters.size() && i < arguments.size(); ++i) {
      auto found = variances->find(parameters[i]);
      // A parameter missing from the map counts as having no variance.
      const VarianceKind variance = found == variances->end() ? NoVariance : found->second;
      if (variance == NoVariance) continue;
      // The walk starts at the return position because the method's own callable type flips it for
      // the parameters. With a covariant argument, `add(item: T): void` records T at the parameter
      // position and is reported, while `get(): T` records only the return position and passes.
      GenericParamVarianceVisitor visitor(parameters[i], kReturnPosition);
      visitor.visit(declared);
      if (!visitor.positions.test(variance)) continue;
      // Points at both the use and the method's declaration. A method can be reported once for
      // each parameter whose argument forbids it.
      diagnostics.report(variance == DescendVariance ? diag::CovariantMethod : diag::ContravariantMethod,
                         {parser::nodeLocation(member), parser::nodeLocation(*parser::symbolNode(*method))},
                         arg::genericArgType(arguments[i].toString()), arg::methodFqn(method->name));
    }
  }

  void checkIndexAccess(parser::MemberExpression& member, common::ErrorReporter& diagnostics) override {
    if (!libraryIncluded_ || !member.object) return;
    const KelvType& object = global_annotation::getTypeOrError(*member.object);
    if (!typeUtils_.isIndexableContainerType(object)) return;
    const VarianceKind variance = singleArgumentVariance(object);
    if (variance == NoVariance) return;
    const std::string element = wrappers_.elementOrFirstArgumentType(object).toString();
    // An assignment target is judged only as a write: a covariant container refuses it, a
    // contravariant one accepts it, and the read check below is not reached.
    if (isAssignmentTarget(&member)) {
      if (variance == DescendVariance) {
        diagnostics.report(diag::CovariantIndexWrite, {parser::nodeLocation(member)}, arg::genericArgType(element),
                           arg::objectType(object.toString()));
      }
      return;
    }
    // A contravariant element is an error only when its value is really read.
    if (variance == AscendVariance && isValueRead(&member)) {
      diagnostics.report(diag::ContravariantIndexRead, {parser::nodeLocation(member)}, arg::genericArgType(element),
                         arg::objectType(object.toString()));
    }
  }

  void checkForEachSource(parser::ForEachStatement& loop, common::ErrorReporter& diagnostics) override {
    if (!libraryIncluded_ || !loop.left || !loop.right) return;
    const KelvType& source = global_annotation::getTypeOrError(*loop.right);
    // A loop only reads elements, so a covariant source is fine and only a contravariant one is
    // reported.
    if (!typeUtils_.isIterableContainerType(source) || singleArgumentVariance(source) != AscendVariance) return;
    // From the loop variable to the end of the collection: the whole header.
    common::SourceLocation at = parser::nodeLocation(*loop.left);
    const common::SourceLocation end = parser::nodeLocation(*loop.right);
    // The start stays at the loop variable and the end comes from the collection: a variable at
    // columns 6 to 13 and a collection at 17 to 22 on one line give 6 to 22.
    at.endLine = end.endLine;
    at.endColumn = end.endColumn;
    diagnostics.report(diag::ContravariantForEachSource, {at},
                       arg::genericArgType(wrappers_.elementOrFirstArgumentType(source).toString()),
                       arg::iterableType(source.toString()));
  }

 private:
  // The variance of the only generic argument; none for a type with more parameters.
  // Read from the one argument and the declaration's parameter count: no map of variances.
  VarianceKind singleArgumentVariance(const KelvType& type) {
    // An array carries its element type outside the struct form, so it is wrapped to make that
    // type the single argument.
    const KelvType wrapped = type.isArray() ? wrappers_.wrapType(type) : type;
    if (!wrapped.isStruct() || !wrapped.hasTypeArguments()) return NoVariance;
    const GenericArgs& arguments = *wrapped.getTypeArguments();
    const auto symbol = wrapped.getSymbol();
    // Both counts must be one: a type that shows one argument but declares two parameters has no
    // variance here.
    if (arguments.size() != 1 || !symbol || declaredParameterCount(*symbol) != 1) return NoVariance;
    return typeUtils_.argumentVariance(arguments.front());
  }

  // Null entries in the list are not counted, and a declaration without a list has zero
  // parameters.
  static std::size_t declaredParameterCount(const symbol_table::Symbol& declaration) {
    const parser::GenericParameterList* parameters = getGenericParameters(declaration);
    if (!parameters) return 0;
    return static_cast<std::size_t>(std::count_if(parameters->begin(), parameters->end(),
                                                  [](const auto& parameter) { return parameter != nullptr; }));
  }

  PrimitiveWrapperMapper& wrappers_;
  ITypeUtils& typeUtils_;
  bool libraryIncluded_;
};

}  // namespace

// The wrappers and type utilities are kept by reference and must outlive the validator; the
// standard library symbols are needed only during this call.
std::unique_ptr<IGenericVarianceValidator> createGenericVarianceValidator(StdlibSymbols& stdlib,
                                                                          PrimitiveWrapperMapper& wrappers,
                                                                          ITypeUtils& typeUtils) {
  return std::make_unique<GenericVarianceValidatorImpl>(stdlib, wrappers, typeUtils);
}

}  // namespace kelv::frontend
