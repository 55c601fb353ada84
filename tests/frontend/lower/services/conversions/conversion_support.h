/*
 * Turns a sample source text into a checked program with a conversion generator ready to work on
 * it, and turns the resulting tree back into text that tests can compare. A test calls
 * conversionRun, passes the slots it gets from initializerOf to the generator, calls finish, and
 * only then reads the generated functions through helperFunctions. The generator is given two
 * small services from here: one notes requested types, the other works out enumerator values
 * straight from the literals in the tree. The printer js recurses over the tree together with the
 * functions in detail, and its output is meant for string comparison, not for execution.
 */
#pragma once
// A type-checked sample program with the lowering context and a conversion generator over it,
// and generated fragments printed as compact JavaScript.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/check/enum_utils.h"
#include "frontend/check/type_checker.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "parser/serial/stdlib_loader.h"
#include "tests/frontend/lower/kit/lowering_fixture.h"

namespace kelv::frontend::testing {

// Records the types whose descriptors the conversions ask for; builds nothing.
struct RecordingRtti : NoRtti {
  // Kept in call order. A type asked for twice appears twice, since nothing is filtered out.
  std::vector<KelvType> registered;
  void registerType(const KelvType& type) override { registered.push_back(type); }
};

// The enumerator values as the checker leaves them: each enumerator with a literal initializer.
struct LiteralEnumValues : IEnumUtils {
  // Keyed by the address of the declaration, so an entry is of use only while that tree lives, and
  // a later change to an initializer is not seen. It is mutable because enumValues is const but
  // fills it on the first request for each declaration.
  mutable std::vector<std::pair<const parser::EnumDeclaration*, Values>> cache;
  // This and the next override do nothing: the values are read from the initializers on demand, so
  // no earlier enum analysis has to run.
  void analyzeEnum(parser::EnumDeclaration&, common::ErrorReporter&, ITypeChecker&, TypeCheckHelper*) override {}
  void materializeImplicitValues(parser::EnumDeclaration&) override {}
  const Values& enumValues(const parser::EnumDeclaration& declaration) const override {
    for (auto& entry : cache) {
      if (entry.first == &declaration) return entry.second;
    }
    Values values;
    for (auto& member : declaration.members) values.insert(value(*member));
    cache.emplace_back(&declaration, values);
    return cache.back().second;
  }
  // Relies on Values iterating in ascending order, so that begin is the smallest value and rbegin
  // the largest. The values have no gap exactly when largest - smallest + 1 equals their count: 1,
  // 2, 3 gives 3 - 1 + 1 = 3 and the range 1 to 3, while 1, 2, 4 gives 4 against a count of 3 and
  // no range. Fewer than two values give no range either, which also keeps the empty set from
  // being dereferenced.
  std::optional<Range> contiguousRange(const parser::EnumDeclaration& declaration) const override {
    const Values& values = enumValues(declaration);
    if (values.size() < 2) return std::nullopt;
    if (*values.rbegin() - *values.begin() + 1 != static_cast<std::int64_t>(values.size())) return std::nullopt;
    return Range{*values.begin(), *values.rbegin()};
  }
  std::int64_t enumeratorValue(parser::Enumerator& enumerator) const override { return value(enumerator); }
  // A negative value such as -3 is a unary expression over the literal 3: the operator is peeled
  // off and remembered, the literal is parsed, and the sign is put back at the end.
  static std::int64_t value(const parser::Enumerator& enumerator) {
    const parser::Node* init = enumerator.init.get();
    bool negative = false;
    if (const auto* unary = parser::nodeAs<parser::UnaryExpression>(init)) {
      negative = true;
      init = unary->argument.get();
    }
    const auto* literal = parser::nodeAs<parser::NumericLiteral>(init);
    // An initializer that is not a numeric literal at this point counts as 0.
    if (!literal) return 0;
    std::int64_t v = std::stoll(literal->value);
    return negative ? -v : v;
  }
};

// The generator is declared last and is therefore destroyed first, before the services, rtti and
// enums it was created with and before the context in the base class.
struct ConversionRun : LoweringRun {
  std::unique_ptr<TypeCheckerServices> services;
  RecordingRtti rtti;
  LiteralEnumValues enums;
  std::unique_ptr<IConversionGenerator> conversions;
};

// Null, with a failure recorded, when the front end reports an error (or, with the library,
// when the build has none embedded).
inline std::unique_ptr<ConversionRun> conversionRun(const std::string& source, bool withLibrary = false) {
  // Allocated on the heap so that rtti and enums, which are handed to the generator below, keep
  // their addresses when the run is returned to the test.
  auto run = std::make_unique<ConversionRun>();
  // Tested before loading, so that a build without the library fails with this message and not
  // with errors from the front end.
  if (withLibrary && !parser::serial::hasEmbeddedStandardLibrary()) {
    ADD_FAILURE() << "no embedded library";
    return nullptr;
  }
  if (!run->load(source, withLibrary)) {
    ADD_FAILURE() << run->errors;
    return nullptr;
  }
  StdlibSymbols& stdlib = run->stdlib();
  // The services hold plain pointers to objects that the run owns. They can be filled in only
  // after load has succeeded.
  run->services =
      std::make_unique<TypeCheckerServices>(TypeCheckerServices{run->wrappers.get(), &stdlib, run->typeUtils.get()});
  run->conversions = createConversionGenerator(stdlib, *run->wrappers, *run->typeUtils, *run->services, *run->helper,
                                               run->rtti, run->enums);
  return run;
}

// Compact JavaScript of a fragment; internal names ("<a", ...) print as they are.
inline std::string js(const parser::Node* node);

namespace detail {
// The separator depends on the text so far, not on the position: an item that prints as nothing at
// the start of the list leaves no separator behind it, while a later one does.
template <typename List>
std::string joined(const List& items, const char* separator) {
  std::string result;
  for (const auto& item : items) {
    if (!result.empty()) result += separator;
    result += js(item.get());
  }
  return result;
}
// Variables the builder makes carry nameless identifiers: they print as their declaration's name.
inline std::string name(const parser::Identifier* identifier) {
  // An identifier's own name wins. Only an empty one is looked up through its symbol, and if that
  // does not lead to a variable declarator with a name, the result is empty.
  if (identifier == nullptr) return "";
  if (!identifier->name.str().empty()) return identifier->name.str();
  auto symbol = global_annotation::getSymbol(*identifier);
  auto* declarator = symbol ? dynamic_cast<parser::VariableDeclarator*>(symbol->node) : nullptr;
  return declarator && declarator->name ? declarator->name->name.str() : "";
}
}  // namespace detail

// A missing child prints as the empty string, so callers need no null tests for optional parts.
// Binary, logical and conditional expressions bring their own parentheses, which makes the nesting
// of the tree visible without any precedence rules.
inline std::string js(const parser::Node* node) {
  using detail::joined;
  using parser::NodeKind;
  if (node == nullptr) return "";
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
      return detail::name(parser::nodeCast<parser::Identifier>(node));
    case NodeKind::ThisExpression:
      return "this";
    case NodeKind::NullLiteral:
      return "null";
    case NodeKind::UndefinedLiteral:
      return "undefined";
    case NodeKind::BooleanLiteral:
      return parser::nodeCast<parser::BooleanLiteral>(node)->value ? "true" : "false";
    case NodeKind::NumericLiteral:
      return parser::nodeCast<parser::NumericLiteral>(node)->value;
    case NodeKind::StringLiteral:
      // The raw text already holds the quotes and escapes, so nothing is added here.
      return parser::nodeCast<parser::StringLiteral>(node)->raw;
    case NodeKind::CastExpression: {
      auto* cast = parser::nodeCast<parser::CastExpression>(node);
      // The type comes from the annotation on the node, not from the type syntax in the tree.
      return "(" + global_annotation::getTypeOrNone(*cast).toString() + ") " + js(cast->expression.get());
    }
    case NodeKind::MemberExpression: {
      auto* member = parser::nodeCast<parser::MemberExpression>(node);
      if (member->computed) return js(member->object.get()) + "[" + js(member->property.get()) + "]";
      return js(member->object.get()) + "." + js(member->property.get());
    }
    case NodeKind::CallExpression: {
      auto* call = parser::nodeCast<parser::CallExpression>(node);
      return js(call->callee.get()) + "(" + joined(call->arguments, ", ") + ")";
    }
    case NodeKind::NewExpression: {
      auto* call = parser::nodeCast<parser::NewExpression>(node);
      return "new " + js(call->callee.get()) + "(" + joined(call->arguments, ", ") + ")";
    }
    case NodeKind::GenericInstantiation:
      // Type arguments are dropped, so a call of f<T> on x reads f(x). This is why expected texts
      // contain unsafe_cast( with no type.
      return js(parser::nodeCast<parser::GenericInstantiation>(node)->base.get());
    case NodeKind::BinaryExpression: {
      auto* binary = parser::nodeCast<parser::BinaryExpression>(node);
      return "(" + js(binary->left.get()) + " " + parser::binaryOperatorText(binary->op) + " " +
             js(binary->right.get()) + ")";
    }
    case NodeKind::LogicalExpression: {
      auto* logical = parser::nodeCast<parser::LogicalExpression>(node);
      return "(" + js(logical->left.get()) + (logical->op == 0 ? " && " : " || ") + js(logical->right.get()) + ")";
    }
    case NodeKind::UnaryExpression: {
      auto* unary = parser::nodeCast<parser::UnaryExpression>(node);
      std::string op = parser::unaryOperatorText(unary->op);
      // The word operator needs a space before its operand, as in typeof x; symbols are written
      // directly against it, as in !x.
      if (unary->op == parser::UnaryExpression::Typeof) op += " ";
      return op + js(unary->argument.get());
    }
    case NodeKind::UpdateExpression: {
      auto* update = parser::nodeCast<parser::UpdateExpression>(node);
      std::string op = update->op == 0 ? "++" : "--";
      return update->prefix ? op + js(update->argument.get()) : js(update->argument.get()) + op;
    }
    case NodeKind::AssignmentExpression: {
      auto* assignment = parser::nodeCast<parser::AssignmentExpression>(node);
      return js(assignment->left.get()) + " " + parser::assignmentOperatorText(assignment->op) + " " +
             js(assignment->right.get());
    }
    case NodeKind::ConditionalExpression: {
      auto* conditional = parser::nodeCast<parser::ConditionalExpression>(node);
      return "(" + js(conditional->test.get()) + " ? " + js(conditional->consequent.get()) + " : " +
             js(conditional->alternate.get()) + ")";
    }
    case NodeKind::ArrayExpression:
      return "[" + joined(parser::nodeCast<parser::ArrayExpression>(node)->elements, ", ") + "]";
    case NodeKind::ObjectExpression:
      // Properties are not printed, so every object literal looks empty.
      return "{}";
    case NodeKind::FormalParameter:
      return detail::name(parser::nodeCast<parser::FormalParameter>(node)->name.get());
    case NodeKind::FunctionExpression: {
      auto* function = parser::nodeCast<parser::FunctionExpression>(node);
      return "function (" + joined(function->params, ", ") + ") " + js(function->body.get());
    }
    case NodeKind::FunctionDeclaration: {
      auto* function = parser::nodeCast<parser::FunctionDeclaration>(node);
      return "function " + detail::name(function->name.get()) + "(" + joined(function->params, ", ") + ") " +
             js(function->body.get());
    }
    case NodeKind::ExpressionStatement:
      return js(parser::nodeCast<parser::ExpressionStatement>(node)->expression.get()) + ";";
    case NodeKind::ReturnStatement: {
      auto* ret = parser::nodeCast<parser::ReturnStatement>(node);
      return ret->argument ? "return " + js(ret->argument.get()) + ";" : "return;";
    }
    case NodeKind::ThrowStatement:
      return "throw " + js(parser::nodeCast<parser::ThrowStatement>(node)->argument.get()) + ";";
    case NodeKind::BlockStatement:
      // An empty block prints with two spaces between its braces, which matters for exact
      // comparisons.
      return "{ " + joined(parser::nodeCast<parser::BlockStatement>(node)->body, " ") + " }";
    case NodeKind::IfStatement: {
      auto* branch = parser::nodeCast<parser::IfStatement>(node);
      // No parentheses are added around the test. A binary test shows its own, as in if (a ==
      // null), while a negated one reads if !(...), and expected texts must be written that way.
      std::string result = "if " + js(branch->test.get()) + " " + js(branch->consequent.get());
      if (branch->alternate) result += " else " + js(branch->alternate.get());
      return result;
    }
    case NodeKind::ForStatement: {
      auto* loop = parser::nodeCast<parser::ForStatement>(node);
      std::string init = js(loop->init.get());
      // A declaration printed as a statement ends in a semicolon, and the loop header adds its
      // own. Removing the first one makes var i = 0; come out as for (var i = 0; and not with two
      // semicolons.
      if (!init.empty() && init.back() == ';') init.pop_back();
      return "for (" + init + "; " + js(loop->test.get()) + "; " + js(loop->update.get()) + ") " + js(loop->body.get());
    }
    case NodeKind::SwitchStatement: {
      auto* choice = parser::nodeCast<parser::SwitchStatement>(node);
      return "switch (" + js(choice->discriminant.get()) + ") { " + joined(choice->cases, " ") + " }";
    }
    case NodeKind::SwitchCase: {
      auto* option = parser::nodeCast<parser::SwitchCase>(node);
      std::string head = option->test ? "case " + js(option->test.get()) + ":" : "default:";
      std::string body = joined(option->consequent, " ");
      // A case without statements, which falls through to the next, gets no trailing space.
      return body.empty() ? head : head + " " + body;
    }
    case NodeKind::StatementModifier:
      // Only the modified declaration is printed; the modifier itself does not show.
      return js(parser::nodeCast<parser::StatementModifier>(node)->modified.get());
    case NodeKind::VariableStatement:
      return js(parser::nodeCast<parser::VariableStatement>(node)->declaration.get()) + ";";
    case NodeKind::VariableDeclaration: {
      auto* declaration = parser::nodeCast<parser::VariableDeclaration>(node);
      return "var " + joined(declaration->declarations, ", ");
    }
    case NodeKind::VariableDeclarator: {
      auto* declarator = parser::nodeCast<parser::VariableDeclarator>(node);
      return detail::name(declarator->name.get()) + (declarator->init ? " = " + js(declarator->init.get()) : "");
    }
    default:
      // A kind the printer does not know shows its type name in angle brackets, so it stands out
      // in a failed comparison.
      return "<" + node->typeName() + ">";
  }
}

