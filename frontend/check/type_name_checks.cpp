// Type names and explicit generic instantiations written in expressions.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/type_checker.h"
#include "frontend/check/type_reference_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::NodeKind;

// Types the base and the arguments, then instantiates a generic function or class, or puts the
// work off when the callee is overloaded. A deferred node is visited twice: the first visit types
// the children, and the next one reads the types recorded on them instead of typing them again.
KelvType TypeReferenceChecker::checkGenericInstantiation(parser::GenericInstantiation& node) {
  const bool deferred = tc_annotation::isInstantiationDeferred(node);
  KelvType base;
  if (deferred) {
    // The mark is dropped before the base is looked at. If the base is still an overload in callee
    // position, the branch below sets it again.
    tc_annotation::clearInstantiationDeferred(node);
    base = node.base ? global_annotation::getTypeOrError(*node.base) : KelvType::errorType();
  } else {
    base = checker_->typeOfExpression(node.base);
  }
  auto symbol = node.base ? global_annotation::getSymbol(*node.base) : nullptr;
  // This report does not end the check: the arguments are still typed, and they are stored below
  // without variance.
  if (node.hasVariances()) {
    reporter_->report(diag::FreeText, {node.getLocation()},
                      arg::text("Generic variance is not supported in this expression yet"));
  }
  bool failed = false;
  auto arguments = std::make_shared<GenericArgs>();
  for (auto& argument : node.genericArguments) {
    KelvType type =
        deferred && argument ? global_annotation::getTypeOrError(*argument) : checker_->typeOf(argument.get());
    // A bad argument sets a flag rather than returning, so the arguments after it are still typed
    // and can report their own errors.
    if (type.isError()) {
      failed = true;
    } else if (argument && node.base && !checkExistentGenericArgument(*argument, *node.base)) {
      failed = true;
    }
    arguments->push_back(GenericArgType{type, NoVariance});
  }
  // Leaves before the base's kind is examined, so a base or argument that already failed does not
  // also produce a count or kind error here.
  if (base.isError() || failed) return KelvType::errorType();
  // With several signatures there is no single parameter list to count against, so the overload
  // type is kept and the arguments are neither counted nor applied. The mark tells the next visit
  // that the children are typed.
  if (base.getTag() == KelvType::Overload && isCallee(&node)) {
    tc_annotation::markInstantiationDeferred(node);
    global_annotation::setSymbol(node, symbol);
    type_store::setType(node, base);
    return base;
  }
  if (base.getTag() == KelvType::Callable || base.getTag() == KelvType::Struct) {
    if (!base.isGenericWithoutArguments()) {
      return reporter_->report(diag::NotGeneric, {node.getLocation()}, arg::symbol(base.toMessageString()));
    }
    // A missing symbol or parameter list counts as zero parameters, so one argument given to such
    // a base is reported as 0 expected, 1 received.
    auto* parameters = symbol ? getGenericParameters(*symbol) : nullptr;
    const std::size_t expected = parameters ? parameters->size() : 0;
    if (expected != arguments->size()) {
      return reporter_->report(diag::GenericArgumentCount, {node.getLocation()}, arg::fqn(base.toMessageString()),
                               arg::expect(std::to_string(expected)), arg::received(std::to_string(arguments->size())));
    }
    KelvType instantiated = base.getTag() == KelvType::Struct
                                ? TypeCreator::instantiateStructWithArgs(base, arguments)
                                : TypeCreator::instantiateCallable(base, arguments, *typeUtils_);
    // A class needs a position that accepts type names, while an instantiated function is a value
    // and skips this test. The test follows the instantiation so that the message can show the
    // type with its arguments.
    if (base.getTag() == KelvType::Struct && !isTypeNameAllowedHere(node)) {
      reportTypeUsedAsValue(node, instantiated);
      return KelvType::errorType();
    }
    global_annotation::setSymbol(node, symbol);
    type_store::setType(node, instantiated);
    return instantiated;
  }
  return reporter_->report(diag::TypeExpected, {node.base ? node.base->getLocation() : node.getLocation()},
                           arg::name(base.toMessageString()));
}

