#pragma once
// The type checker's visitor and its context, shared by the check_*.cpp files that hold its rules by topic.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/atom.h"
#include "common/pointer_set.h"
#include "common/scope_guard.h"
#include "frontend/check/type_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/type/kelv_type.h"
#include "frontend/type/primitive_kinds.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

class TypeCheckHelper;
class IForInEachTypeValidator;
class IGenericArgsInferencer;
class TypeReferenceChecker;
class ErrorMarker;
class IExpectedTypeSettler;
class SubstitutionMap;

// Stores a visit's type on the node kinds that carry one (expressions, type nodes, names, parameters, a few
// statements), unless the node already holds a type: the first computed type stays.
struct TypeCheckerOnAfterVisitObj {
  template <typename N>
  static constexpr bool carriesType =
      std::is_base_of_v<parser::Expression, N> || std::is_base_of_v<parser::Type, N> ||
      std::is_same_v<N, parser::Property> || std::is_same_v<N, parser::FormalParameter> ||
      std::is_same_v<N, parser::GenericParameter> || std::is_same_v<N, parser::Enumerator> ||
      std::is_same_v<N, parser::ReturnStatement> || std::is_same_v<N, parser::ForHeaderStatement> ||
      std::is_same_v<N, parser::VariableDeclaration> || std::is_same_v<N, parser::ParameterModifier>;

  template <typename N>
  void operator()(N& node, const KelvType& result) {
    if constexpr (std::is_base_of_v<parser::Type, N>) {
      // Once the type nodes are typed, their visits give back the type they hold: nothing to store.
      if (typeNodesTyped) return;
    }
    if constexpr (carriesType<N>) {
      if (!result.isNone()) type_store::setTypeIfNone(node, result);
    }
  }

  bool typeNodesTyped = false;
};

