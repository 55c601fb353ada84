// Marking: a declaration reached by the walk is kept, and walked in turn.
#include <cstdint>

#include "frontend/dce/dce_impl.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;

namespace {

// The "func-info" set holds the class declarations a method was linked into, by address.
std::uint64_t classId(const parser::Node* classDeclaration) {
  // The id is the node's address and markOverrider casts it back to a pointer, so an id means
  // something only as long as the syntax tree it came from is alive.
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(classDeclaration));
}

// Whether the parents up to the program are only declarations that hold declarations (and
// their modifiers). A chain that ends before a program does not count.
bool inDeclarationBodies(const parser::Node& declaration) {
  // A class in a module in a program climbs to Program and gives true; a class declared inside a
  // function meets a node outside the list on the way up and gives false.
  for (const parser::Node* above = declaration.parent; above; above = above->parent) {
    switch (above->nodeKind()) {
      case NodeKind::Program:
        return true;
      case NodeKind::ModuleDeclaration:
      case NodeKind::ClassDeclaration:
      case NodeKind::InterfaceDeclaration:
      case NodeKind::StatementModifier:
        continue;
      default:
        return false;
    }
  }
  return false;
}

bool isStaticMember(const parser::Node& node, const ModifiersResolver& modifiers) {
  return isClassOrInterfaceMember(const_cast<parser::Node*>(&node)) && modifiers.getModifiers(node).has(StaticModifier);
}

}  // namespace

// A RunMode walk marks and recurses like the others but leaves usedNodes untouched, so the result
// of the last analysis survives it.
void Dce::PImpl::use(const parser::Node* node) {
  if (mode_ != RunMode && node) result_.usedNodes.insert(node);
}

// completedClasses_ keeps a class that has been completed from being queued a second time, which
// makes repeated calls for one class harmless.
void Dce::PImpl::queueForCompletion(symbol_table::Symbol* classSymbol) {
  if (classSymbol && completedClasses_.count(classSymbol) == 0) classesToComplete_.insert(classSymbol);
}

// Turns a reference into the marking its declaration needs. Other kinds, interfaces among them,
// are passed over without being recorded. The erase flag matters to external declarators alone.
void Dce::PImpl::markSymbol(symbol_table::Symbol* symbol, bool erase) {
  parser::Node* node = declarationOf(symbol);
  if (!node) return;
  switch (node->nodeKind()) {
    case NodeKind::FunctionDeclaration:
      markFunction(parser::nodeCast<parser::FunctionDeclaration>(node), 0);
      break;
    case NodeKind::ExternalDeclarator:
      markExternal(parser::nodeCast<parser::ExternalDeclarator>(node), erase);
      break;
    case NodeKind::ClassDeclaration:
      markClass(parser::nodeCast<parser::ClassDeclaration>(node), symbol);
      break;
    case NodeKind::ConstructorDeclaration:
      markConstructor(parser::nodeCast<parser::ConstructorDeclaration>(node));
      break;
    case NodeKind::VariableDeclarator:
      markVariable(parser::nodeCast<parser::VariableDeclarator>(node));
      break;
    default:
      break;
  }
}

// Climbs through modifiers to the nearest module or class and marks just that one; markModule and
// markClass call back here for the next level out. Any other parent ends the climb, so a
// declaration inside a function body keeps no module or class through this path.
void Dce::PImpl::markEnclosing(parser::Node* node, std::uint32_t flags) {
  if ((flags & kSkipEnclosing) != 0 || !node) return;
  for (parser::Node* above = node->parent; above; above = above->parent) {
    switch (above->nodeKind()) {
      case NodeKind::StatementModifier:
        continue;
      case NodeKind::ModuleDeclaration: {
        auto* module = parser::nodeCast<parser::ModuleDeclaration>(above);
        const auto* info = parser::readAnnotation<annotation::ModuleInfo>(*module);
        // Merged modules share one canonical declaration, and DceResult::isModuleUsed asks about
        // that one, so the mark has to land there and not on the part that happens to enclose the
        // node.
        markModule(info && info->module ? info->module : module, flags);
        return;
      }
      case NodeKind::ClassDeclaration: {
        auto* cls = parser::nodeCast<parser::ClassDeclaration>(above);
        markClass(cls, cls->symbol.get());
        return;
      }
      default:
        return;
    }
  }
}

// There is no marked_ test here: a repeated call inserts the same node again and redoes the climb,
// which changes nothing.
void Dce::PImpl::markModule(parser::ModuleDeclaration* module, std::uint32_t flags) {
  use(module);
  markEnclosing(module, flags);
}

