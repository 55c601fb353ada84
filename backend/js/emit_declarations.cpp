// Declarations: functions and constructors as JavaScript functions, classes as constructor
// functions with prototype assignments, modules as objects, variables and externals.
#include <algorithm>

#include "backend/js/code_gen_impl.h"
#include "backend/js/modifier_bits.h"
#include "common/scope_guard.h"
#include "frontend/dce/multi_impl_interface_info.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::backend::js {

namespace ga = frontend::global_annotation;
using parser::NodeKind;

namespace {

parser::ClassDeclaration* classDeclarationOf(const symbol_table::Symbol& symbol) {
  return parser::nodeAs<parser::ClassDeclaration>(parser::symbolNode(symbol));
}

// The function expression called by a split wrapper call, or null for any other expression. Group
// expressions around the callee are stripped first, so `(function(){...})()` yields the inner
// function.
parser::FunctionExpression* wrappedFunction(parser::Expression* expression) {
  if (!expression || expression->nodeKind() != NodeKind::CallExpression ||
      !frontend::phase_flags::isSplitWrapperCall(*expression)) {
    return nullptr;
  }
  auto& call = parser::nodeCast<parser::CallExpression>(*expression);
  return parser::nodeAs<parser::FunctionExpression>(frontend::stripGroupExpressions(call.callee.get()));
}

}  // namespace

// Writes the statements inside the wrapper function without the function around them. Callers do
// this before they start the declaration itself, since statements cannot stand between `var x=`
// and its value.
void CodeGenImpl::writeWrappedStatements(parser::Expression* expression) {
  parser::FunctionExpression* function = wrappedFunction(expression);
  if (function && function->body) writeStatements(function->body->body);
}

// ---- functions and methods --------------------------------------------------------------------

void CodeGenImpl::writeFunction(parser::FunctionDeclaration& function) {
  // Liveness is tested first, so a dead function is never marked. The mark makes the function come
  // out once although the graph, a class body and a link can all lead here.
  if (!isLive(&function) || !markWritten(&function)) return;
  const bool classMember = frontend::isClassOrInterfaceMember(&function);
  // The comma comes after the early return above, so a function that is skipped leaves no stray
  // comma in the module's object.
  if (frontend::isInModuleDeclarationContext(&function) && moduleMemberSeparator_) moduleMemberSeparator_();
  const std::string name = classMember ? names_.functionName(function) : names_.memberName(function);
  const symbol_table::Symbol* symbol = function.symbol.get();
  auto writeName = [&] {
    MappingGuard nameGuard(*this, function.name.get(), symbol);
    write(name);
  };
  // The guard is made late because the two forms start at different places: a module member is
  // `f:function(a){}` and its range starts after the colon, a plain one is `function f(a){}` and
  // starts at the keyword.
  std::unique_ptr<MappingGuard> guard;
  if (moduleMemberSeparator_) {
    writeName();
    write(":");
    guard = std::make_unique<MappingGuard>(*this, &function);
    write("function");
  } else {
    guard = std::make_unique<MappingGuard>(*this, &function);
    write("function ");
    writeName();
  }
  writeParameters(function.params, true);
  writeBody(function.body.get());
  // Ends the range before the trailing space is written. The guard's destructor then does nothing,
  // as firing clears its node.
  guard->fire();
  writeSpace();
}

