/*
 * Packs the arguments of a single call or `new` expression. Both entry points read the callee's
 * type, leave external and non-variadic callees alone, and pass the rest to one shared routine.
 * That routine retypes the callee and moves the variadic arguments into an array literal, and the
 * two changes belong together: the argument list must match the new parameter list.
 */
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/steps/call_sites/variadic_parameters_converter.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/global_annotations.h"

namespace kelv::frontend {
namespace {

class VariadicParametersOptimizeGeneratorImpl : public IVariadicParametersOptimizeGenerator {
 public:
  explicit VariadicParametersOptimizeGeneratorImpl(TypedNodeCreator& nodes) : nodes_(nodes) {}

  void convertCall(parser::CallExpression& call) override {
    if (!call.callee) return;
    // Held by value because pack replaces the type annotated on the callee.
    const KelvType type = global_annotation::getTypeOrNone(*call.callee);
    if (type.isExternal() || type.getTag() != KelvType::Callable || !type.hasVariadicParameter()) return;
    pack(call, *call.callee, call.arguments, type);
  }

  void convertNew(parser::NewExpression& expression) override {
    if (!expression.callee) return;
    const KelvType type = global_annotation::getTypeOrNone(*expression.callee);
    // Wider than the test for calls: a constructor whose type returns an external value keeps its
    // loose arguments too, whereas a plain call returning one is packed.
    if (type.isExternalOrReturnsExternal() || type.getTag() != KelvType::Callable || !type.hasVariadicParameter()) {
      return;
    }
    pack(expression, *expression.callee, expression.arguments, type);
  }

 private:
  void pack(parser::Expression& node, parser::Expression& callee,
            std::vector<std::unique_ptr<parser::Expression>>& arguments, const KelvType& type) {
    const std::size_t count = arguments.size();
    const std::size_t parameterCount = type.getParameterCount();
    const std::size_t variadic = type.getVariadicParameterIndex();
    if (variadic > count) return;  // the checker accepted fewer arguments than the variadic position
    const TypeVector parameterTypes = *type.getParameterTypes(parameterCount);
    const KelvType arrayType = TypeCreator::makeArray(parameterTypes[variadic], 1, NoVariance);

    // An array of the element type passed in the variadic position is the array itself.
    if (count == parameterCount && variadic < count) {
      const KelvType& argumentType = global_annotation::getTypeOrNone(*arguments[variadic]);
      // Returning here also leaves the callee's variadic type as it was. An external argument does
      // not count as the array and is wrapped as a single element.
      if (!argumentType.isExternal() && argumentType == arrayType) return;
    }

    TypeVector nonVariadic = parameterTypes;
    nonVariadic[variadic] = arrayType;
    // The type arguments stay: the descriptors a generic callee takes are passed by them.
    const type::Callable& callable = type.getCallableObj();
    global_annotation::setType(
        callee, TypeCreator::buildInstantiatedCallable(type.getReturnType(),
                                                       std::make_shared<const TypeVector>(std::move(nonVariadic)),
                                                       type.getParameterNames(), KelvType::kNoVariadic,
                                                       callable.genericParameters, callable.genericArguments));

    // The other parameters take parameterCount - 1 arguments and the variadic one gets the rest.
    // With 2 parameters, the second variadic, 3 arguments give 3 + 1 - 2 = 2 packed, and 1
    // argument gives 0, hence an empty array. Comparing before subtracting keeps the unsigned
    // value from wrapping around.
    const std::size_t packed = count + 1 > parameterCount ? count + 1 - parameterCount : 0;
    std::vector<std::unique_ptr<parser::Expression>> elements;
    for (std::size_t i = 0; i < packed; ++i) elements.push_back(std::move(arguments[variadic + i]));
    // The moved-from slots are null now and must go before the array takes their position.
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(variadic),
                    arguments.begin() + static_cast<std::ptrdiff_t>(variadic + packed));
    auto array = nodes_.createArrayExpression(std::move(elements), arrayType, node.scope);
    array->parent = &node;
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(variadic), std::move(array));
  }

  TypedNodeCreator& nodes_;
};

}  // namespace

std::unique_ptr<IVariadicParametersOptimizeGenerator> createVariadicParametersOptimizeGenerator(
    StdlibSymbols&, PrimitiveWrapperMapper&, TransformationHelper& helper) {
  return std::make_unique<VariadicParametersOptimizeGeneratorImpl>(helper.nodeCreator());
}

}  // namespace kelv::frontend
