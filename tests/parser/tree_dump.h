/*
 * Turns a syntax tree into one line of text that a test can compare with an expected string.
 * dump() switches on the node's kind and recurses into the children, while small helpers hold the
 * shapes that several kinds share, such as lists, bodies, generics and function heads. No state is
 * kept between calls, so the text depends on the tree alone. Parent links, locations and symbol
 * tables are left out. A missing child prints as "_" unless its case tests for it and prints
 * something else.
 */
#pragma once
// A compact text form of a parsed tree for the parser tests: operators in parentheses,
// statements ending in ";", forks as fork[first | second].
#include <string>
#include <vector>

#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"

namespace kelv::parser::testing {

// Declared ahead of its body because the helpers and dump() call each other.
inline std::string dump(const Node* node);

// Separators go between elements only, and an empty list gives an empty string. A null element
// keeps its place: a, null, b gives "a, _, b".
template <typename T>
std::string dumpList(const std::vector<std::unique_ptr<T>>& list, const char* separator = ", ") {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += separator;
    out += list[i] ? dump(list[i].get()) : "_";
  }
  return out;
}

// The prefix carries its own trailing space so that callers can put it straight before a type.
// Values other than 1 and 2 print nothing.
inline std::string variancePrefix(std::uint32_t variance) {
  return variance == 1 ? "descend " : variance == 2 ? "ascend " : "";
}

inline std::string dumpGenericArguments(const GenericInstantiationArguments& g) {
  std::string out = "<";
  for (std::size_t i = 0; i < g.genericArguments.size(); ++i) {
    if (i) out += ", ";
    // variances may be shorter than the arguments, and a missing entry counts as 0. Arguments A
    // and B with variances {1} give "<descend A, B>".
    out += variancePrefix(i < g.variances.size() ? g.variances[i] : 0) + dump(g.genericArguments[i].get());
  }
  return out + ">";
}

// A null list prints nothing, but a list that exists and is empty prints "<>", so the two stay
// distinct in a test.
inline std::string dumpGenericParameters(const std::unique_ptr<GenericParameterList>& list) {
  return list ? "<" + dumpList(*list) + ">" : "";
}

// Statements bring their own ";", so a space is enough between them: two statements give "{ a; b;
// }", none gives "{}".
inline std::string dumpBody(const std::vector<std::unique_ptr<Statement>>& body) {
  return body.empty() ? "{}" : "{ " + dumpList(body, " ") + " }";
}

// Shared by function declarations and function expressions. head must end in a space, since the
// return type follows it directly. An unnamed function with one parameter gives "fn int(int a)
// {}".
inline std::string dumpFunction(const Function& f, const char* head) {
  std::string out = head;
  out += dump(f.returnType.get());
  if (f.name) out += " " + dump(f.name.get());
  out += dumpGenericParameters(f.genericParams);
  out += "(" + dumpList(f.params) + ")";
  // These constraints are a second list besides the function's own parameters, so the word "outer"
  // keeps the two apart in the text.
  if (f.externalGenericConstraints) out += " outer" + dumpGenericParameters(f.externalGenericConstraints);
  // A null body means a function without one and ends in ";", while an empty body prints " {}".
  out += f.body ? " " + dumpBody(f.body->body) : ";";
  return out;
}

// ForEach is the common base of both "in" loops, so the keyword is the only thing that tells them
// apart in the text.
inline std::string dumpForHead(const ForEach& f, const char* keyword) {
  return std::string(keyword) + " (" + dump(f.left.get()) + " in " + dump(f.right.get()) + ") " + dump(f.body.get());
}

