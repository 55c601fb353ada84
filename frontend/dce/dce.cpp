#include "frontend/dce/dce.h"

#include <utility>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/dce/dce_impl.h"
#include "frontend/dce/multi_impl_interface_info.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

using parser::NodeKind;

namespace {

bool isProgramPreamble(const parser::Statement* statement) {
  if (!statement) return false;
  const NodeKind kind = statement->nodeKind();
  return kind == NodeKind::ExternalStatement || kind == NodeKind::ImportStatement || kind == NodeKind::EmptyStatement;
}

}  // namespace

Dce::PImpl::PImpl(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                  std::vector<symbol_table::Symbol*>& staticConstructors, common::ErrorReporter& diagnostics)
    : stdlib_(stdlib),
      modifiers_(modifiers),
      staticConstructors_(staticConstructors),
      diagnostics_(diagnostics),
      typeUnifier_(&stdlib),
      multiImplInfo_(std::make_unique<MultiImplInterfaceInfo>()) {}

// The constructor choices and the name kinds seen stay: later runs build on them.
void Dce::PImpl::reset() {
  typeUnifier_ = TypeUnifier(&stdlib_);
  multiImplInfo_ = std::make_unique<MultiImplInterfaceInfo>();
  result_.reset();
  marked_.clearKeepingSlots();
  pendingExternals_.clear();
  classesToComplete_.clear();
  completedClasses_.clear();
  pendingOverriders_.clear();
  pendingPrototypeFields_.clear();
  pendingPropertiesByNameKind_.clear();  // nodes of this walk: a later one may have replaced them
  markedVariables_.clear();
  implementedTypes_.clear();
  markedClasses_.clear();
  escapingThisClasses_.clear();
  programs_ = nullptr;
  methodIndexBuilt_ = false;
  // The names stay, their lists emptied: the next run collects about the same methods, into
  // the room this one made, instead of building every name's entry again.
  for (auto& entry : methodsByName_) {
    NamedMethods& named = entry.second;
    named.methods.clear();
    named.byOwner.clear();
    named.ownersIndexed = false;
  }
  hierarchy_.clear();
}

void Dce::PImpl::start(parser::Program& mainProgram, Programs& programs, Mode mode) {
  reset();
  mode_ = mode;
  result_.liveClassesInDeclarationBodies = mode_ != RunMode;
  programs_ = &programs;
  mainProgram.accept(*this);
  collectInitializedExternals(programs);
  markStaticConstructors();
  if (mode_ == RunMode) return;
  completeConstructors();
  reportUnusedExternals();
  if (mode_ == AnalyzeMode) uniteEscapingClasses();
  result_.hierarchySteps = hierarchy_.steps();
}

// Initialized externals may have side effects: they stay, used or not. Only the leading
// declarations of a file count.
void Dce::PImpl::collectInitializedExternals(Programs& programs) {
  for (auto& program : programs) {
    if (!program) continue;
    for (auto& statement : program->body) {
      if (!isProgramPreamble(statement.get())) break;
      auto* external = parser::nodeAs<parser::ExternalStatement>(statement);
      if (!external) continue;
      for (auto& declarator : external->declarations) {
        if (!declarator || !declarator->init || marked_.count(declarator.get()) != 0) continue;
        pendingExternals_.insert(declarator.get());
        processExternal(declarator.get());
      }
    }
  }
}

// Decided once the static constructors and the constructors completion added to the kept
// code: an external that only they use is used all the same.
void Dce::PImpl::reportUnusedExternals() {
  for (parser::ExternalDeclarator* declarator : pendingExternals_) {
    const std::string name = declarator->name ? declarator->name->name.str() : std::string();
    diagnostics_.report(diag::UnusedInitializedExternal, {parser::nodeLocation(*declarator)}, arg::name(name));
  }
}

void Dce::PImpl::markStaticConstructors() {
  const std::vector<symbol_table::Symbol*> constructors = staticConstructors_;
  for (symbol_table::Symbol* symbol : constructors) {
    auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(parser::symbolNode(symbol));
    if (!constructor) continue;
    queueForCompletion(parser::findEnclosingClass(constructor).second.get());
    markConstructor(constructor);
  }
}

