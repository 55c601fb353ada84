// Dotted names, literal values and locations of nodes.
#include <limits>
#include <stdexcept>

#include "common/internal_error.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/text_helpers.h"
#include "parser/ast/type_printer.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::parser {

common::SourceLocation nodeLocation(const Node& node) { return node.locationValue(); }

bool hasNoLocation(const Node& node) { return node.hasNoUserLocation(); }

namespace {

// Moves only the start; the end stays that of the given location. A null node supplies the start
// of the empty location, so callers that may find no modifier test for that first.
common::SourceLocation withStartOf(common::SourceLocation location, const Node* from) {
  const common::SourceLocation start = from ? from->locationValue() : emptyLocation();
  location.startLine = start.startLine;
  location.startColumn = start.startColumn;
  return location;
}

template <typename M>
M* parentOfKind(Node* node, NodeKind kind) {
  // Looks at the direct parent only, and the kind test is what makes the static_cast valid.
  Node* parent = node ? node->parent : nullptr;
  return parent && parent->kind == kind ? static_cast<M*>(parent) : nullptr;
}

// The nearest (or outermost) modifier of the chain above the node that the predicate accepts.
template <typename M, typename Accept>
M* chainModifier(Node* node, NodeKind kind, bool outermost, Accept accept) {
  M* found = nullptr;
  // The climb ends at the first parent of another kind, while a modifier the predicate rejects is
  // merely passed over. With modifiers A around B around the node, both accepted, the outermost
  // search returns A and the nearest one B.
  for (M* above = parentOfKind<M>(node, kind); above != nullptr; above = parentOfKind<M>(above, kind)) {
    if (!accept(*above)) continue;
    found = above;
    if (!outermost) break;
  }
  return found;
}

}  // namespace

common::SourceLocation locationWithModifiers(Node* node, const std::set<std::uint32_t>& modifiers) {
  common::SourceLocation location = node ? node->locationValue() : emptyLocation();
  auto* found = chainModifier<StatementModifier>(
      node, NodeKind::StatementModifier, true, [&](StatementModifier& m) { return modifiers.count(m.modifier) != 0; });
  // The range starts at the outermost listed modifier, so unlisted ones further in are covered as
  // well.
  return found ? withStartOf(location, found) : location;
}

common::SourceLocation locationOfOutermostModifier(Node* node) {
  common::SourceLocation location = node ? node->locationValue() : emptyLocation();
  // Only the access modifier counts here: other modifiers standing outside it do not widen the
  // range.
  StatementModifier* access = accessModifierNode(node);
  return access ? withStartOf(location, access) : location;
}

common::SourceLocation locationSpanningModifiers(Node* node) {
  // Without a location of its own the node gets the empty one, rather than a range with a
  // modifier's start and no real end.
  if (node == nullptr || !node->location) return emptyLocation();
  auto* outermost = chainModifier<StatementModifier>(node, NodeKind::StatementModifier, true,
                                                     [](StatementModifier&) { return true; });
  return outermost ? withStartOf(node->locationValue(), outermost) : node->locationValue();
}

common::SourceLocation locationOfModifier(Node* node, std::uint32_t modifier) {
  if (node == nullptr || !node->location) return emptyLocation();
  // The search result is used unchecked, so the modifier has to be present for the start to mean
  // anything.
  return withStartOf(node->locationValue(), findModifier(node, modifier));
}

common::SourceLocation locationOfParameterModifier(Node* node, std::uint32_t modifier) {
  if (node == nullptr || !node->location) return emptyLocation();
  auto* found = chainModifier<ParameterModifier>(node, NodeKind::ParameterModifier, false,
                                                 [&](ParameterModifier& m) { return m.modifier == modifier; });
  return withStartOf(node->locationValue(), found);
}

common::SourceLocation locationOfModifierOrNode(Node* node, std::uint32_t modifier) {
  if (node == nullptr || !node->location) return emptyLocation();
  Node* chainHolder = node;
  Node* parent = node->parent;
  // Modifiers wrap the whole statement, so for a declarator the search starts two levels up, at
  // the variable statement. A declaration with no such statement around it is itself the starting
  // point. The end of the result is still the declarator's.
  if (parent && parent->parent && parent->parent->kind == NodeKind::VariableStatement) {
    chainHolder = parent->parent;
  } else if (parent && parent->kind == NodeKind::VariableDeclaration) {
    chainHolder = parent;
  }
  return withStartOf(node->locationValue(), findModifier(chainHolder, modifier));
}

