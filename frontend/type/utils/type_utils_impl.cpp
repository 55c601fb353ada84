/*
 * Answers questions about a type that can be read from its structure, its declaration or the
 * library symbols, without replacing any parameter. Questions about nested types are put to small
 * visitors, which look at one type and let forEachComponentType bring them its parts. Questions
 * about constraints and base classes go to the declaration and use the types already annotated on
 * its nodes. The constructor also gives each utility the id under which the substitution code
 * marks its remembered answers.
 */
#include "frontend/type/utils/type_utils_impl.h"

#include <atomic>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/single_type_visitor.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

// The questions that need no substitution.
namespace kelv::frontend {

namespace {

// Each call to visit starts by testing the flag, so the parts still to be walked after a hit
// return at once.
class GenericParamFinder final : public SingleTypeVisitor {
 public:
  void visit(const KelvType& type) override {
    if (found) return;
    if (type.getTag() == KelvType::GenericParameter) {
      found = true;
      return;
    }
    forEachComponentType(*this, type);
  }

  bool found = false;
};

// Unlike the finder it walks the whole type. The set keeps one entry for a parameter that occurs
// several times.
class GenericParamCollector final : public SingleTypeVisitor {
 public:
  void visit(const KelvType& type) override {
    if (type.getTag() == KelvType::GenericParameter) {
      collected.insert(type);
      return;
    }
    forEachComponentType(*this, type);
  }

  GenericParameterSet collected;
};

// The first explicit variance of a depth-first, pre-order walk.
class VarianceCalculator final : public SingleTypeVisitor {
 public:
  void visit(const KelvType& type) override {
    // Keeps the first variance found, since later parts of the walk would otherwise overwrite it.
    if (result != NoVariance) return;
    if (type.getTag() == KelvType::Array) {
      result = type.getArrayVariance();
    } else if (type.isStruct() && type.hasTypeArguments()) {
      // A type's direct arguments are all checked before any of them is entered, so a variance on
      // the second argument wins over one nested inside the first.
      for (const auto& argument : *type.getTypeArguments()) {
        if (argument.variance != NoVariance) {
          result = argument.variance;
          break;
        }
      }
    }
    if (result == NoVariance) forEachComponentType(*this, type);
  }

