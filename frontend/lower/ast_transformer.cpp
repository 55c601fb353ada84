// The lowering pipeline: creates each step in its fixed order, runs it over every program and
// destroys it (steps that only rewrite call sites may share one walk). It does no tree work
// of its own and tests nothing between the steps. Each step below is headed by its folder
// (steps/ in phase 1, after_dce/ in phase 2); the services are made once, before the first
// step that uses them.
#include "frontend/lower/ast_transformer.h"

#include "frontend/dce/dce.h"
#include "frontend/link/file_types.h"
#include "frontend/lower/after_dce/constructors/fields_initialization_inserter.h"
#include "frontend/lower/after_dce/constructors/overload_constructors_transformer.h"
#include "frontend/lower/after_dce/fold/post_dce_transformer.h"
#include "frontend/lower/after_dce/redundant/redundant_writes.h"
#include "frontend/lower/kit/call_site_walk.h"
#include "frontend/lower/kit/program_counts.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/services/closures/closure_generator.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/services/internal_functions/internal_func_generator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/services/splitter/ast_splitter.h"
#include "frontend/lower/services/tostring/to_string_generator.h"
#include "frontend/lower/steps/call_sites/exceptions_stack_generator.h"
#include "frontend/lower/steps/call_sites/variadic_parameters_converter.h"
#include "frontend/lower/steps/coercions/coercion_inserter.h"
#include "frontend/lower/steps/implicit_casts/implicit_casts.h"
#include "frontend/lower/steps/inline/inliner.h"
#include "frontend/lower/steps/inline/pure_set_constructors.h"
#include "frontend/lower/steps/library_refs/library_ref_replacer.h"
#include "frontend/lower/steps/main/main_ast_transform_phase.h"
#include "frontend/lower/steps/nullable/nullable_transformer.h"
#include "frontend/lower/steps/preprocess/preprocess.h"
#include "frontend/lower/steps/reduce/expression_reducer.h"
#include "frontend/lower/steps/rtti/multi_impl_interface_code_generator.h"
#include "frontend/lower/steps/rtti/postponed_ref_to_rtti_generator.h"
#include "frontend/lower/steps/rtti/rtti_inserter.h"
#include "frontend/lower/steps/split_marking/marker.h"
#include "frontend/lower/steps/this_usage/transformation_marker.h"
#include "frontend/lower/transformation_context.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

void TransformationContextDeleter::operator()(TransformationContext* context) const {
  if (!context) return;
  context->helper.reset();
  context->utils.reset();
  delete context;
}

