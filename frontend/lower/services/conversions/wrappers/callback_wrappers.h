#pragma once
#include <memory>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct Expression;
struct Statement;
}  // namespace kelv::parser

namespace kelv::symbol_table {
class Symbol;
class Scope;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class TransformationHelper;

using ConversionStatements = std::vector<std::unique_ptr<parser::Statement>>;

// Turns a typed callback that is handed to JavaScript into a plain function: it converts what
// JavaScript passes to the callback's parameter types and converts the result back.
class ICallbackToExternalGenerator {
 public:
  // What the wrapper needs of the conversion generator.
  class ITopCastGenerator {
   public:
    virtual ~ITopCastGenerator() = default;
    virtual void convert(std::unique_ptr<parser::Expression>& expression, const KelvType& targetType,
                         ConversionStatements* statements) = 0;
    // Null when the argument is passed on as it is.
    virtual std::unique_ptr<parser::Expression> convertCallbackArgument(
        const std::shared_ptr<symbol_table::Symbol>& parameter, const KelvType& type,
        const std::shared_ptr<symbol_table::Scope>& scope) = 0;
    virtual std::unique_ptr<parser::Expression> topCast(const KelvType& type,
                                                        const std::shared_ptr<symbol_table::Scope>& scope) = 0;
  };

  virtual ~ICallbackToExternalGenerator() = default;
  // Replaces the callback in the slot by the wrapper; the callback is evaluated once, here.
  virtual void generate(std::unique_ptr<parser::Expression>& expression, const KelvType& callbackType) = 0;
  // Puts the wrapper factories made so far into the program's internal declaration.
  virtual void finish() = 0;
};

// Turns an untyped JavaScript function used as a typed callback into a typed function that
// checks that it is a function and checks and converts what it returns.
class IExternalToCallbackGenerator {
 public:
  class ITopCastGenerator {
   public:
    virtual ~ITopCastGenerator() = default;
    virtual std::unique_ptr<parser::Expression> createIntegerTest(
        const std::shared_ptr<symbol_table::Symbol>& parameter, const KelvType& type,
        const std::shared_ptr<symbol_table::Scope>& scope) = 0;
    virtual void convertExternalArray(std::unique_ptr<parser::Expression>& expression, const KelvType& arrayType) = 0;
    virtual std::unique_ptr<parser::Expression> externalTypeCheck(
        const std::shared_ptr<symbol_table::Symbol>& parameter, const KelvType& type,
        const std::shared_ptr<symbol_table::Scope>& scope) = 0;
  };

  virtual ~IExternalToCallbackGenerator() = default;
  virtual void generate(std::unique_ptr<parser::Expression>& expression, const KelvType& callableType) = 0;
  virtual void finish() = 0;
};

std::unique_ptr<ICallbackToExternalGenerator> createCallbackToExternalGenerator(
    TransformationHelper& context, ICallbackToExternalGenerator::ITopCastGenerator& conversions);
std::unique_ptr<IExternalToCallbackGenerator> createExternalToCallbackGenerator(
    TransformationHelper& context, IExternalToCallbackGenerator::ITopCastGenerator& conversions);

}  // namespace kelv::frontend
