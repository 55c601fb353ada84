#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/directed_graph.h"
#include "frontend/lower/kit/loop_condition_evaluator.h"
#include "frontend/lower/kit/scope_updater.h"
#include "frontend/lower/kit/tree_building.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/programs.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Scope;
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class ITypeUtils;
class TransformUtils;
struct DceResult;

// A deferred insertion of a declaration made on an internal class: run it when no walk over
// the member or statement lists it changes is in progress.
using CommitCallback = std::function<void()>;

// What every lowering pass shares: the services, the typed node builder, the two internal
// declarations compiler-made functions, fields and classes live in, and the facts passes hand
// to each other (statements inserted at a constructor's head, the alias of `this`).
class TransformationHelper : public TreeBuilding {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using StatementPtr = std::unique_ptr<parser::Statement>;
  using StatementList = std::vector<StatementPtr>;

  // createFunction options
  static constexpr std::uint32_t kForceInline = 1;
  static constexpr std::uint32_t kStatic = 2;
  static constexpr std::uint32_t kOverride = 4;
  static constexpr std::uint32_t kProperty = 8;
  static constexpr std::uint32_t kDontCauseSplit = 16;
  static constexpr std::uint32_t kAtFront = 32;

  // Targets of the internal declarations.
  static constexpr std::uint32_t kProgramTarget = 0;  // program-wide, in the internal program
  static constexpr std::uint32_t kMainTarget = 1;     // in the main program

  TransformationHelper(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                       ITypeUtils& typeUtils, TransformUtils& utils, DirectedGraph<symbol_table::Symbol*>& symbolGraph);
  TransformationHelper(const TransformationHelper&) = delete;
  TransformationHelper& operator=(const TransformationHelper&) = delete;
  ~TransformationHelper();

  StdlibSymbols& stdlibSymbols() const { return *stdlib_; }
  PrimitiveWrapperMapper& wrapperMapper() const { return *wrappers_; }
  ModifiersResolver& modifiers() const { return *modifiers_; }
  ITypeUtils& typeUtils() const { return *typeUtils_; }
  TransformUtils& utils() const { return *utils_; }
  DirectedGraph<symbol_table::Symbol*>& symbolGraph() const { return *symbolGraph_; }
  TypedNodeCreator& nodeCreator() { return *nodeCreator_; }

  // Makes the internal program (appended to the programs) with its class, and the class of
  // the main program when there is one. Called once, before any pass.
  void setUp(Programs& programs, parser::Program* mainProgram);
  parser::ClassDeclaration* programDecl() const { return programDecl_; }
  parser::ClassDeclaration* mainDecl() const { return mainDecl_; }

  // Declarations on the internal classes, built at once and inserted by the commit callback.
  // `usage` is the usage result after elimination, or null in the first phase.
  parser::ClassDeclaration* createInternalClass(std::uint32_t target, DceResult* usage, CommitCallback& commit);
  parser::FunctionDeclaration* addInternalFunction(std::uint32_t target, const KelvType& callableType, DceResult* usage,
                                                   CommitCallback& commit);
  // Returns the field's VariableDeclaration.
  parser::VariableDeclaration* addInternalField(std::uint32_t target, const KelvType& type, DceResult* usage,
                                                CommitCallback& commit);
  // function <fresh>(p1, ...) { throw <thrown(p1, ...)>; } with parameters of the types given, on
  // the program-wide internal class: a throw where only an expression may stand, or the failure
  // path many checks share. Inserted by the commit callback.
  using ThrownBuilder = std::function<ExpressionPtr(ExpressionList parameters, const ScopeRef& scope)>;
  SymbolPtr addThrowingFunction(const std::vector<KelvType>& parameterTypes, const ThrownBuilder& thrown,
                                CommitCallback& commit);
  static void runCallback(CommitCallback& callback);
  static void runPendingCallbacks(std::vector<CommitCallback>& callbacks);

  // A method with a fresh name added to the class at once.
  parser::FunctionDeclaration* createFunction(SymbolPtr& out, const KelvType& callableType, const SymbolPtr& ownerClass,
                                              const MethodBodyBuilder& body, std::uint32_t options);

  // Statements at a constructor's head: after its this(...)/super(...) call and after what
  // was inserted there before, in insertion order.
  void insertConstructorStatement(StatementPtr statement, parser::ConstructorDeclaration& constructor);
  void insertConstructorStatementList(StatementList& statements, parser::ConstructorDeclaration& constructor);
  std::size_t constructorHeadCount(const parser::ConstructorDeclaration& constructor) const;
  std::size_t& constructorHeadCountRef(const parser::ConstructorDeclaration& constructor);