// Called once per class body for each method it declares or links: a method linked into
// another class gets that class's prototype slot although its function is already written.
void CodeGenImpl::writeMethod(parser::FunctionDeclaration& function, const symbol_table::Symbol& ownerClass) {
  if (!isLive(&function)) return;
  // A name with a name kind skips the tests below and goes straight to the prototype assignment.
  const bool hasNameKind = function.name && ga::getNameKind(*function.name) != 0;
  if (!hasNameKind) {
    const bool isVirtual = hasResolvedModifier(modifiers_, function, parser::VirtualModifier);
    const bool overrides = hasResolvedModifier(modifiers_, function, parser::OverrideModifier);
    const bool linked = function.symbol && frontend::hasOverrideLinks(*function.symbol);
    // A method that implements an interface method without saying so (inherited by a class
    // that names the interface) is called through the prototype all the same.
    const bool implements = !ga::getParentMethods(function).empty();
    // A plain function is enough when the method has no parent methods and is either not virtual,
    // or virtual with no override, no override links and neither of the two special methods. So a
    // virtual method that nothing overrides gets no prototype slot, while a virtual toString does.
    if (!implements && (!isVirtual || (!overrides && !linked && !frontend::isToStringMethod(function) &&
                                       !frontend::isExceptionGetMessageMethod(function)))) {
      writeFunction(function);
      return;
    }
  }
  if (parser::ClassDeclaration* cls = classDeclarationOf(ownerClass)) {
    const std::string className = names_.className(*cls);
    const std::string functionName = names_.functionName(function);
    // A method `m` that also answers to a parent's name `n` gives two assignments,
    // `C.prototype.m=f;C.prototype.n=f;`. They may precede the text of `f`, because JavaScript
    // hoists function declarations.
    for (const std::string& name : propertyNamesOf(function)) {
      write(className + ".prototype." + name + "=" + functionName + ";");
    }
  }
  // For a linked method whose function is already out this writes nothing, and the slots above are
  // the whole result.
  writeFunction(function);
}

