#pragma once
#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class ITypeChecker;
class ITypeUtils;

// Types the type annotations and reports what annotations may not say; also the checks of type names and
// explicit generic instantiations written in expressions. Calls back into the checker to type child nodes.
class TypeReferenceChecker {
 public:
  TypeReferenceChecker(ITypeChecker& checker, common::ErrorReporter& reporter, ITypeUtils& typeUtils)
      : checker_(&checker), reporter_(&reporter), typeUtils_(&typeUtils) {}

  // Annotations
  KelvType typeOfIdentifierType(parser::IdentifierType& node);
  KelvType typeOfMemberedType(parser::MemberedType& node);
  KelvType typeOfArrayType(parser::ArrayType& node);
  KelvType typeOfCallbackType(parser::CallbackType& node);
  KelvType typeOfGenericInstantiationType(parser::GenericInstantiationType& node);
  KelvType typeOfNullableType(parser::NullableType& node);
  KelvType typeOfExistentType(parser::ExistentType& node);
  KelvType typeOfAutoKeyword(parser::IdentifierType& node);
  bool checkTypeArgumentsGiven(parser::Node& node, const KelvType& type);
  bool checkExistentGenericArgument(parser::Node& argument, parser::Node& base);
  bool isVarianceAllowedHere(parser::Node& node);
  bool isInsideVarianceAnnotation(parser::Node& node);

  // Expressions
  KelvType checkGenericInstantiation(parser::GenericInstantiation& node);
  bool checkGenericNameHasArguments(parser::Node& node, KelvType& type);
  bool checkTypeNameUse(parser::Node& node, const KelvType& type);
  // As above, given the symbol bound to the node.
  bool checkTypeNameUse(parser::Node& node, const KelvType& type, const symbol_table::Symbol* symbol);
  void reportTypeUsedAsValue(parser::Node& node, const KelvType& type);
  bool isTypeNameAllowedHere(parser::Node& node);

 private:
  KelvType typeOfVoidKeyword(parser::IdentifierType& node);
  bool acceptsSymbolKind(parser::Node& node, const symbol_table::Symbol& symbol, parser::Type& printed);
  bool checkVariances(parser::Node& node);

  ITypeChecker* checker_;
  common::ErrorReporter* reporter_;
  ITypeUtils* typeUtils_;
};

}  // namespace kelv::frontend
