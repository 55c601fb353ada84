/*
 * Turns type nodes and declarations into text, and resolves dotted names to symbols. Types are
 * printed by a visitor that appends to one string as it recurses; the signature functions combine
 * that text with names and parameters. Name resolution works in two steps: the first part is
 * looked up from the node's scope, then the whole dotted name, rebuilt by climbing the parents, is
 * resolved against the symbol found. Parent links and scopes must therefore be in place before
 * names are resolved.
 */
#include "parser/ast/type_printer.h"

#include "common/string_utils.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::parser {
namespace {

// When the index list is present it alone decides, so an empty list means that no parameter is
// variadic. The single index is consulted only without a list.
bool isVariadicCallbackParameter(const CallbackType& callback, std::size_t position) {
  if (callback.variadicIndexes) {
    for (auto index : *callback.variadicIndexes) {
      if (index == position) return true;
    }
    return false;
  }
  // The comparison is signed, so a negative index matches no position.
  return static_cast<std::int64_t>(position) == callback.variadicIndex;
}

// Node kinds without an override here inherit an empty visit and print nothing.
class TypePrinter : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;
  explicit TypePrinter(std::string& output) : text(output) {}

  void visit(IdentifierType& node) override { text += node.name; }

  // The base is printed first, so a nested a.b.C comes out from left to right. Without a member
  // the text ends in the dot.
  void visit(MemberedType& node) override {
    visitChildNode(node.base.get());
    text += ".";
    if (node.member) text += node.member->name;
  }

  void visit(ArrayType& node) override {
    visitChildNode(node.elementType.get());
    // One pair of brackets per dimension: an int element with 2 dimensions gives int[][].
    text += common::repeatString("[]", node.dimensions);
  }

  void visit(NullableType& node) override {
    visitChildNode(node.type.get());
    text += "?";
  }

  void visit(ExistentType& node) override {
    visitChildNode(node.type.get());
    text += "+";
  }

  void visit(GenericInstantiationType& node) override {
    visitChildNode(node.base.get());
    text += "<";
    for (std::size_t i = 0; i < node.genericArguments.size(); ++i) {
      // Type arguments are joined by a bare comma, as in Map<string,int>, while callback
      // parameters get a comma and a space.
      if (i > 0) text += ",";
      visitChildNode(node.genericArguments[i].get());
    }
    text += ">";
  }

  // The return type leads, followed by the parameters with optional names, for example void(int a,
  // ...string).
  void visit(CallbackType& node) override {
    visitChildNode(node.returnType.get());
    text += "(";
    for (std::size_t i = 0; i < node.cbParams.size(); ++i) {
      if (i > 0) text += ", ";
      if (isVariadicCallbackParameter(node, i)) text += "...";
      visitChildNode(node.cbParams[i].get());
      // The name list may be shorter than the parameter list or hold nulls; such parameters are
      // printed by type alone.
      if (i < node.paramNames.size() && node.paramNames[i]) text += " " + node.paramNames[i]->name;
    }
    text += ")";
  }

 private:
  // Refers to the caller's string, which must outlive the printer.
  std::string& text;
};

// Looks through generic instantiations only: List<int> yields the identifier List, while an array,
// nullable or membered type leaves the result null.
class BaseIdGetter : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;
  void visit(IdentifierType& node) override { result = &node; }
  void visit(GenericInstantiationType& node) override { visitChildNode(node.base.get()); }

  IdentifierType* result = nullptr;
};

}  // namespace

std::string typeToString(Type& type) {
  std::string text;
  TypePrinter printer(text);
  type.accept(printer);
  return text;
}

IdentifierType* baseIdentifierType(Type& type) {
  BaseIdGetter getter;
  type.accept(getter);
  return getter.result;
}

std::shared_ptr<symbol_table::Symbol> lookupNamedSymbol(Named& named, std::uint32_t flags) {
  // The node holds its scope weakly; if the scope is gone or was never set, the lookup gives null.
  auto scope = named.node().scope.lock();
  if (!scope) return nullptr;
  // Only the first part of a dotted name is looked up here. The flags are not used at this step
  // and matter only when the rest is resolved.
  auto found = symbol_table::lookupQualified(scope, named.name, 0);
  return found ? frontend::resolveDottedName(named, found, flags) : nullptr;
}

// The symbol passed in must be the one for the first part of the name; this only tells whether the
// rest resolves from it.
bool hasQualifiedTypeName(Named& named, const std::shared_ptr<symbol_table::Symbol>& symbol, std::uint32_t flags) {
  return frontend::resolveDottedName(named, symbol, flags) != nullptr;
}

}  // namespace kelv::parser

namespace kelv::frontend {

using namespace parser;

std::string parameterText(Parameter& parameter) {
  // Modifiers can be nested, so the recursion unwraps them until it meets the formal parameter. A
  // modifier around nothing gives an empty text.
  if (auto* modifier = dynamic_cast<ParameterModifier*>(&parameter))
    return modifier->modified ? parameterText(*modifier->modified) : std::string();
  // The cast is unchecked: a parameter that is not a modifier must be a FormalParameter.
  auto& formal = static_cast<FormalParameter&>(parameter);
  std::string text = formal.variadic ? "..." : "";
  if (formal.type) text += typeToString(*formal.type);
  return text;
}

namespace {
// Builds text such as int f(string a, ...int b). The space after the return type appears only if
// there is both a type and a name, so an anonymous function reads int(string a).
std::string signatureWith(const std::string& name, Type* returnType, std::vector<std::unique_ptr<Parameter>>& params,
                          bool withNames) {
  std::string text = returnType ? typeToString(*returnType) : std::string();
  if (!name.empty()) {
    if (!text.empty()) text += " ";
    text += name;
  }
  text += "(";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) text += ", ";
    text += parameterText(*params[i]);
    // The name sits on the formal parameter beneath the modifiers, so they are stripped to reach
    // it; parameterText has already added the type.
    auto* formal = dynamic_cast<FormalParameter*>(stripParameterModifiers(params[i].get()));
    if (withNames && formal != nullptr && formal->name) text += " " + formal->name->name;
  }
  return text + ")";
}
}  // namespace

