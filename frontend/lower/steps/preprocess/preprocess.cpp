#include "frontend/lower/steps/preprocess/preprocess.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

// Nothing but a known type and a symbol.
bool holdsOnlyTypeAndSymbol(const parser::Node& node) {
  const auto* type = parser::readAnnotation<global_annotation::TypeInfo>(node);
  return node.annotationCount() == 2 && type && !type->type.isNone() &&
         parser::readAnnotation<global_annotation::SymbolInfo>(node);
}

SymbolPtr ownerClassOf(const parser::Node& node) {
  const SymbolPtr* owner = global_annotation::findOwnerClass(node);
  return owner ? *owner : nullptr;
}

class Preprocess : public parser::VisitorVisitChildrenByDefault {
 public:
  Preprocess(StdlibSymbols& stdlib, ModifiersResolver& modifiers, TransformationHelper& helper)
      : stdlib_(stdlib), modifiers_(modifiers), helper_(helper), nodes_(helper.nodeCreator()) {
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::GroupExpression& node) override {
    visitChildExpression(node.expression);
    std::unique_ptr<parser::Expression>* slot = slotOf(node);
    if (!slot || !node.expression) return;
    std::unique_ptr<parser::Expression> inner = std::move(node.expression);
    inner->parent = node.parent;
    *slot = std::move(inner);  // destroys the group
  }

