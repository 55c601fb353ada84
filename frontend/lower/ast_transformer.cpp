// The lowering pipeline: creates each pass in its fixed order, runs it over every program and
// destroys it (passes that only rewrite call sites may share one walk). It does no tree work
// of its own and tests nothing between the steps.
#include "frontend/lower/ast_transformer.h"

#include "frontend/closures/closure_generator.h"
#include "frontend/closures/transformation_marker.h"
#include "frontend/constructors/fields_initialization_inserter.h"
#include "frontend/constructors/overload_constructors_transformer.h"
#include "frontend/conversion/coercion_inserter.h"
#include "frontend/conversion/conversion_generator.h"
#include "frontend/conversion/implicit_casts.h"
#include "frontend/dce/dce.h"
#include "frontend/fold/post_dce_transformer.h"
#include "frontend/inline/inliner.h"
#include "frontend/inline/pure_set_constructors.h"
#include "frontend/internal_functions/internal_func_generator.h"
#include "frontend/link/file_types.h"
#include "frontend/lower/transformation_context.h"
#include "frontend/main_phase/main_ast_transform_phase.h"
#include "frontend/nullable/nullable_transformer.h"
#include "frontend/preprocess/preprocess.h"
#include "frontend/reduce/expression_reducer.h"
#include "frontend/rtti/multi_impl_interface_code_generator.h"
#include "frontend/rtti/postponed_ref_to_rtti_generator.h"
#include "frontend/rtti/rtti_generator_helper.h"
#include "frontend/rtti/rtti_inserter.h"
#include "frontend/library_refs/library_ref_replacer.h"
#include "frontend/split/ast_splitter.h"
#include "frontend/split/marker.h"
#include "frontend/statements/exceptions_stack_generator.h"
#include "frontend/tostring/to_string_generator.h"
#include "frontend/transform/call_site_walk.h"
#include "frontend/transform/tree_rewriting.h"
#include "frontend/variadic/variadic_parameters_converter.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

void TransformationContextDeleter::operator()(TransformationContext* context) const {
  if (!context) return;
  context->helper.reset();
  context->utils.reset();
  delete context;
}

namespace {

class AstTransformerImpl : public IAstTransformer {
 public:
  AstTransformerImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                     IFileTypes& fileTypes, ITypeUtils& typeUtils, TypeCheckerServices& checkerHelper,
                     IEnumUtils& enumUtils, DirectedGraph<symbol_table::Symbol*>& symbolGraph, Dce& dce)
      : stdlib_(&stdlib),
        wrappers_(&wrappers),
        modifiers_(&modifiers),
        fileTypes_(&fileTypes),
        typeUtils_(&typeUtils),
        enumUtils_(&enumUtils),
        symbolGraph_(&symbolGraph),
        checkerHelper_(&checkerHelper),
        dce_(&dce),
        context_(new TransformationContext()) {
    context_->utils = std::make_unique<TransformUtils>(stdlib, wrappers, modifiers);
    context_->helper = std::make_unique<TransformationHelper>(stdlib, wrappers, modifiers, typeUtils,
                                                              *context_->utils, symbolGraph);
    utils_ = context_->utils.get();
    helper_ = context_->helper.get();
  }

  // The post-elimination transformer goes first: it refers to the helper of the context.
  ~AstTransformerImpl() override {
    postDce_.reset();
    context_.reset();
  }

  std::unique_ptr<MultiImplInterfaceInfo> transform(Programs& programs) override;
  void postDce(Programs& programs, DceResult& state) override;
  TransformationContextPtr takeContext() override { return std::move(context_); }

 private:
  StdlibSymbols* stdlib_;
  PrimitiveWrapperMapper* wrappers_;
  ModifiersResolver* modifiers_;
  IFileTypes* fileTypes_;
  ITypeUtils* typeUtils_;
  IEnumUtils* enumUtils_;
  DirectedGraph<symbol_table::Symbol*>* symbolGraph_;
  TypeCheckerServices* checkerHelper_;
  Dce* dce_;
  TransformationContextPtr context_;
  TransformUtils* utils_ = nullptr;
  TransformationHelper* helper_ = nullptr;
  std::unique_ptr<PostDceAstTransformer> postDce_;
};

