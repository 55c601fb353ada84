#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Scope;
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class TransformationHelper;

// Fills the body of a method made by the lowering: receives the new declaration and the scope
// its body should use, returns the body.
using MethodBodyBuilder = std::function<std::unique_ptr<parser::BlockStatement>(parser::FunctionDeclaration*,
                                                                                std::weak_ptr<symbol_table::Scope>)>;
// The same for a generated function expression.
using FunctionExpressionBodyBuilder = std::function<std::unique_ptr<parser::BlockStatement>(
    parser::FunctionExpression*, std::weak_ptr<symbol_table::Scope>)>;

// What createIndexLoop hands back: the loop, the element variable and the body to extend.
struct IndexLoop {
  std::unique_ptr<parser::ForStatement> loop;
  std::shared_ptr<symbol_table::Symbol> element;
  parser::BlockStatement* body = nullptr;
};

// What insertFirstIterationFlag hands back: `f = true;` and the flag variable.
struct FirstIterationFlag {
  std::unique_ptr<parser::Statement> setTrue;
  std::shared_ptr<symbol_table::Symbol> flag;
};

// The small trees lowering passes build again and again, on top of the typed node builder.
// TransformationHelper derives from this class, which holds no state of its own: every node
// is made through the helper's builder, so it carries its type, scope and symbol link, and
// every node put into a tree gets its parent link. "Slot" arguments are owning pointers
// replaced in place; the new node takes over the parent of the node it replaces.
class TreeBuilding {
 public:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using StatementPtr = std::unique_ptr<parser::Statement>;
  using ExpressionList = std::vector<ExpressionPtr>;
  using StatementList = std::vector<StatementPtr>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopeRef = std::weak_ptr<symbol_table::Scope>;

  // Tests and small expressions
  // expr == null, or expr != null when negated; typed bool.
  ExpressionPtr createEqualityTest(bool negate, ExpressionPtr expression);
  // expr === null / expr !== null.
  ExpressionPtr createStrictNullTest(bool negate, ExpressionPtr expression);
  // expr === undefined / expr !== undefined.
  ExpressionPtr createStrictUndefinedTest(bool negate, ExpressionPtr expression);
  // The test for "no value" that fits the optional kind of the type.
  ExpressionPtr createEmptyValueTest(const KelvType& optionalType, ExpressionPtr expression);
  // In place: expr != null.
  void replaceWithNotNullTest(ExpressionPtr& slot);
  // expr instanceof <class or run-time type of a generic parameter>; undefined (and the
  // expression dropped) for any other type.
  ExpressionPtr createInstanceOfTest(ExpressionPtr expression, const KelvType& type);
  // !!expr, typed bool.
  ExpressionPtr createDoubleNegation(ExpressionPtr expression);
  // unsafe_cast<target>(expr).
  std::unique_ptr<parser::CallExpression> createUnsafeCast(ExpressionPtr expression, const KelvType& target);
  // In place: expr.valueOf().
  void createValueOfCall(ExpressionPtr& slot);
  // new C(arg) with the constructor of C that accepts the argument type.
  std::unique_ptr<parser::NewExpression> createConstructorCall(ExpressionPtr argument, const KelvType& argumentType,
                                                               const KelvType& classType);
  // new W(expr); W defaults to the wrapper class of the expression's type.
  std::unique_ptr<parser::NewExpression> boxPrimitive(ExpressionPtr expression,
                                                      const KelvType& wrapperType = KelvType());
  // The value a variable of the type holds before assignment.
  ExpressionPtr createDefaultValue(const KelvType& type, const ScopeRef& scope);
  // {}.<name>.call; the caller adds the arguments.
  ExpressionPtr createObjectMethodCallee(const std::string& memberName, const ScopeRef& scope);

  // Names and member accesses
  ExpressionList createSymbolIdentifiers(const std::vector<SymbolPtr>& symbols, const ScopeRef& scope);
  ExpressionList createTypedSymbolIdentifiers(const std::vector<SymbolPtr>& symbols, const std::vector<KelvType>& types,
                                              const ScopeRef& scope);
  std::unique_ptr<parser::Identifier> createParameterIdentifier(parser::Parameter& parameter, const ScopeRef& scope);
  std::unique_ptr<parser::Identifier> createParameterIdentifier(parser::Parameter& parameter,
                                                                const symbol_table::ScopeHandle& scope);
  // obj.<fresh name>, typed string, the property of name kind 1.
  std::unique_ptr<parser::MemberExpression> createFreshInternalMemberAccess(ExpressionPtr object);
  std::unique_ptr<parser::MemberExpression> createInternalMemberAccess(ExpressionPtr object, std::uint32_t nameKind,
                                                                       const KelvType& type);
  // The external field that holds a generic parameter's run-time type in instances of the
  // class (or interface) declaration; made on first request.
  SymbolPtr getOrCreateGenericParamField(parser::Declaration& classDeclaration, parser::GenericParameter& parameter);
  std::unique_ptr<parser::MemberExpression> createGenericParamFieldAccess(ExpressionPtr object,
                                                                          parser::GenericParameter& parameter,
                                                                          parser::Declaration& classDeclaration);

