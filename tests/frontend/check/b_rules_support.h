/*
 * Parses a fixed program of classes, enums and cyclic class hierarchies and builds the
 * type-conversion rules over it, so that a derived test can query them directly. Set-up runs in
 * dependency order: the parse, the library symbols, the wrapper mapper, the type utilities and
 * last the rules, which take the three before them. Looking a class up by name needs the parsed
 * program, while the static helpers build types from their arguments alone.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend::testing {

// The members of a type list, comma separated; a plain type's text.
inline std::string listText(const KelvType& type) {
  if (type.getTag() != KelvType::TypeList) return type.toString();
  std::string text;
  // The comma is added only once text is non-empty, so two members give one comma and an empty
  // list gives an empty string.
  for (const KelvType& member : type.getTypeSet()) text += (text.empty() ? "" : ",") + member.toString();
  return text;
}

// A small library and user program, parsed with the real front end, and the conversion rules
// over them.
inline const char* const kRulesProgram = R"(
module System {
  class Object {}
  class Boolean {}
  class Integer32 : Object {}
  class UInteger32 {}
  class Double {}
  class String {}
  class Character {}
  class RegExp {}
  class Array<T> {}
  class Function<T> {}
  class Enumeration<T> {}
  class Dictionary<T> {}
}
class Animal {}
class Dog : Animal {}
class Cat : Animal {}
interface IPet {}
class List<T> {}
class Box<T> {}
class IntBoxA : Box<int> {}
class IntBoxB : Box<int> {}
class Loop1<T> : Loop2<T> {}
class Loop2<T> : Loop1<T> {}
class Plain1 : Plain2 {}
class Plain2 : Plain1 {}
enum Color { Red }
)";

class RulesFixture : public TypeFixture {
 protected:
  void SetUp() override {
    parse(kRulesProgram);
    stdlib_ = &library();
    wrappers_ = std::make_unique<PrimitiveWrapperMapper>(*stdlib_);
    utils_ = ITypeUtils::create(*stdlib_, *wrappers_);
    rules_ = std::make_unique<TypeConversionRules>(*wrappers_, *stdlib_, *utils_);
  }

  KelvType withVariance(const std::string& name, const KelvType& argument, VarianceKind variance) const {
    return TypeCreator::instantiateStruct(symbol(name), argument, variance);
  }
  KelvType array(const KelvType& element, std::uint64_t dimensions = 1, VarianceKind variance = NoVariance) const {
    return TypeCreator::makeArray(element, dimensions, variance);
  }
  static KelvType nullable(const KelvType& type) { return TypeCreator::makeNullable(type); }
  static KelvType existent(const KelvType& type) { return TypeCreator::makeExistent(type); }
  static KelvType callable(const KelvType& result, TypeVector parameters,
                           std::uint64_t variadic = KelvType::kNoVariadic) {
    std::vector<std::string> names;
    // Makes up one name per parameter, p0, p1 and so on, and has to run before the next line moves
    // parameters away.
    for (std::size_t i = 0; i < parameters.size(); ++i) names.push_back("p" + std::to_string(i));
    return TypeCreator::makeCallable(result, std::move(parameters), std::move(names), variadic);
  }

  StdlibSymbols* stdlib_ = nullptr;
  // Declared in the order they are built, so rules_ is destroyed before the objects it was built
  // from.
  std::unique_ptr<PrimitiveWrapperMapper> wrappers_;
  std::unique_ptr<ITypeUtils> utils_;
  std::unique_ptr<TypeConversionRules> rules_;
};

}  // namespace kelv::frontend::testing
