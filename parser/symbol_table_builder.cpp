/*
 * Walks one file's tree once, in order, and builds its scopes and symbols. Each stamped node gets
 * the handle of the scope on top of a stack, which guards push and pop as the walk enters and
 * leaves constructs. Declarations put symbols into that scope, and references are looked up in it
 * at the moment they are met, so the order of steps within a visit decides what a name can see.
 * References that fail are gathered in lists, which finishProgram hands to the Program as
 * annotations, so it has to run after the last statement.
 */
#include "parser/symbol_table_builder.h"

#include "parser/ast/operators.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/visit_helpers.h"
#include "symbol_table/scope.h"

namespace kelv::parser {

namespace {

using symbol_table::Scope;
using symbol_table::Symbol;

// Climbs only the unbroken run of modifiers directly above the node. The first parent of another
// kind ends the search, so a static modifier further out, on an enclosing declaration, does not
// count.
bool hasStaticModifier(const Node& node) {
  for (const auto* p = nodeAs<StatementModifier>(node.parent); p; p = nodeAs<StatementModifier>(p->parent)) {
    if (p->modifier == StaticModifier) return true;
  }
  return false;
}

// The dotted name a reference begins: an identifier followed by the properties of the
// non-computed member accesses it is the object of; a type name followed by the members of
// the qualified type it is the base of.
std::string qualifiedTextOf(const Node& node) {
  // In a.b.c the identifier a gives "a.b.c", while b gives just "b", because it is the property of
  // its parent and not the object. In a.b[c] the computed access ends the text for a at "a.b".
  std::string text;
  if (const auto* identifier = nodeAs<Identifier>(&node)) {
    text = identifier->name;
    const Node* child = &node;
    for (const auto* member = nodeAs<MemberExpression>(child->parent); member;
         member = nodeAs<MemberExpression>(member->parent)) {
      if (member->computed || member->object.get() != child) break;
      const auto* property = nodeAs<Identifier>(member->property.get());
      if (!property) break;
      text += '.';
      text += property->name;
      child = member;
    }
  } else if (const auto* type = nodeAs<IdentifierType>(&node)) {
    text = type->name;
    const Node* child = &node;
    for (const Node* p = child->parent; p; p = p->parent) {
      // Type arguments add nothing to the text but do not end it: in A<X>.B the name A gives
      // "A.B". X is not the base of the instantiation, so it stays "X".
      if (const auto* instantiation = nodeAs<GenericInstantiationType>(p)) {
        if (instantiation->base.get() != child) break;
      } else if (const auto* membered = nodeAs<MemberedType>(p)) {
        if (membered->base.get() != child || !membered->member) break;
        text += '.';
        text += membered->member->name;
      } else {
        break;
      }
      child = p;
    }
  }
  return text;
}

// Whether qualifiedTextOf would go beyond the name itself.
bool continuesQualified(const Node& node) {
  const Node* p = node.parent;
  if (p == nullptr) return false;
  if (node.kind == NodeKind::Identifier) {
    const auto* member = nodeAs<MemberExpression>(p);
    if (!member) return false;
    return !member->computed && member->object.get() == &node && member->property &&
           member->property->kind == NodeKind::Identifier;
  }
  // For a type this can be true although the text gains nothing, as for X in A<X>. resolve then
  // makes the text, finds no dot in it and takes the plain name as resolved.
  return p->kind == NodeKind::GenericInstantiationType || p->kind == NodeKind::MemberedType;
}

// resolve casts symbols of these kinds to MemberedSymbol without a check, so a kind may be listed
// here only if its symbols derive from that class.
bool isMemberedKind(std::uint32_t kind) {
  return kind == symbol_table::ModuleKind || kind == symbol_table::ClassKind || kind == symbol_table::InterfaceKind ||
         kind == symbol_table::EnumKind;
}

bool isFunctionNode(const symbol_table::NodeBase* node) {
  return node && (node->kind == NodeKind::FunctionDeclaration || node->kind == NodeKind::ConstructorDeclaration);
}

}  // namespace

// symbolTable is declared before scopes in the class and is therefore initialized first, which
// lets scopes start from its global scope. That scope stays at the bottom of the stack for the
// whole walk.
SymbolTableBuilder::SymbolTableBuilder()
    : symbolTable(std::make_shared<symbol_table::SymbolTable>()), scopes{symbolTable->globalScope} {
  handles_.emplace_back() = symbolTable->globalScope;
}

SymbolTableBuilder::ScopeExit SymbolTableBuilder::push(std::shared_ptr<Scope> scope) {
  // The two stacks grow and shrink together, so that the last handle belongs to the last scope;
  // stamp relies on this. The handle is made first, because the next line moves the pointer away.
  // The caller must keep the returned guard in a named variable, or the scope would be left again
  // at once.
  handles_.emplace_back() = scope;
  scopes.push_back(std::move(scope));
  return ScopeExit(*this);
}

void SymbolTableBuilder::pop() {
  scopes.pop_back();
  handles_.pop_back();
}

SymbolTableBuilder::ScopeExit SymbolTableBuilder::enterScope() {
  static const std::string kUnnamed;
  return enterNamedScope(kUnnamed);
}

SymbolTableBuilder::ScopeExit SymbolTableBuilder::enterNamedScope(const std::string& simpleName) {
  return push(symbol_table::SymbolTable::createScope(current(), simpleName));
}

SymbolTableBuilder::ScopeExit SymbolTableBuilder::enterModuleScope(ModuleDeclaration& node) {
  const std::string simpleName = node.name ? node.name->name : "";
  const std::string& enclosing = current()->name;
  // Module B inside a scope named "A" gets the key "A.B"; where the enclosing name is empty the
  // key is the simple name alone. A second declaration with the same key enters the scope of the
  // first, so it sees the members declared there.
  const std::string fullName = enclosing.empty() ? simpleName : enclosing + "." + simpleName;
  if (auto it = moduleScopes.find(fullName); it != moduleScopes.end()) return push(it->second);
  auto scope = symbol_table::SymbolTable::createScope(current(), simpleName);
  moduleScopes.emplace(fullName, scope);
  return push(std::move(scope));
}

void SymbolTableBuilder::attach(Symboled& node, const std::shared_ptr<Symbol>& symbol) { node.setSymbol(symbol); }

void SymbolTableBuilder::addDeclarationName(Node* nameNode) {
  if (nameNode) declarationNames.push_back(nameNode);
}

// The first function of a name goes into the scope as itself. The second replaces that entry with
// a group holding both, and later ones join the group. The node gets its own symbol in every case,
// even when the scope does not take it.
void SymbolTableBuilder::declareFunction(Node& node, Symboled& slot, const common::Atom& simpleName) {
  auto symbol = std::make_shared<Symbol>(symbol_table::Entity, &node);
  attach(slot, symbol);
  const auto& scope = current();
  auto existing = scope->find(simpleName);
  if (!existing) {
    scope->add(simpleName, symbol);
    return;
  }
  // This symbol is not added to the scope under its own entry, so it takes its name from the entry
  // already there.
  symbol->name = existing->name;
  if (existing->kind == symbol_table::OverloadedKind) {
    static_cast<symbol_table::Overloaded&>(*existing).overloads.insert(symbol);
  } else if (isFunctionNode(existing->node)) {
    auto group = std::make_shared<symbol_table::Overloaded>(existing->name);
    group->overloads.insert(existing);
    group->overloads.insert(symbol);
    scope->set(simpleName, group);
  }
  // Anything else keeps its entry; the function stays out of the scope.
}

void SymbolTableBuilder::resolve(Node& node, const common::Atom& name, std::vector<Node*>& unresolved) {
  // Every reference takes a number, whatever its outcome, because recorded outcomes are matched by
  // number alone. A change in the order of visits, or in which nodes reach this method, makes
  // outcomes recorded earlier unusable.
  const std::uint32_t ordinal = referenceOrdinal_++;
  if (known_) {
    // One cursor runs through the known list, which must therefore be in rising order. With {2,
    // 5}, references 0 and 1 pass as resolved, 2 is listed as unresolved and the cursor waits for
    // 5. A number that is never met leaves the cursor short of the end, and knownReferencesFit
    // then returns false.
    if (nextKnown_ < known_->size && known_->unresolved[nextKnown_] == ordinal) {
      ++nextKnown_;
      unresolved.push_back(&node);
    }
    return;
  }
  // Only symbols added so far can be found. A use that stands before its declaration ends up
  // unresolved, unless another symbol of that name is in reach.
  const auto found = symbol_table::lookupQualified(current(), name, symbol_table::NoLookupOptions);
  bool resolved = false;
  if (found && !continuesQualified(node)) {
    resolved = true;
  } else if (found && node.kind == NodeKind::Identifier && !isMemberedKind(found->kind)) {
    // The object of a member access: its dotted text reaches the symbol's members only
    // through a module or a membered declaration, so the text need not be made.
    resolved = found->isExternal();
  } else if (found) {
    const std::string text = qualifiedTextOf(node);
    // Without a dot the name found is the whole reference. For an external symbol the members
    // after the dot are not checked. A dotted type name whose first part is neither external nor
    // membered, such as a generic parameter, passes through all branches and stays unresolved.
    if (text.find('.') == std::string::npos || found->isExternal()) {
      resolved = true;
    } else if (found->kind == symbol_table::ModuleKind) {
      const auto& members = static_cast<symbol_table::MemberedSymbol&>(*found).memberScope;
      resolved = members && members->resolveMemberPath(text, symbol_table::NoLookupOptions) != nullptr;
    } else if (isMemberedKind(found->kind)) {
      resolved = static_cast<symbol_table::MemberedSymbol&>(*found).findQualifiedMember(text) != nullptr;
    }
  }
  if (resolved) return;
  unresolved.push_back(&node);
  // Only failures are written, and their numbers rise by themselves, as the cursor above needs.
  // Outcomes taken from a known list return earlier and are not recorded again.
  if (record_) record_->unresolved.push_back(ordinal);
}

// Nodes the builder leaves untouched: their scope stays unset.
void SymbolTableBuilder::visit(IllegalExpression&) { common::emptyOperation(); }
void SymbolTableBuilder::visit(RawExpression&) { common::emptyOperation(); }
void SymbolTableBuilder::visit(FunctionDeclarationLink&) { common::emptyOperation(); }

// Leaves: the scope and nothing more.
#define KELV_STAMP_ONLY(Name) \
  void SymbolTableBuilder::visit(Name& node) { stamp(node); }
KELV_STAMP_ONLY(BooleanLiteral)
KELV_STAMP_ONLY(NumericLiteral)
KELV_STAMP_ONLY(CharLiteral)
KELV_STAMP_ONLY(StringLiteral)
KELV_STAMP_ONLY(RegExpLiteral)
KELV_STAMP_ONLY(UndefinedLiteral)
KELV_STAMP_ONLY(NullLiteral)
KELV_STAMP_ONLY(SuperExpression)
KELV_STAMP_ONLY(ThisExpression)
KELV_STAMP_ONLY(DebuggerStatement)
KELV_STAMP_ONLY(WrongStatement)
KELV_STAMP_ONLY(EmptyStatement)
KELV_STAMP_ONLY(DocComment)
#undef KELV_STAMP_ONLY

// The scope, then the children in layout order, without a scope of their own.
#define KELV_STAMP_AND_CHILDREN(Name)          \
  void SymbolTableBuilder::visit(Name& node) { \
    stamp(node);                               \
    visitChildren(node);                       \
  }
KELV_STAMP_AND_CHILDREN(MemberExpression)
KELV_STAMP_AND_CHILDREN(CallExpression)
KELV_STAMP_AND_CHILDREN(NewExpression)
KELV_STAMP_AND_CHILDREN(ConditionalExpression)
KELV_STAMP_AND_CHILDREN(LogicalExpression)
KELV_STAMP_AND_CHILDREN(UpdateExpression)
KELV_STAMP_AND_CHILDREN(AssignmentExpression)
KELV_STAMP_AND_CHILDREN(BinaryExpression)
KELV_STAMP_AND_CHILDREN(UnaryExpression)
KELV_STAMP_AND_CHILDREN(SequenceExpression)
KELV_STAMP_AND_CHILDREN(GroupExpression)
KELV_STAMP_AND_CHILDREN(ObjectExpression)
KELV_STAMP_AND_CHILDREN(Property)
KELV_STAMP_AND_CHILDREN(ArrayExpression)
KELV_STAMP_AND_CHILDREN(CastExpression)
KELV_STAMP_AND_CHILDREN(GenericInstantiation)
KELV_STAMP_AND_CHILDREN(ExportStatement)
KELV_STAMP_AND_CHILDREN(ExternalStatement)
KELV_STAMP_AND_CHILDREN(VariableStatement)
KELV_STAMP_AND_CHILDREN(ParameterModifier)
KELV_STAMP_AND_CHILDREN(ExpressionModifier)
KELV_STAMP_AND_CHILDREN(StatementModifier)
KELV_STAMP_AND_CHILDREN(DoWhileStatement)
KELV_STAMP_AND_CHILDREN(TryStatement)
KELV_STAMP_AND_CHILDREN(ThrowStatement)
KELV_STAMP_AND_CHILDREN(ReturnStatement)
KELV_STAMP_AND_CHILDREN(SwitchCase)
KELV_STAMP_AND_CHILDREN(ContinueStatement)
KELV_STAMP_AND_CHILDREN(BreakStatement)
KELV_STAMP_AND_CHILDREN(ForHeaderStatement)
KELV_STAMP_AND_CHILDREN(ExpressionStatement)
KELV_STAMP_AND_CHILDREN(GenericInstantiationType)
KELV_STAMP_AND_CHILDREN(ArrayType)
KELV_STAMP_AND_CHILDREN(ExistentType)
KELV_STAMP_AND_CHILDREN(NullableType)
KELV_STAMP_AND_CHILDREN(MemberedType)
#undef KELV_STAMP_AND_CHILDREN

void SymbolTableBuilder::visit(GlrForkExpression& node) {
  stamp(node);
  // The flag covers the whole file: one fork of either sort, however deep, sets it, and nothing
  // clears it during the walk.
  forksFound = true;
  visitChildren(node);
}

void SymbolTableBuilder::visit(GlrForkStatement& node) {
  stamp(node);
  forksFound = true;
  visitBlockChildren(*this, node);
}

// Statements that open an unnamed scope around their children.
#define KELV_SCOPED(Name)                      \
  void SymbolTableBuilder::visit(Name& node) { \
    stamp(node);                               \
    auto guard = enterScope();                 \
    visitChildren(node);                       \
  }
// The node is stamped before its scope opens, so it belongs to the enclosing scope and only its
// children to the new one. Both branches of an if share that one scope, though a block used as a
// branch opens another inside it.
KELV_SCOPED(ForStatement)
KELV_SCOPED(ForEachStatement)
KELV_SCOPED(IfStatement)
KELV_SCOPED(SwitchStatement)
KELV_SCOPED(WhileStatement)
KELV_SCOPED(WithStatement)
#undef KELV_SCOPED

void SymbolTableBuilder::visit(BlockStatement& node) {
  stamp(node);
  auto guard = enterScope();
  visitBlockChildren(*this, node);
}

void SymbolTableBuilder::visit(CatchClause& node) {
  stamp(node);
  auto guard = enterScope();
  visitCatchClause(*this, node);
}

// Unlike the other loops, the node itself stands in its loop scope.
void SymbolTableBuilder::visit(ForInStatement& node) {
  auto guard = enterScope();
  stamp(node);
  visitChildren(node);
}

void SymbolTableBuilder::visit(LabeledStatement& node) {
  stamp(node);
  auto guard = enterScope();
  // The label goes into the scope opened for this statement, not the enclosing one, so two labeled
  // statements side by side can use the same label without meeting in one scope.
  attach(node, current()->addSymbol(node.label ? node.label->name : "", symbol_table::Label, &node));
  visitChildren(node);
}

void SymbolTableBuilder::visit(ImportStatement& node) {
  stamp(node);
  // While this is set, identifiers still have their names added to the table but are not resolved
  // and take no reference number. The guard clears it even if a visit throws.
  inImport = true;
  common::ScopeGuard reset([this] { inImport = false; });
  visitChildren(node);
}

void SymbolTableBuilder::visit(Program& node) {
  visitBlockChildren(*this, node);
  finishProgram(node);
}

// No statement's visit reads the program's scope or table: they may come last.
void SymbolTableBuilder::finishProgram(Program& node) {
  // The count is final only now that all statements have been visited. knownReferencesFit compares
  // the same counter, so a list made for a file with more or fewer references is noticed.
  if (record_) record_->count = referenceOrdinal_;
  stamp(node);
  node.symbolTable = symbolTable;
  node.insert(annotation::NodeToCheckForConflict::key,
              std::make_unique<annotation::NodeToCheckForConflict>(declarationNames));
  annotation::RelocateInfo::replaceSets(node, unresolvedIdentifiers, unresolvedTypeNames);
  annotation::RelocateInfo::setDeclarations(node, structDeclarations);
  annotation::RelocateInfo::get(node)->hasForks = forksFound;
  // The names collected during the walk are dropped here; externalNames is left as it is.
  symbolTable->names.clear();
}

void SymbolTableBuilder::visit(ModuleDeclaration& node) {
  stamp(node);
  addDeclarationName(node.name.get());
  // This has to be a copy of the pointer. current() returns a reference to the top of the stack,
  // and entering the module's scope pushes onto that vector, which can move its elements.
  const auto enclosing = current();
  auto guard = enterModuleScope(node);
  // Each declaration of a module gets a symbol of its own, but those with the same full name are
  // built on the same shared scope.
  auto module = std::make_shared<symbol_table::Module>(&node, current());
  enclosing->add(node.name ? node.name->name : "", module);
  attach(node, module);
  visitChildren(node);
}

template <typename Decl, typename Sym>
void SymbolTableBuilder::visitMemberedDeclaration(Decl& node, bool isStruct) {
  stamp(node);
  addDeclarationName(node.name.get());
  const std::string simpleName = node.name ? node.name->name : "";
  // Copied for the same reason as in the module visit. Unlike a module, each declaration here
  // opens a fresh scope, even if the name has been used before. Its symbol is added before the
  // children are visited, so members can refer to the type that holds them.
  const auto enclosing = current();
  auto guard = enterNamedScope(simpleName);
  auto symbol = std::make_shared<Sym>(&node, current());
  enclosing->add(simpleName, symbol);
  attach(node, symbol);
  visitChildren(node);
  // Adding the node after its children gives the inner-first order: for class B inside class A the
  // list is B, A.
  if (isStruct) structDeclarations.push_back(&node);
}

void SymbolTableBuilder::visit(ClassDeclaration& node) {
  visitMemberedDeclaration<ClassDeclaration, symbol_table::Class>(node, true);
}

void SymbolTableBuilder::visit(InterfaceDeclaration& node) {
  visitMemberedDeclaration<InterfaceDeclaration, symbol_table::Interface>(node, true);
}

void SymbolTableBuilder::visit(EnumDeclaration& node) {
  visitMemberedDeclaration<EnumDeclaration, symbol_table::Enum>(node, false);
}

void SymbolTableBuilder::visit(Enumerator& node) {
  stamp(node);
  attach(node, current()->addSymbol(node.name ? node.name->name : "", symbol_table::Entity, &node));
  visitChildren(node);
}

void SymbolTableBuilder::visit(FunctionDeclaration& node) {
  stamp(node);
  addDeclarationName(node.name.get());
  {
    auto guard = enterScope();
    visitChildren(node);
  }
  // Declared once the guard has closed the function's scope, so the symbol lands in the enclosing
  // one. The body has been visited by then, so a recursive call does not find this symbol during
  // the walk.
  declareFunction(node, node, node.name ? node.name->name : "");
}

void SymbolTableBuilder::visit(ConstructorDeclaration& node) {
  stamp(node);
  {
    auto guard = enterScope();
    visitChildren(node);
  }
  // The two fixed names keep static and instance constructors in separate groups: two instance
  // constructors are overloads of each other, while a static one beside them is not.
  declareFunction(node, node, common::Atom(hasStaticModifier(node) ? "<this-static>" : "<this>"));
}

void SymbolTableBuilder::visit(FunctionExpression& node) {
  stamp(node);
  auto guard = enterScope();
  // The name is added after the body has been visited, so a use of it in there is not matched to
  // this function during the walk.
  visitChildren(node);
  // The name is seen only inside the function itself.
  std::shared_ptr<Symbol> symbol;
  if (node.name) {
    addName(node.name->name);
    addDeclarationName(node.name.get());
    symbol = current()->addSymbol(node.name->name, symbol_table::Entity, &node);
  } else {
    symbol = current()->addSymbol("<anonymous>", symbol_table::Entity, &node);
  }
  attach(node, symbol);
}

void SymbolTableBuilder::visit(VariableDeclarator& node) {
  stamp(node);
  addDeclarationName(node.name.get());
  attach(node, current()->addSymbol(node.name ? node.name->name : "", symbol_table::Entity, &node));
  // The initializer comes after the symbol, so it sees the variable.
  visitChildren(node);
}

void SymbolTableBuilder::visit(VariableDeclaration& node) {
  stamp(node);
  // The type is visited once for all declarators and before them. This order also numbers the
  // references inside.
  visitChildNode(node.type.get());
  for (auto& declarator : node.declarations) visitChildNode(declarator.get());
}

void SymbolTableBuilder::visit(FormalParameter& node) {
  stamp(node);
  addDeclarationName(node.name.get());
  // The parameter's symbol comes after its children, so nothing inside the parameter sees the
  // parameter itself, while parameters visited earlier are already in scope.
  visitChildren(node);
  attach(node, current()->addSymbol(node.name ? node.name->name : "", symbol_table::Entity, &node));
}

void SymbolTableBuilder::visit(ExternalDeclarator& node) {
  stamp(node);
  addDeclarationName(node.name.get());
  // The node's own atom: the library's many externals are not interned again.
  const common::Atom name = node.name ? node.name->name : common::Atom();
  if (node.name) {
    symbolTable->addName(name);
    symbolTable->externalNames.insert(name.str());
  }
  attach(node, current()->addSymbol(name, symbol_table::Entity, &node));
  visitChildren(node);
}

void SymbolTableBuilder::visit(GenericParameter& node) {
  stamp(node);
  // As with formal parameters, what stands inside the generic parameter is looked up before its
  // own name exists.
  visitChildren(node);
  attach(node, current()->addSymbol(node.name ? node.name->name : "", symbol_table::GenericParameterKind, &node));
}

void SymbolTableBuilder::visit(CallbackType& node) {
  stamp(node);
  visitChildNode(node.returnType.get());
  for (auto& type : node.cbParams) visitChildNode(type.get());
  // Parameter names of a callback type are visited as plain nodes: they get no symbols, and the
  // type opens no scope for them.
  for (auto& name : node.paramNames) visitChildNode(name.get());
}

void SymbolTableBuilder::visit(Identifier& node) {
  stamp(node);
  addName(node.name);
  if (node.isReference && !inImport) resolve(node, node.name, unresolvedIdentifiers);
}

void SymbolTableBuilder::visit(IdentifierType& node) {
  stamp(node);
  // Keyword types name no declaration to look up. The member part of a qualified type is skipped
  // because its base answers for the whole: in A.B, A is resolved with the text "A.B".
  if (!node.keyword && !node.member) resolve(node, node.name, unresolvedTypeNames);
}

}  // namespace kelv::parser