std::unique_ptr<MultiImplInterfaceInfo> AstTransformerImpl::transform(Programs& programs) {
  StdlibSymbols& stdlib = *stdlib_;
  PrimitiveWrapperMapper& wrappers = *wrappers_;
  ModifiersResolver& modifiers = *modifiers_;
  ITypeUtils& typeUtils = *typeUtils_;
  TransformationHelper& helper = *helper_;
  TransformUtils& utils = *utils_;

  // The kept objects are declared in the reverse of the order they are destroyed in, so that
  // leaving the scope (normally or by an internal error) releases them in that order.
  parser::Program* mainProgram = fileTypes_->getMainFile();
  const ProgramCounts programCounts = countProgramsPerFileName(programs);
  helper.setUp(programs, mainProgram);
  runPreprocess(programs, stdlib, modifiers, helper);
  Dce::RunResult runResult = dce_->run(mainProgram, programs);
  std::unique_ptr<MultiImplInterfaceInfo> result = runResult.takeMultiImplInterfaceInfo();
  if (!result) result = std::make_unique<MultiImplInterfaceInfo>();
  auto toStrings = ToStringGenerator::create(stdlib, wrappers, helper, runResult.typeUnifier);
  auto rtti = createGenericRttiHelper(stdlib, wrappers, *symbolGraph_, modifiers, typeUtils, helper, utils, *toStrings);
  auto closures = createClosureGenerator(stdlib, modifiers, typeUtils, helper);
  auto internalFunctions = createInternalFuncGenerator(stdlib, helper);
  {
    // The specialised library references ride on the casts' walk: it reaches every call and
    // member access in the order their own walk would.
    auto refs =
        FuncSpecializedRefReplacer::create(stdlib, wrappers, helper, *toStrings, *internalFunctions, programCounts);
    RidingHooks riding{[&](parser::CallExpression& call) { refs->beforeCall(call); },
                       [&](parser::MemberExpression& member) { refs->afterMember(member); }};
    insertImplicitCasts(programs, stdlib, wrappers, helper, utils, riding);
  }
  // The marker also notes where a call stands whose result the generic coercions may convert:
  // that walk then visits only those declarations.
  const MarkerRecord marked =
      runMarker(programs, modifiers, stdlib, utils, helper, *closures,
                [&](const parser::CallExpression& call, const symbol_table::Symbol* enclosingClass) {
                  return mayCoerceGenericResult(call, enclosingClass, typeUtils);
                });
  auto splitter = createAstSplitter(helper, modifiers);
  splitter->split(programs, marked.split);
  auto conversions =
      createConversionGenerator(stdlib, wrappers, typeUtils, *checkerHelper_, helper, *rtti, *enumUtils_);
  auto coercions = createCoercionInserter(typeUtils, helper, *conversions);
  coercions->insertGenericCallCoercions(
      programs, [&](const parser::Node& declaration) { return marked.chosenCalls.holds(declaration); });
  createNullableTransformer(stdlib, helper, modifiers, utils, *splitter)
      ->transform(programs, marked.optionalOperations);
  createTransformationMarker(stdlib, modifiers, *closures)->mark(programs);
  createMainAstTransformPhase(stdlib, wrappers, modifiers, typeUtils, *checkerHelper_, utils, helper, *rtti, *closures,
                              *internalFunctions, *conversions)
      ->run(programs);
  rtti->flush();
  // Packing variadic arguments and passing exception stacks ride on the inliner's first walk,
  // which rewrites each call site by its own callee and arguments once its children are done.
  // The pure set constructors are found before it: of the constructors, that rewriting changes
  // only those of exceptions, and makes them none.
  auto variadic = createVariadicParametersConverter(stdlib, wrappers, helper);
  auto exceptions = createExceptionsStackGenerator(stdlib, helper, utils);
  std::vector<ICallSiteRewriter*> callSites{variadic.get()};
  if (exceptions->isActive()) callSites.push_back(exceptions.get());
  countParameterUsages(programs, modifiers, *conversions, [&](const parser::ConstructorDeclaration& constructor) {
    return exceptions->rewritesConstructor(constructor);
  });
  // Converting parameters rides on the inliner's last walk when it makes one.
  const bool parametersConverted =
      inlineCalls(programs, stdlib, modifiers, typeUtils, helper, runResult.typeUnifier,
                  [&](parser::Node& function) { coercions->convertParametersOf(function); }, callSites);
  if (!parametersConverted) coercions->insertParameterConversions(programs);
  conversions->finish();
  auto rttiInserter = createRttiInserter(stdlib, *rtti);
  rttiInserter->run(programs);
  createPostponedRefToRttiGenerator(helper, *rtti)->run(programs);
  createMultiImplInterfaceCodeGenerator(stdlib, typeUtils, *result, helper, *rtti)
      ->run(programs, rttiInserter->interfaces());
  rtti->flush();
  createExpressionReducer(stdlib, helper)->reduce(programs);
  return result;
}

void AstTransformerImpl::postDce(Programs& programs, DceResult& state) {
  helper_->forgetConstructorChoices();
  postDce_ = PostDceAstTransformer::create(*stdlib_, *modifiers_, *typeUtils_, *helper_, state);
  postDce_->run(programs);
  ConstructorStatementRecord record =
      createOverloadConstructorsTransformer(*helper_, state)->transform(programs, fileTypes_->getMainFile());
  createFieldsInitializationInserter(*modifiers_, *helper_, *utils_, state, record)->insert(programs);
}

}  // namespace

std::unique_ptr<IAstTransformer> IAstTransformer::create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                         ModifiersResolver& modifiers, IFileTypes& fileTypes,
                                                         ITypeUtils& typeUtils, TypeCheckerServices& services,
                                                         IEnumUtils& enumUtils,
                                                         DirectedGraph<symbol_table::Symbol*>& dependencyGraph, Dce& dce) {
  return std::make_unique<AstTransformerImpl>(stdlib, wrappers, modifiers, fileTypes, typeUtils, services, enumUtils,
                                              dependencyGraph, dce);
}

}  // namespace kelv::frontend