namespace {

bool anyOverloadUsed(symbol_table::Symbol& constructor, const DceResult& result) {
  if (constructor.kind != symbol_table::OverloadedKind) return result.isUsed(parser::symbolNode(constructor));
  for (const auto& overload : symbol_table::getOverloadSet(constructor)) {
    if (overload && result.isUsed(parser::symbolNode(*overload))) return true;
  }
  return false;
}

parser::ConstructorDeclaration* asConstructor(symbol_table::Symbol* symbol) {
  return parser::nodeAs<parser::ConstructorDeclaration>(parser::symbolNode(symbol));
}

// The first used overload, else the one with the fewest parameters (the first of equals).
parser::ConstructorDeclaration* chooseConstructor(symbol_table::Symbol& constructor, const DceResult& result) {
  if (constructor.kind != symbol_table::OverloadedKind) return asConstructor(&constructor);
  parser::ConstructorDeclaration* fewest = nullptr;
  for (const auto& overload : symbol_table::getOverloadSetDirect(constructor)) {
    parser::ConstructorDeclaration* candidate = asConstructor(overload.get());
    if (!candidate) continue;
    if (result.isUsed(candidate)) return candidate;
    if (!fewest || candidate->params.size() < fewest->params.size()) fewest = candidate;
  }
  return fewest;
}

}  // namespace

// Every live class needs one constructor in the output, called or not.
void Dce::PImpl::completeConstructors() {
  for (;;) {
    for (symbol_table::Symbol* cls : classesToComplete_) completedClasses_.insert(cls);
    const common::InsertionOrderedSet<symbol_table::Symbol*> round = std::move(classesToComplete_);
    classesToComplete_.clear();
    if (round.empty()) return;
    for (symbol_table::Symbol* cls : round) {
      auto* membered = symbol_table::asMembered(cls);
      if (!membered || !membered->memberScope) continue;
      auto constructor = membered->memberScope->find(constructorName_);
      if (!constructor || anyOverloadUsed(*constructor, result_)) continue;
      auto chosen = constructorChoice_.find(cls);
      if (chosen == constructorChoice_.end()) {
        chosen = constructorChoice_.emplace(cls, chooseConstructor(*constructor, result_)).first;
      }
      markConstructor(chosen->second);
    }
  }
}

Dce::RunResult Dce::PImpl::takeRunResult() {
  RunResult run;
  run.stdlib = &stdlib_;
  run.typeUnifier = std::move(typeUnifier_);
  typeUnifier_ = TypeUnifier(&stdlib_);
  run.multiImplInfo = std::move(multiImplInfo_);
  return run;
}

Dce::RunResult::RunResult() = default;
Dce::RunResult::RunResult(RunResult&&) noexcept = default;
Dce::RunResult& Dce::RunResult::operator=(RunResult&&) noexcept = default;
Dce::RunResult::~RunResult() = default;

std::unique_ptr<MultiImplInterfaceInfo> Dce::RunResult::takeMultiImplInterfaceInfo() {
  return std::move(multiImplInfo);
}

std::unique_ptr<Dce> Dce::create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                 std::vector<symbol_table::Symbol*>& staticConstructors,
                                 common::ErrorReporter& diagnostics) {
  return std::make_unique<Dce>(stdlib, modifiers, staticConstructors, diagnostics);
}

Dce::Dce(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
         common::ErrorReporter& diagnostics)
    : impl_(std::make_unique<PImpl>(stdlib, modifiers, staticConstructors, diagnostics)) {}

Dce::~Dce() = default;

Dce::RunResult Dce::run(parser::Program* mainProgram, Programs& programs) {
  if (mainProgram) impl_->start(*mainProgram, programs, PImpl::RunMode);
  return impl_->takeRunResult();
}

void Dce::analyze(parser::Program* mainProgram, Programs& programs, DceResult& state, Reads reads) {
  if (!mainProgram) return;
  // The last result's sets are emptied and refilled in place: the new one is about as large.
  impl_->result() = std::move(state);
  impl_->start(*mainProgram, programs, reads == UsageOnly ? PImpl::UsageMode : PImpl::AnalyzeMode);
  // Moved, not copied: the next run starts from an empty result anyway.
  state = std::move(impl_->result());
  impl_->result().reset();
}

}  // namespace kelv::frontend
