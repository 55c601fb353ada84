/*
 * Prepares a sample program for descriptor tests and renders the resulting tree as comparable
 * text. rttiRun type-checks the source and builds the descriptor service on the outcome; the test
 * itself then runs the inserter and flushes before looking at the tree. shape walks the nodes
 * recursively and passes kinds it has no case for to text. Since its output hides which
 * compiler-made name is meant, tests compare symbols where identity matters.
 */
#pragma once
// The rtti service over a type-checked sample program, and the text of fragments with the
// compiler-made names ("<a", "<b", ...) shown as "#", so that assertions do not depend on the
// order in which fresh names were handed out.
#include <memory>
#include <string>

#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/services/tostring/to_string_generator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {

// Without the library there is nothing to print containers with.
class NoToStrings final : public ToStringGenerator {
 public:
  // Null is the answer for every type and receiver, here and in the two methods below, so the
  // service under test never gets a printing function from this class.
  std::shared_ptr<symbol_table::Symbol> getToStringForType(const KelvType&) override { return nullptr; }
  std::shared_ptr<symbol_table::Symbol> getToStringForReceiver(parser::MemberExpression&) override { return nullptr; }
  std::shared_ptr<symbol_table::Symbol> getJoinForReceiver(parser::MemberExpression&) override { return nullptr; }
};

// Member order matters: rtti is built from parts of lowering and from toStrings, and destruction
// in reverse order drops it before them.
struct RttiRun {
  std::unique_ptr<LoweringRun> lowering;
  NoToStrings toStrings;
  std::unique_ptr<IRttiGeneratorHelper> rtti;

  parser::Program& main() { return lowering->main(); }
  TransformationHelper& helper() { return *lowering->helper; }
};

// Returns null when typedRun yields nothing, so tests assert the result before using it. The run
// lives on the heap, which keeps toStrings at the same address when ownership passes to the
// caller.
inline std::unique_ptr<RttiRun> rttiRun(const std::string& source) {
  auto run = std::make_unique<RttiRun>();
  run->lowering = typedRun(source);
  if (!run->lowering) return nullptr;
  LoweringRun& l = *run->lowering;
  run->rtti = createGenericRttiHelper(l.stdlib(), *l.wrappers, l.graph, l.modifiers, *l.typeUtils, *l.helper, *l.utils,
                                      run->toStrings);
  return run;
}

