/*
 * Compiles source files to JavaScript text. The inputs are parsed into programs_, the standard
 * library's trees are appended, and linking, type checking, semantic and flow analysis work on
 * them; two lowering phases, each followed by a usage analysis, then prepare the trees for code
 * generation. Phases communicate through members: link and typeCheck create helpers that later
 * phases dereference, so separate calls must keep this order. Errors gather in errorReporter_,
 * which gates lowering and code generation. The ICompiler phase methods open a scope on arena_;
 * the helpers beneath them open none and rely on the caller's.
 */
#include <deque>
#include <iostream>
#include <unordered_set>

#include "backend/js/code_gen.h"
#include "backend/js/javascript_ast_transformer.h"
#include "common/arena.h"
#include "common/sanitizer.h"
#include "compiler/compiler.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/enum_utils.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker.h"
#include "frontend/flow/initialization_validator.h"
#include "frontend/forks/cast_glr_resolver.h"
#include "frontend/link/file_types.h"
#include "frontend/link/linker.h"
#include "frontend/link/module_map_builder.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/ast_transformer.h"
#include "frontend/sema/semantic_analysis.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/parse_error.h"
#include "parser/ast/text_helpers.h"
#include "parser/parse.h"
#include "parser/serial/stdlib_loader.h"
#include "symbol_table/symbol_table.h"

namespace kelv::compiler {

namespace {

using frontend::Programs;

// Handed to the parser for files marked isSystem; other files get 0.
constexpr std::uint32_t kLibrarySourceFlag = 2;
// A bit of parseOnly's option. With it set, a syntax error is neither recorded nor printed, so
// hasErrors() does not show it and only the false return value does.
constexpr std::uint8_t kSilentParseErrors = 1;

class CompilerImpl : public ICompiler {
 public:
  CompileResult& compile(CompileResult& result, const std::vector<SourceFile>& files, std::string& text,
                         bool debug) override {
    common::ArenaScope arenaScope(arena_);
    // debug only switches source maps on; with false, an earlier setSourceMaps() stays in force.
    if (debug) sourceMaps_ = true;
    // text is assigned only in the last step of generateFromChecked, so after an earlier failure
    // it keeps what the caller passed in.
    compileToString(files, text);
    return handOver(result);
  }

  CompileResult& compile(CompileResult& result, std::vector<SourceFile>&& files, std::string& text,
                         bool debug) override {
    common::ArenaScope arenaScope(arena_);
    if (debug) sourceMaps_ = true;
    const bool parsed = parseAllReleasingTexts(files);
    // Swapping with a temporary frees the vector's own storage, which clear() would keep; the
    // caller's vector ends up empty.
    std::vector<SourceFile>().swap(files);
    if (parsed && checkParsed()) generateFromChecked(text);
    return handOver(result);
  }

  void setSourceMaps() override { sourceMaps_ = true; }
  void setCodeGenOption() override { codeGenOption_ = true; }
  void setSkipJavaScriptTransform() override { skipJavaScriptTransform_ = true; }
  void disableStandardLibrary() override { standardLibrary_ = false; }
  void setFileTypesOption() override { fileTypesOption_ = true; }

  void setState(frontend::DceResult& state) override { dceState_ = state; }

  bool frontEnd(const std::vector<SourceFile>& files) override {
    common::ArenaScope arenaScope(arena_);
    return parseAll(files, 0) && checkParsed();
  }

  // The phases of frontEnd after the parse.
  bool checkParsed() {
    // Reached only when every input has parsed, so the library's trees follow the inputs' in
    // programs_.
    if (standardLibrary_ && !appendStandardLibrary()) return false;
    // No error gate stands between these phases, so one run can report errors from several of
    // them; flow analysis decides for itself whether it still applies.
    link();
    typeCheck();
    // Null when link found no programs.
    if (modifiersResolver_) modifiersResolver_->setTypeCheckingDone();
    runSemanticAnalysis();
    runFlowAnalysis();
    return !hasErrors();
  }

  bool compileToString(const std::vector<SourceFile>& files, std::string& text) override {
    common::ArenaScope arenaScope(arena_);
    return frontEnd(files) && generateFromChecked(text);
  }

  // The phases of compileToString after frontEnd.
  bool generateFromChecked(std::string& text) {
    // Without programs link makes no symbols or type helpers, and the lowering would dereference
    // null pointers.
    if (programs_.empty() || hasErrors()) return false;
    runTransformPhase1();
    if (hasErrors()) return false;
    // This first result feeds the second lowering phase. The call after that phase computes it
    // again, so that code generation sees the usage of the trees as the phase left them.
    analyzeUsage();
    if (programs_.empty() || hasErrors()) return false;
    runTransformPhase2();
    if (hasErrors()) return false;
    analyzeUsage();
    releaseAnalyses();
    text = generateCode();
    return true;
  }

