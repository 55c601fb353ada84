#pragma once
// Runs the main lowering walk over a checked sample program with stand-ins for the services it
// drives (conversions, run-time types, closures, internal bodies), so that a test sees what the
// walk itself does. Conversions are logged, not applied.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/directed_graph.h"
#include "frontend/closures/closure_generator.h"
#include "frontend/conversion/conversion_generator.h"
#include "frontend/internal_functions/internal_func_generator.h"
#include "frontend/rtti/rtti_generator_helper.h"
#include "frontend/transform/transformation_helper.h"

namespace kelv::compiler {
class ICompiler;
}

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
  parser::Expression* findConvertedType(parser::Expression*) const override { return nullptr; }
  void finish() override {}
  std::unique_ptr<parser::Expression> topCast(const KelvType& type,
                                              const std::shared_ptr<symbol_table::Scope>& scope) override;

  std::vector<std::string> log;

 private:
  TransformationHelper*& helper_;
};

class SilentRtti : public IRttiGeneratorHelper {
 public:
  std::function<void()> beginDeferral() override { return {}; }
  void addConstructorRttiParameters(parser::ConstructorDeclaration&) override {}
  void addFunctionRttiParameters(parser::FunctionDeclaration&) override {}
  void addCallRttiArguments(parser::CallExpression&, const EnclosingFunctionStack&) override {}
  void addNewRttiArguments(parser::NewExpression&, const EnclosingFunctionStack&) override {}
  void rewriteInstanceOf(parser::BinaryExpression&, std::unique_ptr<parser::Expression>&,
                         const EnclosingFunctionStack&) override {}
  std::unique_ptr<parser::Expression> createInstanceTest(std::unique_ptr<parser::Expression> value, const KelvType&,
                                                         const EnclosingFunctionStack&) override {
    return value;
  }
  std::unique_ptr<parser::Expression> createTypeDescriptor(const KelvType&, const std::weak_ptr<symbol_table::Scope>&,
                                                           const EnclosingFunctionStack&) override {
    return nullptr;
  }
  std::unique_ptr<parser::Expression> createTypeName(const KelvType& type,
                                                     const std::weak_ptr<symbol_table::Scope>& scope,
                                                     const EnclosingFunctionStack&) override;
  void addInterfaceMembers(symbol_table::Symbol&) override {}
  void rewriteToStringCall(parser::CallExpression&, const EnclosingFunctionStack&) override {}
  void registerType(const KelvType&) override {}
  void flush() override {}

  TransformationHelper* helper = nullptr;
};

class NoClosures : public IClosureGenerator {
 public:
  bool needsClosure(const parser::MemberExpression&) override { return false; }
  void generateClosure(parser::MemberExpression&, parser::Node*, std::unique_ptr<parser::Expression>&) override {}
};

class NoInternalBodies : public IInternalFuncGenerator {
 public:
  void generate(parser::FunctionDeclaration&) override {}
  std::shared_ptr<symbol_table::Symbol> getFunctionLengthGetter(const KelvType&) override { return nullptr; }
};

// One compilation, checked and then walked by the main phase.
struct Lowering {
  Lowering();
  ~Lowering();

  // False (with the diagnostics reported as a test failure) when the source does not check.
  bool run(const std::string& source, bool withLibrary);
  // The user's program after the walk, as text.
  std::string text() const;
  // The statements of the named function or method of the user's program, as text.
  std::string functionText(const std::string& name) const;
  // The same for the first method of that name of the class with that full name, in any program.
  std::string methodText(const std::string& className, const std::string& name) const;

  std::unique_ptr<compiler::ICompiler> compiler;
  std::unique_ptr<PrimitiveWrapperMapper> wrappers;
  std::unique_ptr<ModifiersResolver> modifiers;
  std::unique_ptr<ITypeUtils> typeUtils;
  std::unique_ptr<TransformUtils> utils;
  DirectedGraph<symbol_table::Symbol*> graph;
  std::unique_ptr<TransformationHelper> helper;
  TransformationHelper* helperPointer = nullptr;
  LoggingConversions conversions{helperPointer};
  SilentRtti rtti;
  NoClosures closures;
  NoInternalBodies internalBodies;
};

}  // namespace kelv::frontend::testing