void Dce::PImpl::markClass(parser::ClassDeclaration* node, symbol_table::Symbol* symbol) {
  if (!node || annotation::isForceInline(*node)) return;
  // The node enters marked_ before any of the work below. Marking a member leads back here through
  // markEnclosing, and this early entry is what ends that cycle. A class met again is still
  // offered for completion.
  if (!marked_.insert(node)) {
    queueForCompletion(symbol);
    return;
  }
  auto* cls = symbol_table::asStruct(symbol);
  if (cls && cls->hasBaseClass) ++result_.liveDerivedClassCount;
  if (mode_ == AnalyzeMode && symbol) markedClasses_.push_back(symbol);
  // The flag is only ever lowered here: a single live class inside code makes it false for the
  // whole analysis.
  if (mode_ != RunMode && !inDeclarationBodies(*node)) result_.liveClassesInDeclarationBodies = false;
  use(node);
  markEnclosing(node, 0);
  queueForCompletion(symbol);
  markImplicitMembers(node, symbol);

  // Members are not kept merely because their class is. Those handled here wait for a trigger, a
  // marked variable or a used name kind, which may come before or after the class; each case
  // therefore either marks at once or files the member under the trigger it waits for.
  for (auto& member : node->body) {
    parser::Node* statement = stripStatementModifiers(static_cast<parser::Node*>(member.get()));
    if (!statement) continue;
    auto* variables = parser::nodeAs<parser::VariableStatement>(statement);
    if (variables && modifiers_.getModifiers(*statement).has(PrototypeModifier)) {
      auto& declaration = variables->declaration;
      if (!declaration || declaration->declarations.size() != 1 || !declaration->declarations[0]) continue;
      auto link = ga::getSingleChildDeclarationInfo(*declaration);
      symbol_table::Symbol* own = declaration->declarations[0]->symbol.get();
      if (!link || !own) continue;
      // Once the linked variable is marked, markVariable has already handed out its waiting
      // fields, so a field filed now would stay there unseen.
      if (markedVariables_.count(link.get()) != 0) {
        markSymbol(own);
      } else {
        pendingPrototypeFields_[link.get()].push_back(own);
      }
    } else if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(statement)) {
      const std::uint32_t kind = function->name ? ga::getNameKind(*function->name) : 0;
      // Kind 0 is an ordinary name, and such a method is kept through references or overriding
      // instead.
      if (kind == 0 || !function->symbol) continue;
      // If kind 3 was read before this class came alive, the method is marked now; otherwise it
      // sits in pendingByNameKind_[3] until markNameKindUse(3) takes the list.
      if (usedNameKinds_.count(kind) != 0) {
        markSymbol(function->symbol.get());
      } else {
        pendingByNameKind_[kind].push_back(function->symbol.get());
      }
    }
  }

  auto waiting = pendingOverriders_.find(node);
  if (waiting != pendingOverriders_.end()) {
    // Copied because markFunction can reach markOverrider, which appends to pendingOverriders_ and
    // could move the vector under the loop.
    const std::vector<parser::FunctionDeclaration*> overriders = waiting->second;
    for (parser::FunctionDeclaration* overrider : overriders) markFunction(overrider, 0);
  }
}

// toString() and an exception's getMessage are called by the run time, not by the program.
void Dce::PImpl::markImplicitMembers(parser::ClassDeclaration* node, symbol_table::Symbol* symbol) {
  if (!stdlib_.hasStandardLibrary() || !symbol) return;
  auto* cls = symbol_table::asMembered(symbol);
  if (!cls || !cls->memberScope) return;
  if (auto toString = cls->memberScope->find("toString")) {
    auto chosen = stdlib_.findMemberNamed(symbol->getShared(), "toString", {});
    auto* function = parser::nodeAs<parser::FunctionDeclaration>(declarationOf(chosen.get()));
    // The lookup may answer with a method declared in another class. That one is not marked on
    // behalf of this class; it gets its turn when its own class is marked.
    if (function && parser::findEnclosingClass(function).first == node) {
      markFunction(function, 0);
    }
  }
  if (stdlib_.isExceptionClass(symbol->getShared())) {
    auto getMessage = cls->memberScope->find("getMessage");
    auto* function = parser::nodeAs<parser::FunctionDeclaration>(declarationOf(getMessage.get()));
    if (getMessage && getMessage->kind != symbol_table::OverloadedKind && function) {
      markFunction(function, 0);
    }
  }
}