  bool parseOnly(const std::vector<SourceFile>& files, std::uint8_t option) override {
    common::ArenaScope arenaScope(arena_);
    if (!parseAll(files, option)) return false;
    return !standardLibrary_ || appendStandardLibrary();
  }

  void link() override {
    common::ArenaScope arenaScope(arena_);
    // Made even when there are no programs, since generateCode asks it for the main file without a
    // check of its own.
    fileTypes_ = frontend::IFileTypes::create(fileTypesOption_);
    if (programs_.empty()) return;
    for (const auto& program : programs_) {
      if (program->symbolTable) {
        externalNames_.insert(program->symbolTable->externalNames.begin(), program->symbolTable->externalNames.end());
      }
    }
    fileTypes_->compute(errorReporter_, programs_);
    // Must come before createLinker, which dereferences the stdlibSymbols_ made here.
    buildSymbolTables();
    walkModules();
    auto linker = createLinker();
    frontend::ICastGlrResolver::create(*linker)->resolve(programs_);
    // Two passes, not one: with files A and B, the inheritance of both is linked before
    // linkProgram runs on A, so A meets B's classes with their inheritance in place.
    for (auto& program : programs_) linker->linkInheritance(*program);
    for (auto& program : programs_) linker->linkProgram(*program);
    linker->runSimplifierAfterLinker();
    frontend::annotateMethodOwners(programs_);
  }

  void typeCheck() override {
    common::ArenaScope arenaScope(arena_);
    if (!stdlibSymbols_) return;  // nothing was linked
    auto checker = frontend::ITypeChecker::create(errorReporter_, *stdlibSymbols_, *wrapperMapper_, *modifiersResolver_,
                                                  *typeUtils_);
    checker->check(programs_);
    // The checker is destroyed when this method returns, so what later phases need is taken out of
    // it first: overloadChooser_ goes to semantic analysis, enumUtils_ to the lowering.
    conversionRules_ = checker->releaseConversionRules();
    overloadChooser_ = checker->releaseOverloadChooser();
    enumUtils_ = checker->releaseEnumUtils();
    // Holds plain pointers and owns nothing, so it is valid only as long as the three objects
    // live. Its presence also tells runSemanticAnalysis that type checking has run.
    typeCheckerRecord_ = std::make_unique<frontend::TypeCheckerServices>(
        frontend::TypeCheckerServices{wrapperMapper_.get(), stdlibSymbols_.get(), typeUtils_.get()});
  }

  void semanticAnalysis() override {
    common::ArenaScope arenaScope(arena_);
    // A direct call does not pass through checkParsed, so the mark is set here as well.
    if (modifiersResolver_) modifiersResolver_->setTypeCheckingDone();
    runSemanticAnalysis();
  }

  void flowAnalysis() override {
    common::ArenaScope arenaScope(arena_);
    runFlowAnalysis();
  }

  bool transformPhase1() override {
    common::ArenaScope arenaScope(arena_);
    if (programs_.empty() || hasErrors()) return false;
    runTransformPhase1();
    return !hasErrors();
  }

  void runDce() override {
    common::ArenaScope arenaScope(arena_);
    // With errors present the analysis is skipped and dceState_ stays as it was.
    if (!hasErrors()) analyzeUsage();
  }

  bool transformPhase2() override {
    common::ArenaScope arenaScope(arena_);
    if (programs_.empty() || hasErrors()) return false;
    runTransformPhase2();
    return !hasErrors();
  }

