// Statements: most only type their parts; return, throw, catch, switch and the loops over containers check.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/for_in_each_validator.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_store.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/type_utils.h"

namespace kelv::frontend {

using type_store::setType;

namespace {

// Accepts a missing block, as with a try statement that has no finalizer.
void visitBlock(parser::Visitor& visitor, std::unique_ptr<parser::BlockStatement>& block) {
  if (block) visitor.visit(*block);
}

}  // namespace

KelvType TypeCheckerImpl::visitWithResult(parser::BlockStatement& node) {
  visitChildStatements(node.body);
  return noTypeResult();
}

// The expression's type is dropped on purpose: the statement itself yields no type, while the
// expression has been visited through its slot.
KelvType TypeCheckerImpl::visitWithResult(parser::ExpressionStatement& node) {
  typeOfExpression(node.expression);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::IfStatement& node) {
  typeOfExpression(node.test);
  if (node.consequent) visitChildStatement(node.consequent);
  if (node.alternate) visitChildStatement(node.alternate);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::WhileStatement& node) {
  typeOfExpression(node.test);
  if (node.body) visitChildStatement(node.body);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::WithStatement& node) {
  typeOfExpression(node.object);
  if (node.body) visitChildStatement(node.body);
  return noTypeResult();
}

// Visits the body before the test, following source order.
KelvType TypeCheckerImpl::visitWithResult(parser::DoWhileStatement& node) {
  if (node.body) visitChildStatement(node.body);
  typeOfExpression(node.test);
  return noTypeResult();
}

// In a loop such as for (;;) the test and update slots are empty. typeOfExpression copes with
// that, whereas the statement slots are tested here before they are visited.
KelvType TypeCheckerImpl::visitWithResult(parser::ForStatement& node) {
  if (node.init) visitChildStatement(node.init);
  typeOfExpression(node.test);
  typeOfExpression(node.update);
  if (node.body) visitChildStatement(node.body);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ForInStatement& node) {
  KelvType left = KelvType::noneType();
  if (node.left) {
    visitChildStatement(node.left);
    // Copied at once, because typing the container overwrites result.
    left = result;
  }
  KelvType container = typeOfExpression(node.right);
  // The check comes before the body is visited and sees the none type for a missing left side.
  forInValidator->checkForIn(left, container, node);
  if (node.body) visitChildStatement(node.body);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ForEachStatement& node) {
  KelvType left = KelvType::noneType();
  if (node.left) {
    visitChildStatement(node.left);
    left = result;
  }
  KelvType container = typeOfExpression(node.right);
  // Kept in a local across the visit of the body. Unlike for-in, this loop returns the validator's
  // type as its own result.
  KelvType checked = forInValidator->checkForEach(left, container, node);
  if (node.body) visitChildStatement(node.body);
  return checked;
}

KelvType TypeCheckerImpl::visitWithResult(parser::LabeledStatement& node) {
  if (node.label) visit(*node.label);
  if (node.body) visitChildStatement(node.body);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::BreakStatement& node) {
  if (node.label) visit(*node.label);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ContinueStatement& node) {
  if (node.label) visit(*node.label);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::TryStatement& node) {
  visitBlock(*this, node.block);
  for (auto& handler : node.handlers) {
    if (handler) visit(*handler);
  }
  visitBlock(*this, node.finalizer);
  return noTypeResult();
}

// Passes the discriminant's type to the cases through the switchType member. The old value is
// saved and restored, so a switch nested in a case does not disturb the cases that follow it in
// the outer one.
KelvType TypeCheckerImpl::visitWithResult(parser::SwitchStatement& node) {
  KelvType discriminant = typeOfExpression(node.discriminant);
  const KelvType saved = switchType;
  common::ScopeGuard restore([this, saved] { switchType = saved; });
  switchType = discriminant;
  if (discriminant.getTag() == KelvType::TypeList) {
    // A list of possible types is narrowed to one and written back to the node, so that the cases
    // and later readers of the node work with the same single type.
    switchType = discriminant.resolveTypeList();
    setType(*node.discriminant, switchType);
  }
  for (auto& switchCase : node.cases) {
    if (switchCase) visit(*switchCase);
  }
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::SwitchCase& node) {
  // A default case has no test, so only its statements are visited.
  if (node.test) checkSwitchCaseTest(node, typeOfExpression(node.test));
  visitChildStatements(node.consequent);
  return noTypeResult();
}

// Compares a case with switchType, so it must run while the enclosing switch is being visited.
// Types already in error are let through to avoid a second report. An external discriminant takes
// what converts to external, structs excepted; other discriminants ask for the same type, with one
// exception for arrays.
void TypeCheckerImpl::checkSwitchCaseTest(parser::SwitchCase& node, const KelvType& testType) {
  const KelvType& discriminant = switchType;
  if (testType.isError() || discriminant.isError()) return;
  // The parent is used only to find the discriminant's location for the report; without one, the
  // case's own location stands in.
  parser::Node* switchNode = node.parent;
  auto* statement = parser::nodeAs<parser::SwitchStatement>(switchNode);
  const common::SourceLocation& discriminantLocation =
      statement && statement->discriminant ? statement->discriminant->getLocation() : node.getLocation();
  if (discriminant.isExternal()) {
    if (testType.getTag() != KelvType::Struct &&
        conversionRules->isImplicitlyConvertible(testType, KelvType::externalType())) {
      return;
    }
    reporter.report(diag::CaseNotExternal, {node.test->getLocation(), discriminantLocation});
    return;
  }
  const bool arrayLike = discriminant.getTag() == KelvType::MixedArray ||
                         discriminant.getTag() == KelvType::NestedExternalArray || discriminant.isArray();
  // Equality is required because a mere conversion is not enough for a case. Only a nested
  // external array tested against an array-like discriminant goes through the conversion rules.
  auto accepts = [&](const KelvType& candidate) {
    if (arrayLike && candidate.getTag() == KelvType::NestedExternalArray) {
      return conversionRules->isImplicitlyConvertible(candidate, discriminant);
    }
    return candidate == discriminant;
  };
  bool accepted = accepts(testType);
  if (!accepted && testType.getTag() == KelvType::TypeList) {
    // A test with several possible types passes if one of them fits. With an int discriminant and
    // a test list of short and int, the list as a whole is not equal, short fails and int is
    // accepted.
    for (const KelvType& member : testType.getTypeSet()) {
      if (accepts(member)) {
        accepted = true;
        break;
      }
    }
  }
  if (!accepted) reporter.report(diag::CaseTypeMismatch, {node.test->getLocation(), discriminantLocation});
}

// The order of the tests decides which message appears: an argument in error is passed on
// silently, then a return outside a function is reported, then constructors are handled, and only
// then is conversion tried. On success the result is the expected type, not the argument's.
KelvType TypeCheckerImpl::visitWithResult(parser::ReturnStatement& node) {
  // A bare return counts as void, so it goes through the same conversion test as a returned value.
  KelvType argument = KelvType::voidType();
  // Its location is read only when reporting: reading a parsed node's location makes its record.
  const parser::Node* located = &node;
  if (node.argument) {
    argument = typeOfExpression(node.argument);
    located = node.argument.get();
  }
  if (argument.isError()) return argument;
  // An empty stack means no function is being checked, and shows up as the none type just below.
  const KelvType expected = returnTypeStack.empty() ? KelvType::noneType() : returnTypeStack.back();
  if (expected.isNone()) return reporter.report(diag::ReturnOutsideFunction, {node.getLocation()});
  if (expected.isError()) return expected;
  // A function nested in a constructor skips this branch and is held to its own entry on the
  // stack. In the constructor itself, an argument whose type is void is still accepted.
  if (inConstructor && !inNestedFunction) {
    if (!argument.isVoid()) return reporter.report(diag::ConstructorReturnsValue, {node.getLocation()});
    return KelvType::voidType();
  }
  if (conversionRules->isImplicitlyConvertible(argument, expected)) return expected;
  return conversionRules->reportConversionError(argument, expected, located->getLocation(), reporter);
}

// Tries the external type first, which needs no standard library. The exception type is asked for
// only after hasStandardLibrary() has confirmed that there is one.
KelvType TypeCheckerImpl::visitWithResult(parser::ThrowStatement& node) {
  KelvType argument = typeOfExpression(node.argument);
  if (argument.isError()) return argument;
  if (conversionRules->isImplicitlyConvertible(argument, KelvType::externalType())) return noTypeResult();
  if (stdlib.hasStandardLibrary() && conversionRules->isImplicitlyConvertible(argument, stdlib.getExceptionType())) {
    return noTypeResult();
  }
  return reporter.report(diag::ThrowOperand, {node.getLocation()});
}

KelvType TypeCheckerImpl::visitWithResult(parser::CatchClause& node) {
  if (node.param) {
    visit(*node.param);
    // Copied because visiting the body overwrites result. A parameter with no type, an external
    // type or an error passes without a report, as do exception types and generic parameters
    // constrained to them.
    const KelvType type = result;
    if (!type.isNone() && !type.isExternal() && !type.isError() && !stdlib.isExceptionType(type) &&
        !typeUtils.isExceptionConstrainedGenericParameter(type)) {
      reporter.report(diag::CatchType, {node.param->getLocation()}, arg::type(type.toMessageString()));
      // Marks the written type as an error after reporting it. The body is visited either way, so
      // its own mistakes are still found.
      if (node.param->type) setType(*node.param->type, KelvType::errorType());
    }
  }
  visitBlock(*this, node.body);
  return noTypeResult();
}

}  // namespace kelv::frontend
