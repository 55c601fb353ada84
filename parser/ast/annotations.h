/*
 * Declares the records that can be attached to a syntax tree node and the functions that write and
 * read them. Each record derives from AnnotationsHolder::Annotation and is found on a node by its
 * static key, so a node holds at most one record of a kind. Independent facts share a record,
 * which means that its presence alone does not tell which of them were set; the member values do.
 * Callers normally use the free functions and not the structs, because some setters update more
 * than one place.
 */
#pragma once
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "frontend/type/kelv_type.h"
#include "parser/ast/node.h"

// Facts of the front-end phases, the type checker and the type model.
namespace kelv::frontend::annotation {

using parser::AnnotationsHolder;

// One record for all facts about a function, each written by its own setter. The flags start as
// false, so a record made for one fact leaves the others reading as unset.
struct FunctionInfo : AnnotationsHolder::Annotation {
  // Annotations are looked up by this text, so it must differ from the key of every other record
  // type.
  static constexpr const char* key = "func-info";
  KELV_ANNOTATION_CLONE(FunctionInfo)
  bool typeCheckerMark = false;
  bool internal = false;
  bool native = false;
  bool forceInline = false;
  // Separate from forceInline: neither setter touches the other flag, so both can be true.
  bool conditionalInline = false;
  bool noGenericRttiParams = false;
  bool pureSetConstructor = false;
  bool dontCauseSplit = false;
  // An empty set and a missing record look the same to getFunctionInfoSet() and
  // functionInfoSetContains().
  std::unordered_set<std::uint64_t> typeIds;
  // Tag None stands for "not recorded" and sends getFunctionReturnType() to the node's global
  // type.
  KelvType returnType;
};

// Independent flags that may be combined on one node. Raise them through the mark functions, since
// for some of them the struct is only half of the record.
struct NodeInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "node-info";
  KELV_ANNOTATION_CLONE(NodeInfo)
  bool directive = false;
  bool unsafeCast = false;
  bool allowPrivate = false;
  bool dceFlag = false;
  // An alias of `this` standing for `super`: its members are the base class's.
  bool superAlias = false;
};

// Holds a link to a node, whereas type_annotation::ClassInfo holds a type. The keys differ, so one
// node can carry both.
struct ClassInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "class-info";
  KELV_ANNOTATION_CLONE(ClassInfo)
  parser::Node* generatedDeclaration = nullptr;
};

// The two pairs are set by separate calls but live in one record, so either may still hold default
// types when the other is filled.
struct BinExprInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "bin-expr-info";
  KELV_ANNOTATION_CLONE(BinExprInfo)
  std::pair<KelvType, KelvType> operandTypes;
  // hasBinExprInfo() looks at second of this pair and never at operandTypes.
  std::pair<KelvType, KelvType> resultTypes;
};

// Kept under its own key, apart from BinExprInfo, so a node can have an operator type without
// operand or result types.
struct OperatorInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "operator-info";
  KELV_ANNOTATION_CLONE(OperatorInfo)
  KelvType type;
};

// Belongs to a single declarator and not to the whole declaration; getDeclarationInfo() looks it
// up on the declarator.
struct DeclarationInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "declaration-node-info";
  KELV_ANNOTATION_CLONE(DeclarationInfo)
  bool keep = false;
};

// Shares its name but not its key with tc_annotation::ExpressionInfo, so setting flag here changes
// nothing there.
struct ExpressionInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "expression-info";
  KELV_ANNOTATION_CLONE(ExpressionInfo)
  bool flag = false;
};

// The module is referred to and not owned: it must outlive every use of the pointer.
struct ModuleInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "module-info";
  KELV_ANNOTATION_CLONE(ModuleInfo)
  parser::ModuleDeclaration* module = nullptr;
};

// Do not keep the reference while annotations are copied onto the node:
// AnnotationsHolder::copyAnnotationsFrom() destroys a record that it replaces.
FunctionInfo& getOrCreateFunctionInfo(parser::Node& node);
void setInternal(parser::Node& node);
void setNative(parser::Node& node);  // also forces inlining
void setForceInline(parser::Node& node);
void setConditionalInline(parser::Node& node);
void setNoGenericRttiParams(parser::Node& node);
void setPureSetConstructor(parser::Node& node);
void setDontCauseSplit(parser::Node& node);
void clearInternal(parser::Node& node);
void clearNative(parser::Node& node);
void setTypeCheckerMark(parser::Node& node);  // also sets the global function flag
bool isInternal(const parser::Node& node);
bool isNative(const parser::Node& node);
bool isForceInline(const parser::Node& node);
bool isConditionalInline(const parser::Node& node);
bool hasNoGenericRttiParams(const parser::Node& node);
bool isPureSetConstructor(const parser::Node& node);
bool isDontCauseSplit(const parser::Node& node);
bool getTypeCheckerMark(const parser::Node& node);
// The result may be the shared empty set, so its address says nothing about the node.
const std::unordered_set<std::uint64_t>& getFunctionInfoSet(const parser::Node& node);
bool functionInfoSetContains(std::uint64_t typeId, const parser::Node& node);
void setFunctionReturnType(parser::Node& node, const KelvType& type);
// False also when a FunctionInfo exists but its type has tag None.
bool hasFunctionReturnType(const parser::Node& node);
// The recorded return type, else the node's global type.
KelvType getFunctionReturnType(const parser::Node& node);

