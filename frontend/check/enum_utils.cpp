/*
 * Computes the integer value of each enumerator, checks it against the bounds of the underlying
 * type and keeps the results per declaration. analyzeEnum must run first: it sets the enumerator
 * types that materializeImplicitValues reads, and fills the two maps behind enumValues and
 * contiguousRange. materializeImplicitValues then counts through the members again and writes the
 * implicit values into the tree as literals. After that enumeratorValue can read a value straight
 * from the initializer, without the maps.
 */
#include "frontend/check/enum_utils.h"

#include <map>
#include <unordered_map>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/type_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

// The underlying types an enumeration may have, with their inclusive bounds.
const std::map<std::string, IEnumUtils::Range>& integerRanges() {
  // Keyed by the printed form of the type, so lookups must use toString() as well. The bounds are
  // held as 64-bit values because 4294967295 does not fit a signed 32-bit integer.
  static const std::map<std::string, IEnumUtils::Range> ranges{
      {KelvType::signedByteType().toString(), {-128, 127}},
      {KelvType::byteType().toString(), {0, 255}},
      {KelvType::shortType().toString(), {-32768, 32767}},
      {KelvType::unsignedShortType().toString(), {0, 65535}},
      {KelvType::intType().toString(), {-2147483648LL, 2147483647LL}},
      {KelvType::unsignedIntType().toString(), {0, 4294967295LL}},
  };
  return ranges;
}

// Null means that the type cannot underlie an enumeration. The returned pointer stays valid
// because the static map is never changed after it is built.
const IEnumUtils::Range* rangeOf(const KelvType& type) {
  if (type.getTag() != KelvType::Primitive) return nullptr;
  auto found = integerRanges().find(type.toString());
  return found == integerRanges().end() ? nullptr : &found->second;
}

// A numeric literal under any number of unary plus and minus signs.
bool isSignedLiteral(parser::Expression* expression) {
  while (auto* unary = parser::nodeAs<parser::UnaryExpression>(expression)) {
    if (unary->op != parser::UnaryExpression::Plus && unary->op != parser::UnaryExpression::Minus) return false;
    expression = unary->argument.get();
  }
  return expression && expression->nodeKind() == NodeKind::NumericLiteral;
}

