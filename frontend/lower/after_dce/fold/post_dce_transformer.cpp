/*
 * Gathers the live classes of all programs, orders them so that subclasses come before their
 * bases, and folds each one's base classes into it through PostDceMemberProcessor. Collection
 * reads the elimination result, either by a full walk or by a shorter one through declaration
 * bodies. The order matters because a fold rewires the subclass's symbol: when a class is handled,
 * the bases above it still have their original links and can be followed upwards.
 */
#include "frontend/lower/after_dce/fold/post_dce_transformer.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "frontend/dce/dce_result.h"
#include "frontend/lower/after_dce/fold/post_dce_member_processor.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace {

// Accepts null and gives null at the top of a chain, so loops can call it on its own result.
symbol_table::Struct* baseClassOf(const symbol_table::Struct* cls) {
  return cls && cls->hasBaseClass && !cls->bases.empty() ? cls->bases.front() : nullptr;
}

parser::ClassDeclaration* declarationOf(const symbol_table::Struct* cls) {
  return parser::nodeAs<parser::ClassDeclaration>(parser::symbolNode(cls));
}

// How many base classes lie above the class (a chain that loops is cut at its length so far).
std::size_t inheritanceDepth(const symbol_table::Struct* cls) {
  // With C : B : A the depths are 2, 1 and 0. If A and B wrongly inherit from each other, A gets
  // 1: B is counted and the walk stops on returning to A.
  std::vector<const symbol_table::Struct*> chain;
  for (const symbol_table::Struct* base = baseClassOf(cls); base; base = baseClassOf(base)) {
    if (base == cls || std::find(chain.begin(), chain.end(), base) != chain.end()) break;
    chain.push_back(base);
  }
  return chain.size();
}

}  // namespace

// The visit methods enter only what the elimination kept, so a class nested in a dead class,
// function or module is not collected.
class PostDceAstTransformer::Inner : public parser::VisitorVisitChildrenByDefault {
 public:
  Inner(StdlibSymbols& stdlib, ModifiersResolver& modifiers, TransformationHelper& helper, DceResult& state)
      : state_(state), processor_(stdlib, modifiers, helper, state) {}

  using VisitorVisitChildrenByDefault::visit;

  void run(Programs& programs) {
    // Cleared so that a second run does not fold classes left from the first.
    liveClasses_.clear();
    for (auto& program : programs) {
      if (!program) continue;
      // The same classes in the same order as the walk of everything live, without
      // entering the code of each live function.
      if (state_.liveClassesInDeclarationBodies) {
        collectDeclaredClasses(program->body);
      } else {
        // The full walk also enters the bodies of live functions, which finds classes declared
        // inside them.
        program->accept(*this);
      }
    }
    sortDerivedFirst();
    for (parser::ClassDeclaration* cls : liveClasses_) fold(*cls);
  }

  void visit(parser::ModuleDeclaration& node) override {
    if (state_.isModuleUsed(node)) visitChildren(node);
  }
  void visit(parser::ClassDeclaration& node) override {
    if (!state_.isUsed(&node)) return;
    visitChildren(node);
    // Added after its children, so a nested class precedes the one around it;
    // collectDeclaredClasses keeps the same order.
    liveClasses_.push_back(&node);
  }
  void visit(parser::ConstructorDeclaration& node) override {
    if (state_.isUsed(&node)) visitChildren(node);
  }
  void visit(parser::FunctionDeclaration& node) override {
    if (state_.isUsed(&node)) visitChildren(node);
  }
  // A link's target is collected where it is declared.
  void visit(parser::FunctionDeclarationLink&) override {}

 private:
  void collectDeclaredClasses(std::vector<std::unique_ptr<parser::Statement>>& statements) {
    for (auto& statement : statements) {
      parser::Node* node = statement.get();
      // Modifiers can be nested, so they are peeled until the declaration itself is reached.
      while (auto* modifier = parser::nodeAs<parser::StatementModifier>(node)) {
        node = modifier->modified.get();
      }
      if (!node) continue;
      switch (node->nodeKind()) {
        case parser::NodeKind::ModuleDeclaration: {
          auto& module = parser::nodeCast<parser::ModuleDeclaration>(*node);
          if (state_.isModuleUsed(module)) collectDeclaredClasses(module.body);
          break;
        }
        case parser::NodeKind::ClassDeclaration: {
          auto& cls = parser::nodeCast<parser::ClassDeclaration>(*node);
          if (!state_.isUsed(&cls)) break;
          collectDeclaredClasses(cls.body);
          liveClasses_.push_back(&cls);
          break;
        }
        case parser::NodeKind::InterfaceDeclaration:
          collectDeclaredClasses(parser::nodeCast<parser::InterfaceDeclaration>(*node).body);
          break;
        // Functions and constructors end here, which is what makes this walk shorter.
        default:
          break;
      }
    }
  }

  // Each class before every class it inherits from; otherwise in the order met.
  void sortDerivedFirst() {
    // Depths are computed once, before any fold changes a base link.
    std::vector<std::pair<std::size_t, parser::ClassDeclaration*>> keyed;
    keyed.reserve(liveClasses_.size());
    for (parser::ClassDeclaration* cls : liveClasses_) {
      keyed.emplace_back(inheritanceDepth(symbol_table::asStruct(cls->symbol.get())), cls);
    }
    // Depths 0, 2, 1, 2 become 2, 2, 1, 0, and the two classes of depth 2 keep their order, which
    // makes the result repeatable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) liveClasses_[i] = keyed[i].second;
  }

  // Walks the chain above the class as it was before: each fold rewires the class to the
  // folded base's base, which is the next candidate.
  void fold(parser::ClassDeclaration& cls) {
    auto* classSymbol = symbol_table::asStruct(cls.symbol.get());
    // Measured before the first fold, because folding shortens the chain of the class itself. For
    // C : B : A it is 2: step 0 folds B and step 1 folds A.
    const std::size_t limit = inheritanceDepth(classSymbol);
    const symbol_table::Struct* current = classSymbol;
    for (std::size_t step = 0; step < limit; ++step) {
      symbol_table::Struct* base = baseClassOf(current);
      parser::ClassDeclaration* baseDeclaration = declarationOf(base);
      // Stopping here leaves the class deriving from this base, since the previous fold has
      // already pointed it there. Bases further up are not tried, as they are still reached
      // through this one.
      if (!baseDeclaration || state_.sameTypeClass(classSymbol, base)) return;
      if (!processor_.processClass(*baseDeclaration, cls)) return;
      // Moves up through the base's own symbol, which folding into the class does not change.
      current = base;
    }
  }

  DceResult& state_;
  PostDceMemberProcessor processor_;
  std::vector<parser::ClassDeclaration*> liveClasses_;
};

std::unique_ptr<PostDceAstTransformer> PostDceAstTransformer::create(StdlibSymbols& stdlib,
                                                                     ModifiersResolver& modifiers,
                                                                     ITypeUtils& typeUtils,
                                                                     TransformationHelper& helper, DceResult& state) {
  return std::make_unique<PostDceAstTransformer>(stdlib, modifiers, typeUtils, helper, state);
}

PostDceAstTransformer::PostDceAstTransformer(StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils&,
                                             TransformationHelper& helper, DceResult& state)
    : inner_(std::make_unique<Inner>(stdlib, modifiers, helper, state)) {}

// Defined here, where Inner is complete; the unique_ptr could not delete it from the header, which
// only declares it.
PostDceAstTransformer::~PostDceAstTransformer() = default;

void PostDceAstTransformer::run(Programs& programs) { inner_->run(programs); }

}  // namespace kelv::frontend
