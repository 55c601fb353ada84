#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/atom.h"
#include "common/recent_atoms.h"
#include "frontend/lower/kit/short_name.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Scope;
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class ITypeUtils;
class TransformUtils;

// A variable made by the builder: its symbol (nameless, entered in no scope) and its statement.
struct CreatedVariable {
  std::shared_ptr<symbol_table::Symbol> symbol;
  std::unique_ptr<parser::VariableStatement> statement;
};

// A temporary: a reference to it for where the value is needed, and the statement that
// declares it, to be inserted before that place.
struct TempVariable {
  std::unique_ptr<parser::Identifier> identifier;
  std::unique_ptr<parser::VariableStatement> statement;
};

// Builds the tree fragments lowering passes insert. Every node made here carries its type
// ("type-info-global"), its scope and, where it names a declaration, the symbol link, so that
// it looks to later passes exactly like a node the type checker annotated. Internal names are
// "<" followed by a short name: no Kelvar identifier can contain "<".
//
// "or default" types: passing the none type makes the builder compute the type as documented.
class TypedNodeCreator {
 public:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using StatementPtr = std::unique_ptr<parser::Statement>;
  using ExpressionList = std::vector<ExpressionPtr>;
  using StatementList = std::vector<StatementPtr>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopeRef = std::weak_ptr<symbol_table::Scope>;

  TypedNodeCreator(StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils& typeUtils, TransformUtils& utils);
  TypedNodeCreator(const TypedNodeCreator&) = delete;
  TypedNodeCreator& operator=(const TypedNodeCreator&) = delete;
  ~TypedNodeCreator();

  // The plain factory (parent links on), for nodes that need no type.
  const parser::NodeCreator& nodeCreator() const { return creator_; }
  // Sets the child's parent link.
  void setParent(parser::Node& parent, parser::Node& child) const;

  // Fresh names: "<a", "<b", ... never repeated by one builder.
  std::string makeInternalName();
  ShortNameCounter& freshNameState() { return counter_; }
  // Names drawn now for nodes made later, so that the names drawn in between stay what they
  // would be had those nodes been made now; after replayInternalNames, the next draws hand
  // them out again, in order.
  std::vector<std::string> drawInternalNames(std::size_t count);
  void replayInternalNames(std::vector<std::string> names);
  // Whether names given to replayInternalNames are still to be handed out.
  bool replaying() const { return replayed_ < replay_.size(); }

  // Literals
  std::unique_ptr<parser::BooleanLiteral> createBooleanLiteral(bool value, const ScopeRef& scope);
  std::unique_ptr<parser::CharLiteral> createCharLiteral(char value, const ScopeRef& scope);
  // A negative value gives unary minus applied to the literal of its absolute value.
  ExpressionPtr createNumericLiteral(std::int64_t value, const ScopeRef& scope, const KelvType& type = KelvType());
  std::unique_ptr<parser::StringLiteral> createStringLiteral(const std::string& value, const ScopeRef& scope);
  std::unique_ptr<parser::StringLiteral> createEmptyStringLiteral(const ScopeRef& scope);
  std::unique_ptr<parser::NullLiteral> createNullLiteral(const ScopeRef& scope);
  std::unique_ptr<parser::UndefinedLiteral> createUndefinedLiteral(const ScopeRef& scope);

  // The most made nodes, given the scope as the handle of a node already built: the handle is
  // copied rather than found again through a weak pointer.
  using ScopeHandle = symbol_table::ScopeHandle;
  std::unique_ptr<parser::BooleanLiteral> createBooleanLiteral(bool value, const ScopeHandle& scope);
  ExpressionPtr createNumericLiteral(std::int64_t value, const ScopeHandle& scope, const KelvType& type = KelvType());
  std::unique_ptr<parser::StringLiteral> createStringLiteral(const std::string& value, const ScopeHandle& scope);
  std::unique_ptr<parser::NullLiteral> createNullLiteral(const ScopeHandle& scope);
  std::unique_ptr<parser::UndefinedLiteral> createUndefinedLiteral(const ScopeHandle& scope);
  std::unique_ptr<parser::StringLiteral> createEmptyStringLiteral(const ScopeHandle& scope);
  std::unique_ptr<parser::Identifier> createIdentifier(const std::string& name, bool isReference,
                                                       const ScopeHandle& scope, const KelvType& type,
                                                       const SymbolPtr& symbol = nullptr);
  std::unique_ptr<parser::Identifier> createSymbolIdentifier(const SymbolPtr& symbol, const ScopeHandle& scope);
  ExpressionPtr createSymbolIdentifierExpression(const SymbolPtr& symbol, const ScopeHandle& scope);
  std::unique_ptr<parser::ThisExpression> createThisExpression(const SymbolPtr& classSymbol, const ScopeHandle& scope);
  std::unique_ptr<parser::IdentifierType> createTypeReference(const KelvType& type, const ScopeHandle& scope);