// An instance constructor keeps its class, its base class and its field initializers. A static
// constructor does not mark its own class, since running it does not by itself create an object.
void Dce::PImpl::markConstructor(parser::ConstructorDeclaration* node) {
  if (!node || !marked_.insert(node)) return;
  auto [cls, classSymbol] = parser::findEnclosingClass(node);
  const bool isStatic = modifiers_.getModifiers(*node).has(StaticModifier);
  if (!isStatic && cls) {
    markClass(cls, classSymbol.get());
    // The initializer's body is walked in place, so what it refers to stays alive although the
    // function itself is not recorded as used here.
    auto* initializer = parser::nodeAs<parser::FunctionDeclaration>(annotation::getClassInfoPointer(*cls));
    if (initializer && initializer->body) walk(initializer->body.get());
  }
  // A force-inlined constructor is not recorded as used, yet its parameters and body are still
  // walked below, because what they refer to is needed wherever it is expanded.
  if (!annotation::isForceInline(*node)) {
    use(node);
    if (!isStatic) markEnclosing(node, 0);
  }
  if (cls) {
    // This is how instance field initializers are reached. The visitors skip static and prototype
    // fields and ignore instance constructors, so walking the whole body does not keep those.
    for (auto& member : cls->body) walk(member.get());
    auto* structSymbol = symbol_table::asStruct(classSymbol.get());
    // Marks the base class but not a constructor of it; a base constructor is kept when the walk
    // of the body meets super(...), through delegationTarget.
    if (structSymbol && structSymbol->hasBaseClass && !structSymbol->bases.empty() && structSymbol->bases.front()) {
      symbol_table::Struct* base = structSymbol->bases.front();
      if (auto* baseClass = parser::nodeAs<parser::ClassDeclaration>(declarationOf(base))) {
        markClass(baseClass, base);
      }
    }
  }
  for (auto& parameter : node->params) walk(parameter.get());
  walk(node->body.get());
}

void Dce::PImpl::markFunction(parser::FunctionDeclaration* node, std::uint32_t flags) {
  if (!node || !marked_.insert(node)) return;
  // A used static method does not make its class live; without this flag markEnclosing would mark
  // the class and with it the members that depend on it.
  if (isStaticMember(*node, modifiers_)) flags |= kSkipEnclosing;
  // Both conditions must hold: a force-inlined function that is neither native nor internal is
  // still recorded as used. Functions left out here, like interface methods, still have their
  // signature, body and overriders followed.
  const bool inlinedIntrinsic =
      annotation::isForceInline(*node) && (annotation::isNative(*node) || annotation::isInternal(*node));
  if (!inlinedIntrinsic && !isInterfaceMethod(node)) {
    use(node);
    markEnclosing(node, flags);
  }
  walk(node->returnType.get());
  for (auto& parameter : node->params) walk(parameter.get());
  walk(node->body.get());
  // Copied: marking may add links to the same annotation.
  std::vector<symbol_table::Symbol*> overriders = ga::getOverrideLinks(*node);
  // Recorded links take precedence; the search by name and parameter count runs only when there
  // are none.
  if (overriders.empty()) overriders = inferredOverriders(*node);
  for (symbol_table::Symbol* overrider : overriders) markOverrider(overrider);
}

// An overrider is needed only if an object of its class can exist, so it waits for that class to
// be marked. When the owner is missing or is not a class there is nothing to wait for, and it is
// marked at once.
void Dce::PImpl::markOverrider(symbol_table::Symbol* method) {
  parser::Node* declaration = declarationOf(method);
  auto* function = parser::nodeAs<parser::FunctionDeclaration>(declaration);
  if (!function) return;
  const auto* owner = ga::findOwnerClass(*function);
  if (!owner || !*owner || (*owner)->kind != symbol_table::ClassKind) {
    markFunction(function, 0);
    return;
  }
  auto waitFor = [&](const parser::Node* classDeclaration) {
    if (!classDeclaration) return;
    if (marked_.count(classDeclaration) != 0) markFunction(function, 0);
    pendingOverriders_[classDeclaration].push_back(function);
  };
  waitFor(declarationOf(owner->get()));
  // A method can be linked into further classes besides its owner, and any of them coming alive is
  // enough to keep it. The ids are copied first because marking recurses while the loop runs.
  const auto& linkedInto = annotation::getFunctionInfoSet(*function);
  std::vector<std::uint64_t> classes(linkedInto.begin(), linkedInto.end());
  for (std::uint64_t id : classes) waitFor(reinterpret_cast<const parser::Node*>(static_cast<std::uintptr_t>(id)));
}