// Like text(), with the nodes rtti builds (logical chains, object literals, function
// expressions, modifiers); an identifier with a name kind k shows as $k, another internal
// name as #.
inline std::string shape(const parser::Node* node) {
  using parser::NodeKind;
  if (node == nullptr) return "<null>";
  // A generic lambda, because the child lists hold different node types. The separator goes in
  // only once some text exists: three items give "a, b, c", an empty list gives "".
  auto list = [](const auto& items, const char* separator) {
    std::string result;
    for (const auto& item : items) {
      if (!result.empty()) result += separator;
      result += shape(item.get());
    }
    return result;
  };
  switch (node->nodeKind()) {
    case NodeKind::Identifier: {
      // The kind is checked before the name, so an identifier of kind 3 prints as "$3" whatever it
      // is called. Kind 0 counts as none and falls through to the name.
      if (auto kind = global_annotation::getNameKind(*node)) return "$" + std::to_string(kind);
      std::string name = parser::nodeCast<parser::Identifier>(node)->name.str();
      return name.empty() || name[0] == '<' ? "#" : name;
    }
    case NodeKind::LogicalExpression: {
      auto* logical = parser::nodeCast<parser::LogicalExpression>(node);
      // No parentheses are added here or for binary expressions, so a different grouping of the
      // same operands can print the same text. Operator 0 is "&&"; any other value prints as "||".
      return shape(logical->left.get()) + (logical->op == 0 ? " && " : " || ") + shape(logical->right.get());
    }
    case NodeKind::BinaryExpression: {
      auto* binary = parser::nodeCast<parser::BinaryExpression>(node);
      return shape(binary->left.get()) + " " + parser::binaryOperatorText(binary->op) + " " +
             shape(binary->right.get());
    }
    case NodeKind::UnaryExpression: {
      auto* unary = parser::nodeCast<parser::UnaryExpression>(node);
      return parser::unaryOperatorText(unary->op) + shape(unary->argument.get());
    }
    case NodeKind::MemberExpression: {
      auto* member = parser::nodeCast<parser::MemberExpression>(node);
      if (member->computed) return shape(member->object.get()) + "[" + shape(member->property.get()) + "]";
      return shape(member->object.get()) + "." + shape(member->property.get());
    }
    case NodeKind::CallExpression: {
      auto* call = parser::nodeCast<parser::CallExpression>(node);
      // The value is the last argument of such a call; earlier arguments are dropped from the
      // text. Without arguments it prints as an ordinary call, which keeps back() off an empty
      // list.
      if (annotation::isUnsafeCast(*call) && !call->arguments.empty()) {
        return "cast(" + shape(call->arguments.back().get()) + ")";
      }
      return shape(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
    }
    case NodeKind::NewExpression: {
      auto* call = parser::nodeCast<parser::NewExpression>(node);
      return "new " + shape(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
    }
    // Type arguments are left out: C<int> prints as "C".
    case NodeKind::GenericInstantiation:
      return shape(parser::nodeCast<parser::GenericInstantiation>(node)->base.get());
    case NodeKind::ArrayExpression:
      return "[" + list(parser::nodeCast<parser::ArrayExpression>(node)->elements, ", ") + "]";
    case NodeKind::ObjectExpression:
      return "{" + list(parser::nodeCast<parser::ObjectExpression>(node)->properties, ", ") + "}";
    case NodeKind::Property: {
      auto* property = parser::nodeCast<parser::Property>(node);
      return shape(property->key.get()) + ": " + shape(property->value.get());
    }
    case NodeKind::FunctionExpression: {
      auto* function = parser::nodeCast<parser::FunctionExpression>(node);
      // Only the number of parameters is shown, so a function with two starts with "function(2) "
      // however they are named.
      return "function(" + std::to_string(function->params.size()) + ") " + shape(function->body.get());
    }
    case NodeKind::StatementModifier:
      // Modifiers vanish from the text, so an expected string cannot check whether a member is
      // static, for example.
      return shape(parser::nodeCast<parser::StatementModifier>(node)->modified.get());
    case NodeKind::ExpressionStatement:
      return shape(parser::nodeCast<parser::ExpressionStatement>(node)->expression.get()) + ";";
    case NodeKind::AssignmentExpression: {
      auto* assignment = parser::nodeCast<parser::AssignmentExpression>(node);
      return shape(assignment->left.get()) + " = " + shape(assignment->right.get());
    }
    case NodeKind::ReturnStatement: {
      auto* ret = parser::nodeCast<parser::ReturnStatement>(node);
      return ret->argument ? "return " + shape(ret->argument.get()) + ";" : "return;";
    }
    case NodeKind::BlockStatement:
      // An empty block prints with two spaces between its braces, one from each side.
      return "{ " + list(parser::nodeCast<parser::BlockStatement>(node)->body, " ") + " }";
    case NodeKind::IfStatement: {
      auto* branch = parser::nodeCast<parser::IfStatement>(node);
      std::string result = "if (" + shape(branch->test.get()) + ") " + shape(branch->consequent.get());
      if (branch->alternate) result += " else " + shape(branch->alternate.get());
      return result;
    }
    case NodeKind::VariableStatement: {
      auto* declaration = parser::nodeCast<parser::VariableStatement>(node)->declaration.get();
      // The declared type is replaced by "var": int x = 1 prints as "var x = 1;", and a declarator
      // without an initializer prints its name alone.
      std::string result = "var ";
      for (std::size_t i = 0; i < declaration->declarations.size(); ++i) {
        auto* declarator = declaration->declarations[i].get();
        if (i) result += ", ";
        result += shape(declarator->name.get());
        if (declarator->init) result += " = " + shape(declarator->init.get());
      }
      return result + ";";
    }
    default:
      // From here text renders the whole subtree, so a kind whose children need the rules above,
      // such as "$k", must get a case of its own.
      return text(node);
  }
}

// The initializer of a descriptor variable.
inline const parser::Expression* initializerOf(const symbol_table::Symbol& variable) {
  // Null comes back both when the symbol's node is not a variable declarator and when the
  // declarator has no initializer. The expression stays owned by the tree.
  auto* declarator = parser::nodeAs<parser::VariableDeclarator>(parser::symbolNode(variable));
  return declarator ? declarator->init.get() : nullptr;
}

}  // namespace kelv::frontend::testing
