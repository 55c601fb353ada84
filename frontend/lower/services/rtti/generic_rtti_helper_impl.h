#pragma once
// The rtti service's implementation, shared by the files that hold its parts: descriptors
// and flush (generic_rtti_helper.cpp), hidden parameters, arguments and interface members
// (rtti_parameters.cpp), and the instance and to-string tests (rtti_tests.cpp).
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/insertion_ordered_set.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/services/rtti/gen_type_runtime_creator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/type/kelv_type.h"
#include "frontend/type/type_utils.h"

namespace kelv::parser {
struct Node;
struct Declaration;
struct GenericParameter;
struct ObjectExpression;
}  // namespace kelv::parser

namespace kelv::frontend {

class TypedNodeCreator;

class GenericRttiHelperImpl final : public IRttiGeneratorHelper {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopeRef = std::weak_ptr<symbol_table::Scope>;
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using ExpressionList = std::vector<ExpressionPtr>;

  GenericRttiHelperImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                        DirectedGraph<symbol_table::Symbol*>& dependencyGraph, ModifiersResolver& modifiers,
                        ITypeUtils& typeUtils, TransformationHelper& helper, ToStringGenerator& toStringGenerator);
  ~GenericRttiHelperImpl() override;

  std::function<void()> beginDeferral() override;
  void addConstructorRttiParameters(parser::ConstructorDeclaration& constructor) override;
  void addFunctionRttiParameters(parser::FunctionDeclaration& function) override;
  void addCallRttiArguments(parser::CallExpression& call, const EnclosingFunctionStack& stack) override;
  void addNewRttiArguments(parser::NewExpression& expression, const EnclosingFunctionStack& stack) override;
  void rewriteInstanceOf(parser::BinaryExpression& expression, ExpressionPtr& slot,
                         const EnclosingFunctionStack& stack) override;
  ExpressionPtr createInstanceTest(ExpressionPtr value, const KelvType& type,
                                   const EnclosingFunctionStack& stack) override;
  ExpressionPtr createTypeDescriptor(const KelvType& type, const ScopeRef& scope,
                                     const EnclosingFunctionStack& stack) override;
  ExpressionPtr createTypeName(const KelvType& type, const ScopeRef& scope,
                               const EnclosingFunctionStack& stack) override;
  void addInterfaceMembers(symbol_table::Symbol& classSymbol) override;
  void rewriteToStringCall(parser::CallExpression& call, const EnclosingFunctionStack& stack) override;
  void foreseeReads(const parser::CallExpression& call) override;
  void registerType(const KelvType& type) override;
  void flush() override;
  void completeDescriptors() override;
  bool hasPostponedReferences() const override { return postponedReferences_; }

 private:
  TypedNodeCreator& nodes();

  // Descriptors (generic_rtti_helper.cpp)
  // With `objectMayWait`, a descriptor of a plain type made while no member of a lazy kind is
  // built gets its variable now and its object once some code asks for it (see WaitingObject).
  SymbolPtr closedDescriptor(const KelvType& type, bool objectMayWait = false);
  void createDescriptorVariable(const KelvType& type, const SymbolPtr& symbol, parser::Node& declarator,
                                bool programWide, bool objectWaits);
  // The value of a member every descriptor has: full name, optional flag, type arguments.
  ExpressionPtr plainMemberValue(std::uint32_t nameKind, const KelvType& type, const std::vector<KelvType>& arguments,
                                 const ScopeRef& scope);
  // Gives a descriptor whose object waited its object, as it would have been made.
  void buildWaitingObject(const SymbolPtr& descriptor);
  ExpressionPtr genericParameterDescriptor(const KelvType& parameter, const ScopeRef& scope,
                                           const EnclosingFunctionStack& stack);
  ExpressionPtr nullableOfCall(ExpressionPtr descriptor);
  // The descriptor passed for a type argument at a call or `new`.
  ExpressionPtr argumentDescriptor(const KelvType& argument, const ScopeRef& scope,
                                   const EnclosingFunctionStack& stack);
  ExpressionPtr descriptorMember(std::uint32_t nameKind, const ScopeRef& scope);
  ExpressionPtr isInstanceFunction(const KelvType& type, const ScopeRef& scope);
  ExpressionPtr toStringOfFunction(const KelvType& type, const ScopeRef& scope);
  // The type whose own toString the to-string member of a descriptor of the type calls (a
  // primitive's wrapper class), and whether the member asks the to-string helpers for it.
  KelvType printedTypeOf(const KelvType& type);
  bool printsThroughHelpers(const KelvType& printed) const;
  // Whether a descriptor made now gets the member of the kind (else it waits, see
  // completeDescriptors).
  bool buildsMemberNow(std::uint32_t nameKind) const;
  ExpressionPtr nullableOfFunction(const KelvType& type, const SymbolPtr& self, const ScopeRef& scope);
  // The members the instance test of a closed type declares on first use (an interface's
  // marker, a generic class's type-argument fields), declared when the test would be built;
  // the fresh names its accesses of them take are appended to `names`.
  void declareInstanceTestMembers(const KelvType& type, std::vector<std::string>& names);
  // Adds to the descriptor object the member of the kind, in its place among the others.
  void addDescriptorMember(parser::ObjectExpression& object, std::uint32_t nameKind, ExpressionPtr value,
                           ExpressionPtr key);
  void completeInsertion(std::function<void()> commit);