  // A variable holding `this` at the start of the function (or constructor).
  void declareThisAlias(parser::Node& function);
  // A reference to that variable, or a fresh identifier typed with the owner class.
  std::unique_ptr<parser::Identifier> createThisReference(parser::Node& function);
  // The alias standing for `super` (replacing `node`, a this or super expression): members read
  // through it are the base class's, as `super` means.
  std::unique_ptr<parser::Identifier> createThisOrSuperReference(const parser::Node& node, parser::Node& function);
  // A reference to the function's alias, declaring it first when it has none: for a walk that
  // is inside the body, which `commit` (appended to `pending`) changes once the walk is done.
  std::unique_ptr<parser::Identifier> createThisReferenceDeclaring(parser::Node& function,
                                                                   std::vector<CommitCallback>& pending);

  ScopePtr getInternalScopeA() const;
  ScopePtr getInternalScopeB() const;
  void updateScope(parser::Node& node, ScopePtr scope);

  // The constructor of a class type taking one value of the argument type, as the library's
  // overload search finds it, and its callable type with the class's type arguments put in.
  // Null when there is none. Kept per pair: boxing asks the same few pairs again and again.
  struct ConstructorChoice {
    SymbolPtr constructor;
    KelvType declared;     // the constructor's own callable type when it was chosen
    KelvType substituted;  // with the class's type arguments
  };
  const ConstructorChoice& constructorTaking(const KelvType& classType, const KelvType& argumentType);
  // Drops the kept choices (the second lowering phase may rewrite constructors).
  void forgetConstructorChoices() {
    constructorChoices_.clear();
    lastChoices_ = nullptr;
  }

  // Boxing a value: the wrapper type (the one given, else the wrapper of the value's type) and
  // the primitive type its constructor is chosen by. The value type boxed last is boxed again
  // most of the time: its answer is kept, as the mapper's are fixed.
  struct BoxingTypes {
    KelvType wrapper;
    KelvType primitive;
  };
  const BoxingTypes& boxingTypes(const KelvType& valueType, const KelvType& wrapperType);

  // The callable type of unsafe_cast<target> applied to a value of the source type. Types are
  // immutable and shared when copied: the one object made per pair serves every such cast.
  const KelvType& unsafeCastCalleeType(const KelvType& target, const KelvType& source);

  // Whether some tree made so far reads a member of the name kind (an internal member access
  // of that kind): members of a kind nothing reads are left out of the output.
  void noteNameKindRead(std::uint32_t nameKind);
  bool isNameKindRead(std::uint32_t nameKind) const {
    return nameKind < readNameKinds_.size() && readNameKinds_[nameKind];
  }

  // A call the inliner will replace by the callee's body.
  bool isInlinedCall(const parser::CallExpression& call) const;
  // The value of a decimal integer literal that fits in 64 bits.
  static std::optional<std::int64_t> integerLiteralValue(const parser::NumericLiteral& literal);

 private:
  std::shared_ptr<symbol_table::Scope> scopeOfBodyStart(parser::BlockStatement& body) const;
  CommitCallback makeThisAlias(parser::Node& function);
  // The kept choice for the argument type, made and kept when there is none or it is stale.
  const ConstructorChoice& chooseConstructor(std::vector<std::pair<KelvType, ConstructorChoice>>& choices,
                                             const KelvType& classType, const KelvType& argumentType);

  StdlibSymbols* stdlib_;
  PrimitiveWrapperMapper* wrappers_;
  ModifiersResolver* modifiers_;
  ITypeUtils* typeUtils_;
  TransformUtils* utils_;
  DirectedGraph<symbol_table::Symbol*>* symbolGraph_;
  std::unique_ptr<TypedNodeCreator> nodeCreator_;
  std::unique_ptr<LoopConditionEvaluator> conditionEvaluator_;
  std::unique_ptr<IScopeUpdater> scopeUpdater_;
  ShortNameCounter* freshNames_;
  parser::ClassDeclaration* programDecl_ = nullptr;
  parser::ClassDeclaration* mainDecl_ = nullptr;
  std::unordered_map<const parser::Node*, SymbolPtr> thisAliases_;
  std::unordered_map<const parser::Node*, std::size_t> constructorHeadCounts_;
  // Per class type, the choices made for each argument type met (few per class).
  std::unordered_map<KelvType, std::vector<std::pair<KelvType, ConstructorChoice>>> constructorChoices_;
  // The choice found last, by its list (a map value: it stays in place) and index.
  std::vector<std::pair<KelvType, ConstructorChoice>>* lastChoices_ = nullptr;
  std::size_t lastChoice_ = 0;
  KelvType lastClass_;
  KelvType lastArgument_;
  // The question boxingTypes answered last, and its answer.
  bool boxedBefore_ = false;
  KelvType lastBoxedValue_;
  KelvType lastBoxingWrapper_;
  BoxingTypes lastBoxing_;
  // The callee type made per pair of target and source type (a pair hashes both: one target
  // is met with many sources).
  struct TypePairHash {
    std::size_t operator()(const std::pair<KelvType, KelvType>& types) const {
      return static_cast<std::size_t>(types.first.hash() * 31 + types.second.hash());
    }
  };
  std::unordered_map<std::pair<KelvType, KelvType>, KelvType, TypePairHash> unsafeCastCallees_;
  std::vector<bool> readNameKinds_;
};

}  // namespace kelv::frontend