void markDirectiveNode(parser::Node& node);
// These three also set flag A of the global expression info.
void markUnsafeCast(parser::Node& call);
void markAllowPrivate(parser::Node& call);
void markDceFlag(parser::Node& call);
bool isDirectiveNode(const parser::Node& node);
bool isUnsafeCast(const parser::Node& node);
bool isAllowPrivate(const parser::Node& node);
bool isDceFlag(const parser::Node& node);
// Touches NodeInfo only; no phase flag goes with it.
void markSuperAlias(parser::Node& node);
bool isSuperAlias(const parser::Node& node);

void setClassInfoPointer(parser::Node& node, parser::Node* generatedDeclaration);
parser::Node* getClassInfoPointer(const parser::Node& node);

// Both store their arguments swapped: the pair's first member receives the second type.
void setBinExprOperandTypes(parser::Node& node, const KelvType& x, const KelvType& y);
void setBinExprResultTypes(parser::Node& node, const KelvType& x, const KelvType& y);
// Null means that the node has no BinExprInfo at all. A pair that was never set is still returned,
// with default types in it.
const std::pair<KelvType, KelvType>* getBinExprOperandTypes(const parser::Node& node);
const std::pair<KelvType, KelvType>* getBinExprResultTypes(const parser::Node& node);
bool hasBinExprInfo(const parser::Node& node);

void setOperatorInfoType(parser::Node& node, const KelvType& type);
const KelvType& getOperatorInfoType(const parser::Node& node);

// No function here lowers keep again, so the mark stays once set.
void getOrCreateDeclarationInfo(parser::Node& node);  // keep := true
bool getDeclarationInfoFlag(const parser::Node& node);
// True when the declaration has exactly one declarator and that one is kept.
bool getDeclarationInfo(const parser::VariableDeclaration& declaration);

void getOrCreateExpressionInfo(parser::Node& node);  // flag := true
bool getExpressionInfoFlag(const parser::Node& node);

void setModuleInfoValue(parser::Node& node, parser::ModuleDeclaration* module);
// The node must carry a ModuleInfo.
parser::ModuleDeclaration* getModuleInfoValue(const parser::Node& node);

}  // namespace kelv::frontend::annotation

namespace kelv::frontend::tc_annotation {

// Separate from annotation::ExpressionInfo, with its own key, so a node may carry both. Its two
// flags are independent of each other.
struct ExpressionInfo : parser::AnnotationsHolder::Annotation {
  static constexpr const char* key = "tc_expression_info";
  KELV_ANNOTATION_CLONE(ExpressionInfo)
  bool instantiationDeferred = false;
  bool variadicArrayArgument = false;
};

// Null when the node has no record; otherwise the live record and not a copy.
ExpressionInfo* getExpressionInfo(const parser::Node& node);
// Raises the insert error when the node already has one.
void insertExpressionInfo(parser::Node& node);
bool isInstantiationDeferred(const parser::Node& node);
bool isVariadicArrayArgument(const parser::Node& node);
void markInstantiationDeferred(parser::Node& node);
void markVariadicArrayArgument(parser::Node& node);
// Leaves the record on the node, so insertExpressionInfo() still raises its error afterwards.
void clearInstantiationDeferred(parser::Node& node);

}  // namespace kelv::frontend::tc_annotation

namespace kelv::frontend::type_annotation {

// Holds the type alone; the link to a generated declaration is in annotation::ClassInfo.
struct ClassInfo : parser::AnnotationsHolder::Annotation {
  static constexpr const char* key = "class_info-type";
  KELV_ANNOTATION_CLONE(ClassInfo)
  KelvType type;
};

KelvType getClassType(const parser::Node& node);
// Works with or without an earlier insertClassInfo(), and a second call overwrites the type.
void setClassType(parser::Node& node, const KelvType& type);
// Raises the insert error when the node already has this record, for instance after
// setClassType().
void insertClassInfo(parser::Node& node);

}  // namespace kelv::frontend::type_annotation
