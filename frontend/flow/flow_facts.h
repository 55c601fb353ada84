#pragma once
#include <cstdint>
#include <functional>

#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

class StdlibSymbols;

// What the flow checks ask of types and modifiers, in one place: the recorded type when
// the type checker left one, the written declaration otherwise.
namespace flow {

enum ModifierId : std::uint32_t { Static = 3, Final = 4, Abstract = 6, Virtual = 7, Override = 8 };

// Variables of type `external` are never tracked.
bool isExternalDeclaration(const parser::VariableDeclaration& declaration);
bool isExternalDeclarator(const parser::VariableDeclarator& declarator);
// A function (not a constructor) whose result is neither void nor external.
bool mustReturnValue(const parser::Node& function);
// The effective modifier bits of a declaration: a declarator's are those of its statement,
// and a method written override, final or abstract is virtual.
Modifiers declarationModifiers(const ModifiersResolver& resolver, const parser::Node& declaration);
// Of the declaration behind a symbol (an overload set or accessor pair unwrapped); none
// unless that is a parameter, function or declarator.
Modifiers symbolModifiers(const ModifiersResolver& resolver, const symbol_table::Symbol& symbol);
inline bool has(const Modifiers& modifiers, ModifierId id) { return modifiers.has(id); }
// The enumeration an expression's value belongs to, null when it is no enumeration value.
parser::EnumDeclaration* enumerationOf(parser::Node& expression);
// The class `System.Exception` itself, not a subclass.
bool isExactExceptionType(const StdlibSymbols* stdlib, const parser::Type& type);
// Every class declaration of a program in the order a whole-tree walk meets them (an outer class
// before its members), those inside another class only when `intoClasses`. Classes are declared
// only at the top level, in modules and in class bodies, so that no function body or code is
// entered: the checks that look at classes alone pay for the declarations, not for the code.
void forEachClassDeclaration(parser::Program& program, bool intoClasses,
                             const std::function<void(parser::ClassDeclaration&)>& visit);

}  // namespace flow

}  // namespace kelv::frontend