  std::string generateCode() override {
    common::ArenaScope arenaScope(arena_);
    if (hasErrors()) return "";
    parser::Program* mainFile = fileTypes_->getMainFile();
    if (!skipJavaScriptTransform_) {
      backend::js::IJavaScriptAstTransformer::create(*modifiersResolver_, transformationContext_.get(), dceState_)
          ->run(programs_, mainFile);
    }
    // With the transformation skipped, the generator gets an empty table here instead of the one
    // the first lowering phase stored.
    if (skipJavaScriptTransform_) multiImplInfo_ = std::make_unique<frontend::MultiImplInterfaceInfo>();
    auto builder = backend::js::ICodeGen::IBuilder::create();
    builder->setUsedNames(externalNames_)
        .setGlobalNames(uninitializedExternalNames_)
        .setDebug(sourceMaps_ ? 1 : 0)
        .setMainProgram(mainFile)
        .setPrograms(programs_)
        .setDependencyGraph(dependencyGraph_)
        .setDeadCodeRecord(dceState_)
        .setStdlibSymbols(stdlibSymbols_.get())
        .setWrapperMapper(wrapperMapper_.get())
        .setModifiersResolver(modifiersResolver_.get())
        .setDiagnostics(errorReporter_)
        .setMultiImplInfo(multiImplInfo_.get());
    if (codeGenOption_) builder->setCompact();
    auto generator = builder->build();
    generator->generate();
    // The generator reports into the same errorReporter_, so generation can fail too; then neither
    // its text nor its source map is handed out.
    if (hasErrors()) return "";
    if (sourceMaps_) sourceMap_ = generator->getSourceMap();
    return generator->takeText();
  }

  Programs& getPrograms() override { return programs_; }
  Programs takePrograms() override { return std::move(programs_); }
  // Leaves the member null, after which typeCheck and flow analysis return at once.
  std::unique_ptr<frontend::StdlibSymbols> takeStdlibSymbols() override { return std::move(stdlibSymbols_); }
  frontend::StdlibSymbols* getStdlibSymbols() override { return stdlibSymbols_.get(); }
  frontend::DceResult takeState() override {
    frontend::DceResult taken = std::move(dceState_);
    // A moved-from object has no promised content; the fresh one gives a later state() or analysis
    // a defined start.
    dceState_ = frontend::DceResult();
    return taken;
  }
  frontend::DceResult& state() override { return dceState_; }
  sourcemap::SourceMap takeSourceMap() override { return std::move(sourceMap_); }
  bool hasErrors() const override { return errorReporter_.hasErrors(); }
  bool hasWarnings() const override { return errorReporter_.hasWarnings(); }
  void clearDiagnostics() override { errorReporter_.clear(); }
  common::ErrorReporter& getDiagnostics() override { return errorReporter_; }
  common::ErrorReporter takeDiagnostics() override { return errorReporter_.take(); }

 private:
  CompileResult& handOver(CompileResult& result) {
    common::ErrorReporter diagnostics = errorReporter_.take();
    result.sourceMap = std::move(sourceMap_);
    result.diagnostics = std::move(diagnostics);
    return result;
  }

  // Every file is tried, so that all syntax errors are reported in one run.
  bool parseAll(const std::vector<SourceFile>& files, std::uint8_t option) {
    bool ok = true;
    // The call stands left of &&, so it runs even when ok is already false; the other way round,
    // the first syntax error would end the parsing.
    for (const auto& file : files) ok = parseFile(file, option) && ok;
    return ok;
  }
  // The same for texts given up: no phase after the parse reads a source text, so each goes
  // as soon as its file is parsed, before the trees grow.
  bool parseAllReleasingTexts(std::vector<SourceFile>& files) {
    bool ok = true;
    for (auto& file : files) {
      ok = parseFile(file, 0) && ok;
      // Assigning an empty string could keep the buffer; the swap gives it back.
      std::string().swap(file.content);
    }
    return ok;
  }

  bool parseFile(const SourceFile& file, std::uint8_t option) {
    try {
      // A syntax error is thrown before push_back, so the failed file leaves no entry while files
      // parsed earlier stay.
      programs_.push_back(parser::parse(file.content, file.path, file.isSystem ? kLibrarySourceFlag : 0));
      return true;
    } catch (const parser::ParseError& error) {
      if ((option & kSilentParseErrors) == 0) {
        const std::string text = "Parse Error: " + error.message + " (" + file.path + ")";
        errorReporter_.addErrorMessage(text);
        std::cout << text << std::endl;
      }
      return false;
    }
  }

  // A library that loads nothing is an error of its own: a compile without it would look successful.
  bool appendStandardLibrary() {
    Programs library = loadStandardLibrary();
    if (library.empty()) {
      const std::string text = "Failed to load the standard library";
      errorReporter_.addErrorMessage(text);
      std::cout << text << std::endl;
      return false;
    }
    for (auto& program : library) programs_.push_back(std::move(program));
    return true;
  }

  Programs loadStandardLibrary() { return parser::serial::loadStandardLibrary(); }

