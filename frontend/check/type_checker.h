#pragma once
#include <memory>
#include <string>
#include <utility>

#include "frontend/programs.h"
#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::parser {
struct Node;
struct Identifier;
struct Expression;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class ITypeUtils;
class TypeConversionRules;
class IOverloadChooser;
class IEnumUtils;

// The services the later phases receive; the compiler fills it from its own services.
struct TypeCheckerServices {
  PrimitiveWrapperMapper* wrapperMapper;
  StdlibSymbols* stdlibSymbols;
  ITypeUtils* typeUtils;
};

// A member lookup's answer: the type and the symbol found (empty for external members and errors).
using MemberLookup = std::pair<KelvType, std::shared_ptr<symbol_table::Symbol>>;

// Types every expression, type node and declaration of the linked programs and reports type errors.
class ITypeChecker {
 public:
  virtual ~ITypeChecker() = default;
  virtual void check(Programs& programs) = 0;
  virtual std::unique_ptr<TypeConversionRules> releaseConversionRules() = 0;
  virtual std::unique_ptr<IOverloadChooser> releaseOverloadChooser() = 0;
  virtual std::unique_ptr<IEnumUtils> releaseEnumUtils() = 0;
  // The none type for a null node; otherwise the node's visit result (stored on the node).
  virtual KelvType typeOf(parser::Node* node) = 0;
  // The name's type without storing it on the node.
  virtual KelvType typeOfIdentifier(parser::Identifier& node) = 0;
  // Visits the slot as a replaceable child; the none type for an empty slot.
  virtual KelvType typeOfExpression(std::unique_ptr<parser::Expression>& slot) = 0;
  virtual MemberLookup resolveMember(const std::string& name, parser::Node& node, const KelvType& objectType) = 0;

  static std::unique_ptr<ITypeChecker> create(common::ErrorReporter& reporter, StdlibSymbols& stdlib,
                                              PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                                              ITypeUtils& typeUtils);
};

}  // namespace kelv::frontend
