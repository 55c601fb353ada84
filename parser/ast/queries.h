#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"

// Structural questions about trees, asked by every phase after parsing; none changes a
// tree. Those documented with "must" have a precondition their callers establish.
namespace kelv::parser {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

Node* findEnclosingDeclaration(Node* node);
Node* findEnclosingNonExpression(Node* node);
// The node must lie inside a class.
std::pair<ClassDeclaration*, SymbolPtr> findEnclosingClass(Node* node);
StatementModifier* stripStatementModifiers(StatementModifier* modifier);
Node* stripParameterModifiers(Node* node);
// Follows object fields; the chain must end in an identifier.
Identifier* baseIdentifierOfMemberChain(Node* node);
// The node must have a parent.
StatementModifier* parentStatementModifier(Node* node);
ParameterModifier* parentParameterModifier(Node* node);
StatementModifier* findModifier(Node* node, std::uint32_t modifier);
StatementModifier* accessModifierNode(Node* node);
bool hasStaticModifier(Node* node);
bool hasStaticModifierOfParent(Node* node);
bool hasStaticModifierOfGrandParent(Node* node);
bool isExpression(const Node* node);
// The node's mixin part, or null when its class has none: as the cross cast, by kind.
Named* asNamed(Node* node);
Symboled* asSymboled(Node* node);
bool isQualifiedName(const std::string& name);

common::SourceLocation nodeLocation(const Node& node);
bool hasNoLocation(const Node& node);
common::SourceLocation locationWithModifiers(Node* node, const std::set<std::uint32_t>& modifiers);
common::SourceLocation locationOfOutermostModifier(Node* node);
common::SourceLocation locationSpanningModifiers(Node* node);
// A modifier with that id must stand in the node's chain (when the node has a location).
common::SourceLocation locationOfModifier(Node* node, std::uint32_t modifier);
common::SourceLocation locationOfParameterModifier(Node* node, std::uint32_t modifier);
common::SourceLocation locationOfModifierOrNode(Node* node, std::uint32_t modifier);

}  // namespace kelv::parser