  void buildSymbolTables() {
    frontend::ModuleMapBuilder builder(errorReporter_);
    for (auto& program : programs_) {
      // Only files of type 0 enter as module files; the main file's classes are registered
      // separately below, through its own symbol table.
      if (fileTypes_->getFileType(*program) == 0) builder.addModuleFile(*program);
    }
    if (parser::Program* mainFile = fileTypes_->getMainFile(); mainFile && mainFile->symbolTable) {
      builder.registerClassesInScope(*mainFile->symbolTable);
    }
    builder.attachClassMap(programs_);
    frontend::insertDefaultConstructors(programs_);
    builder.mergeModuleScopes();
    // The order follows the dependencies: StdlibSymbols reads the module map, so the scopes must
    // be merged by now; the wrapper mapper takes the symbols, and the type utilities take both.
    stdlibSymbols_ = std::make_unique<frontend::StdlibSymbols>(builder.moduleMap(), standardLibrary_);
    wrapperMapper_ = std::make_unique<frontend::PrimitiveWrapperMapper>(*stdlibSymbols_);
    modifiersResolver_ = std::make_unique<frontend::ModifiersResolver>();
    typeUtils_ = frontend::ITypeUtils::create(*stdlibSymbols_, *wrapperMapper_);
  }

  // Breadth-first over module bodies: the names of external declarators without initializer.
  void walkModules() {
    // The queue holds pointers into the trees, which stay valid because the walk changes no body.
    // Program bodies go in first and nested modules join at the back: a single file with module A
    // containing module B is visited as file, A, B.
    std::deque<std::vector<std::unique_ptr<parser::Statement>>*> queue;
    for (auto& program : programs_) queue.push_back(&program->body);
    while (!queue.empty()) {
      auto* statements = queue.front();
      queue.pop_front();
      for (auto& owned : *statements) {
        parser::Statement* statement = owned.get();
        // Peels off however many modifiers are wrapped around a statement, so that a module or
        // external declaration beneath them is still recognised.
        while (auto* modifier = parser::nodeAs<parser::StatementModifier>(statement)) {
          statement = modifier->modified.get();
        }
        if (!statement) continue;
        if (auto* module = parser::nodeAs<parser::ModuleDeclaration>(statement)) {
          queue.push_back(&module->body);
        } else if (auto* external = parser::nodeAs<parser::ExternalStatement>(statement)) {
          for (auto& declarator : external->declarations) {
            // Of two named declarators where only the second has an initializer, just the first
            // one's name is kept.
            if (!declarator->init && declarator->name) uninitializedExternalNames_.insert(declarator->name->name.str());
          }
        }
      }
    }
  }

  std::unique_ptr<frontend::Linker> createLinker() {
    std::vector<std::shared_ptr<symbol_table::SymbolTable>> tables;
    for (const auto& program : programs_) tables.push_back(program->symbolTable);
    return std::make_unique<frontend::Linker>(std::move(tables), *stdlibSymbols_, errorReporter_, !standardLibrary_);
  }

  void runFlowAnalysis() {
    // Nothing to check before link, or once an error was reported.
    if (programs_.empty() || !stdlibSymbols_ || !frontend::IInitializationValidator::appliesAfter(errorReporter_)) {
      return;
    }
    auto validator = frontend::IInitializationValidator::create(*stdlibSymbols_, errorReporter_, *fileTypes_,
                                                                *modifiersResolver_, *typeUtils_, nullptr);
    validator->validate(programs_);
  }

  void runSemanticAnalysis() {
    // The record is set at the end of typeCheck, so while it is null overloadChooser_,
    // dereferenced below, cannot be relied on either.
    if (programs_.empty() || !typeCheckerRecord_) return;
    auto analysis = frontend::ISemanticAnalysis::create(
        *stdlibSymbols_, *wrapperMapper_, *modifiersResolver_, *fileTypes_, *typeUtils_, *typeCheckerRecord_,
        *overloadChooser_, dependencyGraph_, staticConstructors_, errorReporter_);
    analysis->run(programs_);
  }

  void runTransformPhase1() {
    ensureAstTransformer();
    multiImplInfo_ = astTransformer_->transform(programs_);
  }

  void runTransformPhase2() {
    // Normally finds the transformer of the first phase and goes on with it; a new one is made
    // only if none is held.
    ensureAstTransformer();
    astTransformer_->postDce(programs_, dceState_);
    // Once set, the context switches analyzeUsage to UsageOnly; generateCode later passes it to
    // the JavaScript transformer.
    transformationContext_ = astTransformer_->takeContext();
  }

  void analyzeUsage() {
    ensureDce();
    // Only the second lowering phase reads the type classes: the analysis after it (the phase
    // has left its context) skips them.
    dce_->analyze(fileTypes_->getMainFile(), programs_, dceState_,
                  transformationContext_ ? frontend::Dce::UsageOnly : frontend::Dce::UsageAndTypeClasses);
  }

