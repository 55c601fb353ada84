/*
 * Helpers for tests that inspect single tree fragments. The usual path is to load a sample with
 * typedRun(), pick a node with declarationNamed(), render it with text() and, where compiler-made
 * names occur, pass the result through normalized() before comparing. The nodes belong to the
 * loaded run, so it has to outlive the pointers taken from it. The functions are inline because
 * several test files may include this header.
 */
#pragma once
// Type-checked sample programs with the lowering context over them, and expressions and
// statements rendered as compact text for assertions.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "parser/ast/symbol_node.h"
#include "parser/serial/stdlib_loader.h"
#include "tests/frontend/lower/kit/lowering_fixture.h"

namespace kelv::frontend::testing {

// The program parsed, linked and type-checked, and the context set up over it (the internal
// program appended). Null, with a failure recorded, when the front end reports an error.
inline std::unique_ptr<LoweringRun> typedRun(const std::string& source, bool withLibrary = false) {
  auto run = std::make_unique<LoweringRun>();
  // Null here comes without a recorded failure, unlike the error case below, so a test that asks
  // for the library has to check the result and skip itself.
  if (withLibrary && !parser::serial::hasEmbeddedStandardLibrary()) return nullptr;
  if (!run->load(source, withLibrary)) {
    // The ASSERT macros return void and cannot be used in a function that returns a value, so the
    // failure is recorded and null is returned by hand.
    ADD_FAILURE() << run->errors;
    return nullptr;
  }
  return run;
}

// The declaration of the function, class or constructor named by its symbol's full name.
inline parser::Node* declarationNamed(parser::Node& root, const std::string& fqn) {
  // The cast picks out nodes that can carry a symbol; the symbol may still be null and is tested
  // before its name is read. Variable declarators are left out, so that a variable with the wanted
  // name is not taken for the declaration.
  auto found = collect(root, [&](parser::Node& node) {
    auto* symboled = dynamic_cast<parser::Symboled*>(&node);
    return symboled && symboled->getSymbol() && symboled->getSymbol()->name == fqn &&
           node.nodeKind() != parser::NodeKind::VariableDeclarator;
  });
  // With several matches the first in the order of collect() wins, and with none the result is
  // null.
  return found.empty() ? nullptr : found.front();
}

// Compact JavaScript-like text of a fragment: enough to tell trees apart in assertions.
inline std::string text(const parser::Node* node) {
  using parser::NodeKind;
  // A missing child shows as a visible mark instead of vanishing. Callers for which absence is
  // normal, such as the for loop and the return statement, test for null first.
  if (node == nullptr) return "<null>";
  // Calls text() for each item and puts the separator in front of an item once something has been
  // written, so an empty list gives an empty string.
  auto list = [](const auto& items, const char* separator) {
    std::string result;
    for (const auto& item : items) {
      if (!result.empty()) result += separator;
      result += text(item.get());
    }
    return result;
  };
  switch (node->nodeKind()) {
    case NodeKind::Identifier: {
      // A reference made for a nameless variable symbol shows the declared name, as output naming does.
      auto* identifier = parser::nodeCast<parser::Identifier>(node);
      // The written name wins, and the symbol is consulted just for an empty one. If that symbol
      // does not lead to a variable declarator, the result is "<unnamed>".
      if (!identifier->name.str().empty()) return identifier->name.str();
      auto symbol = global_annotation::getSymbol(*identifier);
      if (auto* declarator = parser::nodeAs<parser::VariableDeclarator>(parser::symbolNode(symbol))) {
        return declarator->name->name.str();
      }
      return "<unnamed>";
    }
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
      return parser::nodeCast<parser::StringLiteral>(node)->raw;
    case NodeKind::GroupExpression:
      return "(" + text(parser::nodeCast<parser::GroupExpression>(node)->expression.get()) + ")";
    case NodeKind::MemberExpression: {
      auto* member = parser::nodeCast<parser::MemberExpression>(node);
      if (member->computed) return text(member->object.get()) + "[" + text(member->property.get()) + "]";
      return text(member->object.get()) + "." + text(member->property.get());
    }
    case NodeKind::CallExpression: {
      auto* call = parser::nodeCast<parser::CallExpression>(node);
      return text(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
    }
    case NodeKind::NewExpression: {
      auto* call = parser::nodeCast<parser::NewExpression>(node);
      return "new " + text(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
    }
    case NodeKind::GenericInstantiation: {
      auto* instantiation = parser::nodeCast<parser::GenericInstantiation>(node);
      // The type arguments are marked but not listed, so an instantiation can be told from its
      // plain base.
      return text(instantiation->base.get()) + "<...>";
    }
    case NodeKind::BinaryExpression: {
      auto* binary = parser::nodeCast<parser::BinaryExpression>(node);
      // No brackets are added here; they come from group and sequence nodes. A product whose left
      // side is a grouped sum therefore prints as "(a + b) * c".
      return text(binary->left.get()) + " " + parser::binaryOperatorText(binary->op) + " " + text(binary->right.get());
    }
    case NodeKind::UnaryExpression: {
      auto* unary = parser::nodeCast<parser::UnaryExpression>(node);
      return parser::unaryOperatorText(unary->op) + text(unary->argument.get());
    }
    case NodeKind::AssignmentExpression: {
      auto* assignment = parser::nodeCast<parser::AssignmentExpression>(node);
      return text(assignment->left.get()) + " " + parser::assignmentOperatorText(assignment->op) + " " +
             text(assignment->right.get());
    }
    case NodeKind::ArrayExpression:
      return "[" + list(parser::nodeCast<parser::ArrayExpression>(node)->elements, ", ") + "]";
    case NodeKind::ObjectExpression:
      // Properties are not rendered, so a test that depends on them has to look at the nodes
      // themselves.
      return "{}";
    case NodeKind::SequenceExpression:
      return "(" + list(parser::nodeCast<parser::SequenceExpression>(node)->expressions, ", ") + ")";
    case NodeKind::ExpressionStatement:
      return text(parser::nodeCast<parser::ExpressionStatement>(node)->expression.get()) + ";";
    case NodeKind::ReturnStatement: {
      auto* ret = parser::nodeCast<parser::ReturnStatement>(node);
      return ret->argument ? "return " + text(ret->argument.get()) + ";" : "return;";
    }
    case NodeKind::BreakStatement:
      return "break;";
    case NodeKind::VariableDeclaration: {
      auto* declaration = parser::nodeCast<parser::VariableDeclaration>(node);
      std::string result = "var ";
      for (std::size_t i = 0; i < declaration->declarations.size(); ++i) {
        auto* declarator = declaration->declarations[i].get();
        if (i) result += ", ";
        // The declared name is an identifier node and takes the same path as its uses.
        result += text(declarator->name.get());
        if (declarator->init) result += " = " + text(declarator->init.get());
      }
      return result;
    }
    case NodeKind::ForHeaderStatement:
      // Printed without a semicolon, since the for loop places its own between the header parts.
      return text(parser::nodeCast<parser::ForHeaderStatement>(node)->expression.get());
    case NodeKind::UpdateExpression: {
      auto* update = parser::nodeCast<parser::UpdateExpression>(node);
      const std::string op = parser::updateOperatorText(update->op);
      return update->prefix ? op + text(update->argument.get()) : text(update->argument.get()) + op;
    }
    case NodeKind::ForStatement: {
      auto* loop = parser::nodeCast<parser::ForStatement>(node);
      // Header parts may be absent. This turns null into empty text, where text() would give
      // "<null>", so an endless loop starts with "for (; ; ) ".
      auto part = [](const parser::Node* n) { return n ? text(n) : std::string(); };
      return "for (" + part(loop->init.get()) + "; " + part(loop->test.get()) + "; " + part(loop->update.get()) + ") " +
             text(loop->body.get());
    }
    case NodeKind::WhileStatement: {
      auto* loop = parser::nodeCast<parser::WhileStatement>(node);
      return "while (" + text(loop->test.get()) + ") " + text(loop->body.get());
    }
    case NodeKind::DoWhileStatement: {
      auto* loop = parser::nodeCast<parser::DoWhileStatement>(node);
      return "do " + text(loop->body.get()) + " while (" + text(loop->test.get()) + ");";
    }
    case NodeKind::BlockStatement:
      // A single statement gives "{ break; }", and an empty block gives "{  }" with two spaces.
      return "{ " + list(parser::nodeCast<parser::BlockStatement>(node)->body, " ") + " }";
    case NodeKind::IfStatement: {
      auto* branch = parser::nodeCast<parser::IfStatement>(node);
      std::string result = "if (" + text(branch->test.get()) + ") " + text(branch->consequent.get());
      if (branch->alternate) result += " else " + text(branch->alternate.get());
      return result;
    }
    case NodeKind::VariableStatement:
      return text(parser::nodeCast<parser::VariableStatement>(node)->declaration.get()) + ";";
    case NodeKind::FunctionExpression: {
      auto* function = parser::nodeCast<parser::FunctionExpression>(node);
      // A function without a body prints "{}" with no space inside, which differs from the two
      // spaces of an empty block.
      return "function () " + (function->body ? text(function->body.get()) : std::string("{}"));
    }
    default:
      // A kind without a case shows its type name, so a failed comparison says which node was met.
      return "<" + node->typeName() + ">";
  }
}

// The text with every internal name ("<" and letters) replaced by $1, $2, ... in order of first use.
inline std::string normalized(const std::string& input) {
  // Equal names get equal numbers, so "<a = <b + <a" becomes "$1 = $2 + $1". Expected texts then
  // hold whatever the internal names are, as long as the pattern of their uses is the same.
  std::string result;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < input.size();) {
    // The bound is tested before the next character is read, and the cast is needed because
    // isalpha is undefined for negative char values.
    const bool letterFollows = i + 1 < input.size() && std::isalpha(static_cast<unsigned char>(input[i + 1]));
    // A "<" without a letter right after it is ordinary text: the operator in "i < n" and the
    // "<...>" of an instantiation are copied as they are.
    if (input[i] != '<' || !letterFollows) {
      result += input[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < input.size() && std::isalpha(static_cast<unsigned char>(input[end]))) ++end;
    const std::string name = input.substr(i, end - i);
    // A linear search over the names seen so far. The position in the vector gives the number, so
    // names are appended at the end and stay in place.
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    if (index == names.size()) names.push_back(name);
    result += "$" + std::to_string(index + 1);
    // Goes on after the whole name, so that its letters are not copied as well.
    i = end;
  }
  return result;
}

// A symbol's name without the dotted prefix.
inline std::string lastPart(const std::string& name) {
  const auto dot = name.rfind('.');
  // "System.String" gives "String", and a name without a dot comes back whole.
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace kelv::frontend::testing