// The visitor base comes first: every node's visit then calls its typing visit without a thunk that
// adjusts the object's address.
class TypeCheckerImpl final : public parser::VisitorWithResult<KelvType, TypeCheckerOnAfterVisitObj>,
                              public ITypeChecker {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  TypeCheckerImpl(common::ErrorReporter& reporter, StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                  ModifiersResolver& modifiers, ITypeUtils& typeUtils);
  ~TypeCheckerImpl() override;

  // ITypeChecker
  void check(Programs& programs) override;
  std::unique_ptr<TypeConversionRules> releaseConversionRules() override;
  std::unique_ptr<IOverloadChooser> releaseOverloadChooser() override;
  std::unique_ptr<IEnumUtils> releaseEnumUtils() override;
  KelvType typeOf(parser::Node* node) override;
  KelvType typeOfIdentifier(parser::Identifier& node) override;
  KelvType typeOfExpression(std::unique_ptr<parser::Expression>& slot) override;
  MemberLookup resolveMember(const std::string& name, parser::Node& node, const KelvType& objectType) override;

  using parser::VisitorWithResult<KelvType, TypeCheckerOnAfterVisitObj>::visit;

  // One typing visit per node kind.
#define KELV_TYPING_VISIT(Name) KelvType visitWithResult(parser::Name& node) override;
  KELV_VISIT_ORDER(KELV_TYPING_VISIT)
#undef KELV_TYPING_VISIT

  void visitAll(std::vector<std::unique_ptr<parser::Expression>>& slots);

  // Context guards
  common::ScopeGuard pushReturnType(const KelvType& type);
  common::ScopeGuard pushConstructorReturnType();
  common::ScopeGuard enterClassContext();

  // Names, member access and the index operation (check_members.cpp)
  MemberLookup lookupMember(const common::Atom& name, parser::MemberExpression& node, const KelvType& objectType);
  MemberLookup lookupTypeMember(const std::string& name, parser::Node& node, const KelvType& objectType);
  KelvType reportMemberNotFound(const parser::Node& at, const std::string& member, const std::string& parent);
  MemberLookup resolveProperty(parser::Node& node, const SymbolPtr& property);
  bool checkOverloadedReference(const SymbolPtr& symbol, parser::Node& node);
  KelvType adaptInheritedMemberType(const SymbolPtr& symbol, const KelvType& type);
  KelvType typeMemberAccess(parser::MemberExpression& node, const KelvType& objectType);
  KelvType applyNavigationOperator(parser::MemberExpression& node, const KelvType& objectType,
                                   const KelvType& memberType);
  KelvType typeIndexAccess(const KelvType& objectType, parser::MemberExpression& node);

  // Calls and new (implemented with the call rules)
  std::pair<bool, TypeVector> typeArguments(std::vector<std::unique_ptr<parser::Expression>>& arguments);
  KelvType visitOptionalChild(std::unique_ptr<parser::Expression>& slot);
  KelvType resolveCallTarget(parser::CallExpression& call, TypeVector& argumentTypes);
  // node is a NewExpression or a CallExpression whose callee is `this` or `super`.
  KelvType resolveConstructorCall(parser::Expression& node, const KelvType& classType);
  KelvType typeThisOrSuperCall(parser::CallExpression& call);
  std::shared_ptr<const SubstitutionMap> ownerClassSubstitutionMap(const SymbolPtr& symbol);
  KelvType reportAmbiguousCall(parser::Expression& call, const std::vector<SymbolPtr>& candidates);
  bool checkArraySortElement(parser::CallExpression& call, parser::Expression& callee);

  // Declarations of classes, interfaces and constructors (check_classes.cpp)
  KelvType checkStructureDeclaration(parser::Declaration& node, parser::Structure& structure,
                                     std::uint32_t expectedKind);
  bool checkNotNested(parser::Declaration& node);
  void checkBaseTypes(parser::Structure& structure);
  void insertImplicitSuperCall(parser::ConstructorDeclaration& node);
  KelvType reportSuperWithoutBase(parser::Node& node, const std::string& className);
  // Types a function's or constructor's body; an outermost body is settled at once.
  void visitBody(parser::BlockStatement& body);

  // auto deduction, assignment operands and switch cases (check_auto.cpp, check_assignment.cpp)
  KelvType deduceAutoType(parser::VariableDeclaration& declaration, const TypeVector& initialiserTypes);
  KelvType checkAssignmentOperands(parser::AssignmentExpression& node, const KelvType& left, const KelvType& right);
  void checkSwitchCaseTest(parser::SwitchCase& node, const KelvType& testType);

  // The names constructors are declared under, interned once for the compilation's scope
  // lookups rather than hashed at every constructor and construction.
  const common::Atom constructorName{type_names::kConstructorName};
  const common::Atom staticConstructorName{"<this-static>"};

  // Owned services, in creation order.
  common::ErrorReporter& reporter;
  StdlibSymbols& stdlib;
  PrimitiveWrapperMapper& wrappers;
  ModifiersResolver& modifiers;
  ITypeUtils& typeUtils;
  std::unique_ptr<IEnumUtils> enumUtils;
  std::unique_ptr<TypeConversionRules> conversionRules;
  std::unique_ptr<IOverloadChooser> overloadChooser;
  std::unique_ptr<TypeCheckHelper> helper;
  std::unique_ptr<IForInEachTypeValidator> forInValidator;
  std::unique_ptr<TypeReferenceChecker> typeReferenceChecker;
  std::unique_ptr<ErrorMarker> errorMarker;
  std::unique_ptr<IGenericArgsInferencer> inferencer;
  std::unique_ptr<IExpectedTypeSettler> expectedTypes;
  parser::NodeCreator nodeCreator{parser::NodeCreator::LinkParents};
  SymbolPtr comparableInterface;

  // Context of the walk.
  std::vector<KelvType> returnTypeStack;
  bool inConstructor = false;
  bool inClassBody = false;
  bool inMethod = false;
  bool inNestedFunction = false;
  bool inPrepass = false;
  // Function and constructor bodies being typed, one inside the other.
  std::uint32_t bodyDepth = 0;
  // The statements of outermost bodies that the pre-pass found holding something to settle.
  common::PointerSet<parser::Node> statementsToSettle;
  KelvType currentClassType;
  SymbolPtr currentClassSymbol;
  KelvType switchType;
  // Set by a "?." access that is a callee; the call makes its return type optional of this kind.
  bool pendingOptionalCall = false;
  std::uint32_t pendingOptionalKind = 0;
  // Set by an index access that is written to; the assignment reads and clears it.
  bool pendingIndexTarget = false;
  std::uint32_t pendingIndexKind = 0;
};

// The constant none value that visits without a type return.
const KelvType& noTypeResult();

}  // namespace kelv::frontend