  // Names and references
  std::unique_ptr<parser::Identifier> createIdentifier(const std::string& name, bool isReference, const ScopeRef& scope,
                                                       const KelvType& type, const SymbolPtr& symbol = nullptr);
  std::unique_ptr<parser::Identifier> createInternalIdentifier(bool isReference, const ScopeRef& scope,
                                                               const KelvType& type, const SymbolPtr& symbol = nullptr);
  // Named by the last part of the symbol's name, typed with the symbol's type.
  std::unique_ptr<parser::Identifier> createSymbolIdentifier(const SymbolPtr& symbol, const ScopeRef& scope);
  ExpressionPtr createSymbolIdentifierExpression(const SymbolPtr& symbol, const ScopeRef& scope);
  // A static member by its own name; anything else by the chain of its enclosing declarations.
  ExpressionPtr createQualifiedReference(const SymbolPtr& symbol, const ScopeRef& scope);
  // A type node standing for the type (name "<FAKE>", keyword flag set).
  std::unique_ptr<parser::IdentifierType> createTypeReference(const KelvType& type, const ScopeRef& scope);
  // The class as an expression; a GenericInstantiation when the type has arguments.
  ExpressionPtr createClassTypeReference(const KelvType& classType, const ScopeRef& scope);
  std::unique_ptr<parser::ThisExpression> createThisExpression(const SymbolPtr& classSymbol, const ScopeRef& scope);
  std::unique_ptr<parser::ThisExpression> createExternalThisExpression(const ScopeRef& scope);
  // this.member, `this` being the class that declares the member.
  std::unique_ptr<parser::MemberExpression> createThisMemberReference(const SymbolPtr& member, const ScopeRef& scope);

  // Member accesses, calls and instantiations
  std::unique_ptr<parser::MemberExpression> createMemberAccess(ExpressionPtr object, const std::string& name,
                                                               const KelvType& type);
  // object[property]
  std::unique_ptr<parser::MemberExpression> createMemberExpression(ExpressionPtr object, ExpressionPtr property,
                                                                   const KelvType& type);
  // object.member; the default type is the member's type specialised for the object's type.
  std::unique_ptr<parser::MemberExpression> createSymbolReference(ExpressionPtr object, const SymbolPtr& member,
                                                                  const KelvType& type = KelvType());
  std::unique_ptr<parser::CallExpression> createSymbolCall(ExpressionPtr object, const SymbolPtr& member,
                                                           ExpressionList arguments);
  // this.method(arguments); an empty scope takes the first argument's.
  std::unique_ptr<parser::CallExpression> createThisMethodCall(const SymbolPtr& method, ExpressionList arguments,
                                                               const ScopeRef& scope,
                                                               const KelvType& type = KelvType());
  // <qualified reference>(arguments); an empty scope takes the first argument's.
  std::unique_ptr<parser::CallExpression> createMethodCall(const SymbolPtr& symbol, ExpressionList arguments,
                                                           const ScopeRef& scope, const KelvType& type = KelvType());
  // Default type: the callee's return type when it is callable, else the callee's type.
  std::unique_ptr<parser::CallExpression> createCallExpression(ExpressionPtr callee, ExpressionList arguments,
                                                               const KelvType& type = KelvType());
  std::unique_ptr<parser::NewExpression> createNewExpression(const SymbolPtr& constructor, ExpressionList arguments,
                                                             const ScopeRef& scope);
  // The same with the callee's and the result's types given (neither the none type).
  std::unique_ptr<parser::NewExpression> createNewExpressionTyped(const SymbolPtr& constructor,
                                                                  ExpressionList arguments, const ScopeRef& scope,
                                                                  const KelvType& calleeType,
                                                                  const KelvType& resultType);
  std::unique_ptr<parser::NewExpression> createNewExpressionTyped(const SymbolPtr& constructor,
                                                                  ExpressionList arguments, const ScopeHandle& scope,
                                                                  const KelvType& calleeType,
                                                                  const KelvType& resultType);
  std::unique_ptr<parser::NewExpression> createNewExpressionSimple(ExpressionPtr callee, ExpressionList arguments,
                                                                   const KelvType& type);
  std::unique_ptr<parser::GenericInstantiation> createGenericInstantiation(
      ExpressionPtr base, std::vector<std::unique_ptr<parser::Type>> typeArguments, const KelvType& type);

