/*
 * Turns what initialization code refers to into ordering edges of the shared symbol graph. A
 * symbol goes to referenceDependencies, where a fresh collector finds its declaration, follows
 * function and constructor bodies, and gathers the symbols needed first; the validator then draws
 * an edge from each of them to the symbol being initialized. The graph keeps its edges between
 * calls, so a cycle may be closed by edges from separate references, and it is tested again after
 * each addition. A cycle is reported only while the pass has no errors.
 */
#include "frontend/sema/static_dependency_validator.h"

#include <unordered_set>

#include "common/insertion_ordered_set.h"
#include "frontend/sema/class_field_collector.h"
#include "frontend/sema/semantic_analysis.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;
using symbol_table::Symbol;
// Insertion order: the nodes these symbols get fix the order the code generator writes.
using DependencySet = common::InsertionOrderedSet<Symbol*>;

// The nearest enclosing class or module (interfaces own nothing here).
Symbol* ownerSymbol(parser::Node& declaration) {
  // The search starts at the parent, so a class passed in yields whatever encloses it, never
  // itself. A declaration with neither around it yields null.
  for (parser::Node* above = declaration.parent; above; above = above->parent) {
    if (auto* klass = parser::nodeAs<parser::ClassDeclaration>(above)) return klass->symbol.get();
    if (auto* module = parser::nodeAs<parser::ModuleDeclaration>(above)) {
      return getModuleInfoSymbol(*module).get();
    }
  }
  return nullptr;
}

// The class's static constructor when it has exactly one.
Symbol* staticConstructorOf(parser::ClassDeclaration& owner) {
  auto* members = symbol_table::asMembered(owner.symbol.get());
  if (!members) return nullptr;
  auto constructor = members->findMember("<this-static>");
  // Several declarations under this name show up as one overloaded symbol, which stands for no
  // single constructor, so the result is null as if there were none.
  if (!constructor || constructor->kind == symbol_table::OverloadedKind) return nullptr;
  return constructor.get();
}

std::vector<parser::VariableDeclarator*> instanceFieldDeclarators(parser::ClassDeclaration& owner,
                                                                  const ModifiersResolver& modifiers) {
  std::vector<parser::VariableDeclarator*> fields;
  for (parser::VariableDeclarator* declarator : collectFieldDeclarators(owner)) {
    if (!modifiers.getModifiers(*declarator).has(StaticModifier)) fields.push_back(declarator);
  }
  return fields;
}

