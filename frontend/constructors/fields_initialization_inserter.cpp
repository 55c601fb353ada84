/*
 * Supplies a field initialization pass with an empty body, so running it adds no statements to the
 * programs.
 */
#include "frontend/constructors/fields_initialization_inserter.h"

namespace kelv::frontend {

namespace {

class FieldsInitializationInserterImpl final : public IFieldsInitializationInserter {
 public:
  void insert(Programs&) override {}
};

}  // namespace

// The caller owns the result, which keeps none of the arguments and so does not depend on their
// lifetime.
std::unique_ptr<IFieldsInitializationInserter> createFieldsInitializationInserter(ModifiersResolver&,
                                                                                  TransformationHelper&,
                                                                                  TransformUtils&, DceResult&,
                                                                                  ConstructorStatementRecord&) {
  return std::make_unique<FieldsInitializationInserterImpl>();
}

}  // namespace kelv::frontend