  // Operators
  std::unique_ptr<parser::BinaryExpression> createBinaryExpression(std::uint32_t op, ExpressionPtr left,
                                                                   ExpressionPtr right,
                                                                   const KelvType& type = KelvType());
  std::unique_ptr<parser::LogicalExpression> createLogicalExpression(std::uint32_t op, ExpressionPtr left,
                                                                     ExpressionPtr right,
                                                                     const KelvType& type = KelvType());
  std::unique_ptr<parser::UnaryExpression> createUnaryExpression(std::uint32_t op, ExpressionPtr argument);
  std::unique_ptr<parser::UpdateExpression> createUpdateExpression(std::uint32_t op, ExpressionPtr argument,
                                                                   bool prefix);
  std::unique_ptr<parser::AssignmentExpression> createAssignmentExpression(std::uint32_t op, ExpressionPtr left,
                                                                           ExpressionPtr right,
                                                                           const KelvType& type = KelvType());
  // left = right;
  std::unique_ptr<parser::ExpressionStatement> createAssignmentStatement(ExpressionPtr left, ExpressionPtr right);
  // target = left op right
  std::unique_ptr<parser::AssignmentExpression> createAssignmentOfBinary(std::uint32_t op, ExpressionPtr target,
                                                                         ExpressionPtr left, ExpressionPtr right,
                                                                         const KelvType& type = KelvType());
  // target = source op 1
  std::unique_ptr<parser::AssignmentExpression> createCompoundStep(std::uint32_t op, ExpressionPtr target,
                                                                   ExpressionPtr source,
                                                                   const KelvType& type = KelvType());
  std::unique_ptr<parser::ConditionalExpression> createConditionalExpression(ExpressionPtr test,
                                                                             ExpressionPtr consequent,
                                                                             ExpressionPtr alternate,
                                                                             const KelvType& type = KelvType());
  std::unique_ptr<parser::SequenceExpression> createSequenceExpression(ExpressionList expressions);
  std::unique_ptr<parser::CastExpression> createCastExpression(const KelvType& target, ExpressionPtr expression);
  std::unique_ptr<parser::ArrayExpression> createArrayExpression(ExpressionList elements, const KelvType& type,
                                                                 const ScopeRef& scope);
  std::unique_ptr<parser::ObjectExpression> createObjectExpression(const ScopeRef& scope);
  std::unique_ptr<parser::Property> createProperty(ExpressionPtr key, ExpressionPtr value);

  // Statements
  std::unique_ptr<parser::ExpressionStatement> createExpressionStatement(ExpressionPtr expression);
  std::unique_ptr<parser::BlockStatement> createBlockStatement(StatementList statements, const ScopeRef& scope);
  // A consequent or alternate that is not a block is wrapped in one.
  std::unique_ptr<parser::IfStatement> createIfStatement(ExpressionPtr test, StatementPtr consequent,
                                                         StatementPtr alternate = nullptr);
  std::unique_ptr<parser::ForStatement> createForStatement(StatementPtr init, ExpressionPtr test, ExpressionPtr update,
                                                           StatementPtr body);
  std::unique_ptr<parser::ForInStatement> createForInStatement(StatementPtr left, ExpressionPtr right,
                                                               StatementPtr body);
  std::unique_ptr<parser::SwitchStatement> createSwitchStatement(
      ExpressionPtr discriminant, std::vector<std::unique_ptr<parser::SwitchCase>> cases);
  std::unique_ptr<parser::SwitchCase> createSwitchCase(ExpressionPtr test, StatementList statements,
                                                       const ScopeRef& scope);
  std::unique_ptr<parser::BreakStatement> createBreakStatement(std::unique_ptr<parser::Identifier> label,
                                                               const ScopeRef& scope);
  std::unique_ptr<parser::ContinueStatement> createContinueStatement(std::unique_ptr<parser::Identifier> label,
                                                                     const ScopeRef& scope);
  // The default type is the expression's; an empty scope takes the expression's.
  std::unique_ptr<parser::ReturnStatement> createReturnStatement(ExpressionPtr expression, const ScopeRef& scope,
                                                                 const KelvType& type = KelvType());
  std::unique_ptr<parser::ThrowStatement> createThrowStatement(ExpressionPtr expression);
  // throw new C(argument);
  std::unique_ptr<parser::ThrowStatement> createThrowOfNew(const SymbolPtr& constructor, ExpressionPtr argument);
  std::unique_ptr<parser::CatchClause> createCatchClause(std::unique_ptr<parser::FormalParameter> parameter,
                                                         std::unique_ptr<parser::BlockStatement> body,
                                                         const ScopeRef& scope);
  std::unique_ptr<parser::StatementModifier> createStatementModifier(std::uint32_t modifier, StatementPtr statement);

