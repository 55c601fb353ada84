#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Scope;
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;

// Type and scope questions the lowering passes share; none changes anything.
class TransformUtils {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  TransformUtils(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers)
      : stdlib_(&stdlib), wrappers_(&wrappers), modifiers_(&modifiers) {}

  StdlibSymbols& stdlibSymbols() const { return *stdlib_; }
  PrimitiveWrapperMapper& wrapperMapper() const { return *wrappers_; }
  ModifiersResolver& modifiers() const { return *modifiers_; }

  // The type of `left op right` when nobody says otherwise.
  KelvType binaryOperatorResultType(std::uint32_t op, const KelvType& left, const KelvType& right) const;
  // The types the two operands are converted to before the operator applies.
  std::pair<KelvType, KelvType> binaryOperandTypes(const parser::BinaryExpression& expression) const;
  // Where a pass declares something new in a Program or BlockStatement.
  std::shared_ptr<symbol_table::Scope> getBodyScope(parser::Node& container) const;
  // The scope holding the members of the declaration (its symbol's member scope).
  std::shared_ptr<symbol_table::Scope> declarationScope(parser::Node& declaration) const;
  std::shared_ptr<symbol_table::Scope> memberScope(parser::Symboled& declaration) const;
  std::vector<SymbolPtr> parameterSymbols(parser::Node& function) const;
  // An Identifier that does not stand for a property.
  bool isNonPropertyIdentifier(parser::Node& node) const;
  // a[i] = v on an array.
  bool isArrayElementAssignment(const parser::AssignmentExpression& assignment) const;
  // a[i] on an array.
  bool isArrayElement(const parser::MemberExpression& target) const;
  // d[k] on a dictionary.
  bool isDictionaryEntry(const parser::MemberExpression& target) const;

 private:
  StdlibSymbols* stdlib_;
  PrimitiveWrapperMapper* wrappers_;
  ModifiersResolver* modifiers_;
};

}  // namespace kelv::frontend
