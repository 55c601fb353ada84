// The checker object: its services, the order of a run, and the guards that restore its context.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/enum_utils.h"
#include "frontend/check/error_marker.h"
#include "frontend/check/expected_types.h"
#include "frontend/check/for_in_each_validator.h"
#include "frontend/check/generic_args_inferencer.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_node_collector.h"
#include "frontend/check/type_reference_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/link/stdlib_symbols.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

// Hands out a reference to one function-local static, built on the first call, so visitors can
// return it or store it in result without making a new empty type each time.
const KelvType& noTypeResult() {
  static const KelvType none;
  return none;
}

namespace {

// Yields null both when the library has no such symbol and when the symbol found is not an
// interface, so comparableInterface may be null after construction.
std::shared_ptr<symbol_table::Symbol> comparableInterfaceOf(StdlibSymbols& stdlib) {
  auto symbol = stdlib.getIComparableInterface();
  return symbol && symbol->kind == symbol_table::InterfaceKind ? symbol : nullptr;
}

}  // namespace

// Order matters here: conversionRules must exist before overloadChooser, helper, forInValidator
// and inferencer, because each of them is built from *conversionRules.
TypeCheckerImpl::TypeCheckerImpl(common::ErrorReporter& reporter, StdlibSymbols& stdlib,
                                 PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers, ITypeUtils& typeUtils)
    : reporter(reporter), stdlib(stdlib), wrappers(wrappers), modifiers(modifiers), typeUtils(typeUtils) {
  enumUtils = createEnumUtils(&typeUtils);
  conversionRules = std::make_unique<TypeConversionRules>(wrappers, stdlib, typeUtils);
  overloadChooser = createOverloadChooser(*conversionRules);
  helper = std::make_unique<TypeCheckHelper>(stdlib, wrappers, modifiers, typeUtils, *conversionRules, false);
  forInValidator = createForInEachTypeValidator(stdlib, wrappers, *conversionRules, reporter);
  typeReferenceChecker = std::make_unique<TypeReferenceChecker>(*this, reporter, typeUtils);
  errorMarker = std::make_unique<ErrorMarker>();
  inferencer = createGenericArgsInferencer(typeUtils, *conversionRules);
  expectedTypes = createExpectedTypeSettler(stdlib, wrappers);
  comparableInterface = comparableInterfaceOf(stdlib);
  trackExpressionSlots = true;
  trackStatementSlots = true;
}

TypeCheckerImpl::~TypeCheckerImpl() = default;

// Works in three passes over the whole set of programs: type nodes first, then the full visit,
// then the settling of what is still provisional. Since the first loop finishes before the second
// starts, a type node in the last program has been visited before the first program's statements
// are typed. With no programs nothing runs, not even settleRest.
void TypeCheckerImpl::check(Programs& programs) {
  if (programs.empty()) return;
  {
    inPrepass = true;
    // The inner block ends the guard's life, so inPrepass is false again before the full visit
    // below, and also if the pre-pass throws.
    common::ScopeGuard endPrepass([this] { inPrepass = false; });
    for (auto& program : programs) visitTypeNodes(*program, *this, statementsToSettle);
  }
  onAfterVisit.typeNodesTyped = true;
  for (auto& program : programs) program->accept(*this);
  expectedTypes->settleRest(programs);
}

// Tells outermost bodies from nested ones by bodyDepth. For a function body holding a lambda body,
// the outer call raises the depth from 0 to 1; the inner call finds 1, goes to 2, visits and drops
// back to 1. Only the outer call reaches settleBody, so provisional types in the lambda are
// settled with the statement that contains it.
void TypeCheckerImpl::visitBody(parser::BlockStatement& body) {
  // Lowers the depth through a destructor so that an exception from a visit cannot leave bodyDepth
  // raised, which would make later outermost bodies look nested.
  struct Leave {
    std::uint32_t& depth;
    ~Leave() { --depth; }
  };
  if (bodyDepth != 0) {
    ++bodyDepth;
    Leave leave{bodyDepth};
    visit(body);
    return;
  }
  // An outermost body is typed a statement at a time, noting the statements that hold something provisional:
  // a provisional type stored while they were typed, or what the pre-pass found in them.
  std::vector<std::size_t> provisional;
  const std::size_t count = body.body.size();
  {
    ++bodyDepth;
    Leave leave{bodyDepth};
    for (std::size_t i = 0; i < count; ++i) {
      // The counter is compared before and after, so a store made anywhere below this statement
      // counts, including one in a nested body.
      const std::uint64_t before = type_store::provisionalStores();
      // Looked up before the visit, while the slot still holds the node whose address the pre-pass
      // recorded.
      const bool marked = body.body[i] && statementsToSettle.contains(body.body[i].get());
      visitChildStatement(body.body[i]);
      if (marked || type_store::provisionalStores() != before) provisional.push_back(i);
    }
    // Clears the type left by the last statement, so it is not taken for the type of the body.
    result = noTypeResult();
  }
  // Statements added or removed meanwhile: their places no longer tell them, so all are settled.
  if (body.body.size() != count) {
    // If 3 statements became 4, the list is rebuilt as 0, 1, 2, 3, whatever indexes were gathered
    // before.
    provisional.resize(body.body.size());
    for (std::size_t i = 0; i < provisional.size(); ++i) provisional[i] = i;
  }
  // Leave has already run at this point, so bodyDepth is back to 0 when settling begins.
  expectedTypes->settleBody(body, provisional);
}

