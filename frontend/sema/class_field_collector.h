#pragma once
#include <vector>

namespace kelv::parser {
struct ClassDeclaration;
struct VariableDeclarator;
}  // namespace kelv::parser

namespace kelv::frontend {

// The declarators of the variable statements written directly in the class body, static or
// not, modifier chains included, in source order; nothing from methods, constructors or
// nested classes and interfaces.
std::vector<parser::VariableDeclarator*> collectFieldDeclarators(parser::ClassDeclaration& declaration);

}  // namespace kelv::frontend