// What code that mentions a symbol needs initialized first; walks each body at most once.
class DependencyCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit DependencyCollector(const ModifiersResolver& modifiers) : modifiers_(modifiers) {}
  using VisitorVisitChildrenByDefault::visit;

  // Null is accepted so that results of ownerSymbol and staticConstructorOf can be passed on
  // unchecked.
  void add(Symbol* symbol) {
    if (symbol) dependencies.insert(symbol);
  }

  // Adds what one referenced symbol needs, chosen by the kind of its declaration. Functions and
  // constructors are walked through accept, which leads to enter and, for references inside, back
  // here. If f calls g and g calls f, both owners are added and the second arrival at f ends in
  // enter without another walk.
  void apply(const std::shared_ptr<Symbol>& symbol) {
    if (!symbol || !symbol->node) return;
    parser::Node* declaration = declarationOf(*symbol);
    switch (declaration->nodeKind()) {
      case NodeKind::FunctionDeclaration:
        add(ownerSymbol(*declaration));
        declaration->accept(*this);
        break;
      case NodeKind::VariableDeclarator: {
        auto& declarator = *parser::nodeCast<parser::VariableDeclarator>(declaration);
        parser::ClassDeclaration* owner = getFieldOwnerClass(declaration);
        // A declarator with no owning class, such as a local variable, or one outside a module
        // adds nothing.
        if (!owner || !isDeclaredInModule(declaration)) break;
        if (modifiers_.getModifiers(declarator).has(StaticModifier)) {
          add(symbol.get());
          // Without an initializer the value may be set by the static constructor, so that has to
          // run first too. For such a field s in a class with static constructor k, the set
          // receives s and then k; with an initializer it receives s alone.
          if (!declarator.init) add(staticConstructorOf(*owner));
        } else {
          add(ownerSymbol(*declaration));
          // An instance field has no entry of its own: its owner stands for it, and its
          // initializer is searched for further needs.
          visitChildExpression(declarator.init);
        }
        break;
      }
      case NodeKind::ClassDeclaration:
        if (isDeclaredInModule(declaration)) add(symbol.get());
        break;
      case NodeKind::ConstructorDeclaration:
        if (!isDeclaredInModule(declaration)) break;
        add(ownerSymbol(*declaration));
        // Construction also runs the instance field initializers, so those of the nearest class
        // are walked before the constructor body. Parents that are not classes are skipped, and
        // the break keeps outer classes out.
        for (parser::Node* above = declaration->parent; above; above = above->parent) {
          auto* klass = parser::nodeAs<parser::ClassDeclaration>(above);
          if (!klass) continue;
          for (auto* field : instanceFieldDeclarators(*klass, modifiers_)) {
            visit(*field);
          }
          break;
        }
        declaration->accept(*this);
        break;
      case NodeKind::ModuleDeclaration:
        add(getModuleInfoSymbol(*parser::nodeCast<parser::ModuleDeclaration>(declaration)).get());
        break;
      case NodeKind::ExternalDeclarator:
        // An external without an initializer has nothing to wait for and is left out.
        if (parser::nodeCast<parser::ExternalDeclarator>(declaration)->init) add(symbol.get());
        break;
      default:
        break;
    }
  }

  void visit(parser::FunctionDeclaration& node) override { enter(node); }
  void visit(parser::ConstructorDeclaration& node) override { enter(node); }
  void visit(parser::VariableDeclarator& node) override { enter(node); }

  void visit(parser::Identifier& node) override {
    // Identifiers that merely name a declaration are not references and are skipped.
    if (node.isReference) apply(global_annotation::getSymbol(node));
  }
  void visit(parser::MemberExpression& node) override {
    // The object comes first, so a dotted name contributes from left to right: a.b.c applies a,
    // then a.b, then a.b.c. When the expression is not a plain dotted name, the property is walked
    // as an expression instead.
    visitChildExpression(node.object);
    if (isDottedNameOrThis(&node)) {
      apply(global_annotation::getSymbol(node));
    } else {
      visitChildExpression(node.property);
    }
  }
  void visit(parser::CallExpression& node) override {
    // The symbol recorded on the call takes the place of the callee, which is walked only when no
    // symbol is recorded. Arguments are walked in both cases.
    if (auto called = global_annotation::getSymbol(node)) {
      apply(called);
    } else {
      visitChildExpression(node.callee);
    }
    visitChildExpressions(node.arguments);
  }
  void visit(parser::NewExpression& node) override {
    apply(global_annotation::getSymbol(node));
    visitChildren(node);
  }
  void visit(parser::IdentifierType& node) override {
    if (node.keyword || node.member) return;
    apply(global_annotation::getSymbol(node));
  }
  void visit(parser::MemberedType& node) override {
    if (node.base) node.base->accept(*this);
    auto symbol = global_annotation::getSymbol(node);
    // The qualified type's own annotation is preferred; the symbol on its last member is the
    // fallback.
    if (!symbol && node.member) symbol = global_annotation::getSymbol(*node.member);
    apply(symbol);
  }

  // Not entered: their code runs on its own terms.
  void visit(parser::Program&) override {}
  void visit(parser::ClassDeclaration&) override {}
  void visit(parser::InterfaceDeclaration&) override {}
  void visit(parser::EnumDeclaration&) override {}
  void visit(parser::Enumerator&) override {}
  void visit(parser::ModuleDeclaration&) override {}
  void visit(parser::ExternalStatement&) override {}
  void visit(parser::ImportStatement&) override {}
  void visit(parser::ExportStatement&) override {}
  void visit(parser::ExternalDeclarator&) override {}
  void visit(parser::FunctionDeclarationLink&) override {}
  void visit(parser::GlrForkStatement&) override {}
  void visit(parser::GlrForkExpression&) override {}
  void visit(parser::RawExpression&) override {}
  void visit(parser::IllegalExpression&) override {}
  void visit(parser::WrongStatement&) override {}
  void visit(parser::DocComment&) override {}

  DependencySet dependencies;

 private:
  template <typename T>
  void enter(T& node) {
    // The node is recorded before its children are visited; recording it afterwards would let a
    // recursive function descend without end.
    if (entered_.insert(&node).second) visitChildren(node);
  }

  const ModifiersResolver& modifiers_;
  // Lives as long as the collector, which serves one referenceDependencies call, so a later
  // reference walks the same bodies afresh.
  std::unordered_set<const parser::Node*> entered_;
};

