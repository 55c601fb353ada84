/*
 * Runs the three initialization checks, for local variables, instance fields and static fields,
 * over the user programs. The implementation holds the shared services by reference and hands the
 * same ones to each validator. Findings go to the common error reporter, so nothing is returned.
 */
#include "frontend/flow/initialization_validator.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/flow/enum_values.h"
#include "frontend/flow/fields_validator.h"
#include "frontend/flow/global_variables_validator.h"
#include "frontend/flow/local_variables_validator.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

class InitializationValidatorImpl : public IInitializationValidator {
 public:
  // A null enumValues is replaced here because validate dereferences the pointer without a test.
  // The other arguments are kept as references and must outlive this object.
  InitializationValidatorImpl(StdlibSymbols& stdlib, common::ErrorReporter& diagnostics, IFileTypes& fileTypes,
                              ModifiersResolver& modifiers, std::unique_ptr<IEnumValues> enumValues)
      : stdlib_(stdlib),
        diagnostics_(diagnostics),
        fileTypes_(fileTypes),
        modifiers_(modifiers),
        enumValues_(enumValues ? std::move(enumValues) : IEnumValues::createFromTrees()) {}

  // Each validator sees a whole program before the next one starts.
  void validate(Programs& programs) override {
    // Built once per call and reused for all programs, which lets the local check keep its
    // generator and scratch storage from one program to the next.
    LocalVariablesValidator locals(&stdlib_, diagnostics_, fileTypes_, *enumValues_, modifiers_);
    FieldsValidator fields(&stdlib_, diagnostics_, *enumValues_, modifiers_);
    GlobalVariablesValidator statics(&stdlib_, diagnostics_, *enumValues_, modifiers_);
    for (auto& program : programs) {
      // The null test must come first, since the location test dereferences the program.
      if (!program || parser::hasNoLocation(*program)) continue;
      locals.validate(*program);
      fields.validate(*program);
      statics.validate(*program);
    }
  }

 private:
  StdlibSymbols& stdlib_;
  common::ErrorReporter& diagnostics_;
  IFileTypes& fileTypes_;
  ModifiersResolver& modifiers_;
  std::unique_ptr<IEnumValues> enumValues_;
};

}  // namespace

// Validate does not ask this itself; a caller that wants the checks held back after errors has to
// test it beforehand.
bool IInitializationValidator::appliesAfter(const common::ErrorReporter& diagnostics) {
  return !diagnostics.hasErrors();
}

std::unique_ptr<IInitializationValidator> IInitializationValidator::create(StdlibSymbols& stdlib,
                                                                           common::ErrorReporter& diagnostics,
                                                                           IFileTypes& fileTypes,
                                                                           ModifiersResolver& modifiers, ITypeUtils&,
                                                                           std::unique_ptr<IEnumValues> enumValues) {
  return std::make_unique<InitializationValidatorImpl>(stdlib, diagnostics, fileTypes, modifiers,
                                                       std::move(enumValues));
}

}  // namespace kelv::frontend