std::string signatureText(const std::string& name, Type* returnType, std::vector<std::unique_ptr<Parameter>>& params) {
  return signatureWith(name, returnType, params, true);
}

namespace {
// The name of the symbol the written name denotes in the declaration's own scope.
std::string declaredName(const Node& declaration, const std::string& written) {
  // The symbol's own name can differ from the written one and takes precedence. The written name
  // is the fallback when the scope is gone or does not hold it.
  if (auto scope = declaration.scope.lock()) {
    if (auto symbol = scope->find(written)) return symbol->name;
  }
  return written;
}
}  // namespace

std::string constructorSignatureText(ConstructorDeclaration& constructor) {
  // Climbs to the nearest enclosing class, passing over whatever nodes lie between it and the
  // constructor.
  Node* node = constructor.parent;
  while (node != nullptr && node->kind != NodeKind::ClassDeclaration) node = node->parent;
  auto* klass = nodeCast<ClassDeclaration>(node);
  const std::string written = klass && klass->name ? klass->name->name : std::string();
  const std::string name = klass ? declaredName(*klass, written) : written;
  // Two constructors differ by their parameter types alone: names would only hide that.
  return signatureWith(name, nullptr, constructor.params, false);
}

std::string functionSignatureText(FunctionDeclaration& function) {
  const std::string written = function.name ? function.name->name : std::string();
  return signatureText(declaredName(function, written), function.returnType.get(), function.params);
}

// The written name is used as it stands, without the scope lookup made for function declarations.
std::string functionExpressionSignatureText(FunctionExpression& function) {
  return signatureText(function.name ? function.name->name : std::string(), function.returnType.get(), function.params);
}

// Starts at the leftmost identifier and climbs, adding one member per MemberedType: from a in
// a.b.C the text grows from a to a.b to a.b.C.
std::string qualifiedMemberedTypeName(IdentifierType& type) {
  std::string text = type.name;
  for (Node* ancestor = type.parent; ancestor != nullptr; ancestor = ancestor->parent) {
    // Type arguments add nothing to the name, so A<int>.B still becomes A.B.
    if (ancestor->kind == NodeKind::GenericInstantiationType) continue;
    auto* membered = nodeAs<MemberedType>(ancestor);
    if (!membered) break;
    // Appended in place: a temporary per part costs an allocation once the text is long.
    text += '.';
    if (membered->member) text += membered->member->name.str();
  }
  return text;
}

std::string qualifiedTypeNameOfType(Named& named) {
  Node& node = named.node();
  // A name in a type climbs through membered types; a name in an expression climbs through member
  // expressions instead.
  if (auto* type = nodeAs<IdentifierType>(&node)) return qualifiedMemberedTypeName(*type);
  std::string text = named.name;
  for (auto* member = nodeAs<MemberExpression>(node.parent); member != nullptr;
       member = nodeAs<MemberExpression>(member->parent)) {
    // The name ends at the first computed access: starting at a, a.b[c].d gives a.b.
    if (member->computed) break;
    auto* property = nodeAs<Identifier>(member->property.get());
    if (!property) break;
    text += '.';
    text += property->name.str();
  }
  return text;
}

std::shared_ptr<symbol_table::Symbol> resolveDottedName(Named& named,
                                                        const std::shared_ptr<symbol_table::Symbol>& symbol,
                                                        std::uint32_t flags) {
  if (!symbol) return nullptr;
  const std::string dotted = qualifiedTypeNameOfType(named);
  // A name without a dot is already resolved. An external symbol is also returned as it is,
  // without checking that the remaining parts exist.
  if (dotted.find('.') == std::string::npos || symbol->isExternal()) return symbol;
  using symbol_table::SymbolKind;
  // The lowest flag bit selects how a module is searched: set, it is treated like a class and its
  // members are walked; clear, its member scope is asked.
  const bool memberLookup = symbol->kind == SymbolKind::ClassKind || symbol->kind == SymbolKind::InterfaceKind ||
                            symbol->kind == SymbolKind::EnumKind ||
                            (symbol->kind == SymbolKind::ModuleKind && (flags & 1) != 0);
  auto* membered = symbol_table::asMembered(symbol.get());
  // A symbol that can't hold members can't resolve the rest of a dotted name.
  if (membered == nullptr) return nullptr;
  if (symbol->kind == SymbolKind::ModuleKind && (flags & 1) == 0)
    return membered->memberScope ? membered->memberScope->lookup(dotted, 0) : nullptr;
  // Both searches receive the full dotted text, first part included. A membered symbol of another
  // kind resolves to null.
  return memberLookup ? membered->findQualifiedMember(dotted) : nullptr;
}

}  // namespace kelv::frontend
