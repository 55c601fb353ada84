#pragma once
// Runs the main lowering walk over a checked sample program with stand-ins for the services it
// drives (conversions, run-time types, closures, internal bodies), so that a test sees what the
// walk itself does. Conversions are logged, not applied.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/closures/closure_generator.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/services/internal_functions/internal_func_generator.h"
#include "tests/frontend/lower/kit/lowering_fixture.h"

namespace kelv::frontend::testing {

class LoggingConversions : public IConversionGenerator {
 public:
  explicit LoggingConversions(TransformationHelper*& helper) : helper_(helper) {}
  void convert(std::unique_ptr<parser::Expression>& expression, const KelvType& targetType,
               std::vector<std::unique_ptr<parser::Statement>>* statements, int flags) override;
  void convertParameters(std::vector<std::unique_ptr<parser::Parameter>>&, parser::BlockStatement&,
                         std::size_t) override {}
  void convertToTypeOf(std::unique_ptr<parser::Expression>& expression, const KelvType& type) override;
  void createValueOf(std::unique_ptr<parser::Expression>& expression) override;
  void coerceGenericResult(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  bool needsCoercion(const KelvType&) const override { return false; }
  void multiplyExactly(std::unique_ptr<parser::Expression>&) override {}
  parser::Expression* findConvertedType(parser::Expression*) const override { return nullptr; }
  void finish() override {}
  std::unique_ptr<parser::Expression> topCast(const KelvType& type,
                                              const std::shared_ptr<symbol_table::Scope>& scope) override;

  std::vector<std::string> log;

 private:
  TransformationHelper*& helper_;
};

// Names a type by its text, so that a test sees where a type name was asked for.
class SilentRtti : public NoRtti {
 public:
  std::unique_ptr<parser::Expression> createTypeName(const KelvType& type,
                                                     const std::weak_ptr<symbol_table::Scope>& scope,
                                                     const EnclosingFunctionStack&) override;

  TransformationHelper* helper = nullptr;
};

class NoClosures : public IClosureGenerator {
 public:
  bool needsClosure(const parser::MemberExpression&) override { return false; }
  void generateClosure(parser::MemberExpression&, parser::Node*, std::unique_ptr<parser::Expression>&) override {}
  bool needsInstantiationClosure(const parser::GenericInstantiation&) override { return false; }
  void generateInstantiationClosure(parser::GenericInstantiation&, parser::Node*,
                                    std::unique_ptr<parser::Expression>&) override {}
};

class NoInternalBodies : public IInternalFuncGenerator {
 public:
  void generate(parser::FunctionDeclaration&) override {}
  std::shared_ptr<symbol_table::Symbol> getFunctionLengthGetter(const KelvType&) override { return nullptr; }
};

// One compilation, checked and then walked by the main phase.
struct Lowering : LoweringRun {
  // False (with the diagnostics reported as a test failure) when the source does not check.
  bool run(const std::string& source, bool withLibrary);
  // The user's program after the walk, as text.
  std::string text() const;
  // The statements of the named function or method of the user's program, as text.
  std::string functionText(const std::string& name) const;
  // The same for the first method of that name of the class with that full name, in any program.
  std::string methodText(const std::string& className, const std::string& name) const;

  TransformationHelper* helperPointer = nullptr;
  LoggingConversions conversions{helperPointer};
  SilentRtti rtti;
  NoClosures closures;
  NoInternalBodies internalBodies;
};

}  // namespace kelv::frontend::testing
