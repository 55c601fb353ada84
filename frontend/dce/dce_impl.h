#pragma once
// The usage analysis' walk and its state; private to frontend/dce.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/atom.h"
#include "common/insertion_ordered_set.h"
#include "common/pointer_set.h"
#include "frontend/dce/dce.h"
#include "frontend/dce/multi_impl_interface_info.h"
#include "frontend/dce/struct_hierarchy_index.h"
#include "parser/ast/visitor.h"

namespace kelv::symbol_table {
class Struct;
}

namespace kelv::frontend {

// The declaration a declarator belongs to, if any (a kind test: the node class is final).
inline parser::VariableDeclaration* owningDeclaration(const parser::VariableDeclarator& node) {
  return parser::nodeAs<parser::VariableDeclaration>(node.parent);
}

class Dce::PImpl : public parser::VisitorVisitChildrenByDefault {
 public:
  // Member functions of one name, in the order of the programs, and their positions in that
  // order by owner (made on the first search for the name): one list of (owner, position)
  // sorted by owner, so that a name costs one allocation however many classes declare it.
  struct NamedMethods {
    std::vector<parser::FunctionDeclaration*> methods;
    std::vector<std::pair<const symbol_table::Struct*, std::uint32_t>> byOwner;
    bool ownersIndexed = false;
  };
  using MethodIndex = std::unordered_map<common::Atom, NamedMethods>;

  PImpl(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
        common::ErrorReporter& diagnostics);

  // UsageMode marks as AnalyzeMode does without the type flows: for a result whose type
  // classes nobody reads.
  enum Mode : std::uint32_t { RunMode = 0, AnalyzeMode = 1, UsageMode = 2 };
  // Bit 0 of the marking flags: do not keep the enclosing class or module.
  static constexpr std::uint32_t kSkipEnclosing = 1;

  void reset();
  void start(parser::Program& mainProgram, Programs& programs, Mode mode);
  void collectInitializedExternals(Programs& programs);
  void markStaticConstructors();
  void reportUnusedExternals();
  void completeConstructors();
  RunResult takeRunResult();
  DceResult& result() { return result_; }

  using VisitorVisitChildrenByDefault::visit;

  // The walk (dce_walk.cpp).
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::InterfaceDeclaration& node) override;
  void visit(parser::ConstructorDeclaration& node) override;
  void visit(parser::ModuleDeclaration&) override {}
  void visit(parser::FunctionDeclaration&) override {}
  void visit(parser::FunctionDeclarationLink&) override {}
  void visit(parser::EnumDeclaration&) override {}
  void visit(parser::Enumerator&) override {}
  void visit(parser::ExternalStatement&) override {}
  void visit(parser::ExternalDeclarator&) override {}
  void visit(parser::ImportStatement&) override {}
  void visit(parser::ExportStatement&) override {}
  void visit(parser::GenericParameter&) override {}
  void visit(parser::DocComment&) override {}
  void visit(parser::EmptyStatement&) override {}
  void visit(parser::WrongStatement&) override {}
  void visit(parser::BreakStatement&) override {}
  void visit(parser::ContinueStatement&) override {}
  void visit(parser::DebuggerStatement&) override {}
  void visit(parser::GlrForkStatement&) override {}
  void visit(parser::GlrForkExpression&) override {}
  void visit(parser::IllegalExpression&) override {}
  void visit(parser::RawExpression&) override {}
  void visit(parser::NullLiteral&) override {}
  void visit(parser::UndefinedLiteral&) override {}
  void visit(parser::RegExpLiteral&) override {}
  void visit(parser::StringLiteral&) override {}
  void visit(parser::CharLiteral&) override {}
  void visit(parser::NumericLiteral&) override {}
  void visit(parser::BooleanLiteral&) override {}
  void visit(parser::VariableStatement& node) override;
  void visit(parser::VariableDeclaration& node) override;
  void visit(parser::VariableDeclarator& node) override;
  void visit(parser::CatchClause& node) override;
  void visit(parser::ForInStatement& node) override;
  void visit(parser::ForEachStatement& node) override;
  void visit(parser::ReturnStatement& node) override;
  void visit(parser::FormalParameter& node) override;
  void visit(parser::FunctionExpression& node) override;
  void visit(parser::Property& node) override;
  void visit(parser::ArrayExpression& node) override;
  void visit(parser::AssignmentExpression& node) override;
  void visit(parser::BinaryExpression& node) override;
  void visit(parser::LogicalExpression& node) override;
  void visit(parser::ConditionalExpression& node) override;
  void visit(parser::UnaryExpression& node) override;
  void visit(parser::CastExpression& node) override;
  void visit(parser::ThisExpression& node) override;
  void visit(parser::SuperExpression& node) override;
  void visit(parser::Identifier& node) override;
  void visit(parser::IdentifierType& node) override;
  void visit(parser::MemberedType& node) override;
  void visit(parser::GenericInstantiation& node) override;
  void visit(parser::GenericInstantiationType& node) override;
  void visit(parser::MemberExpression& node) override;
  void visit(parser::NewExpression& node) override;
  void visit(parser::CallExpression& node) override;