  void visit(parser::CallExpression& node) override {
    if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(node.callee)) {
      if (isArrayMethod(global_annotation::getSymbol(*instantiation)) && instantiation->base) {
        std::unique_ptr<parser::Expression> base = std::move(instantiation->base);
        global_annotation::setType(*base, global_annotation::getTypeOrNone(*instantiation));
        setChildWithParent(nodes_.nodeCreator(), node, node.callee, std::move(base));
      }
    }
    visitChildren(node);
  }

  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    if (!stdlib_.isDictionaryType(global_annotation::getTypeOrNone(node))) return;
    auto backing = nodes_.createObjectExpression(node.scope);
    insertChildWithParent(nodes_.nodeCreator(), node, node.arguments, 0, std::move(backing));
    if (node.callee) {
      const KelvType calleeType = global_annotation::getTypeOrNone(*node.callee);
      global_annotation::setType(*node.callee,
                                 TypeCreator::withInsertedParameter(calleeType, KelvType::externalType(), 0));
    }
  }

  void visit(parser::ConstructorDeclaration& node) override {
    visitChildren(node);
    if (!stdlib_.isDictionaryClass(ownerClassOf(node))) return;
    SymbolPtr parameter;
    helper_.addConstructorParameter(parameter, node, KelvType::externalType(), false);
    annotation::setFunctionReturnType(node, global_annotation::getTypeOrNone(node));
    // The second statement of every System.Dictionary constructor stores the backing object.
    if (!node.body || node.body->body.size() < 2) return;
    parser::Statement& store = *node.body->body[1];
    auto* statement = parser::nodeAs<parser::ExpressionStatement>(&store);
    if (!statement) return;
    auto* assignment = parser::nodeAs<parser::AssignmentExpression>(statement->expression);
    if (!assignment) return;
    setChildWithParent(nodes_.nodeCreator(), *assignment, assignment->right,
                       nodes_.createSymbolIdentifier(parameter, node.body->scope));
  }

  void visit(parser::ClassDeclaration& node) override {
    CurrentClass scoped(currentClass_, thisType_, node.getSymbol());
    addFieldInitializerFunction(node);
    visitChildren(node);
  }

  void visit(parser::InterfaceDeclaration& node) override {
    CurrentClass scoped(currentClass_, thisType_, node.getSymbol());
    visitChildren(node);
  }

  void visit(parser::MemberExpression& node) override {
    visitChildExpression(node.object);
    if (node.computed) visitChildExpression(node.property);
  }

  void visit(parser::Identifier& node) override {
    // The cheap tests first: most identifiers stand outside a class or are declaration names,
    // reached through no expression slot.
    if (!currentClass_) return;
    std::unique_ptr<parser::Expression>* slot = slotOf(node);
    if (!slot) return;
    const auto* info = parser::readAnnotation<global_annotation::SymbolInfo>(node);
    if (!info || !info->symbol) return;
    const SymbolPtr& symbol = info->symbol;
    parser::Node* declaration = declarationOf(symbol);
    if (!declaration || declaration->nodeKind() == parser::NodeKind::ConstructorDeclaration ||
        declaration->nodeKind() == parser::NodeKind::EnumDeclaration) {
      return;
    }
    if (!isClassMemberDeclaration(declaration)) return;
    if (modifiers_.getSymbolModifiers(*symbol).has(StaticModifier)) return;
    const KelvType& type = global_annotation::getTypeOrNone(node);
    std::unique_ptr<parser::MemberExpression> member;
    if (type.isNone() || symbol->name.empty()) {
      member = nodes_.createSymbolReference(nodes_.createThisExpression(currentClass_, node.scope), symbol, type);
      // The access carries the identifier's type and symbol already: copying them again would
      // only replace them with equal copies.
      if (!holdsOnlyTypeAndSymbol(node)) member->copyAnnotationsFrom(node);
    } else {
      // The identifier itself becomes the property: the access takes its type, symbol and
      // every other annotation as they are, and the property keeps only its type, as a made
      // one would, and no place in the source.
      parser::Node* parent = node.parent;
      std::unique_ptr<parser::Identifier> property(static_cast<parser::Identifier*>(slot->release()));
      member = thisMember(std::move(property), symbol, type);
      member->parent = parent;
      *slot = std::move(member);
      return;
    }
    member->parent = node.parent;
    *slot = std::move(member);  // destroys the identifier
  }

 private:
  // Sets the class whose members are visited and restores the outer one.
  // The type of its `this` is found on the first rewrite in the class.
  class CurrentClass {
   public:
    CurrentClass(SymbolPtr& current, KelvType& thisType, SymbolPtr next)
        : current_(current), thisType_(thisType), saved_(current), savedType_(thisType) {
      current_ = std::move(next);
      thisType_ = KelvType::noneType();
    }
    ~CurrentClass() {
      current_ = std::move(saved_);
      thisType_ = std::move(savedType_);
    }
    CurrentClass(const CurrentClass&) = delete;
    CurrentClass& operator=(const CurrentClass&) = delete;

   private:
    SymbolPtr& current_;
    KelvType& thisType_;
    SymbolPtr saved_;
    KelvType savedType_;
  };

  // this.<member> as the typed builder makes it for a member of the given type, made from the
  // identifier that named the member, which becomes the property: the access takes the
  // identifier's annotations (the symbol and type read here live on in them), the type of
  // `this` is found once per class, and the property keeps the identifier's interned text when
  // it is the member's name (as it is unless the name was qualified).
  std::unique_ptr<parser::MemberExpression> thisMember(std::unique_ptr<parser::Identifier> property,
                                                       const SymbolPtr& symbol, const KelvType& type) {
    const parser::NodeCreator& creator = nodes_.nodeCreator();
    if (thisType_.isNone()) thisType_ = TypeCreator::typeOfSymbolPtr(currentClass_);
    const symbol_table::ScopeHandle scope = property->scope;
    auto self = creator.createThisExpression();
    self->scope = scope;
    if (!thisType_.isNone()) global_annotation::setType(*self, thisType_);
    if (currentClass_) global_annotation::setSymbol(*self, currentClass_);
    const std::string_view full(symbol->name);
    const std::size_t dot = full.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? full : full.substr(dot + 1);
    if (property->name.str() != name) property->name = common::Atom(name);
    property->isReference = false;
    parser::Node::releaseLocation(*property);
    parser::Identifier& named = *property;
    auto member = creator.createMemberExpression(parser::MemberExpression::Dot, std::move(self), std::move(property));
    member->scope = scope;
    KelvType propertyType = type;  // read from an annotation that is about to move
    member->moveAnnotationsFrom(named);
    global_annotation::setType(named, std::move(propertyType));
    return member;
  }

  // The slot holding the node being visited, when it was reached through one.
  std::unique_ptr<parser::Expression>* slotOf(parser::Expression& node) {
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return nullptr;
    return expressionSlots.back();
  }

  bool isArrayMethod(const SymbolPtr& symbol) {
    parser::Node* declaration = declarationOf(symbol);
    if (!declaration || declaration->nodeKind() != parser::NodeKind::FunctionDeclaration) return false;
    const SymbolPtr owner = ownerClassOf(*declaration);
    return owner && stdlib_.isArrayClass(owner);
  }

  // The empty function later passes fill with the class's field initializers; found through
  // the class's "class-info" annotation.
  void addFieldInitializerFunction(parser::ClassDeclaration& node) {
    SymbolPtr function;
    TypedNodeCreator& nodes = nodes_;
    parser::FunctionDeclaration* created = helper_.createFunction(
        function, KelvType::voidFunctionType(), node.getSymbol(),
        [&nodes](parser::FunctionDeclaration*, std::weak_ptr<symbol_table::Scope> scope) {
          return nodes.createBlockStatement({}, scope);
        },
        TransformationHelper::kAtFront);
    annotation::markDirectiveNode(*created);
    annotation::setClassInfoPointer(node, created);
  }

  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
  TypedNodeCreator& nodes_;
  SymbolPtr currentClass_;
  KelvType thisType_;
};

}  // namespace

void runPreprocess(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                   TransformationHelper& helper) {
  Preprocess preprocess(stdlib, modifiers, helper);
  for (auto& program : programs) program->accept(preprocess);
}

}  // namespace kelv::frontend
