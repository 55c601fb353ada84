#pragma once
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/nodes_types.h"
#include "parser/ast/parse_error.h"

namespace kelv::parser {

// The arena a program's nodes were made in, held while the program lives. It is a base
// placed before the node part so that it goes last, once every node of the tree is gone.
struct ProgramArena {
  std::shared_ptr<common::Arena> arena = common::Arena::currentShared();
};

// Unlike its nodes, a program lives on the heap: it may be what keeps their arena alive.
struct Program final : ProgramArena, Node {
  KELV_NODE(Program, Node)
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* address) noexcept { ::operator delete(address); }
  // errors are left out on purpose: a clone has none.
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.body, s.symbolTable, s.path);
  }

  std::vector<std::unique_ptr<Statement>> body;
  std::shared_ptr<symbol_table::SymbolTable> symbolTable;
  std::shared_ptr<std::string> path;                // shared with every location of the file
  std::vector<std::unique_ptr<ParseError>> errors;  // recorded by tolerant parsing
};

struct BlockStatement final : Statement {
  KELV_NODE(BlockStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.body);
  }

  std::vector<std::unique_ptr<Statement>> body;
};

struct EmptyStatement final : Statement {
  KELV_NODE(EmptyStatement, Statement)
};

struct ExpressionStatement final : Statement {
  KELV_NODE(ExpressionStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.expression);
  }

  std::unique_ptr<Expression> expression;
};

struct DebuggerStatement final : Statement {
  KELV_NODE(DebuggerStatement, Statement)
};

struct DocComment final : Statement {
  KELV_NODE(DocComment, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.text);
  }

  std::string text;  // delimiters included
};

// Stands where tolerant parsing gave up on a statement.
struct WrongStatement final : Statement {
  KELV_NODE(WrongStatement, Statement)
};

struct ReturnStatement final : Statement {
  KELV_NODE(ReturnStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.argument);
  }

  std::unique_ptr<Expression> argument;  // null for a bare return
};

struct ThrowStatement final : Statement {
  KELV_NODE(ThrowStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.argument);
  }

  std::unique_ptr<Expression> argument;
};

struct BreakStatement final : Statement {
  KELV_NODE(BreakStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.label);
  }

  std::unique_ptr<Identifier> label;  // may be null
};

struct ContinueStatement final : Statement {
  KELV_NODE(ContinueStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.label);
  }

  std::unique_ptr<Identifier> label;  // may be null
};

struct LabeledStatement final : Statement, Symboled {
  KELV_NODE(LabeledStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.label, s.body);
  }

  std::unique_ptr<Identifier> label;
  std::unique_ptr<Statement> body;
};

struct WithStatement final : Statement {
  KELV_NODE(WithStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.object, s.body);
  }

  std::unique_ptr<Expression> object;
  std::unique_ptr<Statement> body;
};

struct IfStatement final : Statement {
  KELV_NODE(IfStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.test, s.consequent, s.alternate);
  }

  std::unique_ptr<Expression> test;
  std::unique_ptr<Statement> consequent;
  std::unique_ptr<Statement> alternate;  // null without else
};

struct WhileStatement final : Statement {
  KELV_NODE(WhileStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.test, s.body);
  }

  std::unique_ptr<Expression> test;
  std::unique_ptr<Statement> body;
};

struct DoWhileStatement final : Statement {
  KELV_NODE(DoWhileStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.body, s.test);
  }

  std::unique_ptr<Statement> body;
  std::unique_ptr<Expression> test;
};

struct ForStatement final : Statement {
  KELV_NODE(ForStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.init, s.test, s.update, s.body);
  }

  std::unique_ptr<Statement> init;     // VariableDeclaration or ForHeaderStatement; may be null
  std::unique_ptr<Expression> test;    // may be null
  std::unique_ptr<Expression> update;  // may be null
  std::unique_ptr<Statement> body;
};

struct ForEach {
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.left, s.right, s.body);
  }

  std::unique_ptr<Statement> left;  // VariableDeclaration or ForHeaderStatement
  std::unique_ptr<Expression> right;
  std::unique_ptr<Statement> body;
};

struct ForInStatement final : Statement, ForEach {
  KELV_NODE(ForInStatement, Statement)
};

struct ForEachStatement final : Statement, ForEach {
  KELV_NODE(ForEachStatement, Statement)
};

// An expression standing where a for header expects a statement.
struct ForHeaderStatement final : Statement {
  KELV_NODE(ForHeaderStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.expression);
  }

  std::unique_ptr<Expression> expression;
};

struct SwitchCase final : Node {
  KELV_NODE(SwitchCase, Node)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.test, s.consequent);
  }

  std::unique_ptr<Expression> test;  // null for default
  std::vector<std::unique_ptr<Statement>> consequent;
};

struct SwitchStatement final : Statement {
  KELV_NODE(SwitchStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.discriminant, s.cases);
  }

  std::unique_ptr<Expression> discriminant;
  std::vector<std::unique_ptr<SwitchCase>> cases;
};

struct CatchClause final : Node {
  KELV_NODE(CatchClause, Node)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.param, s.body);
  }

  std::unique_ptr<FormalParameter> param;  // null for catch (...)
  std::unique_ptr<BlockStatement> body;
};

struct TryStatement final : Statement {
  KELV_NODE(TryStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.block, s.handlers, s.finalizer);
  }

  std::unique_ptr<BlockStatement> block;
  std::vector<std::unique_ptr<CatchClause>> handlers;
  std::unique_ptr<BlockStatement> finalizer;  // null without finally
};

struct ImportStatement final : Statement {
  KELV_NODE(ImportStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.name);
  }

  std::unique_ptr<Expression> name;  // an identifier or a dotted member chain
};

struct ExportStatement final : Statement {
  KELV_NODE(ExportStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.name);
  }

  std::unique_ptr<Expression> name;
};

// The readings of one ambiguous statement, in the order found.
struct GlrForkStatement final : Statement {
  KELV_NODE(GlrForkStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.cases);
  }

  std::vector<std::unique_ptr<Statement>> cases;
};

}  // namespace kelv::parser