// Accepts null, which is why most cases pass children on unchecked. A case tests a child itself
// only where absence has its own spelling, such as "return;" or "default:".
inline std::string dump(const Node* node) {
  if (!node) return "_";
  switch (node->nodeKind()) {
    case NodeKind::Program:
      // The program level has no braces, so an empty program gives an empty string and not "{}".
      return dumpList(nodeCast<Program>(node)->body, " ");
    case NodeKind::Identifier:
      return nodeCast<Identifier>(node)->name;
    case NodeKind::IdentifierType:
      return nodeCast<IdentifierType>(node)->name;
    case NodeKind::MemberedType: {
      auto n = nodeCast<MemberedType>(node);
      return dump(n->base.get()) + "." + dump(n->member.get());
    }
    case NodeKind::ArrayType: {
      auto n = nodeCast<ArrayType>(node);
      std::string out = variancePrefix(n->variance) + dump(n->elementType.get());
      // One pair of brackets for each dimension: int with dimensions 2 gives "int[][]".
      for (std::uint32_t i = 0; i < n->dimensions; ++i) out += "[]";
      return out;
    }
    case NodeKind::CallbackType: {
      auto n = nodeCast<CallbackType>(node);
      std::string out = dump(n->returnType.get()) + "(";
      for (std::size_t i = 0; i < n->cbParams.size(); ++i) {
        if (i) out += ", ";
        // Compared as signed numbers, so a negative variadicIndex marks no parameter.
        if (static_cast<std::int64_t>(i) == n->variadicIndex) out += "...";
        out += dump(n->cbParams[i].get());
        // Names are optional one by one: the list may be shorter than the parameters or hold
        // nulls. With only the first one named and variadicIndex 1, the result is "void(int a,
        // ...string)".
        if (i < n->paramNames.size() && n->paramNames[i]) out += " " + dump(n->paramNames[i].get());
      }
      return out + ")";
    }
    case NodeKind::GenericInstantiationType: {
      auto n = nodeCast<GenericInstantiationType>(node);
      // The type and the expression form of an instantiation both pass as
      // GenericInstantiationArguments, so their argument lists read the same.
      return dump(n->base.get()) + dumpGenericArguments(*n);
    }
    case NodeKind::NullableType:
      return dump(nodeCast<NullableType>(node)->type.get()) + "?";
    case NodeKind::ExistentType:
      return dump(nodeCast<ExistentType>(node)->type.get()) + "+";
    case NodeKind::GenericInstantiation: {
      auto n = nodeCast<GenericInstantiation>(node);
      return dump(n->base.get()) + dumpGenericArguments(*n);
    }
    case NodeKind::FormalParameter: {
      auto n = nodeCast<FormalParameter>(node);
      return std::string(n->variadic ? "..." : "") + dump(n->type.get()) + " " + dump(n->name.get());
    }
    case NodeKind::GenericParameter: {
      auto n = nodeCast<GenericParameter>(node);
      std::string out = dump(n->name.get());
      // Constraints are joined with "&&", as in "T : A && B". Without any, the colon goes too.
      if (!n->constraints.empty()) out += " : " + dumpList(n->constraints, " && ");
      return out;
    }
    case NodeKind::StatementModifier: {
      auto n = nodeCast<StatementModifier>(node);
      // The modifier's word comes before the node it wraps, so a modifier around another modifier
      // prints the outer word first.
      return modifierText(n->modifier) + " " + dump(n->modified.get());
    }
    case NodeKind::ExpressionModifier: {
      auto n = nodeCast<ExpressionModifier>(node);
      return modifierText(n->modifier) + " " + dump(n->modified.get());
    }
    case NodeKind::ParameterModifier: {
      auto n = nodeCast<ParameterModifier>(node);
      return modifierText(n->modifier) + " " + dump(n->modified.get());
    }
    // Expressions.
    case NodeKind::ThisExpression:
      return "this";
    case NodeKind::SuperExpression:
      return "super";
    case NodeKind::NullLiteral:
      return "null";
    case NodeKind::UndefinedLiteral:
      return "undefined";
    case NodeKind::BooleanLiteral:
      return nodeCast<BooleanLiteral>(node)->value ? "true" : "false";
    case NodeKind::NumericLiteral: {
      auto n = nodeCast<NumericLiteral>(node);
      return n->value + n->suffix;
    }
    case NodeKind::StringLiteral:
      // raw is printed with nothing added, unlike the char literal below, which is put between
      // backquotes.
      return nodeCast<StringLiteral>(node)->raw;
    case NodeKind::CharLiteral:
      return "`" + nodeCast<CharLiteral>(node)->raw + "`";
    case NodeKind::RegExpLiteral: {
      auto n = nodeCast<RegExpLiteral>(node);
      return "/" + n->pattern + "/" + n->flags;
    }
    case NodeKind::GroupExpression:
      // Named so that a group node differs from the parentheses that operators get here: (a + b) *
      // c gives "(group((a + b)) * c)".
      return "group(" + dump(nodeCast<GroupExpression>(node)->expression.get()) + ")";
    case NodeKind::SequenceExpression:
      return "seq(" + dumpList(nodeCast<SequenceExpression>(node)->expressions) + ")";
    case NodeKind::CastExpression: {
      auto n = nodeCast<CastExpression>(node);
      return "cast<" + dump(n->type.get()) + ">(" + dump(n->expression.get()) + ")";
    }
    case NodeKind::UnaryExpression: {
      auto n = nodeCast<UnaryExpression>(node);
      const std::string& op = unaryOperatorText(n->op);
      // An operator longer than one character gets a space, so that a word does not run into its
      // operand: "(-x)", but "(typeof x)".
      return "(" + op + (op.size() > 1 ? " " : "") + dump(n->argument.get()) + ")";
    }
    case NodeKind::BinaryExpression: {
      auto n = nodeCast<BinaryExpression>(node);
      // The parentheses are always written, which makes the parsed precedence visible: a + b * c
      // gives "(a + (b * c))".
      return "(" + dump(n->left.get()) + " " + binaryOperatorText(n->op) + " " + dump(n->right.get()) + ")";
    }
    case NodeKind::LogicalExpression: {
      auto n = nodeCast<LogicalExpression>(node);
      return "(" + dump(n->left.get()) + " " + logicalOperatorText(n->op) + " " + dump(n->right.get()) + ")";
    }
    case NodeKind::AssignmentExpression: {
      auto n = nodeCast<AssignmentExpression>(node);
      return "(" + dump(n->left.get()) + " " + assignmentOperatorText(n->op) + " " + dump(n->right.get()) + ")";
    }
    case NodeKind::UpdateExpression: {
      auto n = nodeCast<UpdateExpression>(node);
      const std::string& op = updateOperatorText(n->op);
      // The operator's side shows the form: "(++i)" for prefix, "(i++)" for postfix.
      return n->prefix ? "(" + op + dump(n->argument.get()) + ")" : "(" + dump(n->argument.get()) + op + ")";
    }
    case NodeKind::ConditionalExpression: {
      auto n = nodeCast<ConditionalExpression>(node);
      return "(" + dump(n->test.get()) + " ? " + dump(n->consequent.get()) + " : " + dump(n->alternate.get()) + ")";
    }
    case NodeKind::CallExpression: {
      auto n = nodeCast<CallExpression>(node);
      return dump(n->callee.get()) + "(" + dumpList(n->arguments) + ")";
    }
    case NodeKind::NewExpression: {
      auto n = nodeCast<NewExpression>(node);
      return "new " + dump(n->callee.get()) + "(" + dumpList(n->arguments) + ")";
    }
    case NodeKind::MemberExpression: {
      auto n = nodeCast<MemberExpression>(node);
      // Tested before optional, so an index access prints plain brackets whatever optional holds.
      if (n->computed) return dump(n->object.get()) + "[" + dump(n->property.get()) + "]";
      return dump(n->object.get()) + (n->optional ? "?." : ".") + dump(n->property.get());
    }
    case NodeKind::ArrayExpression:
      return "[" + dumpList(nodeCast<ArrayExpression>(node)->elements) + "]";
    case NodeKind::ObjectExpression:
      return "{" + dumpList(nodeCast<ObjectExpression>(node)->properties) + "}";
    case NodeKind::Property: {
      auto n = nodeCast<Property>(node);
      return dump(n->key.get()) + ": " + dump(n->value.get());
    }
    case NodeKind::FunctionExpression:
      return dumpFunction(*nodeCast<FunctionExpression>(node), "fn ");
    case NodeKind::GlrForkExpression:
      // Cases print in their stored order, so an expected string also fixes which reading comes
      // first.
      return "fork[" + dumpList(nodeCast<GlrForkExpression>(node)->cases, " | ") + "]";
    // Statements.
    case NodeKind::BlockStatement:
      return dumpBody(nodeCast<BlockStatement>(node)->body);
    case NodeKind::EmptyStatement:
      return ";";
    case NodeKind::WrongStatement:
      return "wrong;";
    case NodeKind::DebuggerStatement:
      return "debugger;";
    case NodeKind::DocComment:
      return nodeCast<DocComment>(node)->text;
    case NodeKind::ExpressionStatement:
      return dump(nodeCast<ExpressionStatement>(node)->expression.get()) + ";";
    case NodeKind::ForHeaderStatement:
      // No ";" is added here, unlike for an expression statement.
      return dump(nodeCast<ForHeaderStatement>(node)->expression.get());
    case NodeKind::IfStatement: {
      auto n = nodeCast<IfStatement>(node);
      std::string out = "if (" + dump(n->test.get()) + ") " + dump(n->consequent.get());
      // Tested first because dump() would print "_" for a missing branch, and an if without else
      // must show no else at all.
      if (n->alternate) out += " else " + dump(n->alternate.get());
      return out;
    }
    case NodeKind::LabeledStatement: {
      auto n = nodeCast<LabeledStatement>(node);
      return dump(n->label.get()) + ": " + dump(n->body.get());
    }
    case NodeKind::BreakStatement: {
      auto n = nodeCast<BreakStatement>(node);
      return n->label ? "break " + dump(n->label.get()) + ";" : "break;";
    }
    case NodeKind::ContinueStatement: {
      auto n = nodeCast<ContinueStatement>(node);
      return n->label ? "continue " + dump(n->label.get()) + ";" : "continue;";
    }
    case NodeKind::WithStatement: {
      auto n = nodeCast<WithStatement>(node);
      return "with (" + dump(n->object.get()) + ") " + dump(n->body.get());
    }
    case NodeKind::SwitchCase: {
      auto n = nodeCast<SwitchCase>(node);
      // A case without a test is the default one. Its statements follow on the same line, with no
      // braces.
      std::string out = n->test ? "case " + dump(n->test.get()) + ":" : "default:";
      for (const auto& s : n->consequent) out += " " + dump(s.get());
      return out;
    }
    case NodeKind::SwitchStatement: {
      auto n = nodeCast<SwitchStatement>(node);
      // The inner spaces appear only when there are cases, so an empty switch ends in "{}".
      return "switch (" + dump(n->discriminant.get()) + ") {" +
             (n->cases.empty() ? "" : " " + dumpList(n->cases, " ") + " ") + "}";
    }
    case NodeKind::ReturnStatement: {
      auto n = nodeCast<ReturnStatement>(node);
      return n->argument ? "return " + dump(n->argument.get()) + ";" : "return;";
    }
    case NodeKind::ThrowStatement:
      return "throw " + dump(nodeCast<ThrowStatement>(node)->argument.get()) + ";";
    case NodeKind::CatchClause: {
      auto n = nodeCast<CatchClause>(node);
      // A clause without a parameter prints "catch (...)" rather than "_".
      return "catch (" + (n->param ? dump(n->param.get()) : std::string("...")) + ") " + dump(n->body.get());
    }
    case NodeKind::TryStatement: {
      auto n = nodeCast<TryStatement>(node);
      std::string out = "try " + dump(n->block.get());
      for (const auto& h : n->handlers) out += " " + dump(h.get());
      if (n->finalizer) out += " finally " + dump(n->finalizer.get());
      return out;
    }
    case NodeKind::WhileStatement: {
      auto n = nodeCast<WhileStatement>(node);
      return "while (" + dump(n->test.get()) + ") " + dump(n->body.get());
    }
    case NodeKind::DoWhileStatement: {
      auto n = nodeCast<DoWhileStatement>(node);
      return "do " + dump(n->body.get()) + " while (" + dump(n->test.get()) + ");";
    }
    case NodeKind::ForStatement: {
      auto n = nodeCast<ForStatement>(node);
      // Each part of the header may be missing and then leaves nothing, while both semicolons
      // stay: an empty loop over an empty statement gives "for (; ; ) ;".
      return "for (" + (n->init ? dump(n->init.get()) : "") + "; " + (n->test ? dump(n->test.get()) : "") + "; " +
             (n->update ? dump(n->update.get()) : "") + ") " + dump(n->body.get());
    }
    case NodeKind::ForInStatement:
      return dumpForHead(*nodeCast<ForInStatement>(node), "for");
    case NodeKind::ForEachStatement:
      return dumpForHead(*nodeCast<ForEachStatement>(node), "foreach");
    case NodeKind::GlrForkStatement:
      // When the cases are statements, each keeps its own ending, as in "fork[a; | b;]".
      return "fork[" + dumpList(nodeCast<GlrForkStatement>(node)->cases, " | ") + "]";
    case NodeKind::ImportStatement:
      return "import " + dump(nodeCast<ImportStatement>(node)->name.get()) + ";";
    case NodeKind::ExportStatement:
      return "export " + dump(nodeCast<ExportStatement>(node)->name.get()) + ";";
    // Declarations.
    case NodeKind::ModuleDeclaration: {
      auto n = nodeCast<ModuleDeclaration>(node);
      // The star marks a module node flagged as synthesized, so a test can tell it from one
      // without the flag.
      return std::string(n->synthesized ? "module* " : "module ") + dump(n->name.get()) + " " + dumpBody(n->body);
    }
    case NodeKind::ClassDeclaration:
    case NodeKind::InterfaceDeclaration: {
      // Each branch casts to Structure because pointers to the two sibling classes have no common
      // type for the conditional. From here on only the leading keyword differs between class and
      // interface.
      const Structure* n = node->nodeKind() == NodeKind::ClassDeclaration
                               ? static_cast<const Structure*>(nodeCast<ClassDeclaration>(node))
                               : static_cast<const Structure*>(nodeCast<InterfaceDeclaration>(node));
      std::string out = node->nodeKind() == NodeKind::ClassDeclaration ? "class " : "interface ";
      out += dump(n->name.get()) + dumpGenericParameters(n->genericParams);
      if (!n->inherits.empty()) out += " : " + dumpList(n->inherits);
      return out + " " + dumpBody(n->body);
    }
    case NodeKind::EnumDeclaration: {
      auto n = nodeCast<EnumDeclaration>(node);
      // The underlying type is always printed, so an enum with a null type shows "_": "enum E : _
      // {A = 1, B}".
      return "enum " + dump(n->name.get()) + " : " + dump(n->type.get()) + " {" + dumpList(n->members) + "}";
    }
    case NodeKind::Enumerator: {
      auto n = nodeCast<Enumerator>(node);
      return dump(n->name.get()) + (n->init ? " = " + dump(n->init.get()) : "");
    }
    case NodeKind::FunctionDeclaration:
      return dumpFunction(*nodeCast<FunctionDeclaration>(node), "function ");
    case NodeKind::ConstructorDeclaration: {
      auto n = nodeCast<ConstructorDeclaration>(node);
      // Has no return type or name to print, so it does not use dumpFunction. Without a body the
      // text is "constructor() ;", with a space before the semicolon.
      return "constructor(" + dumpList(n->params) + ") " + (n->body ? dumpBody(n->body->body) : ";");
    }
    case NodeKind::VariableDeclarator: {
      auto n = nodeCast<VariableDeclarator>(node);
      return dump(n->name.get()) + (n->init ? " = " + dump(n->init.get()) : "");
    }
    case NodeKind::VariableDeclaration: {
      auto n = nodeCast<VariableDeclaration>(node);
      // Ends without ";", which the variable statement below adds. A declaration used directly in
      // a for header therefore reads "for (decl int i = 0; ...".
      return "decl " + dump(n->type.get()) + " " + dumpList(n->declarations);
    }
    case NodeKind::VariableStatement:
      return dump(nodeCast<VariableStatement>(node)->declaration.get()) + ";";
    case NodeKind::ExternalDeclarator: {
      auto n = nodeCast<ExternalDeclarator>(node);
      return dump(n->name.get()) + (n->init ? " = " + dump(n->init.get()) : "");
    }
    case NodeKind::ExternalStatement:
      return "external " + dumpList(nodeCast<ExternalStatement>(node)->declarations) + ";";
    default:
      // A kind with no case above still gives readable text, its class name in angle brackets, but
      // its children are not visited. A new node kind needs its own case before tests can see
      // inside it.
      return "<" + node->typeName() + ">";
  }
}

}  // namespace kelv::parser::testing