// The value of a literal under signs; nothing when the literal is not an integer.
std::optional<std::int64_t> signedLiteralValue(parser::Expression* expression) {
  bool negative = false;
  while (auto* unary = parser::nodeAs<parser::UnaryExpression>(expression)) {
    // Each minus flips the sign and a plus leaves it: for - - 5 the flag goes true, then false,
    // and the result is 5.
    if (unary->op == parser::UnaryExpression::Minus) negative = !negative;
    expression = unary->argument.get();
  }
  if (!expression) return std::nullopt;
  auto value = getIntegerLiteralValue(*expression);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// Results are keyed by the address of the declaration, so a declaration must stay in place for as
// long as its values are asked for.
class EnumUtilsImpl final : public IEnumUtils {
 public:
  void analyzeEnum(parser::EnumDeclaration& declaration, common::ErrorReporter& reporter, ITypeChecker& checker,
                   TypeCheckHelper*) override {
    const KelvType underlying =
        declaration.type ? global_annotation::getTypeOrError(*declaration.type) : KelvType::errorType();
    const Range* bounds = rangeOf(underlying);
    if (!bounds) {
      // Only the six integer types have a range to check the values against.
      reporter.report(diag::EnumeratorValueType,
                      {declaration.type ? declaration.type->getLocation() : declaration.getLocation()},
                      arg::type(underlying.toMessageString()));
      for (auto& enumerator : declaration.members) {
        if (enumerator) type_store::setType(*enumerator, KelvType::errorType());
      }
      // The empty entry keeps enumValues from throwing for this declaration; contiguousRange finds
      // no entry and returns nothing.
      values_.emplace(&declaration, Values{});
      return;
    }
    const KelvType enumType = TypeCreator::typeOfEnum(getDeclarationSymbol(declaration));
    // Starts one below zero because evaluate increments before use, which gives a leading
    // enumerator without an initializer the value 0.
    std::int64_t last = -1;
    Values values;
    for (auto& enumerator : declaration.members) {
      if (!enumerator) continue;
      type_store::setType(*enumerator,
                          evaluate(*enumerator, *bounds, underlying, enumType, last, values, reporter, checker));
    }
    // The set is sorted and free of duplicates, so declaration order and repeated values do not
    // matter. Values 5, 3, 4, 4 become {3, 4, 5} and record the range 3 to 5, while {1, 2, 4}
    // stops at 4 because 3 was expected. An enumeration without valid values gets no range.
    if (!values.empty()) {
      bool consecutive = true;
      std::int64_t previous = *values.begin();
      for (auto it = std::next(values.begin()); it != values.end(); ++it) {
        if (*it != previous + 1) {
          consecutive = false;
          break;
        }
        previous = *it;
      }
      if (consecutive) ranges_.emplace(&declaration, Range{*values.begin(), *values.rbegin()});
    }
    // Comes last because the move empties the local set that the range check above still reads.
    values_.emplace(&declaration, std::move(values));
  }

  void materializeImplicitValues(parser::EnumDeclaration& declaration) override {
    const KelvType underlying =
        declaration.type ? global_annotation::getTypeOrError(*declaration.type) : KelvType::errorType();
    if (underlying.isError()) return;
    std::int64_t counter = -1;
    for (auto& enumerator : declaration.members) {
      if (!enumerator) continue;
      const KelvType& type = global_annotation::getTypeOrNone(*enumerator);
      // Enumerators that failed the analysis get no literal. This also covers an underlying type
      // that is valid in itself but has no integer range, since analyzeEnum gave all its members
      // the error type.
      if (type.isNone() || type.isError()) continue;
      if (enumerator->init) {
        // An explicit value restarts the count: after A = 5, the next enumerator without an
        // initializer gets the literal 6.
        counter = signedLiteralValue(enumerator->init.get()).value_or(counter);
        continue;
      }
      ++counter;
      enumerator->init = literalFor(counter, *enumerator, underlying);
      parser::setParent(creator_, enumerator.get(), enumerator->init.get());
    }
  }

  const Values& enumValues(const parser::EnumDeclaration& declaration) const override {
    return values_.at(&declaration);
  }

  std::optional<Range> contiguousRange(const parser::EnumDeclaration& declaration) const override {
    auto found = ranges_.find(&declaration);
    if (found == ranges_.end()) return std::nullopt;
    return found->second;
  }

  std::int64_t enumeratorValue(parser::Enumerator& enumerator) const override {
    // A missing or non-integer initializer reads as 0, so an implicit value is only right once its
    // literal has been written into the tree.
    return signedLiteralValue(enumerator.init.get()).value_or(0);
  }

 private:
  KelvType evaluate(parser::Enumerator& enumerator, const Range& bounds, const KelvType& underlying,
                    const KelvType& enumType, std::int64_t& last, Values& values, common::ErrorReporter& reporter,
                    ITypeChecker& checker) {
    if (enumerator.name) checker.typeOfIdentifier(*enumerator.name);
    if (enumerator.init && !isSignedLiteral(enumerator.init.get())) {
      reporter.report(diag::EnumInitializerNotConstant, {enumerator.init->getLocation()});
      checker.typeOfExpression(enumerator.init);
      return KelvType::errorType();
    }
    if (enumerator.init) {
      const KelvType type = checker.typeOfExpression(enumerator.init).resolveTypeList();
      auto value = signedLiteralValue(enumerator.init.get());
      // Both tests are needed: the first rejects a literal whose type is not one of the six
      // integer types, the second one without an integer value.
      if (!rangeOf(type) || !value) {
        reporter.report(diag::EnumeratorValueType, {enumerator.init->getLocation()}, arg::type(type.toString()));
        return KelvType::errorType();
      }
      last = *value;
    } else {
      ++last;
    }
    // The bounds are inclusive, and last keeps its value even when the check fails. With bounds 0
    // to 255, an enumerator after 255 gets 256 and is reported, and the next one gets 257 and is
    // reported too.
    if (last >= bounds.first && last <= bounds.second) {
      values.insert(last);
      return enumType;
    }
    auto symbol = getDeclarationSymbol(enumerator);
    reporter.report(diag::EnumeratorOutOfRange, {enumerator.getLocation()}, arg::value(std::to_string(last)),
                    arg::enumerator(symbol ? symbol->name : std::string()), arg::type(underlying.toString()));
    return KelvType::errorType();
  }

  std::unique_ptr<parser::Expression> literalFor(std::int64_t value, parser::Enumerator& enumerator,
                                                 const KelvType& underlying) {
    // A negative value is built as a minus over a positive literal, the form signedLiteralValue
    // reads back: -5 becomes a unary minus over 5. The recursion goes one level deep, because the
    // negated value is positive.
    if (value < 0) {
      auto operand = literalFor(-value, enumerator, underlying);
      std::unique_ptr<parser::Expression> negated =
          creator_.createUnaryExpression(parser::UnaryExpression::Minus, std::move(operand));
      negated->scope = enumerator.scope;
      type_store::setType(*negated, underlying);
      return negated;
    }
    std::unique_ptr<parser::Expression> literal = creator_.createNumericLiteral(std::to_string(value));
    literal->scope = enumerator.scope;
    type_store::setType(*literal, underlying);
    return literal;
  }

  parser::NodeCreator creator_{parser::NodeCreator::LinkParents};
  std::unordered_map<const parser::EnumDeclaration*, Values> values_;
  std::unordered_map<const parser::EnumDeclaration*, Range> ranges_;
};

}  // namespace

std::unique_ptr<IEnumUtils> createEnumUtils(ITypeUtils*) { return std::make_unique<EnumUtilsImpl>(); }

}  // namespace kelv::frontend
