/*
 * Folds the typed catch clauses of a try statement into the single untyped catch that JavaScript
 * offers. Each clause is first taken apart into a test and a body, then the pieces are joined into
 * an if/else chain that tries them in their written order. The statement is changed in place, and
 * all tests and clause variables read one fresh parameter. A try without handlers, or a program
 * without the standard library, is left as it was.
 */
#include "frontend/lower/steps/main/try_catch_transformer.h"

#include <utility>
#include <vector>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/scope.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

namespace {

class TryCatchTransformerImpl : public ITryCatchTransformer {
 public:
  TryCatchTransformerImpl(StdlibSymbols& stdlib, TransformationHelper& context)
      : stdlib_(stdlib), context_(context), nodes_(context.nodeCreator()) {}

  void transform(TryStatement& statement) override;

 private:
  using ExpressionPtr = TypedNodeCreator::ExpressionPtr;
  using StatementPtr = TypedNodeCreator::StatementPtr;

  struct Alternative {
    // A final alternative without a test is taken off the list before the chain is built, as it
    // serves as the last else.
    ExpressionPtr test;  // none for catch (...)
    StatementPtr body;
  };

  // Makes a new identifier on every call, because a node has one owner and the caught value is
  // read in many places.
  ExpressionPtr caughtValue(FormalParameter& caught, const std::weak_ptr<symbol_table::Scope>& scope) {
    return nodes_.createSymbolIdentifier(caught.symbol, scope);
  }

  StdlibSymbols& stdlib_;
  TransformationHelper& context_;
  TypedNodeCreator& nodes_;
};

// try { ... } catch (A a) { ... } catch (external x) { ... } becomes one catch of a fresh <p>:
// if (<p> instanceof A) { var a = <p>; ... } else if (!(<p> instanceof System.Exception))
// { var x = <p>; ... } else throw <p>; a final catch (...) stands in place of the throw.
void TryCatchTransformerImpl::transform(TryStatement& statement) {
  if (statement.handlers.empty() || !stdlib_.hasStandardLibrary()) return;
  auto caught = nodes_.createFormalParameter(KelvType::externalType(), false, statement.scope);
  std::vector<Alternative> alternatives;
  // Has to be known before the handlers are emptied and cleared below.
  const bool lastCatchesAll = !statement.handlers.back()->param;
  for (auto& clause : statement.handlers) {
    Alternative alternative;
    std::unique_ptr<BlockStatement> body = std::move(clause->body);
    const auto scope = body->scope;
    if (clause->param) {
      const KelvType type =
          clause->param->type ? ga::getTypeOrNone(*clause->param->type) : ga::getTypeOrNone(*clause->param);
      // An external clause takes what is not a System.Exception: a string thrown by plain
      // JavaScript enters it, while a System.Exception moves on to the next alternative.
      if (type.isExternalOrReturnsExternal()) {
        auto isException = context_.createInstanceOfTest(caughtValue(*caught, scope), stdlib_.getExceptionType());
        alternative.test = nodes_.createUnaryExpression(UnaryExpression::Not, std::move(isException));
      } else {
        alternative.test = context_.createInstanceOfTest(caughtValue(*caught, scope), type);
      }
      // The clause's variable keeps its symbol: the body's uses of it stay bound.
      auto variable = context_.redeclareAsVariable(*clause->param, caughtValue(*caught, scope), scope);
      variable->parent = body.get();
      // Placed at the front, so the variable has its value before the first written statement
      // reads it.
      body->body.insert(body->body.begin(), std::move(variable));
    }
    alternative.body = std::move(body);
    alternatives.push_back(std::move(alternative));
  }
  // By now each clause has given up its body and its parameter has been redeclared, so the old
  // handlers can go.
  statement.handlers.clear();
  // A lone catch (...) has nothing to test, so its block becomes the body of the new clause
  // directly.
  if (lastCatchesAll && alternatives.size() == 1) {
    // The cast holds because every alternative's body was stored from a BlockStatement above.
    std::unique_ptr<BlockStatement> body(static_cast<BlockStatement*>(alternatives.front().body.release()));
    auto clause = nodes_.createCatchClause(std::move(caught), std::move(body), statement.scope);
    clause->parent = &statement;
    statement.handlers.push_back(std::move(clause));
    return;
  }
  StatementPtr otherwise;
  if (lastCatchesAll) {
    otherwise = std::move(alternatives.back().body);
    alternatives.pop_back();
  } else {
    // With no clause matching, the value is thrown again, so an outer try still gets to see it.
    otherwise = nodes_.createThrowStatement(caughtValue(*caught, statement.scope));
  }
  // Built from the last clause to the first, because each if needs its else ready. For A then B,
  // the first round gives if (B) else throw, the second wraps it as if (A) else if (B) else throw,
  // so A is tested first.
  for (auto alternative = alternatives.rbegin(); alternative != alternatives.rend(); ++alternative) {
    otherwise =
        nodes_.createIfStatement(std::move(alternative->test), std::move(alternative->body), std::move(otherwise));
  }
  auto tryScope = statement.scope.lock();
  // The catch block gets a scope of its own under that of the try, or none when the try's scope is
  // gone.
  std::shared_ptr<symbol_table::Scope> blockScope = tryScope ? tryScope->createChildScope("") : nullptr;
  TypedNodeCreator::StatementList statements;
  statements.push_back(std::move(otherwise));
  auto block = nodes_.createBlockStatement(std::move(statements), blockScope);
  // The parameter is given away only here, since every caughtValue call above reads its symbol.
  auto clause = nodes_.createCatchClause(std::move(caught), std::move(block), statement.scope);
  clause->parent = &statement;
  statement.handlers.push_back(std::move(clause));
}

}  // namespace

std::unique_ptr<ITryCatchTransformer> createTryCatchTransformer(StdlibSymbols& stdlib, PrimitiveWrapperMapper&,
                                                                TransformationHelper& context) {
  return std::make_unique<TryCatchTransformerImpl>(stdlib, context);
}

}  // namespace kelv::frontend
