// Identifiers: which output name stands for what a name refers to.
#include "backend/js/code_gen_impl.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::backend::js {

namespace ga = frontend::global_annotation;
using parser::NodeKind;

namespace {

// What the declaration behind a name is, as far as naming cares. None means there is no
// declaration node; Other means there is one of a kind without a rule here, such as a class, whose
// references go through nameOfDeclaration.
enum class Role {
  None,
  InstanceField,
  StaticField,
  PlainVariable,
  Parameter,
  NonStaticMethod,
  Function,
  Constructor,
  Other
};

Role roleOf(parser::Node* declaration) {
  if (!declaration) return Role::None;
  switch (declaration->nodeKind()) {
    case NodeKind::VariableDeclarator:
      if (frontend::isFieldDeclarator(declaration)) {
        return parser::hasStaticModifierOfGrandParent(declaration) ? Role::StaticField : Role::InstanceField;
      }
      return Role::PlainVariable;
    case NodeKind::FormalParameter:
      return Role::Parameter;
    case NodeKind::FunctionDeclaration:
      return frontend::isNonStaticMethod(declaration) ? Role::NonStaticMethod : Role::Function;
    case NodeKind::ConstructorDeclaration:
      return Role::Constructor;
    default:
      return Role::Other;
  }
}

}  // namespace

void CodeGenImpl::visit(parser::Identifier& node) {
  MappingGuard guard(*this, &node);
  // A name kind outranks the symbol: identifiers tagged with one kind share the single name drawn
  // for it.
  if (std::uint32_t kind = ga::getNameKind(node)) {
    write(names_.nameForKind(kind));
    return;
  }
  const bool afterDot = afterDot_;
  const bool reference = node.isReference;
  parser::MemberExpression* member = afterDot ? parser::nodeAs<parser::MemberExpression>(node.parent) : nullptr;
  // Read through the annotation's pointer: a copy would touch the symbol's count, a cold line.
  const symbol_table::Symbol* symbol = nullptr;
  // Owns the symbol in the declaring case, so that the raw pointer above stays valid until the
  // visit ends.
  std::shared_ptr<symbol_table::Symbol> declared;
  if (afterDot) {
    symbol = node.parent ? ga::getSymbol(*node.parent).get() : nullptr;
  } else if (reference) {
    symbol = ga::getSymbol(node).get();
  } else {
    declared = frontend::DeclIdGetter::getDeclId(node);
    // A declared name is written as its declaration is named, so that a renamed (or
    // compiler-made) variable and its references agree.
    if (!declared && node.parent) declared = frontend::DeclIdGetter::getDeclId(*node.parent);
    symbol = declared.get();
  }
  parser::Node* declaration = parser::symbolNode(symbol);
  // Read only by the two writers of a member name below, not at every identifier.
  auto objectType = [member]() -> const frontend::KelvType& {
    return member && member->object ? ga::getTypeOrNone(*member->object) : frontend::KelvType::noneType();
  };

  auto* module = parser::nodeAs<parser::ModuleDeclaration>(declaration);
  if (symbol && symbol->kind == symbol_table::ModuleKind && module) {
    // A reference carries the enclosing modules, as in A.B, while the declaring name is only B.
    write(reference ? names_.moduleName(*module) : names_.moduleOwnName(*module));
    return;
  }
  if (auto* enumerator = parser::nodeAs<parser::Enumerator>(declaration)) {
    writeChild(enumerator->init, 4, false);
    return;
  }
  const Role role = roleOf(declaration);
  switch (role) {
    case Role::StaticField: {
      auto& variable = static_cast<parser::VariableDeclarator&>(*declaration);
      // After a dot the object already stands in front, so a qualified name would repeat the
      // class.
      write(afterDot ? names_.variableOwnName(variable) : names_.variableName(variable));
      return;
    }
    case Role::PlainVariable:
      write(names_.variableOwnName(static_cast<parser::VariableDeclarator&>(*declaration)));
      return;
    case Role::Parameter:
      write(names_.parameterName(static_cast<parser::FormalParameter&>(*declaration)));
      return;
    default:
      break;
  }
  // References to functions, classes, externals and constructors are settled here. Instance fields
  // and methods are held back, because a bare one needs "this." in front of it.
  if (reference && symbol && role != Role::InstanceField && role != Role::NonStaticMethod) {
    write(names_.nameOfDeclaration(*symbol, afterDot ? objectType() : frontend::KelvType::noneType()));
    return;
  }
  if (role == Role::Constructor) {
    auto& constructor = static_cast<parser::ConstructorDeclaration&>(*declaration);
    write(afterDot ? names_.constructorOwnName(constructor) : names_.constructorName(constructor));
    return;
  }
  if (role == Role::InstanceField) {
    // A bare x inside a method becomes this.x; after a dot or at the declaration the own name is
    // enough.
    if (!afterDot && reference) write("this.");
    write(names_.variableOwnName(static_cast<parser::VariableDeclarator&>(*declaration)));
    return;
  }
  // An identifier without a symbol keeps its source text, and so does a declaring name that is
  // neither a function nor a method. This also guards the cast below: what gets past here has the
  // role Function or NonStaticMethod, so its declaration is a FunctionDeclaration.
  if (!symbol || (!reference && role != Role::Function && role != Role::NonStaticMethod)) {
    write(node.name.str());
    return;
  }
  auto& function = static_cast<parser::FunctionDeclaration&>(*declaration);
  if (!afterDot) {
    // Only a declaring name can have the role Function here, since references to functions were
    // written above.
    if (role == Role::Function) {
      write(names_.functionName(function));
    } else {
      write("this.");
      write(names_.memberName(function));
    }
    return;
  }
  // The receiver's type counts when an interface method is implemented for several type arguments,
  // each with a name of its own.
  write(names_.memberName(function, objectType()));
}

}  // namespace kelv::backend::js
