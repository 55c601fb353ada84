/*
 * Supplies a conversion generator without state that leaves each expression, parameter list and
 * body as it came, and is reached only through the factory at the end.
 */
#include "frontend/conversion/conversion_generator.h"

#include "parser/ast/node.h"

namespace kelv::frontend {
namespace {

class ConversionGeneratorImpl final : public IConversionGenerator {
 public:
  // The caller's pointer is neither reset nor replaced, and the statement list is not touched, so
  // null is accepted there.
  void convert(std::unique_ptr<parser::Expression>&, const KelvType&,
               std::vector<std::unique_ptr<parser::Statement>>*, int) override {}
  void convertParameters(std::vector<std::unique_ptr<parser::Parameter>>&, parser::BlockStatement&,
                         std::size_t) override {}
  void convertToTypeOf(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  void createValueOf(std::unique_ptr<parser::Expression>&) override {}
  void coerceGenericResult(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  bool needsCoercion(const KelvType&) const override { return false; }
  // Null for every input, so a caller has to test the result before using it.
  parser::Expression* findConvertedType(parser::Expression*) const override { return nullptr; }
  void finish() override {}
  std::unique_ptr<parser::Expression> topCast(const KelvType&,
                                              const std::shared_ptr<symbol_table::Scope>&) override {
    return nullptr;
  }
};

}  // namespace

// None of the references is read or stored, so the returned object, owned by the caller, may
// outlive them all.
std::unique_ptr<IConversionGenerator> createConversionGenerator(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                                ITypeUtils&, TypeCheckerServices&,
                                                                TransformationHelper&, IRttiGeneratorHelper&,
                                                                IEnumUtils&) {
  return std::make_unique<ConversionGeneratorImpl>();
}

}  // namespace kelv::frontend