// Each release moves ownership to the caller and leaves the member null. Statement visitors use
// conversionRules without testing it, so these calls belong after checking is finished.
std::unique_ptr<TypeConversionRules> TypeCheckerImpl::releaseConversionRules() { return std::move(conversionRules); }
std::unique_ptr<IOverloadChooser> TypeCheckerImpl::releaseOverloadChooser() { return std::move(overloadChooser); }
std::unique_ptr<IEnumUtils> TypeCheckerImpl::releaseEnumUtils() { return std::move(enumUtils); }

// The type travels through the result member, which the next visit overwrites; returning a copy
// lets the caller keep it. A null node gives the none type and leaves result as it was.
KelvType TypeCheckerImpl::typeOf(parser::Node* node) {
  if (!node) return KelvType::noneType();
  node->accept(*this);
  return result;
}

KelvType TypeCheckerImpl::typeOfIdentifier(parser::Identifier& node) { return visitWithResult(node); }

// Takes the owning slot instead of the node, because visitChildExpression works on the slot.
KelvType TypeCheckerImpl::typeOfExpression(std::unique_ptr<parser::Expression>& slot) {
  if (!slot) return KelvType::noneType();
  visitChildExpression(slot);
  return result;
}

MemberLookup TypeCheckerImpl::resolveMember(const std::string& name, parser::Node& node, const KelvType& objectType) {
  return lookupTypeMember(name, node, objectType);
}

void TypeCheckerImpl::visitAll(std::vector<std::unique_ptr<parser::Expression>>& slots) {
  for (auto& slot : slots) {
    if (slot) visitChildExpression(slot);
  }
}

// The type stays on the stack only as long as the returned guard lives, so the caller must hold it
// in a local. Nested guards have to end in reverse order, since each one pops whatever is on top.
common::ScopeGuard TypeCheckerImpl::pushReturnType(const KelvType& type) {
  returnTypeStack.push_back(type);
  return common::ScopeGuard([this] { returnTypeStack.pop_back(); });
}

// Expects void, and remembers inConstructor as it stood at the call, so a change made while the
// guard lives is undone together with the pop.
common::ScopeGuard TypeCheckerImpl::pushConstructorReturnType() {
  returnTypeStack.push_back(KelvType::voidType());
  const bool saved = inConstructor;
  return common::ScopeGuard([this, saved] {
    returnTypeStack.pop_back();
    inConstructor = saved;
  });
}

common::ScopeGuard TypeCheckerImpl::enterClassContext() {
  auto savedType = std::move(currentClassType);
  auto savedSymbol = std::move(currentClassSymbol);
  // Set explicitly, because a moved-from value need not be empty. Code run under the guard thus
  // starts without an enclosing class, and the outer class comes back when the guard ends.
  currentClassType = KelvType();
  currentClassSymbol.reset();
  return common::ScopeGuard([this, savedType, savedSymbol] {
    currentClassType = savedType;
    currentClassSymbol = savedSymbol;
  });
}

std::unique_ptr<ITypeChecker> ITypeChecker::create(common::ErrorReporter& reporter, StdlibSymbols& stdlib,
                                                   PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                                                   ITypeUtils& typeUtils) {
  return std::make_unique<TypeCheckerImpl>(reporter, stdlib, wrappers, modifiers, typeUtils);
}

}  // namespace kelv::frontend