namespace {

// The steps whose factory does not name the step, as calls that do.
void lowerNullable(Programs& programs, StdlibSymbols& stdlib, TransformationHelper& helper,
                   ModifiersResolver& modifiers, TransformUtils& utils, IAstSplitter& splitter,
                   const MarkedDeclarations& optionalOperations) {
  createNullableTransformer(stdlib, helper, modifiers, utils, splitter)->transform(programs, optionalOperations);
}

void markThisUsage(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                   IClosureGenerator& closures, const std::vector<const MarkedDeclarations*>& holders) {
  createTransformationMarker(stdlib, modifiers, closures)->mark(programs, holders);
}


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
    context_->helper =
        std::make_unique<TransformationHelper>(stdlib, wrappers, modifiers, typeUtils, *context_->utils, symbolGraph);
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
  // steps/preprocess, then the first usage analysis.
  runPreprocess(programs, stdlib, modifiers, helper);
  Dce::RunResult runResult = dce_->run(mainProgram, programs);
  std::unique_ptr<MultiImplInterfaceInfo> result = runResult.takeMultiImplInterfaceInfo();
  if (!result) result = std::make_unique<MultiImplInterfaceInfo>();
  // The services.
  auto toStrings = ToStringGenerator::create(stdlib, wrappers, helper, runResult.typeUnifier);
  auto rtti = createGenericRttiHelper(stdlib, wrappers, *symbolGraph_, modifiers, typeUtils, helper, utils, *toStrings);
  auto closures = createClosureGenerator(stdlib, modifiers, typeUtils, helper);
  auto internalFunctions = createInternalFuncGenerator(stdlib, helper);
  {
    // steps/implicit_casts with steps/library_refs: the specialised library references ride on
    // the casts' walk, which reaches every call and member access in the order their own walk
    // would.
    auto refs =
        FuncSpecializedRefReplacer::create(stdlib, wrappers, helper, *toStrings, *internalFunctions, programCounts);
    RidingHooks riding{[&](parser::CallExpression& call) { refs->beforeCall(call); },
                       [&](parser::MemberExpression& member) { refs->afterMember(member); }};
    insertImplicitCasts(programs, stdlib, wrappers, helper, utils, riding);
  }
  // steps/split_marking: the marker also notes where a call stands whose result the generic
  // coercions may convert: that walk then visits only those declarations. It shows the rtti
  // service every call before any descriptor is made (see foreseeReads).
  const MarkerRecord marked =
      runMarker(programs, modifiers, stdlib, utils, helper, *closures,
                [&](const parser::CallExpression& call, const symbol_table::Symbol* enclosingClass) {
                  rtti->foreseeReads(call);
                  return mayCoerceGenericResult(call, enclosingClass, typeUtils);
                });
  // The splitter, a service the nullable step uses too.
  auto splitter = createAstSplitter(helper, modifiers);
  splitter->split(programs, marked.split);
  auto conversions =
      createConversionGenerator(stdlib, wrappers, typeUtils, *checkerHelper_, helper, *rtti, *enumUtils_);
  // steps/coercions, first pass.
  auto coercions = createCoercionInserter(typeUtils, helper, *conversions);
  coercions->insertGenericCallCoercions(
      programs, [&](const parser::Node& declaration) { return marked.chosenCalls.holds(declaration); });
  // steps/nullable
  lowerNullable(programs, stdlib, helper, modifiers, utils, *splitter, marked.optionalOperations);
  // steps/this_usage: only where the marker saw a nested function or a method value, and where
  // the splitter wrapped a value in a function since. No other step since then makes one in
  // place: the conversions' callback wrappers stand in helper functions of their own.
  markThisUsage(programs, stdlib, modifiers, *closures, {&marked.nestedFunctions, &splitter->wrappedInFunctions()});
  // steps/main
  createMainAstTransformPhase(stdlib, wrappers, modifiers, typeUtils, *checkerHelper_, utils, helper, *rtti, *closures,
                              *internalFunctions, *conversions)
      ->run(programs);
  rtti->flush();
  // steps/call_sites and steps/inline: packing variadic arguments and passing exception stacks
  // ride on the inliner's first walk, which rewrites each call site by its own callee and
  // arguments once its children are done. The pure set constructors are found before it: of the
  // constructors, that rewriting changes only those of exceptions, and makes them none.
  auto variadic = createVariadicParametersConverter(stdlib, wrappers, helper);
  auto exceptions = createExceptionsStackGenerator(stdlib, helper, utils);
  std::vector<ICallSiteRewriter*> callSites{variadic.get()};
  if (exceptions->isActive()) callSites.push_back(exceptions.get());
  countParameterUsages(programs, modifiers, *conversions, [&](const parser::ConstructorDeclaration& constructor) {
    return exceptions->rewritesConstructor(constructor);
  });
  // steps/coercions, second pass: converting parameters rides on the inliner's last walk when it
  // makes one.
  const bool parametersConverted = inlineCalls(
      programs, stdlib, modifiers, typeUtils, helper, runResult.typeUnifier,
      [&](parser::Node& function) { coercions->convertParametersOf(function); }, callSites);
  if (!parametersConverted) coercions->insertParameterConversions(programs);
  conversions->finish();
  // steps/rtti, with steps/reduce riding on its walk: the reducer notes the nodes it may
  // reduce there and reduces them at its turn, in the trees as they are then. It rides in the
  // programs other than the internal one and the main one, where descriptors and helpers are
  // declared since. Where the postponed references or the multiply implemented interfaces made
  // code after the walk, the reducer walks every tree itself instead.
  auto reducer = createExpressionReducer(stdlib, helper);
  // The internal program is the one the internal classes stand in.
  std::vector<const parser::Program*> leftOut{getEnclosingProgram(helper.programDecl()), mainProgram};
  ReductionRider rider{[&](parser::Node& node) { reducer->note(node); },
                       [&](parser::Node& root) { reducer->noteWithin(root); },
                       [&](const parser::Program& program) {
                         return &program != leftOut[0] && &program != leftOut[1];
                       }};
  auto rttiInserter = createRttiInserter(stdlib, *rtti);
  rttiInserter->run(programs, &rider);
  const bool postponed = rtti->hasPostponedReferences();
  createPostponedRefToRttiGenerator(helper, *rtti)->run(programs);
  auto multiImpl = createMultiImplInterfaceCodeGenerator(stdlib, typeUtils, *result, helper, *rtti);
  multiImpl->run(programs, rttiInserter->interfaces());
  rtti->flush();
  // No code reading descriptors is made after this: their members of a kind read are built.
  rtti->completeDescriptors();
  // steps/reduce
  if (postponed || multiImpl->madeCode()) {
    reducer->reduce(programs);
  } else {
    reducer->reduceNoted(programs, leftOut);
  }
  return result;
}

void AstTransformerImpl::postDce(Programs& programs, DceResult& state) {
  helper_->forgetConstructorChoices();
  // after_dce/fold
  postDce_ = PostDceAstTransformer::create(*stdlib_, *modifiers_, *typeUtils_, *helper_, state);
  postDce_->run(programs);
  // after_dce/constructors
  ConstructorStatementRecord record =
      createOverloadConstructorsTransformer(*helper_, state)->transform(programs, fileTypes_->getMainFile());
  createFieldsInitializationInserter(*modifiers_, *helper_, *utils_, state, record)->insert(programs);
  // after_dce/redundant
  removeRedundantWrites(programs, *modifiers_, state, *helper_);
}

}  // namespace

std::unique_ptr<IAstTransformer> IAstTransformer::create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                         ModifiersResolver& modifiers, IFileTypes& fileTypes,
                                                         ITypeUtils& typeUtils, TypeCheckerServices& services,
                                                         IEnumUtils& enumUtils,
                                                         DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
                                                         Dce& dce) {
  return std::make_unique<AstTransformerImpl>(stdlib, wrappers, modifiers, fileTypes, typeUtils, services, enumUtils,
                                              dependencyGraph, dce);
}

}  // namespace kelv::frontend
