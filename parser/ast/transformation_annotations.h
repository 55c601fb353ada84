/*
 * Declares the records that lowering passes hang on syntax tree nodes, and the free functions that
 * access them. A record type derives from the annotation base, carries its own key text and gets
 * its clone support from a macro. Passes share facts by writing a field on a node in one step and
 * reading it from the same node later. Apart from the parameter record, which is handed out by
 * pointer, reads return single field values.
 */
#pragma once
#include <memory>
#include <unordered_map>

#include "frontend/type/kelv_type.h"
#include "parser/ast/maybe.h"
#include "parser/ast/node.h"

// Records of the lowering passes.
namespace kelv::frontend::transformation_annotation {

using parser::AnnotationsHolder;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

struct ExpressionInfo : AnnotationsHolder::Annotation {
  // Each record type in this header has a different key text; a new record needs one of its own
  // too.
  static constexpr const char* key = "expression_info-ast_transformation";
  KELV_ANNOTATION_CLONE(ExpressionInfo)
  bool marked = false;
  bool flagB = false;
  // Stays empty until setExpressionValue runs, so a reader can tell that nothing was set.
  Maybe<SymbolPtr> value;
  Maybe<KelvType> type;
};

// Holds one symbol per generic parameter, plus a single symbol and two flags that are set
// independently of the entries.
struct FunctionInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "function_info-ast_transformation";
  KELV_ANNOTATION_CLONE(FunctionInfo)
  std::unordered_map<const parser::Node*, SymbolPtr> entries;  // by generic parameter node
  SymbolPtr value;
  bool flagA = false;
  bool flagB = false;
};

struct GenericParamInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "generic_param_info-ast_transformation";
  KELV_ANNOTATION_CLONE(GenericParamInfo)
  SymbolPtr value;
};

// The type is held directly, not in a Maybe: a none tag is what marks it as absent.
struct OrigMemberedExpressionInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "orig_membered_expression_info";
  KELV_ANNOTATION_CLONE(OrigMemberedExpressionInfo)
  KelvType type;
};

struct ParamInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "param_info-ast_transformation";
  KELV_ANNOTATION_CLONE(ParamInfo)
  SymbolPtr value;
  // Has a setter but no getter of its own; it is read through getParamInfo.
  bool flag = false;
};

void markExpression(parser::Node& node);
void unmarkExpression(parser::Node& node);
bool isExpressionMarked(const parser::Node& node);
void setExpressionInfoFlagB(parser::Node& node);
bool expressionInfoFlagB(const parser::Node& node);
// The symbol is taken by value and moved into the record, so a caller that is done with its
// pointer can move it in.
void setExpressionValue(parser::Node& node, SymbolPtr symbol);
Maybe<SymbolPtr> getExpressionValue(const parser::Node& node);
void setExpressionType(parser::Node& node, const KelvType& type);
Maybe<KelvType> getExpressionType(const parser::Node& node);

void storeFunctionInfoEntry(parser::Node& node, const parser::Node& genericParameter, const SymbolPtr& symbol);
// Entries are matched by node identity, not by the parameter's name.
SymbolPtr lookupFunctionInfoEntry(const parser::Node& node, const parser::Node& genericParameter);
void setFunctionInfoValue(parser::Node& node, const SymbolPtr& symbol);
SymbolPtr getFunctionInfoValue(const parser::Node& node);
void setFunctionInfoFlagA(parser::Node& node);
bool functionInfoFlagA(const parser::Node& node);
void setFunctionInfoFlagB(parser::Node& node);
bool functionInfoFlagB(const parser::Node& node);

void setGenericParamValue(parser::Node& node, const SymbolPtr& symbol);
SymbolPtr getGenericParamValue(const parser::Node& node);

void setOrigMemberedExpressionType(parser::Node& node, const KelvType& type);
// Gives the none type when nothing is recorded, so the result can be used without a null check.
KelvType getOrigMemberedExpressionType(const parser::Node& node);
bool hasOrigMemberedExpressionType(const parser::Node& node);

void setParamInfoValue(parser::Node& node, const SymbolPtr& symbol);
void setParamInfoFlag(parser::Node& node);
// Check for null before use: a node without this record has nothing to point to.
ParamInfo* getParamInfo(const parser::Node& node);

}  // namespace kelv::frontend::transformation_annotation
