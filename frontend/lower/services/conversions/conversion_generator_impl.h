#pragma once
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/pointer_map.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/services/conversions/wrappers/callback_wrappers.h"
#include "frontend/type/primitive_kinds.h"

namespace kelv::parser {
struct EnumDeclaration;
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class TypedNodeCreator;
class TransformUtils;

// The conversion generator and the two narrow faces the wrapper generators see of it. Its
// operations are spread over the files of this folder by topic: the decision, primitive
// conversions and default values, run-time type tests, generated helper functions.
class ConversionGeneratorImpl final : public IConversionGenerator,
                                      public ICallbackToExternalGenerator::ITopCastGenerator,
                                      public IExternalToCallbackGenerator::ITopCastGenerator {
 public:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using StatementList = std::vector<std::unique_ptr<parser::Statement>>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using Conversion = std::function<ExpressionPtr(ExpressionPtr)>;

  ConversionGeneratorImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, ITypeUtils& typeUtils,
                          TypeCheckerServices& checker, TransformationHelper& context, IRttiGeneratorHelper& rttiHelper,
                          IEnumUtils& enumUtils);
  ~ConversionGeneratorImpl() override;

  // IConversionGenerator
  void convert(ExpressionPtr& expression, const KelvType& targetType, StatementList* statements, int flags) override;
  void convertParameters(std::vector<std::unique_ptr<parser::Parameter>>& parameters, parser::BlockStatement& body,
                         std::size_t position) override;
  void convertToTypeOf(ExpressionPtr& expression, const KelvType& type) override;
  void createValueOf(ExpressionPtr& expression) override;
  void coerceGenericResult(ExpressionPtr& expression, const KelvType& targetType) override;
  bool needsCoercion(const KelvType& type) const override;
  void multiplyExactly(ExpressionPtr& expression) override;
  parser::Expression* findConvertedType(parser::Expression* expression) const override;
  void finish() override;
  ExpressionPtr topCast(const KelvType& type, const ScopePtr& scope) override;

  // The callback-to-external face
  void convert(ExpressionPtr& expression, const KelvType& targetType, StatementList* statements) override {
    convert(expression, targetType, statements, kConvertNoFlags);
  }
  ExpressionPtr convertCallbackArgument(const SymbolPtr& parameter, const KelvType& type,
                                        const ScopePtr& scope) override;

  // The external-to-callback face
  ExpressionPtr createIntegerTest(const SymbolPtr& parameter, const KelvType& type, const ScopePtr& scope) override;
  void convertExternalArray(ExpressionPtr& expression, const KelvType& arrayType) override;
  ExpressionPtr externalTypeCheck(const SymbolPtr& parameter, const KelvType& type, const ScopePtr& scope) override;

  // Run-time type tests of a parameter's JavaScript value
  ExpressionPtr createTypeTest(const SymbolPtr& parameter, const KelvType& type, const ScopePtr& scope);
  ExpressionPtr createOptionalTypeTest(const SymbolPtr& parameter, const KelvType& type, const ScopePtr& scope);
  // {}.toString.call(e) == "[object Array]"
  ExpressionPtr createIsArrayTest(const SymbolPtr& symbol, const ScopePtr& scope);

  // Helper functions made once per type
  SymbolPtr createArrayConversionFunction(const KelvType& arrayType);
  SymbolPtr getEnumCheckFunction(const KelvType& enumType);
  // Replaces the value by a call that returns it when it is a value of the enumeration and
  // throws otherwise: the check runs where the value is converted.
  void enumRangeCheck(ExpressionPtr& expression, const KelvType& sourceType, const KelvType& enumType);

 private:
  void buildPrimitiveConversionTable();
  // Step 1 of the decision: an external value into an Optional type.
  bool convertExternalToOptional(ExpressionPtr& expression, const KelvType& targetType);
  void coerceSameType(ExpressionPtr& expression, const KelvType& targetType, int flags);
  ExpressionPtr applyPrimitiveConversion(ExpressionPtr expression, const KelvType& type);
  ExpressionPtr parameterIdentifier(const SymbolPtr& parameter, const ScopePtr& scope, const KelvType& type);
  // An internal function of the program-wide declaration, committed by finish.
  parser::FunctionDeclaration* declareHelperFunction(const KelvType& callableType);
  ScopePtr bodyScope(parser::FunctionDeclaration& function);
  // throw new CastException(message), or throw new Error(message) without the library.
  std::unique_ptr<parser::Statement> createCastFailure(ExpressionPtr message);
  SymbolPtr getEnumCheckedCastFunction(const KelvType& enumType);
  // The helper multiplying two ints modulo 2^32, made on first use.
  SymbolPtr productFunction();

  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrapperMapper_;
  ITypeUtils& typeUtils_;
  TypeCheckerServices& checker_;
  TypedNodeCreator& nodes_;
  TransformationHelper& context_;
  TransformUtils& utils_;
  IRttiGeneratorHelper& rttiHelper_;
  IEnumUtils& enumUtils_;
  ScopePtr internalScope_;
  // The conversion to each primitive target by the target's kind, empty where there is none:
  // every coercion asks, and an index costs less than hashing the type.
  static constexpr std::uint32_t kPrimitiveSlots = CharKind + 1;
  Conversion primitiveConversions_[kPrimitiveSlots];
  const Conversion* primitiveConversion(const KelvType& type) const {
    if (type.getTag() != KelvType::Primitive || type.getPrimitiveKind() >= kPrimitiveSlots) return nullptr;
    const Conversion& conversion = primitiveConversions_[type.getPrimitiveKind()];
    return conversion ? &conversion : nullptr;
  }
  Conversion& primitiveConversionSlot(const KelvType& type);
  std::unique_ptr<ICallbackToExternalGenerator> callbackToExternal_;
  std::unique_ptr<IExternalToCallbackGenerator> externalToCallback_;
  // The results of conversions, which are not converted again. Many are made in a large
  // program and each conversion asks: a flat address set.
  void markConverted(const parser::Expression* expression) {
    if (expression) convertedExpressions_.emplace(expression, true);
  }
  bool isConverted(const parser::Expression* expression) const {
    return expression && convertedExpressions_.find(expression) != nullptr;
  }
  common::PointerMap<parser::Expression, bool> convertedExpressions_;
  std::vector<std::function<void()>> pendingCallbacks_;
  bool libraryIncluded_;
  std::unordered_map<KelvType, SymbolPtr> arrayConversionFunctions_;
  std::unordered_map<const parser::Node*, SymbolPtr> enumCheckFunctions_;
  std::unordered_map<const parser::Node*, SymbolPtr> enumCheckedCastFunctions_;
  SymbolPtr productFunction_;
};

}  // namespace kelv::frontend