std::deque<std::shared_ptr<symbol_table::Symbol>> collectEnclosingDeclarations(
    const std::shared_ptr<symbol_table::Symbol>& symbol) {
  // Grows at the front: the outermost declaration ends up first and the given symbol last.
  std::deque<std::shared_ptr<symbol_table::Symbol>> chain{symbol};
  Node* node = symbolNode(symbol);
  while (node != nullptr) {
    // Steps from a declarator past its variable declaration, so the search goes on from what
    // surrounds that declaration. The grandparent can be null, hence the test on the next line.
    if (node->kind == NodeKind::VariableDeclarator && node->parent) node = node->parent->parent;
    Node* declaration = node ? findEnclosingDeclaration(node) : nullptr;
    if (declaration == nullptr) break;
    if (Structure* structure = asStructure(*declaration)) {
      chain.push_front(frontend::getDeclarationSymbol(*structure));
    } else if (auto* module = nodeAs<ModuleDeclaration>(declaration);
               module && readAnnotation<frontend::annotation::ModuleInfo>(*declaration) != nullptr) {
      chain.push_front(frontend::getModuleInfoSymbol(*module));
    } else {
      // Without module information (modules not merged yet, a function around a local)
      // the declaration's own symbol stands in.
      chain.push_front(frontend::DeclIdGetter::getDeclId(*declaration));
    }
    node = declaration;
  }
  return chain;
}

// Keeps both forms in step: value holds the plain text and raw the escaped source form,
// single-quoted whatever quotes the literal had before.
void setStringLiteralText(StringLiteral& literal, const std::string& value) {
  literal.value = value;
  literal.raw = "'" + escapeJsStringLiteral(value) + "'";
}

}  // namespace kelv::parser

namespace kelv::frontend {

using namespace parser;

namespace {
// Recurses into both sides of a member access: a.b.c is (a.b).c, so the object yields "a.b" and
// the property adds ".c". Computed access such as a[b], a call or any other kind raises the
// caller's error, however deep it sits.
std::string dottedName(Node& node, bool allowThis, const diag::InternalError& error) {
  if (auto* identifier = nodeAs<Identifier>(&node)) return identifier->name;
  if (allowThis && node.kind == NodeKind::ThisExpression) return "this";
  if (auto* member = nodeAs<MemberExpression>(&node)) {
    if (!member->computed && member->object && member->property)
      return dottedName(*member->object, allowThis, error) + "." + dottedName(*member->property, allowThis, error);
  }
  common::throwInternalError(error);
}
}  // namespace

std::string getDottedName(Node& expression) { return dottedName(expression, false, diag::InvalidIdentifier); }
std::string getExpressionFqn(Node& expression) { return dottedName(expression, true, diag::InvalidMemberExpression); }

std::string getExpressionName(Node& expression) {
  if (auto* identifier = nodeAs<Identifier>(&expression)) return identifier->name;
  return getExpressionFqn(expression);
}

std::string getIdentifierName(Node& named) {
  // A cross cast: the name lives in a mixin beside Node, and a node without that mixin gives an
  // empty string.
  auto* part = dynamic_cast<Named*>(&named);
  return part ? part->name : std::string();
}

std::string typeNodeToString(Type& type) { return typeToString(type); }

// Without a dot, find returns npos and substr takes the whole name: "a.b.c" gives "a", and "a"
// gives "a".
std::string fqnFirstPart(const std::string& name) { return name.substr(0, name.find('.')); }

std::string fqnLastPart(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string fqnPrefix(const std::string& name) {
  const auto dot = name.rfind('.');
  // An undotted name has an empty prefix, though fqnLastPart returns it whole; "a.b.c" gives
  // "a.b".
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

bool isQualifiedBy(std::string_view prefix, std::string_view name) {
  // The size test comes first because it keeps the index of the dot in range. The dot test rejects
  // a mere common beginning: "Sys" does not qualify "System.IO".
  return name.size() >= prefix.size() + 3 && name.compare(0, prefix.size(), prefix) == 0 && name[prefix.size()] == '.';
}

std::optional<std::int64_t> getIntegerLiteralValue(Node& expression) {
  if (auto* unary = nodeAs<UnaryExpression>(&expression)) {
    if (!unary->argument) return std::nullopt;
    // Recursion lets signs nest: for - -5 the inner call yields -5 and the outer one 5. A failure
    // further down passes through as no value.
    auto value = getIntegerLiteralValue(*unary->argument);
    if (value && unary->op == UnaryExpression::Minus) {
      // The smallest 64-bit value has no positive counterpart, and overflow in signed negation is
      // undefined behaviour.
      if (*value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
      return -*value;
    }
    return value;
  }
  auto* literal = nodeAs<NumericLiteral>(&expression);
  if (!literal) return std::nullopt;
  // stoll reports failure by throwing: invalid_argument when no number can be read, out_of_range
  // when it does not fit, as with 9223372036854775808, one above the maximum. Both become an empty
  // result, so callers have a single case to handle.
  try {
    return std::stoll(literal->value);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

}  // namespace kelv::frontend
