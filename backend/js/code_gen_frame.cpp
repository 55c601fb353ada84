// The generator's frame: construction, the layout of the whole output, positions for the
// source map, precedence contexts, mapping guards and the spacing rule.
#include <algorithm>

#include "backend/js/code_gen_impl.h"
#include "common/scope_guard.h"
#include "frontend/link/native_polyfills.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::backend::js {

namespace {
constexpr const char* kVersionText = "0.9.2";
}  // namespace

CodeGenImpl::CodeGenImpl(CodeGenSettings settings)
    : debug_(settings.debug),
      compact_(settings.compact),
      out_(settings.out),
      sourceMapBuilder_(settings.debug ? std::make_unique<SourceMapBuilder>() : nullptr),
      deadCode_(settings.deadCode ? *settings.deadCode : ownDeadCode_),
      stdlib_(settings.stdlib),
      wrappers_(settings.wrappers),
      modifiers_(settings.modifiers),
      multiImplInfo_(settings.multiImplInfo),
      dependencyGraph_(settings.dependencyGraph),
      mainProgram_(settings.mainProgram),
      programs_(settings.programs),
      names_(settings.stdlib, settings.modifiers, settings.multiImplInfo,
             settings.usedNames ? *settings.usedNames : ownUsedNames_,
             settings.globalNames ? *settings.globalNames : ownGlobalNames_) {}

sourcemap::SourceMap CodeGenImpl::getSourceMap() {
  if (!sourceMapBuilder_) return sourcemap::SourceMap("", "", false);
  sourcemap::SourceMap map = std::move(sourceMapBuilder_->sourceMap);
  sourceMapBuilder_.reset();
  return map;
}

namespace {

// Every identifier text of the programs: names the output may keep as written.
// Type annotations are not entered: no type node's children include an identifier (a
// callback type's parameter names are not visited), so the names are the same without
// reading a sixth of the nodes.
class KeptNameCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit KeptNameCollector(JsNameGenerator& names) : names_(names) { skipTypeNodes = true; }
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::Identifier& node) override { names_.reserveKeptName(node.name); }

 private:
  JsNameGenerator& names_;
};

}  // namespace

void CodeGenImpl::reserveKeptNames() {
  KeptNameCollector collector(names_);
  if (programs_) {
    for (auto& program : *programs_) {
      if (program) program->accept(collector);
    }
  } else if (mainProgram_) {
    mainProgram_->accept(collector);
  }
}

// The text is the last thing asked: what only writing it needed goes first, so that its copy
// takes that room rather than raising the peak.
std::string CodeGenImpl::takeText() {
  names_.release();
  writtenDeclarations_ = common::PointerSet<parser::Node>();
  return text_.take(std::exchange(written_, 0));
}

void CodeGenImpl::generate() {
  // The trees stay as they are while code is written: collecting on demand sees the same names.
  names_.reserveKeptNamesLater([this] { reserveKeptNames(); });
  if (sourceMapBuilder_) sourceMapBuilder_->setPositionManager(this);
  write(std::string("// Compiled with Kelvar v.") + kVersionText + "\n\n");
  line_ = 3;
  column_ = 0;
  write("!function(){");
  if (deadCode_.liveDerivedClassCount > 0) {
    objectCreateName_ = names_.freshName();
    write("var " + objectCreateName_ + "=(Object.hasOwnProperty('create'))?Object.create:" +
          "function(p){function f(){}f.prototype=p;return new f();};");
  }
  if (deadCode_.needsHasOwnProperty) write("var " + names_.hasOwnPropertyName() + "={}.hasOwnProperty;");
  writeGraphDeclarations();
  write("!function(){");
  {
    common::ScopeGuard closeInner([this] { write("}();"); });
    if (stdlib_ && stdlib_->hasStandardLibrary()) {
      for (const auto& method : frontend::nativeMethodsWithPolyfills()) {
        std::shared_ptr<symbol_table::Symbol> polyfill = stdlib_->getPolyfill(method);
        auto* node = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(polyfill));
        if (node && isLive(node)) {
          write(names_.functionName(*node) + "();");
        }
      }
    }
    if (mainProgram_) mainProgram_->accept(*this);
  }
  if (!hoistedTemporaries_.empty()) {
    std::string declaration = "var ";
    for (std::size_t i = 0; i < hoistedTemporaries_.size(); ++i) {
      declaration += (i > 0 ? "," : "") + hoistedTemporaries_[i];
    }
    write(declaration + ";");
  }
  write("}();");
  if (sourceMapBuilder_) sourceMapBuilder_->finish();
  if (out_) out_->write(text_.data(), static_cast<std::streamsize>(written_));
}

void CodeGenImpl::writeGraphDeclarations() {
  if (!dependencyGraph_) return;
  for (std::uint64_t index : dependencyGraph_->topologicalSort()) {
    symbol_table::Symbol* symbol = dependencyGraph_->values[index];
    if (!symbol) continue;
    switch (symbol->kind) {
      case symbol_table::ModuleKind:
        writeModuleObject(*symbol);
        continue;
      case symbol_table::InterfaceKind:
        continue;
      case symbol_table::ClassKind:
        writeGraphClass(*symbol);
        continue;
      default:
        break;
    }
    auto* node = parser::symbolNode(*symbol);
    if (!node) continue;
    switch (node->nodeKind()) {
      case parser::NodeKind::ExternalDeclarator:
        writeExternal(parser::nodeCast<parser::ExternalDeclarator>(*node));
        break;
      case parser::NodeKind::VariableDeclarator:
        writeVariable(parser::nodeCast<parser::VariableDeclarator>(*node));
        break;
      case parser::NodeKind::FunctionDeclaration:
        writeFunction(parser::nodeCast<parser::FunctionDeclaration>(*node));
        break;
      case parser::NodeKind::ConstructorDeclaration:
        writeStaticConstructor(parser::nodeCast<parser::ConstructorDeclaration>(*node));
        break;
      default:
        break;
    }
  }
}

