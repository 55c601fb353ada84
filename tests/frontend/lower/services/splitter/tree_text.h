/*
 * Turns a syntax tree into one line of source-like text, so that a test can compare a whole
 * lowered function with a string literal. One recursive function switches on the node kind and
 * joins the texts of the children, while a helper for names looks up symbols and hands out
 * numbers. Those numbers live in the printer object and carry over from one call to the next. A
 * visitor at the end walks a whole program with a single printer and collects function bodies and
 * initializers, one per line, so two lowerings of the same source can be compared as strings.
 */
#pragma once
// Compact text of lowered statements for assertions. Compiler-made variables are shown as t1,
// t2, ... in the order they first appear, so expectations read like the code they stand for.
#include <map>
#include <memory>
#include <string>

#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::testing {

// Keep one object for texts that must share numbering and take a fresh one to start again at t1.
// The text shows structure only as far as the cases below print it, so two different trees can
// give the same string.
class TreeText {
 public:
  // A null node gives "<null>" instead of a crash, so callers with an optional child have to test
  // it first if they want nothing printed.
  std::string of(const parser::Node* node) {
    using parser::NodeKind;
    if (node == nullptr) return "<null>";
    switch (node->nodeKind()) {
      case NodeKind::Identifier:
        return name(parser::nodeCast<parser::Identifier>(*node));
      case NodeKind::ThisExpression:
        return "this";
      case NodeKind::SuperExpression:
        return "super";
      case NodeKind::NullLiteral:
        return "null";
      case NodeKind::UndefinedLiteral:
        return "undefined";
      case NodeKind::BooleanLiteral:
        return parser::nodeCast<parser::BooleanLiteral>(node)->value ? "true" : "false";
      case NodeKind::NumericLiteral:
        return parser::nodeCast<parser::NumericLiteral>(node)->value;
      case NodeKind::StringLiteral:
        // The raw text keeps the quotes of the source, so 'a' prints as 'a' and differs from an
        // identifier a.
        return parser::nodeCast<parser::StringLiteral>(node)->raw;
      case NodeKind::GroupExpression:
        // Parentheses come from group nodes, conditionals and sequences. Binary and logical nodes
        // add none, so a product whose right operand is a bare sum node prints as a * b + c.
        return "(" + of(parser::nodeCast<parser::GroupExpression>(node)->expression.get()) + ")";
      case NodeKind::CastExpression:
        return "(cast)" + of(parser::nodeCast<parser::CastExpression>(node)->expression.get());
      case NodeKind::MemberExpression: {
        auto* member = parser::nodeCast<parser::MemberExpression>(node);
        // The optional flag shows only on a dotted member; a computed one prints as plain brackets
        // either way.
        if (member->computed) return of(member->object.get()) + "[" + of(member->property.get()) + "]";
        return of(member->object.get()) + (member->optional ? "?." : ".") + of(member->property.get());
      }
      case NodeKind::CallExpression: {
        auto* call = parser::nodeCast<parser::CallExpression>(node);
        return of(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
      }
      case NodeKind::NewExpression: {
        auto* call = parser::nodeCast<parser::NewExpression>(node);
        return "new " + of(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
      }
      case NodeKind::GenericInstantiation:
        // Type arguments are dropped; only the base is printed.
        return of(parser::nodeCast<parser::GenericInstantiation>(node)->base.get());
      case NodeKind::BinaryExpression: {
        auto* binary = parser::nodeCast<parser::BinaryExpression>(node);
        return of(binary->left.get()) + " " + parser::binaryOperatorText(binary->op) + " " + of(binary->right.get());
      }
      case NodeKind::LogicalExpression: {
        auto* logical = parser::nodeCast<parser::LogicalExpression>(node);
        return of(logical->left.get()) + " " + parser::logicalOperatorText(logical->op) + " " +
               of(logical->right.get());
      }
      case NodeKind::ConditionalExpression: {
        auto* conditional = parser::nodeCast<parser::ConditionalExpression>(node);
        return "(" + of(conditional->test.get()) + " ? " + of(conditional->consequent.get()) + " : " +
               of(conditional->alternate.get()) + ")";
      }
      case NodeKind::UnaryExpression: {
        auto* unary = parser::nodeCast<parser::UnaryExpression>(node);
        return parser::unaryOperatorText(unary->op) + of(unary->argument.get());
      }
      case NodeKind::UpdateExpression: {
        auto* update = parser::nodeCast<parser::UpdateExpression>(node);
        const std::string& op = parser::updateOperatorText(update->op);
        return update->prefix ? op + of(update->argument.get()) : of(update->argument.get()) + op;
      }
      case NodeKind::AssignmentExpression: {
        auto* assignment = parser::nodeCast<parser::AssignmentExpression>(node);
        return of(assignment->left.get()) + " " + parser::assignmentOperatorText(assignment->op) + " " +
               of(assignment->right.get());
      }
      case NodeKind::ArrayExpression:
        return "[" + list(parser::nodeCast<parser::ArrayExpression>(node)->elements, ", ") + "]";
      case NodeKind::SequenceExpression:
        return "(" + list(parser::nodeCast<parser::SequenceExpression>(node)->expressions, ", ") + ")";
      case NodeKind::FunctionExpression: {
        auto* function = parser::nodeCast<parser::FunctionExpression>(node);
        // A called function expression gets no parentheses around it: the call case appends its
        // own, giving function() { ... }().
        return "function(" + list(function->params, ", ") + ") " + of(function->body.get());
      }
      case NodeKind::FormalParameter:
        return of(parser::nodeCast<parser::FormalParameter>(node)->name.get());
      case NodeKind::ExpressionStatement:
        return of(parser::nodeCast<parser::ExpressionStatement>(node)->expression.get()) + ";";
      case NodeKind::ReturnStatement: {
        auto* ret = parser::nodeCast<parser::ReturnStatement>(node);
        return ret->argument ? "return " + of(ret->argument.get()) + ";" : "return;";
      }
      case NodeKind::ThrowStatement:
        return "throw " + of(parser::nodeCast<parser::ThrowStatement>(node)->argument.get()) + ";";
      case NodeKind::BreakStatement:
        // A label on the break would not show here.
        return "break;";
      case NodeKind::BlockStatement:
        // An empty block prints with two spaces between its braces, since both inner spaces are
        // fixed.
        return "{ " + list(parser::nodeCast<parser::BlockStatement>(node)->body, " ") + " }";
      case NodeKind::IfStatement: {
        auto* branch = parser::nodeCast<parser::IfStatement>(node);
        std::string result = "if (" + of(branch->test.get()) + ") " + of(branch->consequent.get());
        if (branch->alternate) result += " else " + of(branch->alternate.get());
        return result;
      }
      case NodeKind::WhileStatement: {
        auto* loop = parser::nodeCast<parser::WhileStatement>(node);
        return "while (" + of(loop->test.get()) + ") " + of(loop->body.get());
      }
      case NodeKind::DoWhileStatement: {
        auto* loop = parser::nodeCast<parser::DoWhileStatement>(node);
        return "do " + of(loop->body.get()) + " while (" + of(loop->test.get()) + ");";
      }
      case NodeKind::ForStatement: {
        auto* loop = parser::nodeCast<parser::ForStatement>(node);
        std::string init = of(loop->init.get());
        // A declaration used as a statement ends in its own semicolon, which would double the
        // separator: "var k = 0;" becomes "var k = 0", and the loop reads "for (var k = 0; true;
        // )".
        if (!init.empty() && init.back() == ';') init.pop_back();
        // Each absent part is replaced by an empty string here, because of() would print "<null>"
        // for it. A header with no parts reads "for (; ; )".
        return "for (" + (loop->init ? init : "") + "; " + (loop->test ? of(loop->test.get()) : "") + "; " +
               (loop->update ? of(loop->update.get()) : "") + ") " + of(loop->body.get());
      }
      case NodeKind::ForInStatement: {
        auto* loop = parser::nodeCast<parser::ForInStatement>(node);
        std::string left = of(loop->left.get());
        if (!left.empty() && left.back() == ';') left.pop_back();
        return "for (" + left + " in " + of(loop->right.get()) + ") " + of(loop->body.get());
      }
      case NodeKind::ForHeaderStatement:
        // Printed without a semicolon, unlike an expression statement, so that it fits inside a
        // loop header.
        return of(parser::nodeCast<parser::ForHeaderStatement>(node)->expression.get());
      case NodeKind::LabeledStatement: {
        auto* labeled = parser::nodeCast<parser::LabeledStatement>(node);
        return of(labeled->label.get()) + ": " + of(labeled->body.get());
      }
      case NodeKind::SwitchStatement: {
        auto* statement = parser::nodeCast<parser::SwitchStatement>(node);
        std::string result = "switch (" + of(statement->discriminant.get()) + ") {";
        for (const auto& switchCase : statement->cases) {
          result += switchCase->test ? " case " + of(switchCase->test.get()) + ":" : " default:";
          for (const auto& inner : switchCase->consequent) result += " " + of(inner.get());
        }
        return result + " }";
      }
      case NodeKind::VariableStatement:
        return of(parser::nodeCast<parser::VariableStatement>(node)->declaration.get()) + ";";
      case NodeKind::VariableDeclaration: {
        auto* declaration = parser::nodeCast<parser::VariableDeclaration>(node);
        std::string result = "var ";
        for (std::size_t i = 0; i < declaration->declarations.size(); ++i) {
          auto* declarator = declaration->declarations[i].get();
          if (i) result += ", ";
          // The name is printed in a step of its own before the initializer, so a declared
          // temporary gets a lower number than those first met inside its value, as in var t1 =
          // function() { var t2 = ...
          result += of(declarator->name.get());
          if (declarator->init) result += " = " + of(declarator->init.get());
        }
        return result;
      }
      default:
        // A kind without a case shows its type name, such as <ContinueStatement>, so it stays
        // visible in an expectation but hides its children.
        return "<" + node->typeName() + ">";
    }
  }

 private:
  template <typename List>
  std::string list(const List& items, const char* separator) {
    std::string result;
    for (const auto& item : items) {
      // The separator depends on text already being there, not on the index. A null item adds no
      // text of its own: 1, null, 2 gives "1, , 2", while a leading null leaves no trace.
      if (!result.empty()) result += separator;
      result += item ? of(item.get()) : "";
    }
    return result;
  }

  // Names from the source print unchanged. An empty name or one starting with '<' is replaced by a
  // number tied to its symbol, so every use of one variable reads the same.
  std::string name(const parser::Identifier& identifier) {
    const std::string text = identifier.name.str();
    if (!text.empty() && text[0] != '<') return text;
    std::shared_ptr<symbol_table::Symbol> symbol = frontend::global_annotation::getSymbol(identifier);
    // An identifier without a symbol of its own may be the name in a declaration, where the parent
    // node holds the symbol.
    if (!symbol && identifier.parent) {
      if (auto* symboled = dynamic_cast<const parser::Symboled*>(identifier.parent)) symbol = symboled->symbol;
    }
    if (!symbol) return text.empty() ? "?" : text;
    auto found = names_.find(symbol.get());
    // The size is read before the insertion, so the first symbol becomes t1 and, with two known,
    // the next becomes t3.
    if (found == names_.end()) found = names_.emplace(symbol.get(), "t" + std::to_string(names_.size() + 1)).first;
    return found->second;
  }

  // Keyed by address and not owning the symbols: they must outlive this object, or a new symbol at
  // a reused address would take over an old number.
  std::map<const symbol_table::Symbol*, std::string> names_;
};

// The statements of every function and constructor and every initializer, as text.
class BodyTexts : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::FunctionDeclaration& node) override {
    // The body is added before the children are visited. A function declared inside prints there
    // as its type name only, and its own body follows on a later line.
    add(node.body.get());
    visitChildren(node);
  }
  void visit(parser::ConstructorDeclaration& node) override {
    add(node.body.get());
    visitChildren(node);
  }
  void visit(parser::VariableDeclarator& node) override {
    // This is how field and top-level initializers get into the result. A local variable's
    // initializer appears twice, in the line of its body and again on its own.
    if (node.init) result += text_.of(node.init.get()) + "\n";
    visitChildren(node);
  }
  std::string result;

 private:
  void add(parser::BlockStatement* body) {
    // A declaration without a body adds no line, while an empty body adds an empty one.
    if (body == nullptr) return;
    for (const auto& statement : body->body) result += text_.of(statement.get()) + " ";
    result += "\n";
  }
  // Shared by all bodies, so numbering runs on: if the first body ends at t4, the next new
  // temporary is t5, and one extra temporary shifts all later names.
  TreeText text_;
};

}  // namespace kelv::frontend::testing