  // Declarations
  // var <fresh>: type = initializer; the symbol is nameless and entered in no scope.
  CreatedVariable createVariableStatement(ExpressionPtr initializer, const KelvType& type, const ScopeRef& scope);
  TempVariable createTempVariable(ExpressionPtr initializer, const KelvType& type, const ScopeRef& scope);
  // var <fresh>; for a temporary assigned where its value is made: no default value is written
  // for it (its declaration reads as external), its reads have the type given.
  CreatedVariable createAssignedLaterVariable(const KelvType& type, const ScopeRef& scope);
  TempVariable createTempVariableOfExpression(ExpressionPtr expression);
  // A declarator whose symbol is entered in the scope under the fresh name.
  std::unique_ptr<parser::VariableDeclarator> createVariableDeclarator(ExpressionPtr initializer, const KelvType& type,
                                                                       const ScopeRef& scope);
  // Re-declares the symbol: it takes the fresh name and the new declarator.
  std::unique_ptr<parser::VariableDeclarator> createVariableDeclaratorForSymbol(const SymbolPtr& symbol,
                                                                                const KelvType& type,
                                                                                ExpressionPtr initializer,
                                                                                const ScopeRef& scope);
  std::unique_ptr<parser::VariableDeclaration> createVariableDeclaration(
      std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators, const KelvType& type);
  std::unique_ptr<parser::VariableDeclaration> createVariableDeclarationWithTypeNode(
      std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators, std::unique_ptr<parser::Type> typeNode);
  std::unique_ptr<parser::VariableStatement> createVariableStatementFromDeclaration(
      std::unique_ptr<parser::VariableDeclaration> declaration);
  std::unique_ptr<parser::FormalParameter> createFormalParameter(const KelvType& type, bool variadic,
                                                                 const ScopeRef& scope);
  std::vector<std::unique_ptr<parser::Parameter>> createFormalParameters(const KelvType& callableType,
                                                                         const ScopeRef& scope);
  // No body given: the result has none.
  std::unique_ptr<parser::FunctionExpression> createFunctionExpression(const KelvType& callableType,
                                                                       std::unique_ptr<parser::BlockStatement> body,
                                                                       const ScopeRef& scope);
  std::unique_ptr<parser::FunctionDeclaration> createFunctionDeclaration(const KelvType& callableType,
                                                                         std::unique_ptr<parser::BlockStatement> body,
                                                                         const ScopeRef& scope);
  std::unique_ptr<parser::FunctionDeclarationLink> createFunctionDeclarationLink(parser::FunctionDeclaration& target,
                                                                                 const ScopeRef& scope);
  // Registered under "<this>" of the class (as an overload when it has constructors), not
  // inserted into the class.
  std::unique_ptr<parser::ConstructorDeclaration> createConstructorDeclaration(
      const std::vector<KelvType>& parameterTypes, const SymbolPtr& classSymbol);
  std::unique_ptr<parser::ConstructorDeclaration> createNoArgConstructorDeclaration(const SymbolPtr& classSymbol);
  // An empty class with a fresh name; it gets an empty constructor unless noConstructor.
  std::unique_ptr<parser::ClassDeclaration> createClassDeclaration(const ScopeRef& scope, bool noConstructor);

  // addField options
  static constexpr std::uint32_t kStaticField = 1;
  static constexpr std::uint32_t kPrototypeField = 2;
  static constexpr std::uint32_t kPlaceholderInitializer = 4;
  // Appends a field to the class; returns its symbol.
  SymbolPtr addField(parser::Declaration& classDeclaration, const KelvType& type, std::uint32_t options);

  // A module with a fresh name, registered with the library symbols.
  std::unique_ptr<parser::ModuleDeclaration> createModuleDeclaration(const ScopeRef& scope);
  // An empty program of the file "<FAKE>" with a symbol table of its own.
  std::unique_ptr<parser::Program> createProgram();

 private:
  // A fresh internal name as an atom, interned once for the identifier and the scope entry.
  common::Atom makeInternalAtom();
  // The last part of the symbol's name (empty for no symbol), as identifiers naming it carry it.
  common::Atom symbolName(const SymbolPtr& symbol);
  // The text of a numeric literal's magnitude; small ones interned once per table.
  common::Atom magnitudeText(std::int64_t value);
  std::unique_ptr<parser::VariableDeclarator> makeDeclarator(ExpressionPtr initializer, const KelvType& type,
                                                             const ScopeHandle& scope, common::Atom& name);
  // The handle of a scope given as a weak pointer, found once for all the nodes a builder makes.
  static ScopeHandle scopeHandle(const ScopeRef& scope);

  parser::NodeCreator creator_;
  StdlibSymbols* stdlib_;
  ModifiersResolver* modifiers_;
  ITypeUtils* typeUtils_;
  TransformUtils* utils_;
  ShortNameCounter counter_;
  std::vector<std::string> replay_;
  std::size_t replayed_ = 0;
  // The last parts of symbols' names, interned once per name string.
  common::RecentAtoms symbolNames_;
};

}  // namespace kelv::frontend
