/*
 * Records facts about syntax tree nodes as annotations on the nodes themselves and reads them
 * back. Setters take a record from writeAnnotation and change a member of it; getters go through
 * readAnnotation, which gives null for a node without the record, and mostly turn that into a
 * neutral answer such as false or the None type. Some markers also update phase_flags, so those
 * facts live in two places and should be set through the functions here. ExpressionInfo and
 * ClassInfo each exist in two namespaces, and the enclosing namespace decides which record a
 * function touches.
 */
#include "parser/ast/annotations.h"

#include <cassert>

#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/phase_flags.h"

namespace kelv::frontend::annotation {

using parser::readAnnotation;
using parser::writeAnnotation;

namespace {
// The pointer to member lets one template serve the flags of different record types. A node
// without the record answers false, just like a node whose flag was never raised.
template <typename C>
bool readFlag(const parser::Node& node, bool C::*flag) {
  const auto* info = readAnnotation<C>(node);
  return info && info->*flag;
}
}  // namespace

// Several members can be changed through the one reference, as setNative() does. typeIds has no
// setter of its own, so this is the way to write to it.
FunctionInfo& getOrCreateFunctionInfo(parser::Node& node) { return writeAnnotation<FunctionInfo>(node); }

void setInternal(parser::Node& node) { getOrCreateFunctionInfo(node).internal = true; }
void setNative(parser::Node& node) {
  auto& info = getOrCreateFunctionInfo(node);
  info.native = true;
  info.forceInline = true;
}
void setForceInline(parser::Node& node) { getOrCreateFunctionInfo(node).forceInline = true; }
void setConditionalInline(parser::Node& node) { getOrCreateFunctionInfo(node).conditionalInline = true; }
void setNoGenericRttiParams(parser::Node& node) { getOrCreateFunctionInfo(node).noGenericRttiParams = true; }
void setPureSetConstructor(parser::Node& node) { getOrCreateFunctionInfo(node).pureSetConstructor = true; }
void setDontCauseSplit(parser::Node& node) { getOrCreateFunctionInfo(node).dontCauseSplit = true; }
void clearInternal(parser::Node& node) { getOrCreateFunctionInfo(node).internal = false; }
// Lowers native alone: after setNative() and then clearNative(), isForceInline() still returns
// true.
void clearNative(parser::Node& node) { getOrCreateFunctionInfo(node).native = false; }

// The mark is kept in FunctionInfo and also passed to phase_flags. Raising typeCheckerMark
// directly through getOrCreateFunctionInfo() would leave out the second half.
void setTypeCheckerMark(parser::Node& node) {
  getOrCreateFunctionInfo(node).typeCheckerMark = true;
  phase_flags::markNamedBySignature(node);
}

bool isInternal(const parser::Node& node) { return readFlag(node, &FunctionInfo::internal); }
bool isNative(const parser::Node& node) { return readFlag(node, &FunctionInfo::native); }
bool isForceInline(const parser::Node& node) { return readFlag(node, &FunctionInfo::forceInline); }
bool isConditionalInline(const parser::Node& node) { return readFlag(node, &FunctionInfo::conditionalInline); }
bool hasNoGenericRttiParams(const parser::Node& node) { return readFlag(node, &FunctionInfo::noGenericRttiParams); }
bool isPureSetConstructor(const parser::Node& node) { return readFlag(node, &FunctionInfo::pureSetConstructor); }
bool isDontCauseSplit(const parser::Node& node) { return readFlag(node, &FunctionInfo::dontCauseSplit); }
bool getTypeCheckerMark(const parser::Node& node) { return readFlag(node, &FunctionInfo::typeCheckerMark); }

const std::unordered_set<std::uint64_t>& getFunctionInfoSet(const parser::Node& node) {
  // One empty set shared by all nodes without a record, so that a reference can be returned for
  // them too. Being static, it outlives the call.
  static const std::unordered_set<std::uint64_t> none;
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info ? info->typeIds : none;
}

bool functionInfoSetContains(std::uint64_t typeId, const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info && info->typeIds.count(typeId) != 0;
}

// Storing a type with tag None counts as storing nothing: hasFunctionReturnType() is then false
// and the getter falls back to the global type.
void setFunctionReturnType(parser::Node& node, const KelvType& type) {
  getOrCreateFunctionInfo(node).returnType = type;
}

// The flags share this record, so its presence does not prove that a return type was set. The tag
// of the type decides.
bool hasFunctionReturnType(const parser::Node& node) {
  const auto* info = readAnnotation<FunctionInfo>(node);
  return info && info->returnType.getTag() != KelvType::None;
}

KelvType getFunctionReturnType(const parser::Node& node) {
  // The second read needs no null check, because hasFunctionReturnType() is true only when the
  // record exists.
  if (hasFunctionReturnType(node)) return readAnnotation<FunctionInfo>(node)->returnType;
  return global_annotation::getTypeOrNone(node);
}

void markDirectiveNode(parser::Node& node) { writeAnnotation<NodeInfo>(node).directive = true; }

// Writes the flag and then tells phase_flags about the call; the two next markers follow the same
// pattern. unsafeCast, allowPrivate and dceFlag are separate members, so one call can carry
// several of them.
void markUnsafeCast(parser::Node& call) {
  writeAnnotation<NodeInfo>(call).unsafeCast = true;
  phase_flags::markDirectiveCall(call);
}

void markAllowPrivate(parser::Node& call) {
  writeAnnotation<NodeInfo>(call).allowPrivate = true;
  phase_flags::markDirectiveCall(call);
}

void markDceFlag(parser::Node& call) {
  writeAnnotation<NodeInfo>(call).dceFlag = true;
  phase_flags::markDirectiveCall(call);
}

// Reads directive alone, a member that markUnsafeCast(), markAllowPrivate() and markDceFlag() do
// not write themselves.
bool isDirectiveNode(const parser::Node& node) { return readFlag(node, &NodeInfo::directive); }
void markSuperAlias(parser::Node& node) { writeAnnotation<NodeInfo>(node).superAlias = true; }
bool isSuperAlias(const parser::Node& node) { return readFlag(node, &NodeInfo::superAlias); }
bool isUnsafeCast(const parser::Node& node) { return readFlag(node, &NodeInfo::unsafeCast); }
bool isAllowPrivate(const parser::Node& node) { return readFlag(node, &NodeInfo::allowPrivate); }
bool isDceFlag(const parser::Node& node) { return readFlag(node, &NodeInfo::dceFlag); }

// Keeps a plain pointer and takes no ownership, so the declaration must stay alive for as long as
// the pointer is used.
void setClassInfoPointer(parser::Node& node, parser::Node* generatedDeclaration) {
  writeAnnotation<ClassInfo>(node).generatedDeclaration = generatedDeclaration;
}

// Null has two meanings here: no ClassInfo on the node, or a null pointer stored in it.
parser::Node* getClassInfoPointer(const parser::Node& node) {
  const auto* info = readAnnotation<ClassInfo>(node);
  return info ? info->generatedDeclaration : nullptr;
}

// Called with an integer type as x and a string type as y, this stores {string, integer}. Code
// reading the pair must take x from second and y from first.
void setBinExprOperandTypes(parser::Node& node, const KelvType& x, const KelvType& y) {
  writeAnnotation<BinExprInfo>(node).operandTypes = {y, x};
}

void setBinExprResultTypes(parser::Node& node, const KelvType& x, const KelvType& y) {
  writeAnnotation<BinExprInfo>(node).resultTypes = {y, x};
}

// The pointer leads into the node's record, so it must not be kept once that record is gone. It is
// also non-null when only the result types were set, since both pairs share one record.
const std::pair<KelvType, KelvType>* getBinExprOperandTypes(const parser::Node& node) {
  const auto* info = readAnnotation<BinExprInfo>(node);
  return info ? &info->operandTypes : nullptr;
}

const std::pair<KelvType, KelvType>* getBinExprResultTypes(const parser::Node& node) {
  const auto* info = readAnnotation<BinExprInfo>(node);
  return info ? &info->resultTypes : nullptr;
}

bool hasBinExprInfo(const parser::Node& node) {
  const auto* info = readAnnotation<BinExprInfo>(node);
  // Setting the operand types alone creates the record too, so its presence is not enough. second
  // holds the x given to setBinExprResultTypes(), and a None tag there means no result counts as
  // recorded.
  return info && info->resultTypes.second.getTag() != KelvType::None;
}

void setOperatorInfoType(parser::Node& node, const KelvType& type) { writeAnnotation<OperatorInfo>(node).type = type; }

// With a record present, the reference points into it; copy the type if it must survive a later
// change to the node.
const KelvType& getOperatorInfoType(const parser::Node& node) {
  const auto* info = readAnnotation<OperatorInfo>(node);
  return info ? info->type : KelvType::noneType();
}

void getOrCreateDeclarationInfo(parser::Node& node) { writeAnnotation<DeclarationInfo>(node).keep = true; }
bool getDeclarationInfoFlag(const parser::Node& node) { return readFlag(node, &DeclarationInfo::keep); }

bool getDeclarationInfo(const parser::VariableDeclaration& declaration) {
  // The size test comes first so that element 0 exists, and a null declarator gives false before
  // it is dereferenced. Two declarators give false even if both are kept.
  return declaration.declarations.size() == 1 && declaration.declarations[0] &&
         getDeclarationInfoFlag(*declaration.declarations[0]);
}

void getOrCreateExpressionInfo(parser::Node& node) { writeAnnotation<ExpressionInfo>(node).flag = true; }
bool getExpressionInfoFlag(const parser::Node& node) { return readFlag(node, &ExpressionInfo::flag); }

void setModuleInfoValue(parser::Node& node, parser::ModuleDeclaration* module) {
  writeAnnotation<ModuleInfo>(node).module = module;
}

// There is no fallback value here, unlike in the other getters, so call it only for nodes that
// went through setModuleInfoValue().
parser::ModuleDeclaration* getModuleInfoValue(const parser::Node& node) {
  const auto* info = readAnnotation<ModuleInfo>(node);
  assert(info != nullptr && "the node must carry a module info");
  return info->module;
}

}  // namespace kelv::frontend::annotation