// When a method owned by A is called on an object of class B it was linked into, the call is no
// reason to keep A, so the enclosing class is skipped. If B is the owner, is an interface or is
// not in the method's set, the usual climb applies. The node must not be null.
void Dce::PImpl::markMethodVia(parser::FunctionDeclaration* node, symbol_table::Symbol* classSymbol) {
  std::uint32_t flags = 0;
  const auto* owner = ga::findOwnerClass(*node);
  const parser::Node* classDeclaration = declarationOf(classSymbol);
  if (classSymbol && (!owner || owner->get() != classSymbol) && classSymbol->kind != symbol_table::InterfaceKind &&
      classDeclaration && annotation::functionInfoSetContains(classId(classDeclaration), *node)) {
    flags |= kSkipEnclosing;
  }
  markFunction(node, flags);
}

void Dce::PImpl::markVariable(parser::VariableDeclarator* node) {
  // Already marked first: the answer is the same and the annotation lookup is skipped.
  if (!node || marked_.contains(node) || annotation::isForceInline(*node) || !marked_.insert(node)) return;
  if (symbol_table::Symbol* symbol = node->symbol.get()) {
    // Recorded before the waiting fields are handed out: a class marked during that loop then
    // finds the variable here and marks its field directly.
    markedVariables_.insert(symbol);
    // Prototype fields wait on few variables: most markings find none pending.
    auto& pending = pendingPrototypeFields_;
    auto waiting = pending.empty() ? pending.end() : pending.find(symbol);
    if (waiting != pending.end()) {
      // The list is taken out of the map before marking, since markSymbol can add entries to the
      // same map and invalidate the iterator.
      const std::vector<symbol_table::Symbol*> fields = std::move(waiting->second);
      waiting->second.clear();
      for (symbol_table::Symbol* field : fields) markSymbol(field);
    }
  }
  use(node);
  walk(node->init.get());
  if (parser::VariableDeclaration* declaration = owningDeclaration(*node)) walk(declaration->type.get());
}

// An external without an initializer is dropped from the pending set when erase is set, but is
// neither marked nor recorded as used.
void Dce::PImpl::markExternal(parser::ExternalDeclarator* node, bool erase) {
  if (!node) return;
  if (erase) pendingExternals_.erase(node);
  if (!node->init) return;
  processExternal(node);
}

void Dce::PImpl::processExternal(parser::ExternalDeclarator* node) {
  if (!marked_.insert(node)) return;
  use(node);
  // markEnclosing begins at the parent of what it is given, so passing the declarator's parent
  // leaves that node out of the climb, where it could end it too early.
  markEnclosing(node->parent, 0);
  walk(node->init.get());
}

// A class name read through `this` of an exception class can only be an exception class's.
void Dce::PImpl::noteClassNameRead(const parser::MemberExpression& read) {
  // Parentheses are removed first, so a read through `(this)` counts the same as one through
  // `this`.
  parser::Node* object = read.object ? stripGroupExpressions(read.object.get()) : nullptr;
  if (object != nullptr && object->nodeKind() == NodeKind::ThisExpression &&
      stdlib_.isExceptionType(ga::getTypeOrNone(*object))) {
    result_.exceptionClassNamesRead = true;
    result_.exceptionClass = stdlib_.getExceptionClass().get();
  } else {
    result_.everyClassNameRead = true;
  }
}

void Dce::PImpl::markNameKindUse(std::uint32_t kind) {
  // The kind is recorded before the lists are emptied: members and properties met during the walks
  // below then see it as used and do not file themselves under a kind whose list is gone.
  usedNameKinds_.insert(kind);
  auto properties = pendingPropertiesByNameKind_.find(kind);
  if (properties != pendingPropertiesByNameKind_.end()) {
    const std::vector<parser::Property*> waitingProperties = std::move(properties->second);
    pendingPropertiesByNameKind_.erase(properties);
    for (parser::Property* property : waitingProperties) {
      use(property);
      walk(property->value.get());
    }
  }
  // Looked up only after the property walks, which may have changed this map and made an earlier
  // iterator stale.
  auto waiting = pendingByNameKind_.find(kind);
  if (waiting == pendingByNameKind_.end()) return;
  const std::vector<symbol_table::Symbol*> symbols = std::move(waiting->second);
  pendingByNameKind_.erase(waiting);
  for (symbol_table::Symbol* symbol : symbols) markSymbol(symbol);
}

}  // namespace kelv::frontend