// The initializer slot of the declarator of the variable named so.
inline std::unique_ptr<parser::Expression>& initializerOf(parser::Node& root, const std::string& name) {
  // Names are compared as js prints them, and the first match in collect's order wins. The result
  // is a reference to the owning pointer itself, so a conversion can replace the expression in
  // place and the test can read the new one through a second call.
  auto found = collect(root, [&](parser::Node& node) {
    auto* declarator = parser::nodeAs<parser::VariableDeclarator>(&node);
    return declarator && detail::name(declarator->name.get()) == name;
  });
  if (found.empty()) throw std::runtime_error("no variable " + name);
  return static_cast<parser::VariableDeclarator*>(found.front())->init;
}

// The function declarations of the internal program's class, in member order.
inline std::vector<parser::FunctionDeclaration*> helperFunctions(ConversionRun& run) {
  std::vector<parser::FunctionDeclaration*> functions;
  // The filter admits only function declarations, which is what makes the static_cast below valid.
  for (parser::Node* node :
       collect(run.internal(), [](parser::Node& n) { return n.nodeKind() == parser::NodeKind::FunctionDeclaration; })) {
    functions.push_back(static_cast<parser::FunctionDeclaration*>(node));
  }
  return functions;
}

}  // namespace kelv::frontend::testing
