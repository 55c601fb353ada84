#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "parser/ast/node.h"

namespace kelv::frontend {

// The members of a type descriptor, each named by a name kind (getNameKind below): code
// generation prints one program-wide name per kind. Kind 1 is the class-name member of every
// class prototype.
enum DescriptorNameKind : std::uint32_t {
  ClassNameKind = 1,
  IsInstanceKind = 2,
  FullNameKind = 3,
  ToStringOfKind = 4,
  TypeArgumentsKind = 5,
  IsOptionalKind = 6,
  NullableOfKind = 7,
};

}  // namespace kelv::frontend

// The annotations every phase shares: a node's type, its symbol and a few facts.
namespace kelv::frontend::global_annotation {

using parser::AnnotationsHolder;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

struct TypeInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "type-info-global";
  KELV_ANNOTATION_CLONE(TypeInfo)
  KelvType type;
};

struct SymbolInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "symbol-info-global";
  KELV_ANNOTATION_CLONE(SymbolInfo)
  SymbolPtr symbol;
};

struct FunctionInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "function-info-global";
  KELV_ANNOTATION_CLONE(FunctionInfo)
  SymbolPtr ownerClass;
  std::vector<SymbolPtr> parentMethods;
  std::vector<symbol_table::Symbol*> overrideLinks;
  KelvType functionType;
  bool functionFlag = false;
};

struct ExpressionInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "expression-info-global";
  KELV_ANNOTATION_CLONE(ExpressionInfo)
  bool flagA = false;  // a directive call (unsafe_cast, allow_private, dce_flag)
  bool flagB = false;  // a generated wrapper call
};

struct DeclarationInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "declaration-info-global";
  KELV_ANNOTATION_CLONE(DeclarationInfo)
  SymbolPtr symbol;
};

struct NameKindInfo : AnnotationsHolder::Annotation {
  static constexpr const char* key = "name-kind-info-global";
  KELV_ANNOTATION_CLONE(NameKindInfo)
  std::uint32_t kind = 0;
};

// The readers below run at nearly every node of every pass: inline, and without the guard of
// a function's static for their empty values.
inline const KelvType* findType(const parser::Node& node) {
  const auto* info = parser::readAnnotation<TypeInfo>(node);
  return info ? &info->type : nullptr;
}
inline const KelvType& getTypeOrError(const parser::Node& node) {
  const auto* type = findType(node);
  return type ? *type : KelvType::errorType();
}
inline const KelvType& getTypeOrNone(const parser::Node& node) {
  const auto* type = findType(node);
  return type ? *type : KelvType::noneType();
}
// A copy where the caller keeps its value, a move where it gives it up: no temporary between.
void setType(parser::Node& node, const KelvType& type);
void setType(parser::Node& node, KelvType&& type);
void setTypeIfNone(parser::Node& node, const KelvType& type);

// Constant-initialized: the symbol of a node that has none.
inline const SymbolPtr kNoSymbol;

// The node's symbol, or kNoSymbol: a reference into the annotation, valid until the symbol is
// set again or the node goes (copy it to keep it longer).
inline const SymbolPtr& getSymbol(const parser::Node& node) {
  const auto* info = parser::readAnnotation<SymbolInfo>(node);
  return info ? info->symbol : kNoSymbol;
}
void setSymbol(parser::Node& node, const SymbolPtr& symbol);
void setSymbol(parser::INode& part, const SymbolPtr& symbol);

const SymbolPtr* findOwnerClass(const parser::Node& node);
bool hasOwnerClass(const parser::Node& node);
void setOwnerClass(parser::Node& node, const SymbolPtr& ownerClass);
void addParentMethod(parser::Node& node, SymbolPtr method);
const std::vector<SymbolPtr>& getParentMethods(const parser::Node& node);
void addOverrideLink(parser::Node& node, symbol_table::Symbol* method);
const std::vector<symbol_table::Symbol*>& getOverrideLinks(const parser::Node& node);
void setFunctionType(parser::Node& node, const KelvType& type);
const KelvType& getFunctionType(const parser::Node& node);
void setFunctionFlag(parser::Node& node);
bool getFunctionFlag(const parser::Node& node);

void setExpressionFlagA(parser::Node& node);
void setExpressionFlagB(parser::Node& node);
bool getExpressionFlagA(const parser::Node& node);
bool getExpressionFlagB(const parser::Node& node);

SymbolPtr getDeclarationInfo(const parser::Node& node);
void setDeclarationInfo(parser::Node& node, SymbolPtr symbol);
// For a VariableDeclaration with exactly one declarator, that declarator's; else empty.
SymbolPtr getSingleChildDeclarationInfo(const parser::Node& declaration);

std::uint32_t getNameKind(const parser::Node& node);
void setNameKind(parser::Node& node, std::uint32_t kind);

}  // namespace kelv::frontend::global_annotation
