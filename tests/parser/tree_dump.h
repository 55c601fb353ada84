#pragma once
// A compact text form of a parsed tree for the parser tests: operators in parentheses,
// statements ending in ";", forks as fork[first | second].
#include <string>
#include <vector>

#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"

namespace kelv::parser::testing {

inline std::string dump(const Node* node);

template <typename T>
std::string dumpList(const std::vector<std::unique_ptr<T>>& list, const char* separator = ", ") {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += separator;
    out += list[i] ? dump(list[i].get()) : "_";
  }
  return out;
}

inline std::string variancePrefix(std::uint32_t variance) {
  return variance == 1 ? "descend " : variance == 2 ? "ascend " : "";
}

inline std::string dumpGenericArguments(const GenericInstantiationArguments& g) {
  std::string out = "<";
  for (std::size_t i = 0; i < g.genericArguments.size(); ++i) {
    if (i) out += ", ";
    out += variancePrefix(i < g.variances.size() ? g.variances[i] : 0) + dump(g.genericArguments[i].get());
  }
  return out + ">";
}

inline std::string dumpGenericParameters(const std::unique_ptr<GenericParameterList>& list) {
  return list ? "<" + dumpList(*list) + ">" : "";
}

inline std::string dumpBody(const std::vector<std::unique_ptr<Statement>>& body) {
  return body.empty() ? "{}" : "{ " + dumpList(body, " ") + " }";
}

inline std::string dumpFunction(const Function& f, const char* head) {
  std::string out = head;
  out += dump(f.returnType.get());
  if (f.name) out += " " + dump(f.name.get());
  out += dumpGenericParameters(f.genericParams);
  out += "(" + dumpList(f.params) + ")";
  if (f.externalGenericConstraints) out += " outer" + dumpGenericParameters(f.externalGenericConstraints);
  out += f.body ? " " + dumpBody(f.body->body) : ";";
  return out;
}

inline std::string dumpForHead(const ForEach& f, const char* keyword) {
  return std::string(keyword) + " (" + dump(f.left.get()) + " in " + dump(f.right.get()) + ") " + dump(f.body.get());
}