// Gives the symbols that must be initialized before code using this symbol runs. The set is empty
// for a null symbol, one without a node, or a declaration kind not listed. Functions are followed
// wherever they are declared, constructors only inside modules.
DependencySet referenceDependencies(const std::shared_ptr<Symbol>& symbol, const ModifiersResolver& modifiers) {
  DependencySet none;
  if (!symbol || !symbol->node) return none;
  parser::Node* declaration = declarationOf(*symbol);
  DependencyCollector collector(modifiers);
  switch (declaration->nodeKind()) {
    case NodeKind::FunctionDeclaration:
    case NodeKind::ConstructorDeclaration:
      if (declaration->kind == NodeKind::ConstructorDeclaration && !isDeclaredInModule(declaration)) return none;
      collector.apply(symbol);
      // A member of a local object is not moved implicitly on return, so the move is spelled out
      // to avoid copying the set.
      return std::move(collector.dependencies);
    case NodeKind::VariableDeclarator:
    case NodeKind::ExternalDeclarator:
    case NodeKind::ClassDeclaration:
    case NodeKind::ModuleDeclaration:
      // The collector's rule for these adds the symbol itself (and a static field's
      // constructor), with no walk.
      collector.apply(symbol);
      if (declaration->kind == NodeKind::VariableDeclarator &&
          !modifiers.getModifiers(*declaration).has(StaticModifier)) {
        return none;  // an instance field is no static dependency by itself
      }
      return std::move(collector.dependencies);
    default:
      return none;
  }
}

}  // namespace

void StaticDependencyValidator::addOwnerDependency(parser::Node& declaration, Symbol& symbol) {
  Symbol* owner = ownerSymbol(declaration);
  if (!owner) return;
  graph_.addEdge(graph_.nodeIndex(owner), graph_.nodeIndex(&symbol));
  // The edge is added even when the pass has errors; only the report is held back. No edge is
  // removed here, so a cycle once closed would otherwise be reported again at each later addition.
  if (graph_.hasCycle() && !pass_.hasErrors())
    pass_.reportCyclicDependency(parser::nodeLocation(declaration), symbol.name);
}

void StaticDependencyValidator::addEdgesAndCheck(const std::vector<Symbol*>& from, Symbol& to,
                                                 const common::SourceLocation& at, const std::string& name) {
  // With nothing to wait for, the target is not even looked up in the graph.
  if (from.empty()) return;
  const std::uint64_t target = graph_.nodeIndex(&to);
  for (Symbol* dependency : from) graph_.addEdge(graph_.nodeIndex(dependency), target);
  if (graph_.hasCycle() && !pass_.hasErrors()) pass_.reportCyclicDependency(at, name);
}

void StaticDependencyValidator::addStaticConstructorDependencies(parser::ConstructorDeclaration& constructor) {
  if (!constructor.symbol) return;
  Symbol& self = *constructor.symbol;
  // Drawn separately because referenceDependencies returns nothing for a constructor outside a
  // module.
  addOwnerDependency(constructor, self);
  DependencySet dependencies = referenceDependencies(constructor.symbol, modifiers_);
  // A body that assigns a static field s without an initializer collects its class, s and this
  // very constructor, because s brings in the static constructor. Dropping the constructor leaves
  // edges from the class and s, and no edge from the constructor to itself.
  dependencies.erase(&self);
  // Used only in the message; it stays empty when no owner is recorded and none encloses the
  // constructor.
  std::string owner;
  if (const auto* recorded = global_annotation::findOwnerClass(constructor); recorded && *recorded) {
    owner = (*recorded)->name;
  } else if (Symbol* enclosing = ownerSymbol(constructor)) {
    owner = enclosing->name;
  }
  addEdgesAndCheck({dependencies.begin(), dependencies.end()}, self, parser::nodeLocation(constructor),
                   "static constructor of " + owner);
}

void StaticDependencyValidator::addInitializerDependencies(const std::shared_ptr<Symbol>& referenced) {
  // Unlike the other entry points, this one adds no edges once the pass has errors.
  if (pass_.hasErrors()) return;
  parser::Node* target = pass_.currentExternalDeclarator();
  parser::Identifier* name = nullptr;
  parser::Expression* init = nullptr;
  std::shared_ptr<Symbol> targetSymbol;
  // An external being initialized takes precedence over a static field, and a static field counts
  // only inside a module. With neither, or without a symbol on the target, the call has no effect.
  if (auto* external = pass_.currentExternalDeclarator()) {
    name = external->name.get();
    init = external->init.get();
    targetSymbol = external->symbol;
  } else if (auto* field = pass_.currentStaticFieldDeclarator(); field && isDeclaredInModule(field)) {
    target = field;
    name = field->name.get();
    init = field->init.get();
    targetSymbol = field->symbol;
  }
  if (!target || !targetSymbol) return;
  DependencySet dependencies = referenceDependencies(referenced, modifiers_);
  // The target is not removed from the set, so an initializer that reaches its own symbol gets an
  // edge to itself. For a = f() where f reads an initialized external b, the edge runs from b to
  // a.
  addEdgesAndCheck({dependencies.begin(), dependencies.end()}, *targetSymbol,
                   init ? parser::nodeLocation(*init) : parser::nodeLocation(*target), name ? name->name : "");
}

}  // namespace kelv::frontend
