#pragma once
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/nodes.h"

// Names of overloads, built from the written form of their types: two declarations
// get the same name exactly when return type, name and parameter types are written alike.
namespace kelv::frontend {

std::string mangleType(parser::Type& type);
std::string mangleParameter(parser::Parameter& parameter);
std::string mangleFunctionName(const std::string& name, parser::Type* returnType,
                               std::vector<std::unique_ptr<parser::Parameter>>& params);
std::string mangleFunctionDeclaration(parser::FunctionDeclaration& function);

}  // namespace kelv::frontend
