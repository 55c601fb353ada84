#pragma once
// The code generator's state, shared by its emitter files: the frame (code_gen_frame.cpp),
// declarations, statements, expressions and identifiers (emit_*.cpp).
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "backend/js/code_gen.h"
#include "backend/js/js_name_generator.h"
#include "backend/js/source_map_builder.h"
#include "backend/js/text_buffer.h"
#include "common/pointer_set.h"
#include "parser/ast/visitor.h"

namespace kelv::backend::js {

struct CodeGenSettings {
  std::ostream* out = nullptr;
  NameSet* usedNames = nullptr;
  NameSet* globalNames = nullptr;
  bool debug = false;
  bool compact = false;
  parser::Program* mainProgram = nullptr;
  frontend::Programs* programs = nullptr;
  frontend::DirectedGraph<symbol_table::Symbol*>* dependencyGraph = nullptr;
  const frontend::DceResult* deadCode = nullptr;  // none given: nothing is used
  frontend::StdlibSymbols* stdlib = nullptr;
  frontend::PrimitiveWrapperMapper* wrappers = nullptr;
  frontend::ModifiersResolver* modifiers = nullptr;
  common::ErrorReporter* diagnostics = nullptr;
  frontend::MultiImplInterfaceInfo* multiImplInfo = nullptr;
};

class CodeGenImpl : public ICodeGen, public SourceMapBuilder::IPositionManager, public parser::VisitorAssertByDefault {
 public:
  explicit CodeGenImpl(CodeGenSettings settings);

  void generate() override;
  sourcemap::SourceMap getSourceMap() override;
  std::string takeText() override;
  std::uint32_t currentLine() override { return line_; }
  std::uint32_t currentColumn() override { return column_; }

  using VisitorAssertByDefault::visit;
  // Statements (emit_statements.cpp)
  void visit(parser::Program& node) override;
  void visit(parser::BlockStatement& node) override;
  void visit(parser::EmptyStatement& node) override;
  void visit(parser::ExpressionStatement& node) override;
  void visit(parser::ForHeaderStatement& node) override;
  void visit(parser::IfStatement& node) override;
  void visit(parser::LabeledStatement& node) override;
  void visit(parser::BreakStatement& node) override;
  void visit(parser::ContinueStatement& node) override;
  void visit(parser::WithStatement& node) override;
  void visit(parser::SwitchCase& node) override;
  void visit(parser::SwitchStatement& node) override;
  void visit(parser::ReturnStatement& node) override;
  void visit(parser::ThrowStatement& node) override;
  void visit(parser::TryStatement& node) override;
  void visit(parser::WhileStatement& node) override;
  void visit(parser::DoWhileStatement& node) override;
  void visit(parser::ForStatement& node) override;
  void visit(parser::ForInStatement& node) override;
  void visit(parser::DebuggerStatement& node) override;
  void visit(parser::StatementModifier& node) override;
  void visit(parser::VariableDeclaration& node) override;
  void visit(parser::VariableStatement& node) override;
  // Declarations (emit_declarations.cpp)
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::ConstructorDeclaration& node) override;
  void visit(parser::FunctionDeclaration& node) override;
  void visit(parser::FunctionDeclarationLink& node) override;
  void visit(parser::FormalParameter& node) override;
  void visit(parser::ParameterModifier& node) override;
  // Expressions (emit_expressions.cpp)
  void visit(parser::ArrayExpression& node) override;
  void visit(parser::AssignmentExpression& node) override;
  void visit(parser::BinaryExpression& node) override;
  void visit(parser::BooleanLiteral& node) override;
  void visit(parser::CastExpression& node) override;
  void visit(parser::CharLiteral& node) override;
  void visit(parser::ConditionalExpression& node) override;
  void visit(parser::FunctionExpression& node) override;
  void visit(parser::GenericInstantiation& node) override;
  void visit(parser::GroupExpression& node) override;
  void visit(parser::LogicalExpression& node) override;
  void visit(parser::NewExpression& node) override;
  void visit(parser::NullLiteral& node) override;
  void visit(parser::NumericLiteral& node) override;
  void visit(parser::ObjectExpression& node) override;
  void visit(parser::Property& node) override;
  bool isWritten(const parser::Property& property) const;
  // Whether the statement gives an instance its class's name where no live code reads it.
  bool givesUnreadClassName(const parser::ExpressionStatement& statement) const;
  void visit(parser::RawExpression& node) override;
  void visit(parser::RegExpLiteral& node) override;
  void visit(parser::SequenceExpression& node) override;
  void visit(parser::StringLiteral& node) override;
  void visit(parser::ThisExpression& node) override;
  void visit(parser::SuperExpression& node) override;
  void visit(parser::UnaryExpression& node) override;
  void visit(parser::UndefinedLiteral& node) override;
  void visit(parser::UpdateExpression& node) override;
  void visit(parser::MemberExpression& node) override;
  void visit(parser::CallExpression& node) override;
  void visit(parser::ExpressionModifier& node) override;
  // Identifiers (emit_identifiers.cpp)
  void visit(parser::Identifier& node) override;

  // ---- the frame (code_gen_frame.cpp) ----
  struct Precedence {
    std::uint32_t level = 0;
    bool strict = false;
  };

  // Sets the precedence context for the children written while it lives.
  class ContextGuard {
   public:
    ContextGuard(CodeGenImpl& generator, std::uint32_t level, bool strict);
    ~ContextGuard() { generator_.context_ = saved_; }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

   private:
    CodeGenImpl& generator_;
    Precedence saved_;
  };