// ---- text and positions -------------------------------------------------------------------

void CodeGenImpl::growText(std::size_t needed) {
  text_.reserve(std::max({text_.capacity() * 2, written_ + needed, std::size_t{64} << 10}));
}

// Positions are read by the source map only.
void CodeGenImpl::countPositions(std::size_t from) {
  // Lines and columns as JavaScript counts them, since the engine reads the map by its own
  // positions. A line ends at LF, CR (CR LF is one break), U+2028 or U+2029, which raw literal
  // text (a line continuation) can carry. Columns count UTF-16 code units, as source columns
  // do: a UTF-8 lead byte starts one unit, a four-byte sequence (outside the basic plane) two.
  const char* text = text_.data();
  for (std::size_t i = from; i < written_; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {  // the common case: printable ASCII, one unit
      ++column_;
      continue;
    }
    const bool separator =
        c == 0xE2 && i + 2 < written_ && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
    if (c == '\r' || separator || (c == '\n' && (i == 0 || text[i - 1] != '\r'))) {
      ++line_;
      column_ = 0;
    } else if ((c & 0xC0) != 0x80 && c != '\n') {
      column_ += (c >= 0xF0) ? 2 : 1;
    }
  }
}

void CodeGenImpl::writeSpace() {
  if (debug_ && !compact_) write(" ");
}

bool CodeGenImpl::markWritten(const parser::Node* declaration) { return writtenDeclarations_.insert(declaration); }

// ---- guards -------------------------------------------------------------------------------

CodeGenImpl::ContextGuard::ContextGuard(CodeGenImpl& generator, std::uint32_t level, bool strict)
    : generator_(generator), saved_(generator.context_) {
  generator_.context_ = Precedence{level, strict};
}

CodeGenImpl::ParenGuard::ParenGuard(CodeGenImpl& generator, bool needed)
    : generator_(generator), needed_(needed), savedForInit_(generator.forInit_) {
  if (!needed_) return;
  generator_.write("(");
  generator_.forInit_ = false;
}

CodeGenImpl::ParenGuard::~ParenGuard() {
  if (!needed_) return;
  generator_.write(")");
  generator_.forInit_ = savedForInit_;
}

bool CodeGenImpl::needsParentheses(std::uint32_t ownLevel) const {
  return context_.level > ownLevel || (context_.strict && context_.level == ownLevel);
}

void CodeGenImpl::MappingGuard::start() { generator_.sourceMapBuilder_->addStartMapping(*node_, name_); }

void CodeGenImpl::MappingGuard::end() {
  generator_.sourceMapBuilder_->addEndMapping(*node_, name_);
  node_ = nullptr;
}

// ---- children -----------------------------------------------------------------------------

void CodeGenImpl::writeStatements(std::vector<std::unique_ptr<parser::Statement>>& statements) {
  for (auto& statement : statements) writeChild(statement);
}

void CodeGenImpl::writeChild(std::unique_ptr<parser::Expression>& child, std::uint32_t level, bool strict) {
  if (!child) return;
  ContextGuard context(*this, level, strict);
  visitChildExpression(child);
}

void CodeGenImpl::writeChild(std::unique_ptr<parser::Statement>& child) {
  if (child) visitChildStatement(child);
}

void CodeGenImpl::writeArguments(std::vector<std::unique_ptr<parser::Expression>>& arguments, bool parenthesized) {
  const bool savedForInit = forInit_;
  common::ScopeGuard restore([&] { forInit_ = savedForInit; });
  if (parenthesized) forInit_ = false;
  if (parenthesized) write("(");
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) write(",");
    writeChild(arguments[i], 1, true);
  }
  if (parenthesized) write(")");
}

void CodeGenImpl::writeParameters(std::vector<std::unique_ptr<parser::Parameter>>& parameters, bool parenthesized) {
  if (parenthesized) write("(");
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) write(",");
    if (parameters[i]) parameters[i]->accept(*this);
  }
  if (parenthesized) write(")");
}

void CodeGenImpl::writeBody(parser::BlockStatement* body) {
  write("{");
  if (body) {
    ContextGuard context(*this, 0, false);
    const bool savedForInit = forInit_;
    // A body is statements, also in a module member: a function declared in it is a
    // declaration, not a member of the module's object.
    std::function<void()> savedSeparator = std::move(moduleMemberSeparator_);
    moduleMemberSeparator_ = nullptr;
    common::ScopeGuard restore([&] {
      forInit_ = savedForInit;
      moduleMemberSeparator_ = std::move(savedSeparator);
    });
    forInit_ = false;
    writeStatements(body->body);
  }
  write("}");
}

}  // namespace kelv::backend::js
