/*
 * Implements the rtti helper interface without adding any type information to the trees.
 * Parameters, arguments, interface members and instanceof expressions stay as they were, and
 * nothing is collected between registerType and flush, so the order of calls doesn't matter.
 * Callers still have to handle the results: an instance test is the value itself, and descriptors
 * and names are null.
 */
#include "frontend/rtti/rtti_generator_helper.h"

#include "parser/ast/nodes.h"

namespace kelv::frontend {
namespace {

class GenericRttiHelperImpl final : public IRttiGeneratorHelper {
 public:
  // Returns a callable that does nothing rather than an empty std::function, because invoking an
  // empty one throws std::bad_function_call.
  std::function<void()> beginDeferral() override {
    return [] {};
  }
  void addConstructorRttiParameters(parser::ConstructorDeclaration&) override {}
  void addFunctionRttiParameters(parser::FunctionDeclaration&) override {}
  void addCallRttiArguments(parser::CallExpression&, const EnclosingFunctionStack&) override {}
  void addNewRttiArguments(parser::NewExpression&, const EnclosingFunctionStack&) override {}
  void rewriteInstanceOf(parser::BinaryExpression&, std::unique_ptr<parser::Expression>&,
                         const EnclosingFunctionStack&) override {}
  // Ownership of the value passes in and straight back out, so the caller gets the same node, with
  // no test wrapped around it.
  std::unique_ptr<parser::Expression> createInstanceTest(std::unique_ptr<parser::Expression> value, const KelvType&,
                                                         const EnclosingFunctionStack&) override {
    return value;
  }
  // The result is null for every type, so a caller must check it before dereferencing it or
  // placing it in a tree.
  std::unique_ptr<parser::Expression> createTypeDescriptor(const KelvType&, const std::weak_ptr<symbol_table::Scope>&,
                                                           const EnclosingFunctionStack&) override {
    return nullptr;
  }
  std::unique_ptr<parser::Expression> createTypeName(const KelvType&, const std::weak_ptr<symbol_table::Scope>&,
                                                     const EnclosingFunctionStack&) override {
    return nullptr;
  }
  void addInterfaceMembers(symbol_table::Symbol&) override {}
  void rewriteToStringCall(parser::CallExpression&, const EnclosingFunctionStack&) override {}
  void registerType(const KelvType&) override {}
  void flush() override {}
};

}  // namespace

std::unique_ptr<IRttiGeneratorHelper> createGenericRttiHelper(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                              DirectedGraph<symbol_table::Symbol*>&,
                                                              ModifiersResolver&, ITypeUtils&, TransformationHelper&,
                                                              TransformUtils&, ToStringGenerator&) {
  return std::make_unique<GenericRttiHelperImpl>();
}

}  // namespace kelv::frontend