// The method's own property name, then the differing names of the methods it overrides or
// implements (an interface method named before this one keeps its name): calls through each of
// them must reach it.
std::vector<std::string> CodeGenImpl::propertyNamesOf(parser::FunctionDeclaration& function) {
  std::vector<std::string> names{names_.memberName(function)};
  std::vector<parser::FunctionDeclaration*> pending{&function};
  // Guards against visiting a method twice when two parents share an ancestor, and against endless
  // walking if the parent links form a cycle.
  std::unordered_set<const parser::Node*> seen{&function};
  while (!pending.empty()) {
    parser::FunctionDeclaration* method = pending.back();
    pending.pop_back();
    const auto& parents = ga::getParentMethods(*method);
    // Parents are pushed in reverse so that the stack gives them back in their listed order, which
    // fixes the order of the names and so of the output.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
      auto* node = parser::nodeAs<parser::FunctionDeclaration>(*it ? parser::symbolNode(**it) : nullptr);
      if (!node || !seen.insert(node).second) continue;
      pending.push_back(node);
    }
    // The function's own name is already first in the list. Its parents were pushed above, so
    // skipping here, or in the test below, drops one name but not the methods behind it.
    if (method == &function) continue;
    // Typed names of multiply implemented generic interfaces are bridged by lowering.
    if (multiImplInfo_ && multiImplInfo_->isMultiImplInterfaceMethod(method)) continue;
    const std::string name = names_.memberName(*method);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// ---- constructors -------------------------------------------------------------------------------

void CodeGenImpl::writeConstructorFunction(parser::ConstructorDeclaration& constructor) {
  if (!isLive(&constructor) || !markWritten(&constructor)) return;
  const std::string name = names_.constructorName(constructor);
  const bool isStatic = parser::hasStaticModifier(&constructor);
  if (frontend::isEnclosingClassInModule(&constructor) && moduleMemberSeparator_) moduleMemberSeparator_();
  auto writeFunctionText = [&] {
    MappingGuard guard(*this, &constructor);
    write("function");
    writeParameters(constructor.params, true);
    writeBody(constructor.body.get());
  };
  // A function expression assigned to a name is not hoisted: the constructor exists from this
  // statement on, so code that uses it at once has to come later. The last form below, a function
  // declaration, has no such limit.
  if (frontend::isDeclaredInModule(&constructor) && !isStatic) {
    write(name + "=");
    writeFunctionText();
    write(";");
  } else if (moduleMemberSeparator_) {
    write(name + ":");
    writeFunctionText();
  } else {
    MappingGuard guard(*this, &constructor);
    write("function " + name);
    writeParameters(constructor.params, true);
    writeBody(constructor.body.get());
  }
  writeSpace();
}

void CodeGenImpl::writeStaticConstructor(parser::ConstructorDeclaration& constructor) {
  // The mark is tested here as well as in writeConstructorFunction, which returns silently when
  // the text is already out. Without this test a second arrival, from the graph or from the class,
  // would write the call again and run the static code twice.
  if (writtenDeclarations_.count(&constructor) != 0 || !isLive(&constructor)) return;
  writeConstructorFunction(constructor);
  write(names_.constructorName(constructor) + "();");
}

void CodeGenImpl::writeStaticConstructorOf(parser::ClassDeclaration& declaration) {
  const auto* cls = symbol_table::asMembered(declaration.symbol.get());
  // The static constructor is an ordinary member under this fixed name. A class without one gives
  // null all the way down, and nothing is written.
  std::shared_ptr<symbol_table::Symbol> member = cls ? cls->findMember("<this-static>") : nullptr;
  if (auto* constructor =
          parser::nodeAs<parser::ConstructorDeclaration>(member ? parser::symbolNode(*member) : nullptr)) {
    writeStaticConstructor(*constructor);
  }
}

void CodeGenImpl::writePrototypeChain(parser::ClassDeclaration& declaration) {
  const auto* cls = symbol_table::asStruct(declaration.symbol.get());
  if (!cls || !cls->hasBaseClass || cls->bases.empty() || !cls->bases.front()) return;
  parser::ClassDeclaration* base = classDeclarationOf(*cls->bases.front());
  // A base that is not in the output leaves nothing to chain to.
  if (!base || !isLive(base)) return;
  // This replaces the whole prototype object, so it must come before any assignment to a slot of
  // it, which would be lost otherwise. The base's prototype is read at this moment, so the base's
  // own chain has to be in place by then. The helper's name is set by generate when there are live
  // derived classes.
  write(names_.className(declaration) + ".prototype=" + objectCreateName_ + "(" + names_.className(*base) +
        ".prototype);");
}

// ---- classes ------------------------------------------------------------------------------------

void CodeGenImpl::writeClassNameProperty(const symbol_table::Symbol& classSymbol) {
  if (!deadCode_.needsClassName(classSymbol)) return;
  // The name sits on the prototype, so instances read it by inheritance and need no field of their
  // own.
  write(names_.nameOfDeclaration(classSymbol) + ".prototype." + names_.nameForKind(frontend::ClassNameKind) + "=\"" + classSymbol.name +
        "\";");
}

void CodeGenImpl::writePrototypeFields(parser::ClassDeclaration& declaration) {
  if (!declaration.symbol) return;
  for (auto& member : declaration.body) {
    parser::Node* statement = member ? frontend::stripStatementModifiers(member.get()) : nullptr;
    if (!statement || statement->nodeKind() != NodeKind::VariableStatement) continue;
    // The modifier counts when the resolver reports it or when it is written on the statement.
    if (!hasResolvedModifier(modifiers_, *statement, parser::PrototypeModifier) &&
        !parser::findModifier(statement, parser::PrototypeModifier)) {
      continue;
    }
    auto& variable = static_cast<parser::VariableStatement&>(*statement);
    if (!variable.declaration || variable.declaration->declarations.empty()) continue;
    parser::VariableDeclarator& declarator = *variable.declaration->declarations.front();
    if (!isLive(&declarator)) continue;
    write(names_.nameOfDeclaration(*declaration.symbol) + ".prototype." + names_.variableOwnName(declarator) + "=");
    if (declarator.init) {
      // With level 4 and no strictness, needsParentheses asks for brackets around an expression of
      // level 3 and leaves one of level 4 bare.
      writeChild(declarator.init, 4, false);
    } else {
      // A field without an initializer still becomes a property of the prototype, holding
      // undefined.
      write("void 0");
    }
    write(";");
  }
}

void CodeGenImpl::writeMembersInClassBody(parser::ClassDeclaration& declaration) {
  const bool saved = classBody_;
  // While the flag is set, non-static methods and method links are written, and nested classes and
  // constructors are passed over. The old value is restored even if writing throws.
  classBody_ = true;
  common::ScopeGuard restore([&] { classBody_ = saved; });
  writeStatements(declaration.body);
}

void CodeGenImpl::writeGraphClass(const symbol_table::Symbol& classSymbol) {
  parser::ClassDeclaration* declaration = classDeclarationOf(classSymbol);
  parser::Node* constructor = deadCode_.usedConstructor(classSymbol);
  // The mark is taken last, so a class left out here for want of a used constructor stays unmarked
  // and its own visit can still write it.
  if (!declaration || !constructor || !markWritten(declaration)) return;
  // The constructor goes first: its visit also writes the prototype chain, which the property,
  // field and method assignments below add to.
  constructor->accept(*this);
  writeClassNameProperty(classSymbol);
  // Classes reached through the graph (those in modules) get their prototype fields too.
  writePrototypeFields(*declaration);
  writeMembersInClassBody(*declaration);
}

void CodeGenImpl::visit(parser::ClassDeclaration& node) {
  if (classBody_) return;
  const bool live = isLive(&node) && node.symbol;
  parser::Node* constructor = live ? deadCode_.usedConstructor(*node.symbol) : nullptr;
  if (live) {
    if (!markWritten(&node)) return;
    if (constructor) constructor->accept(*this);
    // Inside a module's object literal only the constructor can go out, because prototype
    // assignments are statements and would break the literal.
    if (!moduleMemberSeparator_) {
      writeClassNameProperty(*node.symbol);
      writePrototypeFields(node);
      // Two passes over the same members: in this one non-static methods and links return without
      // writing, in the next they are written. Functions already out are held back there by their
      // mark.
      writeStatements(node.body);
      writeMembersInClassBody(node);
    }
  } else if (frontend::isTopLevelCode(&node)) {
    writeStatements(node.body);
  }
  // The static constructor comes after the members because it is called as soon as it is written,
  // and its code may use them. A live class with no used constructor gets none here.
  if ((live && constructor && !moduleMemberSeparator_) || (!live && frontend::isTopLevelCode(&node))) {
    writeStaticConstructorOf(node);
  }
}

void CodeGenImpl::visit(parser::ConstructorDeclaration& node) {
  if (classBody_) return;
  // The written test matters for the chain below: writing it a second time would replace the
  // prototype and drop the methods already assigned to it.
  if (!isLive(&node) || writtenDeclarations_.count(&node) != 0) return;
  // Static constructors are left to writeStaticConstructor, which also writes the call that runs
  // them.
  if (hasResolvedModifier(modifiers_, node, parser::StaticModifier) || parser::hasStaticModifier(&node)) return;
  writeConstructorFunction(node);
  auto [cls, symbol] = parser::findEnclosingClass(&node);
  if (cls) writePrototypeChain(*cls);
}

void CodeGenImpl::visit(parser::FunctionDeclaration& node) {
  if (!node.body) return;
  if (modifiers_ && frontend::isStaticMemberInModule(&node, *modifiers_)) return;
  // A non-static method needs its owner class for the prototype slot, so it waits for the class
  // body pass. Other functions with a body are written on whichever visit comes first.
  if (frontend::isNonStaticMethod(&node)) {
    if (!classBody_) return;
    const auto* owner = ga::findOwnerClass(node);
    if (owner && *owner) writeMethod(node, **owner);
    return;
  }
  writeFunction(node);
}

void CodeGenImpl::visit(parser::FunctionDeclarationLink& node) {
  if (!classBody_ || !node.declaration) return;
  auto [cls, symbol] = parser::findEnclosingClass(&node);
  // The slot goes to the class that holds the link, not to the one that declares the method.
  if (cls && cls->symbol) writeMethod(*node.declaration, *cls->symbol);
}

// ---- modules, variables, externals ------------------------------------------------------------

void CodeGenImpl::writeModuleObject(const symbol_table::Symbol& moduleSymbol) {
  parser::Node* node = parser::symbolNode(moduleSymbol);
  auto* module = parser::nodeAs<parser::ModuleDeclaration>(node);
  if (!module) return;
  if (!deadCode_.isModuleUsed(*module) || !markWritten(module)) return;
  MappingGuard guard(*this, module);
  // A qualified name gets no `var`, as JavaScript cannot declare a dotted path; the assignment
  // below sets it as a property instead.
  if (!parser::isQualifiedName(moduleSymbol.name)) {
    MappingGuard nameGuard(*this, module->name.get());
    write("var " + names_.moduleOwnName(*module) + ";");
  }
  write(names_.moduleName(*module) + "={");
  bool first = true;
  std::function<void()> saved = std::move(moduleMemberSeparator_);
  // Member writers call this just before their text, so three members give two commas. It refers
  // to the local `first`, so it must not outlive this call; the guard below puts the outer
  // separator back.
  moduleMemberSeparator_ = [this, &first] {
    if (!first) write(",");
    first = false;
  };
  common::ScopeGuard restore([&] { moduleMemberSeparator_ = std::move(saved); });
  // A module declared in several files is one object: its merged scope sees the members of
  // every declaration, its own scope only those of this one.
  const auto* merged = dynamic_cast<const symbol_table::Module*>(&moduleSymbol);
  const auto* membered = symbol_table::asMembered(&moduleSymbol);
  const symbol_table::Scope* members = merged && merged->mergedScope ? merged->mergedScope.get()
                                       : membered                    ? membered->memberScope.get()
                                                                     : nullptr;
  if (members && members->symbols) {
    for (const auto& [name, member] : members->symbols->entries()) {
      if (!member) continue;
      if (member->kind == symbol_table::OverloadedKind) {
        // An overloaded symbol stands for a set, so each overload's declaration is visited by
        // itself. One without a body writes neither text nor comma.
        for (const auto& overload : symbol_table::getOverloadSet(*member)) {
          if (parser::Node* declaration = parser::symbolNode(*overload)) declaration->accept(*this);
        }
        continue;
      }
      if (modifiers_ && frontend::isStaticMemberSymbolInModule(*member, *modifiers_)) continue;
      if (parser::Node* declaration = parser::symbolNode(*member)) declaration->accept(*this);
    }
  }
  write("};");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::writeVariable(parser::VariableDeclarator& declarator) {
  if (!isLive(&declarator) || writtenDeclarations_.count(&declarator) != 0) return;
  writeWrappedStatements(declarator.init.get());
  // `var` is written for static methods and fields, and only when a resolver is there to tell;
  // otherwise this is a plain assignment. A static field without an initializer gives `var x;`.
  if (declarator.symbol && modifiers_ && frontend::isStaticMethodOrFieldSymbol(*declarator.symbol, *modifiers_)) {
    write("var ");
  }
  {
    MappingGuard guard(*this, &declarator);
    {
      MappingGuard nameGuard(*this, declarator.name.get(), declarator.symbol.get());
      write(names_.variableName(declarator));
    }
    if (declarator.init) {
      write("=");
      writeChild(declarator.init, 4, false);
    }
    write(";");
  }
  writeSpace();
  // Set at the end, so the declarator still counts as unwritten while its initializer is being
  // written.
  markWritten(&declarator);
}

void CodeGenImpl::writeExternal(parser::ExternalDeclarator& declarator) {
  if (!isLive(&declarator) || !declarator.init) return;
  writeWrappedStatements(declarator.init.get());
  {
    MappingGuard guard(*this, &declarator);
    if (!declarator.symbol || !parser::isQualifiedName(declarator.symbol->name)) write("var ");
    {
      MappingGuard nameGuard(*this, declarator.name.get(), declarator.symbol.get());
      write(names_.externalName(declarator));
    }
    write("=");
    // No new context is set. When the graph loop leads here the level is still 0, so
    // needsParentheses asks for no brackets.
    visitChildExpression(declarator.init);
    write(";");
  }
  writeSpace();
}

// ---- parameters ---------------------------------------------------------------------------------

void CodeGenImpl::visit(parser::FormalParameter& node) {
  MappingGuard guard(*this, node.name.get(), node.symbol.get());
  // Only the name goes out: the output is plain JavaScript and has no place for a type.
  write(names_.parameterName(node));
}

void CodeGenImpl::visit(parser::ParameterModifier& node) {
  if (node.modified) node.modified->accept(*this);
}

}  // namespace kelv::backend::js
