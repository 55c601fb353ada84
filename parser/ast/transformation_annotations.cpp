/*
 * Reads and writes the records that lowering passes attach to syntax tree nodes. Each setter asks
 * writeAnnotation for the node's record of one type and changes a single field, so facts stored
 * earlier in the same record survive. Each getter goes through readAnnotation, which may yield
 * null, and most then answer with a default: false, an empty Maybe, a null symbol or the none
 * type. A caller therefore can't tell a missing record from one whose field was never set.
 */
#include "parser/ast/transformation_annotations.h"

namespace kelv::frontend::transformation_annotation {

using parser::readAnnotation;
using parser::writeAnnotation;

void markExpression(parser::Node& node) { writeAnnotation<ExpressionInfo>(node).marked = true; }
// Clears the mark but keeps the record, so a value or type stored for the expression remains.
void unmarkExpression(parser::Node& node) { writeAnnotation<ExpressionInfo>(node).marked = false; }

bool isExpressionMarked(const parser::Node& node) {
  const auto* info = readAnnotation<ExpressionInfo>(node);
  return info && info->marked;
}

void setExpressionInfoFlagB(parser::Node& node) { writeAnnotation<ExpressionInfo>(node).flagB = true; }

bool expressionInfoFlagB(const parser::Node& node) {
  const auto* info = readAnnotation<ExpressionInfo>(node);
  return info && info->flagB;
}

void setExpressionValue(parser::Node& node, SymbolPtr symbol) {
  writeAnnotation<ExpressionInfo>(node).value = std::move(symbol);
}

// Empty both when the node has no record and when the record exists only because of a mark, flag
// or type.
Maybe<SymbolPtr> getExpressionValue(const parser::Node& node) {
  const auto* info = readAnnotation<ExpressionInfo>(node);
  return info ? info->value : Maybe<SymbolPtr>();
}

void setExpressionType(parser::Node& node, const KelvType& type) {
  auto& info = writeAnnotation<ExpressionInfo>(node);
  // The old type is dropped before the new one is assigned; the other fields are left alone.
  info.type.reset();
  info.type = type;
}

Maybe<KelvType> getExpressionType(const parser::Node& node) {
  const auto* info = readAnnotation<ExpressionInfo>(node);
  return info ? info->type : Maybe<KelvType>();
}

void storeFunctionInfoEntry(parser::Node& node, const parser::Node& genericParameter, const SymbolPtr& symbol) {
  // The key is the address of the parameter node, so a second store for the same node replaces the
  // first symbol. The map does not own the node.
  writeAnnotation<FunctionInfo>(node).entries[&genericParameter] = symbol;
}

// The lookup must be given the very node used for storing; an equal copy at another address is not
// found. Null can mean no record, no entry, or an entry holding null.
SymbolPtr lookupFunctionInfoEntry(const parser::Node& node, const parser::Node& genericParameter) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  if (info == nullptr) return nullptr;
  auto it = info->entries.find(&genericParameter);
  return it == info->entries.end() ? nullptr : it->second;
}

void setFunctionInfoValue(parser::Node& node, const SymbolPtr& symbol) {
  writeAnnotation<FunctionInfo>(node).value = symbol;
}

SymbolPtr getFunctionInfoValue(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info ? info->value : nullptr;
}

void setFunctionInfoFlagA(parser::Node& node) { writeAnnotation<FunctionInfo>(node).flagA = true; }
void setFunctionInfoFlagB(parser::Node& node) { writeAnnotation<FunctionInfo>(node).flagB = true; }

bool functionInfoFlagA(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info && info->flagA;
}

bool functionInfoFlagB(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info && info->flagB;
}

void setGenericParamValue(parser::Node& node, const SymbolPtr& symbol) {
  writeAnnotation<GenericParamInfo>(node).value = symbol;
}

SymbolPtr getGenericParamValue(const parser::Node& node) {
  const auto* info = readAnnotation<GenericParamInfo>(node);
  return info ? info->value : nullptr;
}

void setOrigMemberedExpressionType(parser::Node& node, const KelvType& type) {
  writeAnnotation<OrigMemberedExpressionInfo>(node).type = type;
}

KelvType getOrigMemberedExpressionType(const parser::Node& node) {
  const auto* info = readAnnotation<OrigMemberedExpressionInfo>(node);
  return info ? info->type : KelvType::noneType();
}

// Storing the none type counts as having no type, so this can be false even after the setter has
// run.
bool hasOrigMemberedExpressionType(const parser::Node& node) {
  const auto* info = readAnnotation<OrigMemberedExpressionInfo>(node);
  return info && info->type.getTag() != KelvType::None;
}

void setParamInfoValue(parser::Node& node, const SymbolPtr& symbol) { writeAnnotation<ParamInfo>(node).value = symbol; }
void setParamInfoFlag(parser::Node& node) { writeAnnotation<ParamInfo>(node).flag = true; }
// Unlike the other getters, this hands out the record itself, or null. Changes made through the
// pointer affect the stored record directly, even though the node is const.
ParamInfo* getParamInfo(const parser::Node& node) { return readAnnotation<ParamInfo>(node); }

}  // namespace kelv::frontend::transformation_annotation
