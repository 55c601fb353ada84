/*
 * Turns a lowered tree into one line of JavaScript-like text by recursive descent. Statements
 * print their operands through expression(), which goes back to statement() for the body of a
 * function expression. Both share one map from symbol or node to number, so a whole text must come
 * from a single TreeText object if a compiler-made variable is to keep its number. A null node
 * gives empty text, and a kind without a case gives its number in angle brackets, which makes an
 * unexpected node show up in a failed comparison.
 */
#include "tests/frontend/lower/steps/main/tree_text.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::testing {

using namespace parser;

namespace {

// The operator code is the index, so the order of the table has to match the numbering of the
// operators in the parser: 0 gives "+", 15 gives "<" and 21 gives "in". A code from 22 on gives
// "?" instead of reading past the table.
const char* binaryText(std::uint32_t op) {
  static const char* const texts[] = {"+",  "-",  "*",   "/",   "%", "&", "|",  "^",  "<<", ">>",         ">>>",
                                      "==", "!=", "===", "!==", "<", ">", "<=", ">=", "??", "instanceof", "in"};
  return op < sizeof(texts) / sizeof(texts[0]) ? texts[op] : "?";
}

// Indexed by operator code like the binary table, with plain assignment at 0: code 3 gives "*="
// and code 11 gives ">>>=".
const char* assignmentText(std::uint32_t op) {
  static const char* const texts[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>=", "?="};
  return op < sizeof(texts) / sizeof(texts[0]) ? texts[op] : "?=";
}

// The word operators carry a trailing space because the argument is appended directly: code 5
// makes "typeof x", while code 3 makes "!x".
const char* unaryText(std::uint32_t op) {
  static const char* const texts[] = {"+", "-", "~", "!", "delete ", "typeof ", "typeid "};
  return op < sizeof(texts) / sizeof(texts[0]) ? texts[op] : "?";
}

// A template because argument, element and sequence lists may hold different pointer types. Items
// are printed through the caller's TreeText, so numbers given inside a list stay valid for the
// rest of the text.
template <typename List>
std::string joined(TreeText& text, const List& list, const char* separator) {
  std::string result;
  for (const auto& item : list) {
    if (!result.empty()) result += separator;
    result += text.expression(item.get());
  }
  return result;
}

}  // namespace

// Gives ordinary names back unchanged and replaces compiler-made ones by a number. The name counts
// as internal if either the written text or the symbol's name is empty or starts with "<", so a
// use whose own text looks ordinary still follows its renamed symbol.
std::string TreeText::name(const symbol_table::Symbol* symbol, const Node& node, const std::string& text) {
  // A symbol renamed by lowering names all its uses alike.
  const bool internal = text.empty() || text[0] == '<' || (symbol && (symbol->name.empty() || symbol->name[0] == '<'));
  if (!internal) return text;
  // The symbol is the key where there is one, so a declaration and its uses share a number.
  // Without a symbol the node itself is the key, and two such nodes get two numbers even if their
  // text is equal.
  const void* key = symbol ? static_cast<const void*>(symbol) : static_cast<const void*>(&node);
  auto found = internalNames_.find(key);
  if (found == internalNames_.end()) {
    // The size is read before the insertion, so the first internal name gets 1 and the next gets
    // 2.
    found = internalNames_.emplace(key, static_cast<int>(internalNames_.size()) + 1).first;
  }
  return "t" + std::to_string(found->second);
}

// Binary, logical and conditional expressions bring their own brackets, so the text shows how the
// tree nests whatever the precedence: a + b * c prints as "(a + (b * c))". Assignments, updates
// and unary operators get none.
std::string TreeText::expression(const Node* node) {
  if (!node) return "";
  switch (node->nodeKind()) {
    case NodeKind::Identifier: {
      auto& identifier = nodeCast<Identifier>(*node);
      return name(global_annotation::getSymbol(identifier).get(), identifier, identifier.name.str());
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
      return nodeCast<BooleanLiteral>(*node).value ? "true" : "false";
    case NodeKind::NumericLiteral:
      return nodeCast<NumericLiteral>(*node).value;
    case NodeKind::StringLiteral:
      // The raw text includes the quotes, so the tests can tell "a" in double quotes from 'a+' in
      // single quotes.
      return nodeCast<StringLiteral>(*node).raw;
    case NodeKind::CharLiteral:
      return "`" + nodeCast<CharLiteral>(*node).raw + "`";
    case NodeKind::RegExpLiteral: {
      auto& literal = nodeCast<RegExpLiteral>(*node);
      return "/" + literal.pattern + "/" + literal.flags;
    }
    case NodeKind::GroupExpression:
      // These brackets come on top of those of the inner expression: a group around a sum prints
      // as "((a + b))".
      return "(" + expression(nodeCast<GroupExpression>(*node).expression.get()) + ")";
    case NodeKind::SequenceExpression:
      return "(" + joined(*this, nodeCast<SequenceExpression>(*node).expressions, ", ") + ")";
    case NodeKind::CastExpression: {
      auto& cast = nodeCast<CastExpression>(*node);
      // The target type is read from the annotation on the cast node, not from the syntax.
      return "cast<" + global_annotation::getTypeOrNone(cast).toString() + ">(" + expression(cast.expression.get()) +
             ")";
    }
    case NodeKind::UnaryExpression: {
      auto& unary = nodeCast<UnaryExpression>(*node);
      return std::string(unaryText(unary.op)) + expression(unary.argument.get());
    }
    case NodeKind::BinaryExpression: {
      auto& binary = nodeCast<BinaryExpression>(*node);
      return "(" + expression(binary.left.get()) + " " + binaryText(binary.op) + " " + expression(binary.right.get()) +
             ")";
    }
    case NodeKind::LogicalExpression: {
      auto& logical = nodeCast<LogicalExpression>(*node);
      // Code 0 is &&, and every other code prints as ||.
      return "(" + expression(logical.left.get()) + (logical.op == 0 ? " && " : " || ") +
             expression(logical.right.get()) + ")";
    }
    case NodeKind::AssignmentExpression: {
      auto& assignment = nodeCast<AssignmentExpression>(*node);
      return expression(assignment.left.get()) + " " + assignmentText(assignment.op) + " " +
             expression(assignment.right.get());
    }
    case NodeKind::UpdateExpression: {
      auto& update = nodeCast<UpdateExpression>(*node);
      const char* op = update.op == 0 ? "++" : "--";
      return update.prefix ? op + expression(update.argument.get()) : expression(update.argument.get()) + op;
    }
    case NodeKind::ConditionalExpression: {
      auto& conditional = nodeCast<ConditionalExpression>(*node);
      return "(" + expression(conditional.test.get()) + " ? " + expression(conditional.consequent.get()) + " : " +
             expression(conditional.alternate.get()) + ")";
    }
    case NodeKind::CallExpression: {
      auto& call = nodeCast<CallExpression>(*node);
      return expression(call.callee.get()) + "(" + joined(*this, call.arguments, ", ") + ")";
    }
    case NodeKind::NewExpression: {
      auto& call = nodeCast<NewExpression>(*node);
      return "new " + expression(call.callee.get()) + "(" + joined(*this, call.arguments, ", ") + ")";
    }
    case NodeKind::MemberExpression: {
      auto& member = nodeCast<MemberExpression>(*node);
      if (member.computed) return expression(member.object.get()) + "[" + expression(member.property.get()) + "]";
      return expression(member.object.get()) + "." + expression(member.property.get());
    }
    case NodeKind::GenericInstantiation:
      // Type arguments are left out, so the text shows just the expression they are applied to.
      return expression(nodeCast<GenericInstantiation>(*node).base.get());
    case NodeKind::ArrayExpression:
      return "[" + joined(*this, nodeCast<ArrayExpression>(*node).elements, ", ") + "]";
    case NodeKind::ObjectExpression:
      // Properties are not printed. The dictionary cases rely on this: {"a": 1} is expected as
      // "{}".
      return "{}";
    case NodeKind::FunctionExpression: {
      auto& function = nodeCast<FunctionExpression>(*node);
      // Parameters are left out, but names inside the body go on with the numbering of the
      // surrounding text.
      return "function () " + statement(function.body.get());
    }
    default:
      return "<" + std::to_string(static_cast<int>(node->kind)) + ">";
  }
}

std::string TreeText::statements(const std::vector<std::unique_ptr<Statement>>& list) {
  std::string result;
  for (const auto& item : list) {
    std::string text = statement(item.get());
    // Declarations and imports print as nothing. Skipping them before the separator is added
    // avoids stray spaces: an import, "var x;" and "break;" give "var x; break;".
    if (text.empty()) continue;
    if (!result.empty()) result += " ";
    result += text;
  }
  return result;
}

// Each case supplies its own semicolon where the statement needs one, so callers join the results
// without adding any.
std::string TreeText::statement(const Node* node) {
  if (!node) return "";
  switch (node->nodeKind()) {
    case NodeKind::BlockStatement:
      // An empty body leaves both spaces standing, which is why the expected texts contain "{  }"
      // with two spaces.
      return "{ " + statements(nodeCast<BlockStatement>(*node).body) + " }";
    case NodeKind::ExpressionStatement:
      return expression(nodeCast<ExpressionStatement>(*node).expression.get()) + ";";
    case NodeKind::ForHeaderStatement:
      // No semicolon here, because the enclosing for loop writes the separators of its header.
      return expression(nodeCast<ForHeaderStatement>(*node).expression.get());
    case NodeKind::VariableStatement:
      // The semicolon belongs to the statement and not to the declaration, so the same declaration
      // can also stand in a loop header, as in "for (var t2 = 0; ...".
      return statement(nodeCast<VariableStatement>(*node).declaration.get()) + ";";
    case NodeKind::VariableDeclaration: {
      std::string result = "var ";
      bool first = true;
      for (const auto& declarator : nodeCast<VariableDeclaration>(*node).declarations) {
        if (!first) result += ", ";
        first = false;
        // Passing the declarator's symbol ties the declaration to the same map entry as the
        // identifiers that refer to it.
        result += name(declarator->symbol.get(), *declarator->name, declarator->name->name.str());
        if (declarator->init) result += " = " + expression(declarator->init.get());
      }
      return result;
    }
    case NodeKind::StatementModifier:
      // Shows the wrapped statement alone; the modifier leaves no trace in the text.
      return statement(nodeCast<StatementModifier>(*node).modified.get());
    case NodeKind::IfStatement: {
      auto& branch = nodeCast<IfStatement>(*node);
      std::string result = "if (" + expression(branch.test.get()) + ") " + statement(branch.consequent.get());
      if (branch.alternate) result += " else " + statement(branch.alternate.get());
      return result;
    }
    case NodeKind::WhileStatement: {
      auto& loop = nodeCast<WhileStatement>(*node);
      return "while (" + expression(loop.test.get()) + ") " + statement(loop.body.get());
    }
    case NodeKind::DoWhileStatement: {
      auto& loop = nodeCast<DoWhileStatement>(*node);
      return "do " + statement(loop.body.get()) + " while (" + expression(loop.test.get()) + ");";
    }
    case NodeKind::ForStatement: {
      auto& loop = nodeCast<ForStatement>(*node);
      // Absent header parts come back as empty text, so an endless loop prints as "for (; ; ) "
      // and its body.
      return "for (" + statement(loop.init.get()) + "; " + expression(loop.test.get()) + "; " +
             expression(loop.update.get()) + ") " + statement(loop.body.get());
    }
    case NodeKind::ForInStatement:
    case NodeKind::ForEachStatement: {
      // Both loop kinds are read through their common base ForEach. The reference form of
      // dynamic_cast throws std::bad_cast if a node does not derive from it.
      auto& loop = dynamic_cast<const ForEach&>(*node);
      const char* keyword = node->nodeKind() == NodeKind::ForInStatement ? "for (" : "foreach (";
      return keyword + statement(loop.left.get()) + " in " + expression(loop.right.get()) + ") " +
             statement(loop.body.get());
    }
    case NodeKind::LabeledStatement: {
      auto& labeled = nodeCast<LabeledStatement>(*node);
      return expression(labeled.label.get()) + ": " + statement(labeled.body.get());
    }
    case NodeKind::WithStatement: {
      auto& with = nodeCast<WithStatement>(*node);
      return "with (" + expression(with.object.get()) + ") " + statement(with.body.get());
    }
    case NodeKind::SwitchStatement: {
      auto& choice = nodeCast<SwitchStatement>(*node);
      std::string result = "switch (" + expression(choice.discriminant.get()) + ") {";
      for (const auto& item : choice.cases) {
        // A case without a test is the default branch. For one case with a break and an empty
        // default the result is "switch (x) { case 1: break; default: }".
        result += item->test ? " case " + expression(item->test.get()) + ":" : std::string(" default:");
        if (!item->consequent.empty()) result += " " + statements(item->consequent);
      }
      return result + " }";
    }
    case NodeKind::ReturnStatement: {
      auto& result = nodeCast<ReturnStatement>(*node);
      return result.argument ? "return " + expression(result.argument.get()) + ";" : "return;";
    }
    case NodeKind::ThrowStatement:
      return "throw " + expression(nodeCast<ThrowStatement>(*node).argument.get()) + ";";
    case NodeKind::BreakStatement:
      // The label of a break or continue is not printed: LabelledForEachExternal has "continue
      // outer;" in its source and "continue;" in the expected text.
      return "break;";
    case NodeKind::ContinueStatement:
      return "continue;";
    case NodeKind::EmptyStatement:
      return ";";
    case NodeKind::TryStatement: {
      auto& attempt = nodeCast<TryStatement>(*node);
      std::string result = "try " + statement(attempt.block.get());
      // Handlers are printed one after another, so clauses not yet merged into one would show as
      // several catch parts. A clause without a named parameter prints as "catch ()".
      for (const auto& clause : attempt.handlers) {
        result += " catch (";
        if (clause->param && clause->param->name)
          result += name(clause->param->symbol.get(), *clause->param, clause->param->name->name.str());
        result += ") " + statement(clause->body.get());
      }
      if (attempt.finalizer) result += " finally " + statement(attempt.finalizer.get());
      return result;
    }
    case NodeKind::FunctionDeclaration: {
      auto& function = nodeCast<FunctionDeclaration>(*node);
      // A declaration without a name node prints as "function ()" before its body. Parameters are
      // not shown here either.
      std::string text = function.name ? function.name->name.str() : std::string();
      return "function " + text + "() " + statement(function.body.get());
    }
    case NodeKind::ClassDeclaration:
    case NodeKind::ImportStatement:
    case NodeKind::ExternalStatement:
    case NodeKind::DocComment:
      // Empty text makes statements() drop these nodes, which keeps declarations and imports out
      // of the expected strings.
      return "";
    default:
      return "<" + std::to_string(static_cast<int>(node->kind)) + ">";
  }
}

std::string userCodeText(const Program& program) {
  // A fresh printer for each call, so numbering starts again at t1 and does not depend on texts
  // printed earlier.
  TreeText text;
  return text.statements(program.body);
}

}  // namespace kelv::frontend::testing