namespace kelv::frontend {

using parser::Node;
using parser::SymbolPtr;

// Navigation
parser::Program* getEnclosingProgram(Node* node);
Node* stripStatementModifiers(Node* node);
Node* stripGroupExpressions(Node* node);
// Flag bit 0 looks through casts, bit 1 through generic instantiations.
Node* skipTransparentWrappers(Node* node, std::uint32_t flags);

// Position of declarations
bool isClassMember(Node* node);
bool isClassOrInterfaceMember(Node* node);
bool isFieldDeclarator(Node* declarator);
parser::ClassDeclaration* getFieldOwnerClass(Node* declarator);
bool isStaticFieldDeclarator(Node* node);
bool isStaticFieldDeclaration(Node* declaration);
bool isNonStaticMethod(Node* node);
bool isClassMemberDeclaration(Node* node);
// The node's resolved modifiers include `static`; false for no node.
bool isResolvedStatic(Node* node, const ModifiersResolver& modifiers);
bool isStaticClassMember(Node* node, const ModifiersResolver& modifiers);
bool isStaticField(Node* node, const ModifiersResolver& modifiers);
bool isStaticMethodOrFieldDeclaration(Node* node, const ModifiersResolver& modifiers);
bool isInFieldInitializer(Node* node);
bool isTopLevelCode(Node* node);
bool isParentTopLevelCode(Node* node);
bool isInModuleDeclarationContext(Node* node);
bool isEnclosingClassInModule(Node* node);
bool isDeclaredInModule(Node* node);
bool isStaticMemberInModule(Node* node, const ModifiersResolver& modifiers);
bool isInSameClass(Node* a, Node* b);
bool isInSameModule(Node* a, Node* b);
bool hasForInOrForEachParent(Node* node);
// The existing variable or member a for...in or foreach header assigns: for (o.k in d).
bool isLoopHeaderTarget(Node* node);
bool isExternalImportOrEmptyStatement(Node* node);
bool isModuleBodyStatement(Node* statement);
bool isFunctionLikeNode(Node* node);
// A symbol declared by a function-like node.
bool isFunctionSymbol(const symbol_table::Symbol& symbol);
bool isToStringMethod(parser::FunctionDeclaration& function);
// getMessage of the library's System.Exception itself, not of a subclass.
bool isExceptionGetMessageMethod(parser::FunctionDeclaration& function);
bool isInterfaceMethod(Node* node);
bool needsDefaultInitializer(parser::VariableDeclarator& declarator);

// Position of expressions (the node must have a parent)
bool isCallee(Node* node);
bool isLeftOfAssignment(Node* node);
bool isReadModifyWriteTarget(Node* node);
bool isAssignmentTarget(Node* node);
bool isWriteOnlyTarget(Node* node);
bool isValueRead(Node* node);
bool isExpressionValueUsed(Node* node);
bool isDottedName(Node* node);
bool isDottedNameOrThis(Node* node);
bool isPlainNumericLiteral(Node* node);
bool isNegatedPlainNumericLiteral(Node* node);
bool isSignedPlainNumericLiteral(Node* node);
bool isRuntimeCheckedCast(parser::CastExpression& cast);
bool isOptionalNarrowingCast(const KelvType& source, const KelvType& target);

// Symbols
class DeclIdGetter {
 public:
  static SymbolPtr getDeclId(Node& node);
};
// The declaration a symbol stands for; null for no symbol or none.
Node* declarationOf(const symbol_table::Symbol& symbol);
Node* declarationOf(const symbol_table::Symbol* symbol);
Node* declarationOf(const SymbolPtr& symbol);
SymbolPtr getDeclarationSymbol(parser::Symboled& declaration);
SymbolPtr getParameterSymbol(Node* parameter);
parser::Symboled* getDeclarationMixin(const symbol_table::Symbol& symbol);
parser::GenericParameterList* getGenericParameters(const symbol_table::Symbol& symbol);
bool hasGenericParameters(const symbol_table::Symbol& symbol);
std::vector<KelvType> getGenericParameterTypes(const symbol_table::Symbol& symbol);
std::vector<std::unique_ptr<parser::Type>>* getBaseTypeListAddr(const symbol_table::Symbol& symbol);
std::vector<parser::Type*> findBaseTypeReferencesTo(const symbol_table::Symbol& symbol,
                                                    const symbol_table::Symbol& classSymbol);
parser::Type* getSuperClassReference(parser::ClassDeclaration& declaration);
common::SourceLocation getSuperClassReferenceLocation(Node* node);
std::uint32_t symbolCategoryOf(Node& expression);
std::uint32_t symbolCategoryOfNode(Node& node);
SymbolPtr getModuleInfoSymbol(parser::ModuleDeclaration& module);
SymbolPtr getOwnerSymbolOfMember(const KelvType& type);
SymbolPtr getOwningStructSymbol(symbol_table::Symbol& member);
std::vector<SymbolPtr> getInstanceFields(const symbol_table::Symbol& classSymbol);
// Throws std::out_of_range for a class without instance fields.
SymbolPtr getFirstInstanceField(const symbol_table::Symbol& classSymbol);
bool hasInstanceFields(const symbol_table::Symbol& classSymbol);
bool isSymbolDeclaredInModule(symbol_table::Symbol& symbol);
bool isMethodSymbol(const symbol_table::Symbol& symbol);
bool isNonStaticMethodSymbol(const symbol_table::Symbol& symbol);
bool isClassMemberSymbol(const symbol_table::Symbol& symbol);
bool isStaticMethodOrFieldSymbol(const symbol_table::Symbol& symbol, const ModifiersResolver& modifiers);
bool isStaticMemberSymbolInModule(const symbol_table::Symbol& symbol, const ModifiersResolver& modifiers);
bool isInterfaceMethodSymbol(const symbol_table::Symbol& symbol);
bool isMemberSymbolOf(symbol_table::Symbol& symbol, const symbol_table::Symbol& classSymbol);
bool isExternalDeclaratorSymbol(const symbol_table::Symbol& symbol);
bool hasOverrideLinks(const symbol_table::Symbol& symbol);
bool sameParameterTypes(std::vector<std::unique_ptr<parser::Parameter>>& a,
                        std::vector<std::unique_ptr<parser::Parameter>>& b);
bool sameConstructorParameterTypes(parser::ConstructorDeclaration& a, parser::ConstructorDeclaration& b);
bool sameFunctionParameterTypes(parser::FunctionDeclaration& a, parser::FunctionDeclaration& b);
parser::CallExpression* getConstructorDelegationCall(parser::ConstructorDeclaration& constructor);
std::int64_t getConstructorDelegationCallIndex(parser::ConstructorDeclaration& constructor);

// Names and values
// Internal error 1 outside the grammar of dotted names.
std::string getDottedName(Node& expression);
// Internal error 4 outside the grammar of dotted names with this.
std::string getExpressionFqn(Node& expression);
std::string getExpressionName(Node& expression);
std::string getIdentifierName(Node& named);
std::string typeNodeToString(parser::Type& type);
std::string fqnFirstPart(const std::string& name);
std::string fqnLastPart(const std::string& name);
std::string fqnPrefix(const std::string& name);
bool isQualifiedBy(std::string_view prefix, std::string_view name);
// Nothing where the text is no signed 64-bit decimal integer (callers report it), or for
// a node that is neither a numeric literal nor a unary expression over one.
std::optional<std::int64_t> getIntegerLiteralValue(Node& expression);

}  // namespace kelv::frontend
