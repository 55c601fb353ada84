/*
 * Relates the two sides of `in`, for-in and foreach by first classifying the container as
 * external, array, dictionary or none of these, then accepting or reporting the left side, or
 * giving it a type when it is auto. `in` and for-in share one key check, which wants int for
 * arrays and string otherwise, while foreach asks whether the container's element type converts to
 * the declared one. An error type on either side fails without a new report. For dictionaries the
 * value type is also recorded on the whole construct once the left side is accepted. The validator
 * keeps no state between calls; its results are the return value, the reports and the types
 * written into the tree.
 */
#include "frontend/check/for_in_each_validator.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/type_store.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

// None means that the right side can be neither searched nor iterated, and ends in an
// InRightOperand report.
enum class ContainerKind { External, Array, Dictionary, None };

// Which loop the left-hand side belongs to decides which declared type node follows it.
enum class LoopForm { Keys, Elements };

// Holds references into the caller's tree for the length of one check. It is built after both
// child pointers have been tested for null, since the references are made by dereferencing them.
struct LoopSides {
  Node& left;       // the key or element side
  Node& container;  // the container expression
  Node& construct;  // the binary expression or the loop statement
};

// A left side that is not a variable declaration is left alone, so callers need not test for one
// first.
void setTypeNodeOf(Node* declaration, const KelvType& type) {
  auto* variables = parser::nodeAs<parser::VariableDeclaration>(declaration);
  if (!variables) return;
  // The written type node can be absent, while the declarators still need their type.
  if (variables->type) type_store::setType(*variables->type, type);
  // The variable's own node too: an auto variable counts as deduced once its declarator has a type.
  for (auto& declarator : variables->declarations) {
    if (declarator) type_store::setType(*declarator, type);
  }
}

// Types the left node itself in both forms and then tries the declaration under it. Keys take the
// left node as the declaration directly; elements first strip statement modifiers from it.
void setLoopVariableType(Node& left, const KelvType& type, LoopForm form) {
  type_store::setType(left, type);
  if (form == LoopForm::Keys) {
    setTypeNodeOf(&left, type);
    return;
  }
  // For a for header the type stays on the header node alone and nothing below it is typed here.
  if (left.nodeKind() == NodeKind::ForHeaderStatement) return;
  setTypeNodeOf(stripStatementModifiers(&left), type);
}

