/*
 * Answers questions about types, modifiers and class declarations for the flow checks. The type
 * queries look at what the type checker recorded on a node and, where they have a fallback, turn
 * to the written type and the symbol it names. Modifier queries pass through to the resolver after
 * finding the node that carries the modifiers. The class walk is a pair of mutually recursive
 * helpers that go through statement lists and call back for each class found.
 */
#include "frontend/flow/flow_facts.h"

#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::flow {

namespace {

using parser::NodeKind;

// The keyword flag must be set as well, so a type that merely has the same name as the keyword
// does not match.
bool isWrittenKeyword(const parser::Type* type, const char* keyword) {
  const auto* identifier = parser::nodeAs<parser::IdentifierType>(type);
  return identifier != nullptr && identifier->keyword && identifier->name == keyword;
}

// The type a declaration names: its written type node, the symbol that node names, and
// else the declared type behind a variable or parameter.
const parser::Type* declaredTypeNode(const parser::Node& declaration) {
  // A declarator takes its type from the enclosing declaration, so declarators of one declaration
  // share it.
  if (const auto* declarator = parser::nodeAs<parser::VariableDeclarator>(&declaration)) {
    const auto* parent = parser::nodeAs<parser::VariableDeclaration>(declarator->parent);
    return parent ? parent->type.get() : nullptr;
  }
  if (const auto* parameter = parser::nodeAs<parser::FormalParameter>(&declaration)) return parameter->type.get();
  return nullptr;
}

// Checks the kind and the node before following the symbol, so anything but an enumeration with a
// declaration gives null.
parser::EnumDeclaration* enumDeclarationOfSymbol(const symbol_table::Symbol* symbol) {
  if (!symbol || symbol->kind != symbol_table::EnumKind || !symbol->node) return nullptr;
  return parser::nodeAs<parser::EnumDeclaration>(parser::symbolNode(*symbol));
}

}  // namespace

// A variable's written type says nothing: `var` is written as `external` and stands for the
// type the checker infers. Only the recorded type counts.
bool isExternalDeclaration(const parser::VariableDeclaration& declaration) {
  const KelvType* type = global_annotation::findType(declaration);
  return type != nullptr && type->isExternal();
}

// A declarator whose parent is not a variable declaration is reported as not external.
bool isExternalDeclarator(const parser::VariableDeclarator& declarator) {
  const auto* declaration = parser::nodeAs<parser::VariableDeclaration>(declarator.parent);
  return declaration != nullptr && isExternalDeclaration(*declaration);
}

// Nodes other than function declarations and function expressions leave returnType null and give
// false, as does a function with no written return type.
bool mustReturnValue(const parser::Node& function) {
  const parser::Type* returnType = nullptr;
  if (const auto* declaration = parser::nodeAs<parser::FunctionDeclaration>(&function)) {
    returnType = declaration->returnType.get();
  } else if (const auto* expression = parser::nodeAs<parser::FunctionExpression>(&function)) {
    returnType = expression->returnType.get();
  }
  if (returnType == nullptr) return false;
  // The written forms are tested first, so `void` and external are recognised even when no type
  // was recorded.
  if (isWrittenKeyword(returnType, "void") || returnType->isExternalType()) return false;
  // A recorded type can still turn out external although it is not written so; without a recorded
  // type the written one is taken to require a value.
  if (const KelvType* type = global_annotation::findType(*returnType)) return !type->isExternal();
  return true;
}

Modifiers declarationModifiers(const ModifiersResolver& resolver, const parser::Node& declaration) {
  const parser::Node* written = &declaration;
  // Modifiers sit two levels up, on the statement around the declaration. If either parent is
  // missing, the declarator itself is asked.
  if (declaration.kind == NodeKind::VariableDeclarator && declaration.parent && declaration.parent->parent) {
    written = declaration.parent->parent;
  }
  // The resolver already applies the implied modifiers (virtual for override, final and
  // abstract; abstract and virtual for bodiless interface methods).
  return resolver.getModifiers(*written);
}

Modifiers symbolModifiers(const ModifiersResolver& resolver, const symbol_table::Symbol& symbol) {
  return resolver.getSymbolModifiers(symbol);
}

parser::EnumDeclaration* enumerationOf(parser::Node& expression) {
  if (const KelvType* type = global_annotation::findType(expression)) {
    if (type->getTag() == KelvType::Enum) return enumDeclarationOfSymbol(type->getSymbol().get());
    // A recorded type other than None is final: the written type is not consulted against it, and
    // the expression is no enumeration value.
    if (type->getTag() != KelvType::None) return nullptr;
  }
  // Without a recorded type: a variable or parameter whose written type names an enumeration.
  const auto& symbol = global_annotation::getSymbol(*stripGroupExpressions(&expression));
  const parser::Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
  const parser::Type* type = declaration ? declaredTypeNode(*declaration) : nullptr;
  return type ? enumDeclarationOfSymbol(global_annotation::getSymbol(*type).get()) : nullptr;
}

bool isExactExceptionType(const StdlibSymbols* stdlib, const parser::Type& type) {
  // Without the standard library the name alone proves nothing, since a program could declare a
  // class of that name itself.
  if (!stdlib || !stdlib->hasStandardLibrary()) return false;
  const auto& symbol = global_annotation::getSymbol(type);
  return symbol && symbol->kind == symbol_table::ClassKind && symbol->name == "System.Exception";
}

namespace {

// Declared ahead because forEachClassAt and forEachClassIn call each other.
void forEachClassIn(std::vector<std::unique_ptr<parser::Statement>>& statements, bool intoClasses,
                    const std::function<void(parser::ClassDeclaration&)>& visit);

// Handles one statement. Modules are always entered, class bodies only when intoClasses is set,
// and other kinds end the descent, which keeps function bodies out of the walk.
void forEachClassAt(parser::Node* statement, bool intoClasses,
                    const std::function<void(parser::ClassDeclaration&)>& visit) {
  // Modifier wrappers hide the declaration's own kind, so they must come off before the switch.
  statement = stripStatementModifiers(statement);
  if (!statement) return;
  switch (statement->nodeKind()) {
    case parser::NodeKind::ModuleDeclaration:
      forEachClassIn(parser::nodeCast<parser::ModuleDeclaration>(statement)->body, intoClasses, visit);
      break;
    case parser::NodeKind::ClassDeclaration: {
      auto* declaration = parser::nodeCast<parser::ClassDeclaration>(statement);
      // Visiting before descending gives the outer class first, then the classes in its body.
      visit(*declaration);
      if (intoClasses) forEachClassIn(declaration->body, intoClasses, visit);
      break;
    }
    // The readings of an ambiguous statement are looked into as a whole-tree walk would.
    case parser::NodeKind::GlrForkStatement:
      // Each reading is walked in turn, so a class that occurs in two of them is visited twice.
      forEachClassIn(parser::nodeCast<parser::GlrForkStatement>(statement)->cases, intoClasses, visit);
      break;
    default:
      break;
  }
}

void forEachClassIn(std::vector<std::unique_ptr<parser::Statement>>& statements, bool intoClasses,
                    const std::function<void(parser::ClassDeclaration&)>& visit) {
  for (auto& statement : statements) forEachClassAt(statement.get(), intoClasses, visit);
}

}  // namespace

void forEachClassDeclaration(parser::Program& program, bool intoClasses,
                             const std::function<void(parser::ClassDeclaration&)>& visit) {
  forEachClassIn(program.body, intoClasses, visit);
}

}  // namespace kelv::frontend::flow
