#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::parser {

// The type as the source writes it.
std::string typeToString(Type& type);
// The IdentifierType a type is named by, or null.
IdentifierType* baseIdentifierType(Type& type);

// Looks the node's own name up from its scope, then resolves the rest of its dotted name.
std::shared_ptr<symbol_table::Symbol> lookupNamedSymbol(Named& named, std::uint32_t flags);
bool hasQualifiedTypeName(Named& named, const std::shared_ptr<symbol_table::Symbol>& symbol, std::uint32_t flags);

}  // namespace kelv::parser

namespace kelv::frontend {

std::string signatureText(const std::string& name, parser::Type* returnType,
                          std::vector<std::unique_ptr<parser::Parameter>>& params);
// The class's qualified name and the parameter types. The constructor must lie inside a class.
std::string constructorSignatureText(parser::ConstructorDeclaration& constructor);
std::string functionSignatureText(parser::FunctionDeclaration& function);
std::string functionExpressionSignatureText(parser::FunctionExpression& function);
// Modifier keywords are not printed.
std::string parameterText(parser::Parameter& parameter);

std::string qualifiedTypeNameOfType(parser::Named& named);
std::string qualifiedMemberedTypeName(parser::IdentifierType& type);
std::shared_ptr<symbol_table::Symbol> resolveDottedName(parser::Named& named,
                                                        const std::shared_ptr<symbol_table::Symbol>& symbol,
                                                        std::uint32_t flags);

}  // namespace kelv::frontend
