#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/nodes.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class ITypeUtils;

// The only way passes build types: from type syntax and declarations (results cached on the
// nodes) and from other types, keeping the normal forms (nested arrays flatten, optional
// kinds merge, arrays of external are external, a type list of one type is that type).
// Stateless; reports nothing: what it cannot type is the error type and the caller reports.
class TypeCreator {
 public:
  // Types of type nodes
  static KelvType create(parser::Node& node);
  static KelvType createForArrayNode(parser::ArrayType& node);
  static KelvType createForCallbackNode(parser::CallbackType& node);
  static KelvType createForGenericInstantiationNode(parser::GenericInstantiationType& node);
  // A built-in name gives its primitive; any other name the type of the bound symbol (the
  // error type when none is bound).
  static KelvType primitiveTypeByName(parser::IdentifierType& node);
  static KelvType typeOfArrayTypeNode(parser::ArrayType& node);
  static KelvType typeOfCallbackTypeNode(parser::CallbackType& node);
  static KelvType typeOfGenericInstantiationTypeNode(parser::GenericInstantiationType& node);
  static KelvType typeOfMemberedTypeNode(parser::MemberedType& node);

  // Types of declarations and symbols
  static KelvType typeOfSymbol(symbol_table::Symbol& symbol);
  static KelvType typeOfSymbolPtr(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // A variable declared auto whose type is not deduced yet: typeOfSymbol gives the error
  // type for it without caching, and the reader reports the name.
  static bool isUndeducedAuto(const symbol_table::Symbol& symbol);
  // typeOfSymbol for a name read in an expression: an auto variable read before its type
  // is deduced (`auto x = x;`) reports error 1 for the name and gives the error type.
  static KelvType typeOfReferencedSymbol(symbol_table::Symbol& symbol, const parser::Named& name,
                                         common::ErrorReporter& diagnostics);
  static KelvType getConstructorType(parser::ConstructorDeclaration& node);
  static KelvType getFunctionType(parser::Node& function);
  static KelvType typeOfConstructor(parser::ConstructorDeclaration& node);
  static KelvType typeOfFunction(parser::Node& function);
  static KelvType typeOfParameter(parser::Node& node, bool asArray);
  static KelvType typeOfFormalParameter(parser::FormalParameter& node, bool asArray);
  // Null as soon as a parameter has no type or the error type.
  static std::shared_ptr<const TypeVector> parameterTypesOf(
      std::vector<std::unique_ptr<parser::Parameter>>& parameters);
  static std::vector<std::string> parameterNamesOf(std::vector<std::unique_ptr<parser::Parameter>>& parameters);
  static std::shared_ptr<const TypeVector> genericParameterTypesOf(const parser::GenericParameterList* list);
  static KelvType typeOfStruct(const std::shared_ptr<symbol_table::Symbol>& symbol);
  static KelvType typeOfEnum(const std::shared_ptr<symbol_table::Symbol>& symbol);
  static KelvType typeOfGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);
  static KelvType typeOfSelfGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // What a class or interface declaration says about its generic parameters.
  static type::GenericDeclaration genericDeclarationOf(const symbol_table::Symbol& symbol);

  // Arrays and dictionaries
  static KelvType makeArray(const KelvType& type, std::uint64_t dimensions, VarianceKind variance);
  static KelvType makeNestedExternalArray(std::uint64_t depth) { return KelvType::nestedExternalArray(depth); }
  static KelvType makeExternalDictionary() { return KelvType::nestedExternalDictionary(1); }
  // The library service is any object with getDictionaryClass(); System.Dictionary<type>.
  template <typename Library>
  static KelvType typeOfDictionary(Library& stdlib, const KelvType& type) {
    return dictionaryOfClass(stdlib.getDictionaryClass(), type);
  }
  template <typename Library>
  static KelvType makeDictionaryOf(const KelvType& type, Library& stdlib) {
    return makeDictionaryOfClass(type, stdlib.getDictionaryClass());
  }
  static KelvType dictionaryOfClass(const std::shared_ptr<symbol_table::Symbol>& dictionaryClass, const KelvType& type);
  static KelvType makeDictionaryOfClass(const KelvType& type,
                                        const std::shared_ptr<symbol_table::Symbol>& dictionaryClass);

  // Optional types
  static KelvType makeOptional(KelvType type, std::uint32_t kind);
  static KelvType makeNullable(KelvType type);
  static KelvType makeExistent(KelvType type);

  // Callables; an error return type gives the error type.
  static KelvType buildCallable(const KelvType& returnType, std::shared_ptr<const TypeVector> parameterTypes,
                                std::vector<std::string> parameterNames, std::uint64_t variadicIndex);
  static KelvType makeCallable(const KelvType& returnType, TypeVector parameterTypes,
                               std::vector<std::string> parameterNames, std::uint64_t variadicIndex);
  static KelvType makeCallableUnnamed(const KelvType& returnType, std::shared_ptr<const TypeVector> parameterTypes,
                                      std::uint64_t variadicIndex);
  static KelvType buildGenericCallable(const KelvType& returnType, std::shared_ptr<const TypeVector> parameterTypes,
                                       std::vector<std::string> parameterNames, std::uint64_t variadicIndex,
                                       std::shared_ptr<const TypeVector> genericParameters);
  static KelvType buildInstantiatedCallable(const KelvType& returnType,
                                            std::shared_ptr<const TypeVector> parameterTypes,
                                            std::vector<std::string> parameterNames, std::uint64_t variadicIndex,
                                            std::shared_ptr<const TypeVector> genericParameters,
                                            std::shared_ptr<const GenericArgs> genericArguments);
  static KelvType withInsertedNamedParameter(const KelvType& callable, const KelvType& parameterType,
                                             const std::string& name, std::uint64_t index);
  static KelvType withInsertedParameter(const KelvType& callable, const KelvType& parameterType, std::uint64_t index);
  // Removing the variadic parameter itself leaves the result without one.
  static KelvType withRemovedParameter(const KelvType& callable, std::uint64_t index);
  static KelvType instantiateCallable(const KelvType& callable, std::shared_ptr<const GenericArgs> genericArguments,
                                      ITypeUtils& typeUtils);
  static KelvType stripGenericArguments(const KelvType& type);

  // Class types
  static KelvType makeStructType(const std::shared_ptr<symbol_table::Symbol>& symbol,
                                 std::shared_ptr<const GenericArgs> genericArguments);
  static KelvType instantiateStruct(const std::shared_ptr<symbol_table::Symbol>& symbol, const KelvType& argumentType,
                                    VarianceKind variance);
  static KelvType instantiateStructWithArgs(const KelvType& classType,
                                            std::shared_ptr<const GenericArgs> genericArguments);

  // Type lists
  static KelvType makeTypeList(KelvType::TypeSet&& set) { return KelvType::fromTypeSet(std::move(set)); }
  static KelvType typeListWith(const KelvType& list, const KelvType& type);
  static KelvType typeListWithLast(const KelvType& list, const KelvType& type);
  static KelvType makeStarType() { return KelvType::starType(); }
};

// Whether a generic parameter type has a nullable constraint (read from its declaration).
bool hasNullableConstraint(const KelvType& genericParameter);

}  // namespace kelv::frontend