  // Statements and bodies
  // var <fresh> = expr; returned, an identifier of the new variable left in the slot.
  std::unique_ptr<parser::VariableStatement> storeInTemp(ExpressionPtr& slot, const KelvType& type = KelvType());
  // The statement as a block, wrapping it in place when it is not one.
  parser::BlockStatement& ensureBlock(StatementPtr& slot);
  parser::BlockStatement& prependToBlock(StatementPtr& slot, StatementList statements);
  static ExpressionList makeExpressionList(ExpressionPtr expression);
  static StatementList makeStatementList(StatementPtr statement);
  // if (x == null) return <"null", "undefined" or the run-time text>;
  std::unique_ptr<parser::IfStatement> createNullTextReturn(const SymbolPtr& symbol, const ScopeRef& scope);
  // (function () { S...; return e; })() in the slot becomes e, S... appended to the list.
  void inlineFunctionBody(ExpressionPtr& callSlot, StatementList& statements);
  // var <fresh>: T = init; re-declaring the symbol the declaration carries.
  std::unique_ptr<parser::VariableStatement> redeclareAsVariable(parser::Node& declaration, ExpressionPtr initializer,
                                                                 const ScopeRef& scope);
  // A property read becomes a call of its getter (or the replacement symbol recorded on it).
  void convertToGetterCall(ExpressionPtr& slot);
  void convertPropertyReadToGetterCall(ExpressionPtr& slot);
  // target = value becomes target(value), target being the setter.
  void convertToSetterCall(ExpressionPtr& assignmentSlot);
  // for (var i = 0, n = a.length; i < n; ++i) { var e = a[i]; }
  IndexLoop createIndexLoop(const SymbolPtr& array, const ScopeRef& scope);

  // Functions and methods
  std::unique_ptr<parser::FunctionExpression> createFunctionExpression(const KelvType& callableType,
                                                                       const FunctionExpressionBodyBuilder& body,
                                                                       const ScopeRef& scope);
  // An instance method of F's owner class that calls F with the first instance field first.
  parser::FunctionDeclaration* createForwardingMethod(SymbolPtr& out, parser::FunctionDeclaration& staticFunction);
  parser::FunctionDeclaration* createOverride(SymbolPtr& out, parser::FunctionDeclaration& method,
                                              const SymbolPtr& classSymbol, const MethodBodyBuilder& body);
  // A method without body appended to the class.
  parser::FunctionDeclaration* addClassMethod(SymbolPtr& out, const KelvType& callableType,
                                              const SymbolPtr& classSymbol);
  parser::FormalParameter* addConstructorParameter(SymbolPtr& out, parser::ConstructorDeclaration& constructor,
                                                   const KelvType& type, bool atEnd);
  // The function is a FunctionDeclaration or a FunctionExpression. Its callable type gains an
  // external parameter where the parameter goes.
  parser::FormalParameter* addFunctionParameter(SymbolPtr& out, parser::Node& function, const KelvType& type,
                                                bool atEnd);
  // Parameters added to one function in a row, each in front of (or after) those added before
  // it: the same as addFunctionParameter once per parameter, but the function is retyped once,
  // by finishAddingParameters, instead of once per parameter.
  struct ParameterBatch {
    parser::Node* function = nullptr;
    KelvType before;
    std::size_t firstPosition = 0;
    std::size_t count = 0;
    bool atEnd = false;
  };
  // Asked of every generic-capable function, most of which gain none: the empty cases cost nothing.
  static ParameterBatch beginAddingParameters(parser::Node& function, bool atEnd) {
    ParameterBatch batch;
    batch.function = &function;
    batch.atEnd = atEnd;
    return batch;
  }
  parser::FormalParameter* addBatchParameter(ParameterBatch& batch, SymbolPtr& out, const KelvType& type);
  static void finishAddingParameters(ParameterBatch& batch) {
    if (batch.count != 0) retypeWithAddedParameters(batch);
  }
  // this.<member> = <parameter>; at the constructor's head.
  void insertMemberInitialization(parser::ConstructorDeclaration& constructor, const SymbolPtr& member,
                                  const SymbolPtr& parameter);

  // Loop conditions whose evaluation needs statements
  // Returns if (!cond) break; and leaves true in the slot.
  StatementPtr breakUnlessCondition(ExpressionPtr& conditionSlot);
  void moveConditionIntoBody(ExpressionPtr& conditionSlot, StatementPtr& bodySlot, StatementList statements);
  void rewriteWhileCondition(parser::WhileStatement& loop, StatementList statements);
  // The index is where the loop stands in the enclosing list; it advances past what is inserted.
  void rewriteDoWhileCondition(parser::DoWhileStatement& loop, StatementList statements, StatementList& enclosing,
                               std::size_t& index);
  void rewriteForCondition(parser::ForStatement& loop, StatementList testStatements, StatementList updateStatements,
                           StatementList& enclosing, std::size_t& index);
  // var f = false; inserted at the index (which advances); returns f = true; and f.
  FirstIterationFlag insertFirstIterationFlag(parser::Node& parent, StatementList& enclosing, std::size_t& index,
                                              const ScopeRef& scope);

 protected:
  TreeBuilding() = default;
  ~TreeBuilding() = default;

 private:
  TransformationHelper& self();
  static void retypeWithAddedParameters(ParameterBatch& batch);
};

}  // namespace kelv::frontend