namespace kelv::frontend::tc_annotation {

using parser::readAnnotation;
using parser::writeAnnotation;

// Hands out a mutable record even for a const node, so a caller can change the flags in place.
ExpressionInfo* getExpressionInfo(const parser::Node& node) { return readAnnotation<ExpressionInfo>(node); }

// Must run before the mark functions touch the node: they create the record as well, and a second
// insert under the same key is an error.
void insertExpressionInfo(parser::Node& node) { node.insert(ExpressionInfo::key, std::make_unique<ExpressionInfo>()); }

bool isInstantiationDeferred(const parser::Node& node) {
  const auto* info = getExpressionInfo(node);
  return info && info->instantiationDeferred;
}

bool isVariadicArrayArgument(const parser::Node& node) {
  const auto* info = getExpressionInfo(node);
  return info && info->variadicArrayArgument;
}

void markInstantiationDeferred(parser::Node& node) {
  writeAnnotation<ExpressionInfo>(node).instantiationDeferred = true;
}
void markVariadicArrayArgument(parser::Node& node) {
  writeAnnotation<ExpressionInfo>(node).variadicArrayArgument = true;
}
// Only this flag falls; variadicArrayArgument and the record itself remain.
void clearInstantiationDeferred(parser::Node& node) {
  writeAnnotation<ExpressionInfo>(node).instantiationDeferred = false;
}

}  // namespace kelv::frontend::tc_annotation

namespace kelv::frontend::type_annotation {

using parser::readAnnotation;
using parser::writeAnnotation;

// A None type is returned both for a node without the record and for one whose stored type is
// None. The result is a copy, so later changes to the node do not reach it.
KelvType getClassType(const parser::Node& node) {
  const auto* info = readAnnotation<ClassInfo>(node);
  return info ? info->type : KelvType::noneType();
}

void setClassType(parser::Node& node, const KelvType& type) { writeAnnotation<ClassInfo>(node).type = type; }

// Starts the record with its default type. setClassType() would already have created one, so the
// insert has to come first.
void insertClassInfo(parser::Node& node) { node.insert(ClassInfo::key, std::make_unique<ClassInfo>()); }

}  // namespace kelv::frontend::type_annotation