 private:
  void walk(parser::Node* node);
  void delegationTarget(parser::Node& node);

  // Marking (dce_marking.cpp).
  void markSymbol(symbol_table::Symbol* symbol, bool erase = true);
  void markEnclosing(parser::Node* node, std::uint32_t flags);
  void markModule(parser::ModuleDeclaration* module, std::uint32_t flags);
  void markClass(parser::ClassDeclaration* node, symbol_table::Symbol* symbol);
  void markConstructor(parser::ConstructorDeclaration* node);
  void markFunction(parser::FunctionDeclaration* node, std::uint32_t flags);
  void markOverrider(symbol_table::Symbol* method);
  void markMethodVia(parser::FunctionDeclaration* node, symbol_table::Symbol* classSymbol);
  void markVariable(parser::VariableDeclarator* node);
  void markExternal(parser::ExternalDeclarator* node, bool erase);
  void processExternal(parser::ExternalDeclarator* node);
  void markNameKindUse(std::uint32_t kind);
  void noteClassNameRead(const parser::MemberExpression& read);
  void markImplicitMembers(parser::ClassDeclaration* node, symbol_table::Symbol* symbol);
  void queueForCompletion(symbol_table::Symbol* classSymbol);
  void use(const parser::Node* node);
  std::vector<symbol_table::Symbol*> inferredOverriders(parser::FunctionDeclaration& function);
  void indexOwners(NamedMethods& named);
  // Whether `derived` lies below `base`: each struct's ancestors are listed once per run.
  bool inherits(const symbol_table::Struct* derived, const symbol_table::Struct* base) {
    return hierarchy_.inherits(derived, base);
  }

  // Type flows (dce_flows.cpp). A usage-only run records none: the types they would read are
  // not looked up either.
  bool recordsFlows() const { return mode_ != UsageMode; }
  void recordFlow(parser::Node* expression, const KelvType& target);
  void unifyTypes(const KelvType& a, const KelvType& b);
  void recordConversionPair(parser::Node& node);
  void unifyGenericArguments(parser::Node* base, std::vector<std::unique_ptr<parser::Type>>& typeArguments);
  void computeImplementedTypes(symbol_table::Symbol* structSymbol);
  void recordArgumentFlows(const KelvType& calleeType, std::vector<std::unique_ptr<parser::Expression>>& arguments);
  void recordEscapingThis(parser::ThisExpression& node);
  void uniteEscapingClasses();

  std::unordered_map<const symbol_table::Symbol*, parser::ConstructorDeclaration*> constructorChoice_;
  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  // The names constructors are declared under, interned once for the analysis's scope lookups
  // rather than hashed at every class.
  const common::Atom constructorName_{"<this>"};
  const common::Atom staticConstructorName_{"<this-static>"};
  std::vector<symbol_table::Symbol*>& staticConstructors_;
  common::ErrorReporter& diagnostics_;
  Mode mode_ = RunMode;
  TypeUnifier typeUnifier_;
  std::unique_ptr<MultiImplInterfaceInfo> multiImplInfo_;
  DceResult result_;
  common::PointerSet<parser::Node> marked_;
  // Insertion order: the warnings about them come out in source order of discovery.
  common::InsertionOrderedSet<parser::ExternalDeclarator*> pendingExternals_;
  common::InsertionOrderedSet<symbol_table::Symbol*> classesToComplete_;
  common::PointerSet<symbol_table::Symbol> completedClasses_;
  std::unordered_map<const parser::Node*, std::vector<parser::FunctionDeclaration*>> pendingOverriders_;
  std::unordered_map<const symbol_table::Symbol*, std::vector<symbol_table::Symbol*>> pendingPrototypeFields_;
  common::PointerSet<symbol_table::Symbol> markedVariables_;
  std::unordered_map<const symbol_table::Symbol*, std::vector<KelvType>> implementedTypes_;
  std::unordered_map<std::uint32_t, std::vector<symbol_table::Symbol*>> pendingByNameKind_;
  std::unordered_set<std::uint32_t> usedNameKinds_;
  // Type descriptor members (keyed by a name kind) no code has read yet: kept, and their values
  // walked, once one does.
  std::unordered_map<std::uint32_t, std::vector<parser::Property*>> pendingPropertiesByNameKind_;
  // Mode 1: the classes marked, in order, and those whose `this` is used as a value (not
  // only to reach a member): a subclass object is then used as that class.
  std::vector<symbol_table::Symbol*> markedClasses_;
  common::InsertionOrderedSet<symbol_table::Symbol*> escapingThisClasses_;
  // The programs of the current run, and the methods by name for inferredOverriders.
  Programs* programs_ = nullptr;
  bool methodIndexBuilt_ = false;
  MethodIndex methodsByName_;
  // The hierarchy of the structs the searches meet, walked down from a method's owner.
  StructHierarchyIndex hierarchy_;
  std::vector<std::uint32_t> positions_;
};

}  // namespace kelv::frontend