inline std::string dump(const Node* node) {
  if (!node) return "_";
  switch (node->nodeKind()) {
    case NodeKind::Program: return dumpList(static_cast<const Program*>(node)->body, " ");
    case NodeKind::Identifier: return static_cast<const Identifier*>(node)->name;
    case NodeKind::IdentifierType: return static_cast<const IdentifierType*>(node)->name;
    case NodeKind::MemberedType: {
      auto n = static_cast<const MemberedType*>(node);
      return dump(n->base.get()) + "." + dump(n->member.get());
    }
    case NodeKind::ArrayType: {
      auto n = static_cast<const ArrayType*>(node);
      std::string out = variancePrefix(n->variance) + dump(n->elementType.get());
      for (std::uint32_t i = 0; i < n->dimensions; ++i) out += "[]";
      return out;
    }
    case NodeKind::CallbackType: {
      auto n = static_cast<const CallbackType*>(node);
      std::string out = dump(n->returnType.get()) + "(";
      for (std::size_t i = 0; i < n->cbParams.size(); ++i) {
        if (i) out += ", ";
        if (static_cast<std::int64_t>(i) == n->variadicIndex) out += "...";
        out += dump(n->cbParams[i].get());
        if (i < n->paramNames.size() && n->paramNames[i]) out += " " + dump(n->paramNames[i].get());
      }
      return out + ")";
    }
    case NodeKind::GenericInstantiationType: {
      auto n = static_cast<const GenericInstantiationType*>(node);
      return dump(n->base.get()) + dumpGenericArguments(*n);
    }
    case NodeKind::NullableType: return dump(static_cast<const NullableType*>(node)->type.get()) + "?";
    case NodeKind::ExistentType: return dump(static_cast<const ExistentType*>(node)->type.get()) + "+";
    case NodeKind::GenericInstantiation: {
      auto n = static_cast<const GenericInstantiation*>(node);
      return dump(n->base.get()) + dumpGenericArguments(*n);
    }
    case NodeKind::FormalParameter: {
      auto n = static_cast<const FormalParameter*>(node);
      return std::string(n->variadic ? "..." : "") + dump(n->type.get()) + " " + dump(n->name.get());
    }
    case NodeKind::GenericParameter: {
      auto n = static_cast<const GenericParameter*>(node);
      std::string out = dump(n->name.get());
      if (!n->constraints.empty()) out += " : " + dumpList(n->constraints, " && ");
      return out;
    }
    case NodeKind::StatementModifier: {
      auto n = static_cast<const StatementModifier*>(node);
      return modifierText(n->modifier) + " " + dump(n->modified.get());
    }
    case NodeKind::ExpressionModifier: {
      auto n = static_cast<const ExpressionModifier*>(node);
      return modifierText(n->modifier) + " " + dump(n->modified.get());
    }
    case NodeKind::ParameterModifier: {
      auto n = static_cast<const ParameterModifier*>(node);
      return modifierText(n->modifier) + " " + dump(n->modified.get());
    }
    // Expressions.
    case NodeKind::ThisExpression: return "this";
    case NodeKind::SuperExpression: return "super";
    case NodeKind::NullLiteral: return "null";
    case NodeKind::UndefinedLiteral: return "undefined";
    case NodeKind::BooleanLiteral: return static_cast<const BooleanLiteral*>(node)->value ? "true" : "false";
    case NodeKind::NumericLiteral: {
      auto n = static_cast<const NumericLiteral*>(node);
      return n->value + n->suffix;
    }
    case NodeKind::StringLiteral: return static_cast<const StringLiteral*>(node)->raw;
    case NodeKind::CharLiteral: return "`" + static_cast<const CharLiteral*>(node)->raw + "`";
    case NodeKind::RegExpLiteral: {
      auto n = static_cast<const RegExpLiteral*>(node);
      return "/" + n->pattern + "/" + n->flags;
    }
    case NodeKind::GroupExpression: return "group(" + dump(static_cast<const GroupExpression*>(node)->expression.get()) + ")";
    case NodeKind::SequenceExpression:
      return "seq(" + dumpList(static_cast<const SequenceExpression*>(node)->expressions) + ")";
    case NodeKind::CastExpression: {
      auto n = static_cast<const CastExpression*>(node);
      return "cast<" + dump(n->type.get()) + ">(" + dump(n->expression.get()) + ")";
    }
    case NodeKind::UnaryExpression: {
      auto n = static_cast<const UnaryExpression*>(node);
      const std::string& op = unaryOperatorText(n->op);
      return "(" + op + (op.size() > 1 ? " " : "") + dump(n->argument.get()) + ")";
    }
    case NodeKind::BinaryExpression: {
      auto n = static_cast<const BinaryExpression*>(node);
      return "(" + dump(n->left.get()) + " " + binaryOperatorText(n->op) + " " + dump(n->right.get()) + ")";
    }
    case NodeKind::LogicalExpression: {
      auto n = static_cast<const LogicalExpression*>(node);
      return "(" + dump(n->left.get()) + " " + logicalOperatorText(n->op) + " " + dump(n->right.get()) + ")";
    }
    case NodeKind::AssignmentExpression: {
      auto n = static_cast<const AssignmentExpression*>(node);
      return "(" + dump(n->left.get()) + " " + assignmentOperatorText(n->op) + " " + dump(n->right.get()) + ")";
    }
    case NodeKind::UpdateExpression: {
      auto n = static_cast<const UpdateExpression*>(node);
      const std::string& op = updateOperatorText(n->op);
      return n->prefix ? "(" + op + dump(n->argument.get()) + ")" : "(" + dump(n->argument.get()) + op + ")";
    }
    case NodeKind::ConditionalExpression: {
      auto n = static_cast<const ConditionalExpression*>(node);
      return "(" + dump(n->test.get()) + " ? " + dump(n->consequent.get()) + " : " + dump(n->alternate.get()) + ")";
    }
    case NodeKind::CallExpression: {
      auto n = static_cast<const CallExpression*>(node);
      return dump(n->callee.get()) + "(" + dumpList(n->arguments) + ")";
    }
    case NodeKind::NewExpression: {
      auto n = static_cast<const NewExpression*>(node);
      return "new " + dump(n->callee.get()) + "(" + dumpList(n->arguments) + ")";
    }
    case NodeKind::MemberExpression: {
      auto n = static_cast<const MemberExpression*>(node);
      if (n->computed) return dump(n->object.get()) + "[" + dump(n->property.get()) + "]";
      return dump(n->object.get()) + (n->optional ? "?." : ".") + dump(n->property.get());
    }
    case NodeKind::ArrayExpression: return "[" + dumpList(static_cast<const ArrayExpression*>(node)->elements) + "]";
    case NodeKind::ObjectExpression: return "{" + dumpList(static_cast<const ObjectExpression*>(node)->properties) + "}";
    case NodeKind::Property: {
      auto n = static_cast<const Property*>(node);
      return dump(n->key.get()) + ": " + dump(n->value.get());
    }
    case NodeKind::FunctionExpression: return dumpFunction(*static_cast<const FunctionExpression*>(node), "fn ");
    case NodeKind::GlrForkExpression:
      return "fork[" + dumpList(static_cast<const GlrForkExpression*>(node)->cases, " | ") + "]";
    // Statements.
    case NodeKind::BlockStatement: return dumpBody(static_cast<const BlockStatement*>(node)->body);
    case NodeKind::EmptyStatement: return ";";
    case NodeKind::WrongStatement: return "wrong;";
    case NodeKind::DebuggerStatement: return "debugger;";
    case NodeKind::DocComment: return static_cast<const DocComment*>(node)->text;
    case NodeKind::ExpressionStatement:
      return dump(static_cast<const ExpressionStatement*>(node)->expression.get()) + ";";
    case NodeKind::ForHeaderStatement: return dump(static_cast<const ForHeaderStatement*>(node)->expression.get());
    case NodeKind::IfStatement: {
      auto n = static_cast<const IfStatement*>(node);
      std::string out = "if (" + dump(n->test.get()) + ") " + dump(n->consequent.get());
      if (n->alternate) out += " else " + dump(n->alternate.get());
      return out;
    }
    case NodeKind::LabeledStatement: {
      auto n = static_cast<const LabeledStatement*>(node);
      return dump(n->label.get()) + ": " + dump(n->body.get());
    }
    case NodeKind::BreakStatement: {
      auto n = static_cast<const BreakStatement*>(node);
      return n->label ? "break " + dump(n->label.get()) + ";" : "break;";
    }
    case NodeKind::ContinueStatement: {
      auto n = static_cast<const ContinueStatement*>(node);
      return n->label ? "continue " + dump(n->label.get()) + ";" : "continue;";
    }
    case NodeKind::WithStatement: {
      auto n = static_cast<const WithStatement*>(node);
      return "with (" + dump(n->object.get()) + ") " + dump(n->body.get());
    }
    case NodeKind::SwitchCase: {
      auto n = static_cast<const SwitchCase*>(node);
      std::string out = n->test ? "case " + dump(n->test.get()) + ":" : "default:";
      for (const auto& s : n->consequent) out += " " + dump(s.get());
      return out;
    }
    case NodeKind::SwitchStatement: {
      auto n = static_cast<const SwitchStatement*>(node);
      return "switch (" + dump(n->discriminant.get()) + ") {" + (n->cases.empty() ? "" : " " + dumpList(n->cases, " ") + " ") + "}";
    }
    case NodeKind::ReturnStatement: {
      auto n = static_cast<const ReturnStatement*>(node);
      return n->argument ? "return " + dump(n->argument.get()) + ";" : "return;";
    }
    case NodeKind::ThrowStatement: return "throw " + dump(static_cast<const ThrowStatement*>(node)->argument.get()) + ";";
    case NodeKind::CatchClause: {
      auto n = static_cast<const CatchClause*>(node);
      return "catch (" + (n->param ? dump(n->param.get()) : std::string("...")) + ") " + dump(n->body.get());
    }
    case NodeKind::TryStatement: {
      auto n = static_cast<const TryStatement*>(node);
      std::string out = "try " + dump(n->block.get());
      for (const auto& h : n->handlers) out += " " + dump(h.get());
      if (n->finalizer) out += " finally " + dump(n->finalizer.get());
      return out;
    }
    case NodeKind::WhileStatement: {
      auto n = static_cast<const WhileStatement*>(node);
      return "while (" + dump(n->test.get()) + ") " + dump(n->body.get());
    }
    case NodeKind::DoWhileStatement: {
      auto n = static_cast<const DoWhileStatement*>(node);
      return "do " + dump(n->body.get()) + " while (" + dump(n->test.get()) + ");";
    }
    case NodeKind::ForStatement: {
      auto n = static_cast<const ForStatement*>(node);
      return "for (" + (n->init ? dump(n->init.get()) : "") + "; " + (n->test ? dump(n->test.get()) : "") + "; " +
             (n->update ? dump(n->update.get()) : "") + ") " + dump(n->body.get());
    }
    case NodeKind::ForInStatement: return dumpForHead(*static_cast<const ForInStatement*>(node), "for");
    case NodeKind::ForEachStatement: return dumpForHead(*static_cast<const ForEachStatement*>(node), "foreach");
    case NodeKind::GlrForkStatement:
      return "fork[" + dumpList(static_cast<const GlrForkStatement*>(node)->cases, " | ") + "]";
    case NodeKind::ImportStatement: return "import " + dump(static_cast<const ImportStatement*>(node)->name.get()) + ";";
    case NodeKind::ExportStatement: return "export " + dump(static_cast<const ExportStatement*>(node)->name.get()) + ";";
    // Declarations.
    case NodeKind::ModuleDeclaration: {
      auto n = static_cast<const ModuleDeclaration*>(node);
      return std::string(n->synthesized ? "module* " : "module ") + dump(n->name.get()) + " " + dumpBody(n->body);
    }
    case NodeKind::ClassDeclaration:
    case NodeKind::InterfaceDeclaration: {
      const Structure* n = node->nodeKind() == NodeKind::ClassDeclaration
                               ? static_cast<const Structure*>(static_cast<const ClassDeclaration*>(node))
                               : static_cast<const Structure*>(static_cast<const InterfaceDeclaration*>(node));
      std::string out = node->nodeKind() == NodeKind::ClassDeclaration ? "class " : "interface ";
      out += dump(n->name.get()) + dumpGenericParameters(n->genericParams);
      if (!n->inherits.empty()) out += " : " + dumpList(n->inherits);
      return out + " " + dumpBody(n->body);
    }
    case NodeKind::EnumDeclaration: {
      auto n = static_cast<const EnumDeclaration*>(node);
      return "enum " + dump(n->name.get()) + " : " + dump(n->type.get()) + " {" + dumpList(n->members) + "}";
    }
    case NodeKind::Enumerator: {
      auto n = static_cast<const Enumerator*>(node);
      return dump(n->name.get()) + (n->init ? " = " + dump(n->init.get()) : "");
    }
    case NodeKind::FunctionDeclaration: return dumpFunction(*static_cast<const FunctionDeclaration*>(node), "function ");
    case NodeKind::ConstructorDeclaration: {
      auto n = static_cast<const ConstructorDeclaration*>(node);
      return "constructor(" + dumpList(n->params) + ") " + (n->body ? dumpBody(n->body->body) : ";");
    }
    case NodeKind::VariableDeclarator: {
      auto n = static_cast<const VariableDeclarator*>(node);
      return dump(n->name.get()) + (n->init ? " = " + dump(n->init.get()) : "");
    }
    case NodeKind::VariableDeclaration: {
      auto n = static_cast<const VariableDeclaration*>(node);
      return "decl " + dump(n->type.get()) + " " + dumpList(n->declarations);
    }
    case NodeKind::VariableStatement:
      return dump(static_cast<const VariableStatement*>(node)->declaration.get()) + ";";
    case NodeKind::ExternalDeclarator: {
      auto n = static_cast<const ExternalDeclarator*>(node);
      return dump(n->name.get()) + (n->init ? " = " + dump(n->init.get()) : "");
    }
    case NodeKind::ExternalStatement:
      return "external " + dumpList(static_cast<const ExternalStatement*>(node)->declarations) + ";";
    default: return "<" + node->typeName() + ">";
  }
}

}  // namespace kelv::parser::testing