// Borrows its four collaborators, so all of them must outlive the validator.
class ForInEachTypeValidatorImpl final : public IForInEachTypeValidator {
 public:
  ForInEachTypeValidatorImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, TypeConversionRules& rules,
                             common::ErrorReporter& reporter)
      : stdlib_(&stdlib), wrappers_(&wrappers), rules_(&rules), reporter_(&reporter) {}

  bool checkInOperator(const KelvType& leftType, const KelvType& containerType,
                       parser::BinaryExpression& node) override {
    // A missing operand is rejected without a report, and before the references in LoopSides are
    // formed.
    if (!node.left || !node.right) return false;
    return checkKeys(leftType, containerType, {*node.left, *node.right, node});
  }

  bool checkForIn(const KelvType& leftType, const KelvType& containerType, parser::ForInStatement& node) override {
    if (!node.left || !node.right) return false;
    return checkKeys(leftType, containerType, {*node.left, *node.right, node});
  }

  KelvType checkForEach(const KelvType& elementType, const KelvType& containerType,
                        parser::ForEachStatement& node) override {
    if (!node.left || !node.right) return KelvType::errorType();
    return checkElements(elementType, containerType, {*node.left, *node.right, node});
  }

 private:
  // The order of the tests decides for a type that meets several of them: plainly external comes
  // first, then array, then the looser external test, then dictionary.
  ContainerKind classify(const KelvType& container, bool keys) {
    if (container.isExternalOrReturnsExternal()) return ContainerKind::External;
    const std::uint32_t tag = container.getTag();
    // NestedExternalArray has to be classified as an array here, because checkElements handles
    // that tag inside its array case.
    if (tag == KelvType::MixedArray || tag == KelvType::NestedExternalArray || container.isArray() ||
        stdlib_->isArrayType(container)) {
      return ContainerKind::Array;
    }
    // This wider test is for keys alone. In a foreach, a type list that merely holds something
    // external-like goes on to the dictionary test and may end as None.
    if (keys && (container.isExternalLike() || container.typeListHasExternalLike())) return ContainerKind::External;
    if (wrappers_->isDictionaryLike(container)) return ContainerKind::Dictionary;
    return ContainerKind::None;
  }

  // Passes on the type that the reporter returns, so checkElements can use a report as its own
  // result; the key checks drop it and return false.
  template <typename Rule, typename... Args>
  KelvType reportAt(const Rule& rule, const Node& at, Args... args) {
    return reporter_->report(rule, {at.getLocation()}, std::move(args)...);
  }

  // An auto left side takes the key type of the container, and an external one passes for all
  // three accepted kinds. For example, a left side declared string against an array is neither
  // external nor int, so it is reported with int as the expected type.
  bool checkKeys(const KelvType& left, const KelvType& container, const LoopSides& sides) {
    if (left.isError() || container.isError()) return false;
    switch (classify(container, true)) {
      case ContainerKind::External:
        if (left.isAuto()) {
          setLoopVariableType(sides.left, KelvType::externalType(), LoopForm::Keys);
        } else if (!left.isExternal() && left != KelvType::stringType()) {
          reportAt(diag::InLeftOperand, sides.left, arg::type("string"));
          return false;
        }
        return true;
      case ContainerKind::Array:
        if (left.isAuto()) {
          setLoopVariableType(sides.left, KelvType::intType(), LoopForm::Keys);
        } else if (!left.isExternal() && left != KelvType::intType() && !left.typeListContains(KelvType::intType())) {
          reportAt(diag::InLeftOperand, sides.left, arg::type("int"));
          return false;
        }
        return true;
      case ContainerKind::Dictionary: {
        const KelvType valueType = wrappers_->dictionaryValueType(container);
        if (left.isAuto()) {
          // The value type is stored in both accepted cases and not in the rejected one, so a
          // failed check leaves the construct without it.
          annotation::setOperatorInfoType(sides.construct, valueType);
          setLoopVariableType(sides.left, KelvType::stringType(), LoopForm::Keys);
        } else if (!left.isExternal() && left != KelvType::stringType()) {
          reportAt(diag::InLeftOperand, sides.left, arg::type("string"));
          return false;
        } else {
          annotation::setOperatorInfoType(sides.construct, valueType);
        }
        return true;
      }
      case ContainerKind::None:
        break;
    }
    // Reached for None alone, since the other cases return from inside the switch.
    reportAt(diag::InRightOperand, sides.container);
    return false;
  }

  // Works like checkKeys but on element types, and with implicit conversion in place of equality.
  // The none type means success here, so a caller must not take it for a missing result.
  KelvType checkElements(const KelvType& element, const KelvType& container, const LoopSides& sides) {
    if (element.isError() || container.isError()) return KelvType::errorType();
    switch (classify(container, false)) {
      case ContainerKind::External:
        if (element.isAuto()) {
          setLoopVariableType(sides.left, KelvType::externalType(), LoopForm::Elements);
        } else if (!rules_->isImplicitlyConvertible(KelvType::externalType(), element)) {
          return reportAt(diag::ForEachExternalSource, sides.left);
        }
        return KelvType::noneType();
      case ContainerKind::Array: {
        if (container.getTag() == KelvType::NestedExternalArray) {
          // Such an array offers no element type to deduce from: auto is reported, while a
          // variable with a declared type is accepted whatever that type is.
          return element.isAuto() ? reportAt(diag::AutoEmptyArray, sides.left) : KelvType::noneType();
        }
        const KelvType valueType = wrappers_->iterationElementType(container);
        if (element.isAuto()) {
          setLoopVariableType(sides.left, valueType, LoopForm::Elements);
        } else if (!rules_->isImplicitlyConvertible(valueType, element)) {
          return reportUnderlyingType(valueType, container, sides);
        }
        return KelvType::noneType();
      }
      case ContainerKind::Dictionary: {
        // The tag is read after resolving, because a type list has its own tag and would hide the
        // dictionary inside it.
        if (container.resolveTypeList().getTag() == KelvType::NestedExternalDictionary) {
          return element.isAuto() ? reportAt(diag::AutoEmptyContainer, sides.left) : KelvType::noneType();
        }
        const KelvType valueType = wrappers_->dictionaryValueType(container);
        // Tested before anything is written, so a rejected loop leaves both the construct and the
        // left side as they were.
        if (!element.isAuto() && !rules_->isImplicitlyConvertible(valueType, element)) {
          return reportUnderlyingType(valueType, container, sides);
        }
        annotation::setOperatorInfoType(sides.construct, valueType);
        if (element.isAuto()) setLoopVariableType(sides.left, valueType, LoopForm::Elements);
        return KelvType::noneType();
      }
      case ContainerKind::None:
        break;
    }
    return reportAt(diag::InRightOperand, sides.container);
  }

  // Shared by the array and dictionary cases; the report is placed at the loop variable, not at
  // the container.
  KelvType reportUnderlyingType(const KelvType& valueType, const KelvType& container, const LoopSides& sides) {
    return reportAt(diag::ForEachVariableType, sides.left, arg::underlyingType(valueType.toString()),
                    arg::containerType(container.toString()));
  }

  // None of these is owned.
  StdlibSymbols* stdlib_;
  PrimitiveWrapperMapper* wrappers_;
  TypeConversionRules* rules_;
  common::ErrorReporter* reporter_;
};

}  // namespace

// The returned validator keeps the addresses of all four arguments, so it must not outlive them.
std::unique_ptr<IForInEachTypeValidator> createForInEachTypeValidator(StdlibSymbols& stdlib,
                                                                      PrimitiveWrapperMapper& wrappers,
                                                                      TypeConversionRules& rules,
                                                                      common::ErrorReporter& reporter) {
  return std::make_unique<ForInEachTypeValidatorImpl>(stdlib, wrappers, rules, reporter);
}

}  // namespace kelv::frontend