  // Code generation reads the usage result and the context the lowering handed over, never
  // the analyzer's working sets (marks, method index, hierarchy) nor the lowering pipeline:
  // they go before it, so that what it allocates (names, the text) takes their room instead
  // of raising the peak. A later call remakes either on demand.
  void releaseAnalyses() {
    astTransformer_.reset();  // refers to the analyzer
    dce_.reset();
  }

  void ensureAstTransformer() {
    if (astTransformer_) return;
    // The transformer is built on *dce_, so the analyzer has to exist first. It also dereferences
    // typeCheckerRecord_ and enumUtils_, which makes typeCheck a precondition of both lowering
    // phases.
    ensureDce();
    astTransformer_ =
        frontend::IAstTransformer::create(*stdlibSymbols_, *wrapperMapper_, *modifiersResolver_, *fileTypes_,
                                          *typeUtils_, *typeCheckerRecord_, *enumUtils_, dependencyGraph_, *dce_);
  }

  void ensureDce() {
    if (!dce_) dce_ = frontend::Dce::create(*stdlibSymbols_, *modifiersResolver_, staticConstructors_, errorReporter_);
  }

  // Destroyed in reverse order: state and diagnostics first, the syntax trees, then the
  // arena their nodes, annotations and names live in.
  std::shared_ptr<common::Arena> arena_ = std::make_shared<common::Arena>();
  bool sourceMaps_ = false;
  bool codeGenOption_ = false;
  bool skipJavaScriptTransform_ = false;
  // Besides deciding whether the library is appended, this is passed to StdlibSymbols and,
  // inverted, to the linker.
  bool standardLibrary_ = true;
  bool fileTypesOption_ = false;
  Programs programs_;
  std::unique_ptr<frontend::IFileTypes> fileTypes_;
  // The helpers from here on are built from those declared above them; reverse destruction removes
  // the dependent ones first, so keep this order.
  std::unique_ptr<frontend::StdlibSymbols> stdlibSymbols_;
  std::unique_ptr<frontend::PrimitiveWrapperMapper> wrapperMapper_;
  std::unique_ptr<frontend::ModifiersResolver> modifiersResolver_;
  std::unique_ptr<frontend::ITypeUtils> typeUtils_;
  std::unique_ptr<frontend::TypeCheckerServices> typeCheckerRecord_;
  std::unique_ptr<frontend::TypeConversionRules> conversionRules_;
  std::unique_ptr<frontend::IOverloadChooser> overloadChooser_;
  std::unique_ptr<frontend::IEnumUtils> enumUtils_;
  // One graph for the whole compilation: semantic analysis, the lowering and code generation are
  // all given this object.
  frontend::DirectedGraph<symbol_table::Symbol*> dependencyGraph_;
  std::vector<symbol_table::Symbol*> staticConstructors_;
  // Gathered by link from the programs' symbol tables; the generator receives them as used names.
  backend::js::NameSet externalNames_;
  // Filled by walkModules; the generator receives them as global names.
  backend::js::NameSet uninitializedExternalNames_;
  sourcemap::SourceMap sourceMap_{"", "", false};
  // Declared before astTransformer_, which refers to it, so that the transformer is destroyed
  // first.
  std::unique_ptr<frontend::Dce> dce_;
  std::unique_ptr<frontend::IAstTransformer> astTransformer_;
  std::unique_ptr<frontend::MultiImplInterfaceInfo> multiImplInfo_;
  frontend::TransformationContextPtr transformationContext_;
  common::ErrorReporter errorReporter_;
  frontend::DceResult dceState_;
};

}  // namespace

std::unique_ptr<ICompiler> ICompiler::create() { return std::make_unique<CompilerImpl>(); }

}  // namespace kelv::compiler

namespace kelv::compiler {

void ICompiler::keepUntilExit(std::unique_ptr<ICompiler> compiler) {
#if KELV_ADDRESS_SANITIZER
  // The leak checker cannot follow a type's tagged object word, so what only types hold would
  // look lost: under it the compiler is torn down, which also checks the teardown.
  compiler.reset();
#else
  // Reachable from a static, so the leak checker sees it as held, not lost.
  static auto* const kept = new std::vector<std::unique_ptr<ICompiler>>();
  // The vector is created with new and not deleted, so no static destructor takes the compilers
  // apart at exit.
  kept->push_back(std::move(compiler));
#endif
}

}  // namespace kelv::compiler
