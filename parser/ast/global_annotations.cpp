/*
 * Stores and reads the facts that the phases share about a node, each group of facts in one
 * annotation kept by the node's holder. Setters go through writeAnnotation, which creates the
 * annotation on first use and afterwards changes the one already there. Readers go through
 * readAnnotation, which creates nothing, and answer with a fallback when the node has no such
 * annotation. Owner class, parent methods, override links, function type and function flag share
 * one FunctionInfo, so setting one of them makes the record exist for the others, which then read
 * as their default values.
 */
#include "parser/ast/global_annotations.h"

#include "parser/ast/nodes.h"

namespace kelv::frontend::global_annotation {

using parser::readAnnotation;
using parser::writeAnnotation;

void setType(parser::Node& node, const KelvType& type) { writeAnnotation<TypeInfo>(node).type = type; }
void setType(parser::Node& node, KelvType&& type) { writeAnnotation<TypeInfo>(node).type = std::move(type); }

// Creates the annotation if the node has none; a stored type whose tag is not None is kept.
void setTypeIfNone(parser::Node& node, const KelvType& type) {
  auto& info = writeAnnotation<TypeInfo>(node);
  if (info.type.getTag() == KelvType::None) info.type = type;
}

void setSymbol(parser::Node& node, const SymbolPtr& symbol) { writeAnnotation<SymbolInfo>(node).symbol = symbol; }
void setSymbol(parser::INode& part, const SymbolPtr& symbol) { setSymbol(part.node(), symbol); }

// Null only when the node has no FunctionInfo. After setFunctionFlag alone the result is non-null
// but points to an empty SymbolPtr, which is why hasOwnerClass tests both levels.
const SymbolPtr* findOwnerClass(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info ? &info->ownerClass : nullptr;
}

bool hasOwnerClass(const parser::Node& node) {
  const auto* owner = findOwnerClass(node);
  return owner != nullptr && *owner != nullptr;
}

void setOwnerClass(parser::Node& node, const SymbolPtr& ownerClass) {
  writeAnnotation<FunctionInfo>(node).ownerClass = ownerClass;
}

void addParentMethod(parser::Node& node, SymbolPtr method) {
  writeAnnotation<FunctionInfo>(node).parentMethods.push_back(std::move(method));
}

// The fallback is static so that the returned reference outlives the call. A later addParentMethod
// on the node may reallocate the vector, so don't hold iterators across it.
const std::vector<SymbolPtr>& getParentMethods(const parser::Node& node) {
  static const std::vector<SymbolPtr> none;
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info ? info->parentMethods : none;
}

// The link is a plain pointer and keeps no symbol alive: the symbol must outlast every use of the
// list, including the lists of cloned nodes, which hold the same pointers.
void addOverrideLink(parser::Node& node, symbol_table::Symbol* method) {
  writeAnnotation<FunctionInfo>(node).overrideLinks.push_back(method);
}

const std::vector<symbol_table::Symbol*>& getOverrideLinks(const parser::Node& node) {
  static const std::vector<symbol_table::Symbol*> none;
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info ? info->overrideLinks : none;
}

void setFunctionType(parser::Node& node, const KelvType& type) {
  writeAnnotation<FunctionInfo>(node).functionType = type;
}

const KelvType& getFunctionType(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info ? info->functionType : KelvType::noneType();
}

void setFunctionFlag(parser::Node& node) { writeAnnotation<FunctionInfo>(node).functionFlag = true; }

bool getFunctionFlag(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info && info->functionFlag;
}

void setExpressionFlagA(parser::Node& node) { writeAnnotation<ExpressionInfo>(node).flagA = true; }
void setExpressionFlagB(parser::Node& node) { writeAnnotation<ExpressionInfo>(node).flagB = true; }

bool getExpressionFlagA(const parser::Node& node) {
  const auto* info = readAnnotation<ExpressionInfo>(node);
  return info && info->flagA;
}

bool getExpressionFlagB(const parser::Node& node) {
  const auto* info = readAnnotation<ExpressionInfo>(node);
  return info && info->flagB;
}

SymbolPtr getDeclarationInfo(const parser::Node& node) {
  const auto* info = readAnnotation<DeclarationInfo>(node);
  return info ? info->symbol : nullptr;
}

void setDeclarationInfo(parser::Node& node, SymbolPtr symbol) {
  writeAnnotation<DeclarationInfo>(node).symbol = std::move(symbol);
}

// Empty for another kind of node, for zero or several declarators, for a null declarator, and for
// a single declarator that has no declaration info.
SymbolPtr getSingleChildDeclarationInfo(const parser::Node& declaration) {
  const auto* variables = dynamic_cast<const parser::VariableDeclaration*>(&declaration);
  if (variables == nullptr || variables->declarations.size() != 1 || !variables->declarations[0]) return nullptr;
  return getDeclarationInfo(*variables->declarations[0]);
}

// 0 means that no kind was set, which works because the values of DescriptorNameKind start at 1.
std::uint32_t getNameKind(const parser::Node& node) {
  const auto* info = readAnnotation<NameKindInfo>(node);
  return info ? info->kind : 0;
}

void setNameKind(parser::Node& node, std::uint32_t kind) { writeAnnotation<NameKindInfo>(node).kind = kind; }

}  // namespace kelv::frontend::global_annotation