// Returns true when the name may stand without type arguments, and may replace `type` on the way.
// Nodes other than identifiers and member accesses give false without a report.
bool TypeReferenceChecker::checkGenericNameHasArguments(parser::Node& node, KelvType& type) {
  if (node.nodeKind() != NodeKind::Identifier && node.nodeKind() != NodeKind::MemberExpression) return false;
  if (!type.isGenericWithoutArguments()) return true;
  parser::Node* parent = node.parent;
  // The arguments are supplied by the parent, but just for its base: a generic name among the
  // arguments of an instantiation is not excused here.
  if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(parent);
      instantiation && instantiation->base.get() == &node) {
    return true;
  }
  const auto& symbol = global_annotation::getSymbol(node);
  auto* function = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(symbol));
  // A direct call may leave the type arguments out. The function's own generic parameters stand in
  // for them, so the caller of this method goes on with a type that has arguments.
  if (function && isCallee(&node)) {
    type = typeUtils_->instantiateWithOwnGenericParameters(type, *function);
    return true;
  }
  reporter_->report(diag::TypeArgumentsRequired, {node.getLocation()}, arg::symbol(type.toMessageString()));
  return false;
}

bool TypeReferenceChecker::checkTypeNameUse(parser::Node& node, const KelvType& type) {
  return checkTypeNameUse(node, type, global_annotation::getSymbol(node).get());
}

bool TypeReferenceChecker::checkTypeNameUse(parser::Node& node, const KelvType& type,
                                            const symbol_table::Symbol* symbol) {
  // This is a range test on the enumerators, so their order matters: a symbol kind inserted
  // between these two would be treated as a type name. Names without a symbol pass.
  if (!symbol || symbol->kind < symbol_table::ModuleKind || symbol->kind > symbol_table::GenericParameterKind) {
    return true;
  }
  if (isTypeNameAllowedHere(node)) return true;
  reportTypeUsedAsValue(node, type);
  return false;
}

void TypeReferenceChecker::reportTypeUsedAsValue(parser::Node& node, const KelvType& type) {
  if (type.getTag() == KelvType::Enum) {
    reporter_->report(diag::EnumTypeAsValue, {node.getLocation()}, arg::enumType(type.toMessageString()));
  } else if (type.getTag() == KelvType::ModuleType) {
    // A module is reported under its symbol's name, with the type's text as the fallback when the
    // node has no symbol.
    auto symbol = global_annotation::getSymbol(node);
    reporter_->report(diag::ModuleAsValue, {node.getLocation()},
                      arg::symbol(symbol ? symbol->name : type.toMessageString()));
  } else {
    reporter_->report(diag::TypeAsValue, {node.getLocation()}, arg::symbol(type.toMessageString()));
  }
}

// Looks at the direct parent alone. The pointer comparisons tell which slot of the parent the node
// fills, since the same parent can accept a type name in one slot and refuse it in another.
bool TypeReferenceChecker::isTypeNameAllowedHere(parser::Node& node) {
  parser::Node* parent = node.parent;
  if (!parent) return false;
  switch (parent->nodeKind()) {
    case NodeKind::MemberExpression: {
      auto* member = parser::nodeCast<parser::MemberExpression>(parent);
      // For a class A, `A.b` is accepted, while `A[b]` and `x[A]` are refused because the access
      // is computed.
      return !member->computed && member->object.get() == &node;
    }
    case NodeKind::NewExpression:
      return parser::nodeCast<parser::NewExpression>(parent)->callee.get() == &node;
    case NodeKind::BinaryExpression: {
      auto* binary = parser::nodeCast<parser::BinaryExpression>(parent);
      return binary->op == parser::BinaryExpression::Instanceof && binary->right.get() == &node;
    }
    case NodeKind::CallExpression:
      return phase_flags::isDirectiveCall(*parent);
    case NodeKind::ImportStatement:
    case NodeKind::ExportStatement:
    // The name is let through here because checkGenericInstantiation applies the position test to
    // the instantiation node itself when the base is a class.
    case NodeKind::GenericInstantiation:
      return true;
    default:
      return false;
  }
}

}  // namespace kelv::frontend
