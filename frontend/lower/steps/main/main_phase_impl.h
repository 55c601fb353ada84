#pragma once
// The main lowering walk, shared by the files of this folder; not a public interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/steps/main/for_each_generator.h"
#include "frontend/lower/steps/main/main_ast_transform_phase.h"
#include "frontend/lower/steps/main/native_method_generator.h"
#include "frontend/lower/steps/main/try_catch_transformer.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

class MainAstTransformPhase : public IMainAstTransformPhase, public parser::VisitorVisitChildrenByDefault {
 public:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using StatementPtr = std::unique_ptr<parser::Statement>;
  using StatementList = std::vector<StatementPtr>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  MainAstTransformPhase(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, ModifiersResolver& modifiers,
                        ITypeUtils& typeUtils, TransformUtils& transformUtils, TransformationHelper& context,
                        IRttiGeneratorHelper& rttiHelper, IClosureGenerator& closureGenerator,
                        IInternalFuncGenerator& internalFunctionGenerator, IConversionGenerator& conversionGenerator);
  ~MainAstTransformPhase() override;

  void run(Programs& programs) override;

  using VisitorVisitChildrenByDefault::visit;

  // Statement lists and the statements that hold others
  void visit(parser::Program& node) override;
  void visit(parser::BlockStatement& node) override;
  void visit(parser::ModuleDeclaration& node) override;
  void visit(parser::SwitchCase& node) override;
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::IfStatement& node) override;
  void visit(parser::WhileStatement& node) override;
  void visit(parser::DoWhileStatement& node) override;
  void visit(parser::ForStatement& node) override;
  void visit(parser::LabeledStatement& node) override;
  void visit(parser::WithStatement& node) override;
  void visit(parser::ForEachStatement& node) override;
  void visit(parser::ForInStatement& node) override;
  void visit(parser::TryStatement& node) override;
  void visit(parser::ReturnStatement& node) override;

  // Declarations
  void visit(parser::ExternalDeclarator& node) override;
  void visit(parser::VariableDeclarator& node) override;
  void visit(parser::FunctionDeclaration& node) override;
  void visit(parser::ConstructorDeclaration& node) override;
  void visit(parser::FunctionExpression& node) override;

  // Expressions
  void visit(parser::Identifier& node) override;
  void visit(parser::MemberExpression& node) override;
  void visit(parser::CallExpression& node) override;
  void visit(parser::BinaryExpression& node) override;
  void visit(parser::UnaryExpression& node) override;
  void visit(parser::AssignmentExpression& node) override;
  void visit(parser::UpdateExpression& node) override;
  void visit(parser::ThisExpression& node) override;
  void visit(parser::SuperExpression& node) override;
  void visit(parser::CastExpression& node) override;
  void visit(parser::GenericInstantiation& node) override;
  void visit(parser::RegExpLiteral& node) override;

  // Types
  void visit(parser::GenericInstantiationType& node) override;
  void visit(parser::ArrayType& node) override;
  void visit(parser::IdentifierType& node) override;

  // Not entered
  void visit(parser::EnumDeclaration&) override {}
  void visit(parser::Enumerator&) override {}
  void visit(parser::ImportStatement&) override {}
  void visit(parser::ExportStatement&) override {}
  void visit(parser::BreakStatement&) override {}
  void visit(parser::ContinueStatement&) override {}
  void visit(parser::DebuggerStatement&) override {}
  void visit(parser::EmptyStatement&) override {}
  void visit(parser::WrongStatement&) override {}
  void visit(parser::DocComment&) override {}
  void visit(parser::GenericParameter&) override {}

 private:
  // Walks and pending statements (main_ast_transform_phase.cpp)
  void walkStatementList(parser::Node& owner, StatementList& list);
  // A statement in a slot of another statement: what it queues goes into the slot, made a
  // block, so that it runs only where and when that statement runs.
  void visitNestedStatement(StatementPtr& slot);
  // Visits an expression whose queued statements must run at every evaluation (a loop test
  // or update); returns those statements.
  StatementList visitCollectingPending(ExpressionPtr& slot);
  void appendPending(StatementList statements);
  void normaliseLoopLeft(parser::ForEach& loop, parser::Statement& loopNode);
  void receiveExternalElement(parser::ForEach& loop);

  // Expressions (main_phase_expressions.cpp)
  ExpressionPtr* slotOf(const parser::Node& node);
  void registerType(const KelvType& type);
  void registerElementOrArguments(const KelvType& type);
  bool replaceStaticMember(parser::MemberExpression& node, ExpressionPtr& slot);
  void replaceByThisAlias(parser::Expression& node);

  // Assignments and increments (main_phase_assignments.cpp)
  // Whether the expansion applied.
  bool expandCompound(parser::AssignmentExpression& node, bool leftIsProperty);
  void writeProperty(parser::AssignmentExpression& node, ExpressionPtr& slot);
  void rewritePrefixUpdate(parser::UpdateExpression& node, ExpressionPtr& slot, const KelvType& unwrapped,
                           bool isProperty);
  void rewritePostfixUpdate(parser::UpdateExpression& node, ExpressionPtr& slot, const KelvType& unwrapped,
                            bool isProperty);
  // A read of the target that evaluates as the target does: a clone, turned into the getter
  // call for a property, whose own symbol then names the setter.
  ExpressionPtr readOfTarget(parser::Expression& target, bool isProperty);
  // Moves the object and index of a member target into temporaries when evaluating them
  // twice, or after the value, would change what the program does.
  void pinTargetOperands(parser::Expression& target, bool onlyWhenNotSimple);

  // Casts (main_phase_casts.cpp)
  void lowerClassCast(parser::CastExpression& node, const KelvType& target);
  void lowerOptionalNarrowing(parser::CastExpression& node, const KelvType& target);
  // The operand as something safe to read several times: itself when it is a plain
  // variable, else `(t = operand)` with `var t;` queued. Returns the first use and a symbol
  // or a node to clone for the next uses.
  struct SafeValue {
    ExpressionPtr first;
    ExpressionPtr reusable;  // cloned for every further read
  };
  SafeValue makeSafeValue(ExpressionPtr operand);
  void placeCheck(parser::CastExpression& node, SafeValue& value, ExpressionPtr check, bool heldInTemp);
  ExpressionPtr castFailure(parser::Expression& value, const KelvType& target, int mode);
  ExpressionPtr throwingCall(ExpressionPtr exception);
  SymbolPtr throwerFunction();
  ExpressionPtr targetName(const KelvType& target, const std::weak_ptr<symbol_table::Scope>& scope);
  SymbolPtr nullCastFailureFunction();

 public:
  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrappers_;
  ModifiersResolver& modifiers_;
  ITypeUtils& typeUtils_;
  TransformUtils& utils_;
  bool libraryIncluded_;
  TransformationHelper& context_;
  TypedNodeCreator& nodes_;
  IRttiGeneratorHelper& rtti_;
  IClosureGenerator& closures_;
  IInternalFuncGenerator& internalFunctions_;
  IConversionGenerator& conversions_;
  std::unique_ptr<IForLoopsTransformHelper> forEachGenerator_;
  std::unique_ptr<ITryCatchTransformer> tryCatchTransformer_;
  std::unique_ptr<INativeMethodGenerator> nativeMethodGenerator_;

  parser::Program* currentProgram_ = nullptr;
  StatementList pending_;
  parser::ClassDeclaration* currentClass_ = nullptr;
  EnclosingFunctionStack enclosingFunctions_{nullptr};
  bool nested_ = false;
  // The generic type whose arguments were registered last, kept alive so that its object is
  // not taken for another's; cleared with each program's registrations.
  KelvType lastRegistered_;

  SymbolPtr thrower_;
  SymbolPtr nullCastFailure_;
  std::vector<CommitCallback> commits_;
};

}  // namespace kelv::frontend
