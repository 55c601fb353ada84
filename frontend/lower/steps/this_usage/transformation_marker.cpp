// Flags the methods and constructors that need a variable holding `this`: those whose `this`
// appears in a nested function or in the object of a method value (which becomes a function).
#include "frontend/lower/steps/this_usage/transformation_marker.h"

#include "frontend/lower/kit/marker_record.h"
#include "frontend/lower/services/closures/closure_generator.h"
#include "frontend/lower/services/closures/instance_members.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using namespace parser;
namespace ga = global_annotation;

// Gives a field its value again when the visit of a node ends.
template <typename T>
class Saved {
 public:
  explicit Saved(T& field) : field_(field), value_(field) {}
  ~Saved() { field_ = value_; }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;

 private:
  T& field_;
  T value_;
};

class TransformationMarkerVisitor : public VisitorVisitChildrenByDefault {
 public:
  // With holders, a declaration none of them holds is not entered: nothing in it can flag.
  TransformationMarkerVisitor(ModifiersResolver& modifiers, IClosureGenerator& closures,
                              const std::vector<const MarkedDeclarations*>* holders)
      : modifiers_(modifiers), closures_(closures), holders_(holders) {
    // Nothing below a type uses `this` (see the type visits): their subtrees are not entered.
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(ModuleDeclaration& node) override {
    if (passesOver(node)) return;
    visitChildren(node);
  }

  void visit(ClassDeclaration& node) override {
    if (passesOver(node)) return;
    Saved<ClassDeclaration*> saved(currentClass_);
    currentClass_ = &node;
    visitChildren(node);
  }

  void visit(ConstructorDeclaration& node) override {
    if (passesOver(node)) return;
    Saved<Node*> saved(currentFunction_);
    currentFunction_ = &node;
    visitChildren(node);
  }

  void visit(FunctionDeclaration& node) override {
    if (passesOver(node)) return;
    Saved<Node*> function(currentFunction_);
    Saved<bool> nested(inNestedFunction_);
    if (ga::hasOwnerClass(node)) {
      currentFunction_ = &node;
    } else if (currentFunction_ != nullptr) {
      inNestedFunction_ = true;
    }
    visitChildren(node);
  }

  void visit(FunctionExpression& node) override {
    Saved<bool> nested(inNestedFunction_);
    inNestedFunction_ = inNestedFunction_ || currentFunction_ != nullptr;
    visitChildren(node);
  }

  void visit(MemberExpression& node) override {
    Saved<bool> saved(inMethodValue_);
    inMethodValue_ = inMethodValue_ || (!node.computed && closures_.needsClosure(node));
    visitChildExpression(node.object);
    if (node.computed) visitChildExpression(node.property);
  }

  void visit(ThisExpression& node) override { usesThis(node); }
  // A field or method named without `this.` is reached through `this` all the same.
  void visit(Identifier& node) override {
    if (!inMethodValue_ && !inNestedFunction_) return;  // where usesThis does nothing
    if (node.isReference && refersToInstanceMember(node)) usesThis(node);
  }
  void visit(SuperExpression& node) override { usesThis(node); }

  // Types and parameters hold no expression: nothing below them uses `this`.
  void visit(IdentifierType&) override {}
  void visit(MemberedType&) override {}
  void visit(ArrayType&) override {}
  void visit(CallbackType&) override {}
  void visit(GenericInstantiationType&) override {}
  void visit(NullableType&) override {}
  void visit(ExistentType&) override {}
  void visit(FormalParameter&) override {}
  void visit(GenericParameter&) override {}

  void visit(VariableDeclarator& node) override {
    if (!node.init) return;
    Saved<Node*> saved(currentFunction_);
    if (isFieldDeclarator(&node) && !isStaticFieldDeclarator(&node) && currentClass_ != nullptr) {
      currentFunction_ = annotation::getClassInfoPointer(*currentClass_);
    }
    visitChildExpression(node.init);
  }

 private:
  bool passesOver(const Node& declaration) const {
    if (holders_ == nullptr) return false;
    for (const MarkedDeclarations* holder : *holders_) {
      if (holder->holds(declaration)) return false;
    }
    return true;
  }

  void usesThis(Node& node) {
    if (ga::getTypeOrNone(node).isExternal() || (!inMethodValue_ && !inNestedFunction_)) return;
    if (currentFunction_ != nullptr) phase_flags::markNeedsThisAlias(*currentFunction_);
  }

  [[maybe_unused]] ModifiersResolver& modifiers_;
  IClosureGenerator& closures_;
  const std::vector<const MarkedDeclarations*>* holders_;
  ClassDeclaration* currentClass_ = nullptr;
  Node* currentFunction_ = nullptr;
  bool inMethodValue_ = false;
  bool inNestedFunction_ = false;
};

class TransformationMarkerImpl : public ITransformationMarker {
 public:
  TransformationMarkerImpl(ModifiersResolver& modifiers, IClosureGenerator& closures)
      : modifiers_(modifiers), closures_(closures) {}

  void mark(Programs& programs) override { run(programs, nullptr); }

  void mark(Programs& programs, const std::vector<const MarkedDeclarations*>& holders) override {
    run(programs, &holders);
  }

 private:
  // Every program is entered: one made after the records holds no declaration they know.
  void run(Programs& programs, const std::vector<const MarkedDeclarations*>* holders) {
    TransformationMarkerVisitor visitor(modifiers_, closures_, holders);
    for (auto& program : programs) visitor.visit(*program);
  }

  ModifiersResolver& modifiers_;
  IClosureGenerator& closures_;
};

}  // namespace

std::unique_ptr<ITransformationMarker> createTransformationMarker(StdlibSymbols&, ModifiersResolver& modifiers,
                                                                  IClosureGenerator& closures) {
  return std::make_unique<TransformationMarkerImpl>(modifiers, closures);
}

}  // namespace kelv::frontend