  // Hidden parameters and arguments (rtti_parameters.cpp)
  bool isStaticMethodOfGenericClass(parser::FunctionDeclaration& function);
  void insertRttiArguments(parser::Node& call, parser::Expression& callee,
                           std::vector<std::unique_ptr<parser::Expression>>& arguments,
                           const std::vector<KelvType>& typeArguments, const EnclosingFunctionStack& stack);
  void prependHiddenArguments(parser::Node& call, parser::Expression& callee,
                              std::vector<std::unique_ptr<parser::Expression>>& arguments,
                              std::vector<ExpressionPtr> descriptors);
  SymbolPtr markerMember(parser::Declaration& interfaceDeclaration);
  SymbolPtr declareStandInMember(parser::Declaration& classDeclaration, const SymbolPtr& standsFor,
                                 std::uint32_t modifier, ExpressionPtr initializer);

  // Tests (rtti_tests.cpp)
  ExpressionPtr genericParameterTest(ExpressionPtr value, const KelvType& parameter,
                                     const EnclosingFunctionStack& stack);
  ExpressionPtr genericInstanceTest(ExpressionPtr value, const KelvType& type, const EnclosingFunctionStack& stack);
  ExpressionPtr interfaceTest(ExpressionPtr value, const KelvType& type);
  ExpressionPtr withNullGuard(ExpressionPtr value, const std::function<ExpressionPtr(ExpressionPtr)>& test);

  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrappers_;
  DirectedGraph<symbol_table::Symbol*>& graph_;
  ModifiersResolver& modifiers_;
  ITypeUtils& typeUtils_;
  TransformationHelper& helper_;
  ToStringGenerator& toStringGenerator_;

  std::unique_ptr<IGenTypeRuntimeCreator> runtimeCreator_;
  // The stack of code outside any function, for descriptors made at the top level; never pushed.
  const EnclosingFunctionStack noFunctions_{nullptr};
  // The callables every descriptor's instance test and nullable form share.
  KelvType isInstanceCallable_;
  KelvType nullableOfCallable_;
  SymbolPtr extToString_;
  std::unordered_map<KelvType, SymbolPtr> closedDescriptors_;
  // Class → (class generic parameter type, interface field), for the class's constructors.
  std::unordered_map<const symbol_table::Symbol*, std::vector<std::pair<KelvType, SymbolPtr>>> pendingInterfaceFields_;
  // Insertion order: the order in which flush creates variables shows in the output.
  common::InsertionOrderedSet<KelvType> registeredTypes_;
  std::vector<std::function<void()>> deferredWork_;
  // Aliases of `this` declared for descriptors read in nested functions, inserted at flush:
  // the walk that asked is inside the body.
  std::vector<std::function<void()>> pendingAliases_;
  bool deferring_ = false;
  bool postponedReferences_ = false;
  bool toStringReadsForeseen_ = false;
  std::unordered_map<const parser::Node*, SymbolPtr> markerMembers_;
  // Descriptor members left out while nothing read their kind, in the order of the descriptors.
  struct OmittedMember {
    SymbolPtr descriptor;
    KelvType type;
    std::uint32_t nameKind;
    std::vector<std::string> names;  // the fresh names it takes when built
  };
  std::vector<OmittedMember> omittedMembers_;
  // The nullable form of each type comes into being with the type's descriptor, and code
  // rarely reads it: its object waits until some code asks for the variable. Its members'
  // keys are named when it would have been made, the members of lazy kinds wait as omitted
  // members; nothing else is declared for a plain type's descriptor.
  struct WaitingObject {
    KelvType type;
    std::vector<std::pair<std::uint32_t, std::string>> keys;  // (kind, name) in member order
  };
  std::unordered_map<const symbol_table::Symbol*, WaitingObject> waitingObjects_;
  // (class, interface field) → the class's member standing for it, declared once per class.
  std::unordered_map<std::pair<const symbol_table::Symbol*, const symbol_table::Symbol*>, SymbolPtr, PointerPairHash>
      standInMembers_;
};

}  // namespace kelv::frontend