  // Writes "(" now and ")" when it ends, when `needed`.
  class ParenGuard {
   public:
    ParenGuard(CodeGenImpl& generator, bool needed);
    ~ParenGuard();
    ParenGuard(const ParenGuard&) = delete;
    ParenGuard& operator=(const ParenGuard&) = delete;

   private:
    CodeGenImpl& generator_;
    bool needed_;
    bool savedForInit_;
  };

  // Records a node's start now and its end when fired or destroyed (source-map mode only).
  class MappingGuard {
   public:
    // Inline: every node written makes one, and without a source map it does nothing.
    MappingGuard(CodeGenImpl& generator, const parser::Node* node, const symbol_table::Symbol* name = nullptr)
        : generator_(generator), node_(generator.sourceMapBuilder_ ? node : nullptr), name_(name) {
      if (node_) start();
    }
    ~MappingGuard() { fire(); }
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;
    void fire() {
      if (node_) end();
    }

   private:
    void start();
    void end();

    CodeGenImpl& generator_;
    const parser::Node* node_;
    const symbol_table::Symbol* name_;
  };

  // Most texts written are a few characters: they are copied into the text's spare room
  // (grown by doubling) rather than appended one call each.
  void write(std::string_view text) {
    if (text.size() > text_.capacity() - written_) growText(text.size());
    char* to = text_.data() + written_;
    if (text.size() <= 16) {
      for (char c : text) *to++ = c;
    } else {
      std::memcpy(to, text.data(), text.size());
    }
    const std::size_t from = written_;
    written_ += text.size();
    if (sourceMapBuilder_) countPositions(from);
  }
  void writeSpace();  // the trailing statement space of source-map mode
  std::size_t written() const { return written_; }
  // The generic parenthesization rule for an expression of the given precedence.
  bool needsParentheses(std::uint32_t ownLevel) const;
  const Precedence& context() const { return context_; }

  // ---- helpers shared by the emitters ----
  void writeStatements(std::vector<std::unique_ptr<parser::Statement>>& statements);
  void writeChild(std::unique_ptr<parser::Expression>& child, std::uint32_t level, bool strict);
  void writeChild(std::unique_ptr<parser::Statement>& child);
  void writeSubStatement(std::unique_ptr<parser::Statement>& child);
  void writeArguments(std::vector<std::unique_ptr<parser::Expression>>& arguments, bool parenthesized);
  void writeParameters(std::vector<std::unique_ptr<parser::Parameter>>& parameters, bool parenthesized);
  void writeBody(parser::BlockStatement* body);
  bool isLive(const parser::Node* declaration) const { return deadCode_.isUsed(declaration); }
  // True the first time for a declaration: it is then marked written.
  bool markWritten(const parser::Node* declaration);

  // ---- declaration writers (emit_declarations.cpp) ----
  void writeFunction(parser::FunctionDeclaration& function);
  void writeConstructorFunction(parser::ConstructorDeclaration& constructor);
  void writeMethod(parser::FunctionDeclaration& function, const symbol_table::Symbol& ownerClass);
  std::vector<std::string> propertyNamesOf(parser::FunctionDeclaration& function);
  void writeStaticConstructor(parser::ConstructorDeclaration& constructor);
  void writeStaticConstructorOf(parser::ClassDeclaration& declaration);
  void writeClassNameProperty(const symbol_table::Symbol& classSymbol);
  void writePrototypeChain(parser::ClassDeclaration& declaration);
  void writePrototypeFields(parser::ClassDeclaration& declaration);
  void writeMembersInClassBody(parser::ClassDeclaration& declaration);
  void writeModuleObject(const symbol_table::Symbol& moduleSymbol);
  void writeVariable(parser::VariableDeclarator& declarator);
  void writeExternal(parser::ExternalDeclarator& declarator);
  void writeWrappedStatements(parser::Expression* expression);
  void writeGraphClass(const symbol_table::Symbol& classSymbol);
  void writeGraphDeclarations();
  void reserveKeptNames();

  // ---- state ----
  bool debug_;
  bool compact_;
  std::ostream* out_;
  std::unique_ptr<SourceMapBuilder> sourceMapBuilder_;
  frontend::DceResult ownDeadCode_;  // the empty record, when none was given
  const frontend::DceResult& deadCode_;
  frontend::StdlibSymbols* stdlib_;
  frontend::PrimitiveWrapperMapper* wrappers_;
  frontend::ModifiersResolver* modifiers_;
  frontend::MultiImplInterfaceInfo* multiImplInfo_;
  frontend::DirectedGraph<symbol_table::Symbol*>* dependencyGraph_;
  parser::Program* mainProgram_;
  frontend::Programs* programs_;
  NameSet ownUsedNames_;
  NameSet ownGlobalNames_;
  JsNameGenerator names_;
  TextBuffer text_;  // written_ characters, then spare room
  std::size_t written_ = 0;
  void growText(std::size_t needed);
  void countPositions(std::size_t from);
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 0;
  Precedence context_;
  std::function<void()> moduleMemberSeparator_;
  bool classBody_ = false;
  bool afterDot_ = false;
  // The init of a for statement is being written: an `in` there, outside any brackets, would
  // read as a for-in loop and must be parenthesized.
  bool forInit_ = false;
  std::string objectCreateName_;
  // Temporaries of expressions that must evaluate a part once; declared at the end of the
  // outer function (declarations are hoisted).
  std::vector<std::string> hoistedTemporaries_;
  common::PointerSet<parser::Node> writtenDeclarations_;
};

}  // namespace kelv::backend::js