  VarianceKind result = NoVariance;
};

// Gives null when the type has no symbol or the symbol's node is not a generic parameter; callers
// must handle both.
parser::GenericParameter* declarationOfParameter(const KelvType& type) {
  auto symbol = type.getSymbol();
  return symbol ? dynamic_cast<parser::GenericParameter*>(symbol->node) : nullptr;
}

std::shared_ptr<const GenericArgs> oneArgument(const KelvType& type) {
  return std::make_shared<const GenericArgs>(GenericArgs{GenericArgType{type, NoVariance}});
}

}  // namespace

std::unique_ptr<ITypeUtils> ITypeUtils::create(StdlibSymbols& stdlib, const PrimitiveWrapperMapper&) {
  return std::make_unique<TypeUtilsImpl>(stdlib);
}

namespace {

// Ids are counted up and not reused, unlike addresses, so a slot left by a destroyed utility
// cannot be mistaken for one of a newer utility. The first id is 1, and the atomic counter keeps
// ids distinct when utilities are created on several threads.
std::uint64_t nextUtilityId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

// The library symbols are kept by pointer and must outlive this object. Whether the library is
// present is read once, here.
TypeUtilsImpl::TypeUtilsImpl(StdlibSymbols& stdlib)
    : id_(nextUtilityId()), stdlib_(&stdlib), libraryIncluded_(stdlib.hasStandardLibrary()) {}

bool TypeUtilsImpl::isStructTypeOutsideModules(const KelvType& type) const {
  if (!type.isStructLike()) return false;
  const auto& symbol = type.getStructObj().symbol;
  return symbol && !isSymbolDeclaredInModule(*symbol);
}

// Concerns generic parameters alone; other types give false. A parameter counts when it has no
// constraints or when at least one of them is a struct type, so one with primitive constraints
// only does not.
bool TypeUtilsImpl::isStructOrUnconstrainedGenericParameter(const KelvType& type) const {
  auto* declaration = type.getTag() == KelvType::GenericParameter ? declarationOfParameter(type) : nullptr;
  // A parameter whose declaration cannot be found is treated as unconstrained.
  if (declaration == nullptr) return type.getTag() == KelvType::GenericParameter;
  if (declaration->constraints.empty()) return true;
  for (const auto& constraint : declaration->constraints) {
    if (constraint && global_annotation::getTypeOrError(*constraint).isStruct()) return true;
  }
  return false;
}

bool TypeUtilsImpl::isExceptionConstrainedGenericParameter(const KelvType& type) const {
  auto* declaration = type.getTag() == KelvType::GenericParameter ? declarationOfParameter(type) : nullptr;
  if (declaration == nullptr) return false;
  // One exception constraint is enough, and a parameter without constraints gives false.
  for (const auto& constraint : declaration->constraints) {
    if (constraint && stdlib_->isExceptionType(global_annotation::getTypeOrError(*constraint))) return true;
  }
  return false;
}

bool TypeUtilsImpl::containsGenericParameter(const KelvType& type) const {
  GenericParamFinder finder;
  finder.visit(type);
  return finder.found;
}

GenericParameterSet TypeUtilsImpl::collectGenericParameters(const KelvType& type) const {
  GenericParamCollector collector;
  collector.visit(type);
  return std::move(collector.collected);
}

// Gives the arguments a type would have as a library class, without building that class type: int
// for an array of int, and the type itself for a callable or an enumeration. Types without
// arguments get an empty list, so callers need not test for null.
std::shared_ptr<const GenericArgs> TypeUtilsImpl::getTypeArgumentsAsClass(const KelvType& type) const {
  const KelvType& stripped = type.stripOptional();
  if (stripped.hasTypeArguments()) return stripped.getTypeArguments();
  if (stripped.isArray()) return oneArgument(stripped.getElementType());
  if (stripped.getTag() == KelvType::Callable || stripped.getTag() == KelvType::Enum) return oneArgument(stripped);
  return std::make_shared<const GenericArgs>();
}

KelvType TypeUtilsImpl::getBaseClassType(parser::ClassDeclaration& declaration) {
  auto symbol = getDeclarationSymbol(declaration);
  // The kind is tested before the cast below, which is unchecked.
  if (!symbol || (symbol->kind != symbol_table::ClassKind && symbol->kind != symbol_table::InterfaceKind)) {
    return KelvType::noneType();
  }
  auto& structure = static_cast<symbol_table::Struct&>(*symbol);
  if (!structure.hasBaseClass) return KelvType::noneType();
  auto base = structure.getBaseClass();
  // The symbol of a generic base does not tell its arguments, so the type is taken from the
  // heritage list, and a missing reference gives the error type. A base without parameters is
  // fully described by its symbol.
  if (hasGenericParameters(*base)) {
    // The arguments written in the heritage list.
    parser::Type* reference = getSuperClassReference(declaration);
    return reference ? global_annotation::getTypeOrError(*reference) : KelvType::errorType();
  }
  return TypeCreator::typeOfStruct(base);
}

std::shared_ptr<const VarianceMap> TypeUtilsImpl::computeVariance(const KelvType& type) const {
  if (!type.isStruct() || !type.hasTypeArguments()) return nullptr;
  const auto parameters = getGenericParameterTypes(*type.getSymbol());
  const GenericArgs& arguments = *type.getTypeArguments();
  // Parameters and arguments are matched by position, so with different counts no map is given at
  // all rather than a partial one.
  if (parameters.size() != arguments.size()) return nullptr;
  auto variances = std::make_shared<VarianceMap>(parameters.size());
  for (std::size_t i = 0; i < parameters.size(); ++i) variances->emplace(parameters[i], argumentVariance(arguments[i]));
  return variances;
}

// The variance written on the argument itself comes first. Without one, the argument's type is
// searched, so an argument that is an array with a variance of its own passes that variance on to
// the parameter.
VarianceKind TypeUtilsImpl::argumentVariance(const GenericArgType& argument) const {
  if (argument.variance != NoVariance) return argument.variance;
  VarianceCalculator calculator;
  calculator.visit(argument.type);
  return calculator.result;
}

bool TypeUtilsImpl::isIndexableContainerType(const KelvType& type) const {
  return type.isArray() || stdlib_->isDictionaryType(type) || stdlib_->isArrayType(type);
}

// Iterable and indexable containers are the same set here, so a type added to the question above
// is accepted by both.
bool TypeUtilsImpl::isIterableContainerType(const KelvType& type) const { return isIndexableContainerType(type); }

}  // namespace kelv::frontend
