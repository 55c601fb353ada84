/*
 * Moves what one base class gives a subclass into the subclass itself, then rewires the subclass
 * past that base. processClass is the way in: it walks the base's members, links methods, copies
 * prototype fields, shortens the constructors' delegation calls and finally changes the
 * inheritance. linkMethod records each link in the method's "func-info" set, and later calls read
 * that set to learn what the subclass already holds. A chain therefore has to be folded from the
 * nearest base upwards, so that the more derived implementations are in place before the ones they
 * override are considered.
 */
#include "frontend/lower/after_dce/fold/post_dce_member_processor.h"

#include <cstdint>
#include <unordered_set>

#include "frontend/dce/dce_result.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;

namespace {

// The result can be null, so callers test it before use; repointBase relies on processClass having
// tested the base's.
symbol_table::Struct* structOf(const parser::ClassDeclaration& declaration) {
  return symbol_table::asStruct(declaration.symbol.get());
}

// The "func-info" set names the class declarations a method was linked into, by address.
std::uint64_t classId(const parser::ClassDeclaration& declaration) {
  // The id holds only while the node stays at its address: a clone of the declaration has another
  // id and shares none of its links.
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&declaration));
}

// Null when the symbol's node is not a function; holdsOverrideOf skips such overriders.
parser::FunctionDeclaration* functionOf(const symbol_table::Symbol* symbol) {
  return parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(symbol));
}

// A method of the class itself, or one an earlier fold linked into it.
bool classHas(const parser::ClassDeclaration& declaration, const parser::FunctionDeclaration& function) {
  // Ownership is compared by symbol, but links are looked up by declaration address. Both tests
  // are needed, because linking a method does not change its owner class.
  const SymbolPtr* owner = ga::findOwnerClass(function);
  if (owner && owner->get() == declaration.symbol.get()) return true;
  return annotation::functionInfoSetContains(classId(declaration), function);
}

// The methods the class holds: its own and the targets of its links.
std::vector<parser::FunctionDeclaration*> heldMethods(parser::ClassDeclaration& declaration) {
  // The order is that of the class body, with a link standing for the function it points to.
  std::vector<parser::FunctionDeclaration*> methods;
  for (auto& member : declaration.body) {
    parser::Node* statement = stripStatementModifiers(static_cast<parser::Node*>(member.get()));
    if (!statement) continue;
    if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(statement)) {
      methods.push_back(function);
    } else if (auto* link = parser::nodeAs<parser::FunctionDeclarationLink>(statement)) {
      if (auto* target = link->declaration) {
        methods.push_back(target);
      }
    }
  }
  return methods;
}

// Parameter types are not compared: pass(string) and pass(int) match here, while pass() and
// pass(int) do not.
bool sameName(const parser::FunctionDeclaration& a, const parser::FunctionDeclaration& b) {
  return a.name && b.name && a.name->name == b.name->name && a.params.size() == b.params.size();
}

// Implementations of two instantiations of one generic interface method (pass(string) of
// I<string>, pass(int) of I<int>) share name and arity but neither overrides the other.
bool implementOtherInstantiations(const parser::FunctionDeclaration& a, const parser::FunctionDeclaration& b) {
  // If either function type has no type arguments the answer is false, and the pair may still
  // count as an override.
  const KelvType& first = ga::getFunctionType(a);
  const KelvType& second = ga::getFunctionType(b);
  return first.hasTypeArguments() && second.hasTypeArguments() && !(first == second);
}

}  // namespace

// Fields the lowering generated (interface markers, type descriptors) are in no member scope
// but are initialized by the constructor all the same.
bool PostDceMemberProcessor::initializesFields(parser::ClassDeclaration& declaration) const {
  // Three sources are asked in turn, and one hit is enough: fields known to the symbol, a
  // generated initializer with a non-empty body, and field statements in the class body.
  if (declaration.symbol && hasInstanceFields(*declaration.symbol)) return true;
  auto* initializer = dynamic_cast<parser::FunctionDeclaration*>(annotation::getClassInfoPointer(declaration));
  if (initializer && initializer->body && !initializer->body->body.empty()) return true;
  for (auto& member : declaration.body) {
    parser::Node* statement = stripStatementModifiers(static_cast<parser::Node*>(member.get()));
    auto* variable = parser::nodeAs<parser::VariableStatement>(statement);
    if (!variable) continue;
    // The static or prototype modifier may sit on a wrapper around the statement, on the
    // statement, or (for prototype) on the declaration inside it. Missing one would make a
    // prototype field look like an instance field and keep a delegation call that could go.
    if (parser::findModifier(statement, StaticModifier) || parser::findModifier(statement, PrototypeModifier)) continue;
    const Modifiers modifiers = modifiers_.getModifiers(*variable);
    if (modifiers.has(StaticModifier) || modifiers.has(PrototypeModifier)) continue;
    if (variable->declaration && modifiers_.getModifiers(*variable->declaration).has(PrototypeModifier)) continue;
    return true;
  }
  return false;
}

// The collaborators are held by reference, and the node creator belongs to the helper, so they
// must outlive this object.
PostDceMemberProcessor::PostDceMemberProcessor(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                               TransformationHelper& helper, DceResult& state)
    : stdlib_(stdlib), modifiers_(modifiers), helper_(helper), nodes_(helper.nodeCreator()), state_(state) {}

// A refusal comes before the first change, so a subclass whose base must stay is left exactly as
// it was.
bool PostDceMemberProcessor::processClass(parser::ClassDeclaration& base, parser::ClassDeclaration& derived) {
  // An exception's prototype chain is what catch clauses test at run time.
  if (!base.symbol || stdlib_.isExceptionClass(base.symbol)) return false;
  // Taken by count: the loop appends to the subclass, never to the base.
  const std::size_t count = base.body.size();
  for (std::size_t i = 0; i < count; ++i) {
    parser::Node* statement = stripStatementModifiers(static_cast<parser::Node*>(base.body[i].get()));
    if (!statement) continue;
    switch (statement->nodeKind()) {
      case NodeKind::FunctionDeclaration:
        linkMethod(base, derived, parser::nodeCast<parser::FunctionDeclaration>(*statement));
        break;
      case NodeKind::FunctionDeclarationLink:
        // The target is passed on, not the link, so a subclass's link names the function directly
        // however many classes it came through.
        if (auto* target = parser::nodeCast<parser::FunctionDeclarationLink>(statement)->declaration) {
          linkMethod(base, derived, *target);
        }
        break;
      // The untouched body entry is passed, not the stripped statement, so that modifiers wrapped
      // around the field are cloned with it.
      case NodeKind::VariableStatement:
        if (modifiers_.getModifiers(*statement).has(PrototypeModifier))
          copyPrototypeField(base, derived, *base.body[i]);
        break;
      // Constructors and other members are not carried over; the base's constructor matters only
      // to rewriteDelegation.
      default:
        break;
    }
  }
  rewriteDelegation(base, derived);
  symbol_table::Struct* baseSymbol = structOf(base);
  // With C : B : A, folding B makes C derive from A; folding A, which has no base, then leaves C
  // without one.
  if (baseSymbol && baseSymbol->hasBaseClass) {
    repointBase(base, derived);
  } else {
    detachBase(derived);
  }
  return true;
}

void PostDceMemberProcessor::linkMethod(parser::ClassDeclaration& base, parser::ClassDeclaration& derived,
                                        parser::FunctionDeclaration& function) {
  // Static methods and declarations without a body are not linked.
  if (!function.body || modifiers_.getModifiers(function).has(StaticModifier)) return;
  // The subclass keeps its more derived implementation.
  if (modifiers_.getModifiers(function).has(VirtualModifier) && holdsOverrideOf(derived, function)) return;
  auto* baseSymbol = structOf(base);
  auto link = nodes_.createFunctionDeclarationLink(function, baseSymbol ? baseSymbol->memberScope : nullptr);
  appendMember(derived, std::move(link));
  // This entry lets classHas find the method on the next fold. With C : B : A, where B.run
  // overrides A.run, folding B links B.run into C; when A is folded, B.run is found in C and A.run
  // is left out.
  annotation::getOrCreateFunctionInfo(function).typeIds.insert(classId(derived));
}

bool PostDceMemberProcessor::holdsOverrideOf(parser::ClassDeclaration& derived,
                                             parser::FunctionDeclaration& function) const {
  // Override links name the direct overriders only: an override of an override counts too.
  std::vector<parser::FunctionDeclaration*> pending{&function};
  // The set visits each method once, which also ends the walk if the links form a cycle.
  std::unordered_set<const parser::FunctionDeclaration*> seen{&function};
  bool linksRecorded = false;
  while (!pending.empty()) {
    parser::FunctionDeclaration* current = pending.back();
    pending.pop_back();
    for (symbol_table::Symbol* overrider : ga::getOverrideLinks(*current)) {
      parser::FunctionDeclaration* method = functionOf(overrider);
      if (!method || !seen.insert(method).second) continue;
      linksRecorded = true;
      if (classHas(derived, *method)) return true;
      pending.push_back(method);
    }
  }
  // Recorded links settle the matter: a method that merely shares name and arity does not then
  // block the link.
  if (linksRecorded) return false;
  // Without recorded links, a held virtual method of the same name and arity overrides it.
  for (parser::FunctionDeclaration* held : heldMethods(derived)) {
    // The function itself may already be linked into the subclass, so it must not count as its own
    // override.
    if (held != &function && sameName(*held, function) && !implementOtherInstantiations(*held, function) &&
        !modifiers_.getModifiers(*held).has(StaticModifier) && modifiers_.getModifiers(*held).has(VirtualModifier)) {
      return true;
    }
  }
  return false;
}

void PostDceMemberProcessor::copyPrototypeField(parser::ClassDeclaration& base, parser::ClassDeclaration& derived,
                                                const parser::Statement& member) {
  std::unique_ptr<parser::Statement> copy = parser::cloneAs(member);
  auto* statement =
      dynamic_cast<parser::VariableStatement*>(stripStatementModifiers(static_cast<parser::Node*>(copy.get())));
  // Returning here discards the clone before the subclass has been touched.
  if (!statement || !statement->declaration || statement->declaration->declarations.empty()) return;
  parser::VariableDeclarator& declarator = *statement->declaration->declarations.front();
  // Its own symbol: the usage analysis keeps or drops this copy apart from the base's field.
  declarator.setSymbol(std::make_shared<symbol_table::Symbol>(symbol_table::Entity, &declarator));
  // The clone takes the base's member scope, not the subclass's, although it is appended to the
  // subclass.
  if (auto* baseSymbol = structOf(base)) helper_.updateScope(*copy, baseSymbol->memberScope);
  appendMember(derived, std::move(copy));
}

// With C : B : A, where B's constructor only delegates to A's, folding B turns C's call into a
// copy of B's call. Folding A next can remove that copy if A's constructor is empty and A
// initializes no fields.
void PostDceMemberProcessor::rewriteDelegation(parser::ClassDeclaration& base, parser::ClassDeclaration& derived) {
  if (!base.symbol) return;
  for (auto& member : derived.body) {
    parser::Node* statement = stripStatementModifiers(static_cast<parser::Node*>(member.get()));
    auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(statement);
    if (!constructor) continue;
    if (modifiers_.getModifiers(*constructor).has(StaticModifier)) continue;
    parser::CallExpression* call = getConstructorDelegationCall(*constructor);
    // A call with arguments stays, since removing it would also remove their evaluation.
    if (!call || !call->arguments.empty() || !call->callee) continue;
    SymbolPtr calleeSymbol = ga::getSymbol(*call->callee);
    auto* target = parser::symbolNode(calleeSymbol);
    auto* targetConstructor = parser::nodeAs<parser::ConstructorDeclaration>(target);
    if (!targetConstructor) continue;
    // A call that resolves to a constructor of some other class is not this fold's concern.
    if (parser::findEnclosingClass(target).first != &base) continue;
    // The base's constructor initializes its fields: it has to run.
    if (initializesFields(base)) continue;
    auto& statements = constructor->body->body;
    // An empty target makes the call pointless, and one that only delegates can be bypassed. A
    // target with other statements still has to run, so that call is left alone.
    if (!targetConstructor->body || targetConstructor->body->body.empty()) {
      statements.erase(statements.begin());
    } else if (targetConstructor->body->body.size() == 1 && getConstructorDelegationCall(*targetConstructor)) {
      // Cloned rather than moved, because the base keeps its own constructor; the copy then needs
      // the subclass constructor's body as its parent.
      statements.front() = parser::cloneAs(targetConstructor->body->body.front());
      nodes_.setParent(*constructor->body, *statements.front());
    }
  }
}

void PostDceMemberProcessor::repointBase(parser::ClassDeclaration& base, parser::ClassDeclaration& derived) {
  // Needs a base that has a base class itself, which processClass checks before calling.
  symbol_table::Struct* next = structOf(base)->bases.front();
  symbol_table::Struct* derivedSymbol = structOf(derived);
  if (!next || !derivedSymbol) return;
  derivedSymbol->setBaseClass(next);
  for (auto& type : derived.inherits) {
    SymbolPtr symbol = type ? ga::getSymbol(*type) : nullptr;
    // Interfaces stay as they are. The first other entry, even a null one, is replaced in place,
    // so the list keeps its order and length.
    if (symbol && symbol->kind == symbol_table::InterfaceKind) continue;
    auto reference = nodes_.createTypeReference(TypeCreator::typeOfSymbol(*next),
                                                type ? type->scope : std::weak_ptr<symbol_table::Scope>());
    nodes_.setParent(derived, *reference);
    type = std::move(reference);
    return;
  }
}

// The counterpart of repointBase for the top of a chain: the live count, the symbol and the
// inherits list all have to stop showing a base class.
void PostDceMemberProcessor::detachBase(parser::ClassDeclaration& derived) {
  if (state_.liveDerivedClassCount > 0) --state_.liveDerivedClassCount;
  if (symbol_table::Struct* derivedSymbol = structOf(derived)) derivedSymbol->removeBaseClass();
  for (auto it = derived.inherits.begin(); it != derived.inherits.end(); ++it) {
    SymbolPtr symbol = *it ? ga::getSymbol(**it) : nullptr;
    if (symbol && symbol->kind == symbol_table::ClassKind) {
      // Erasing invalidates the iterator, so the loop has to end here.
      derived.inherits.erase(it);
      return;
    }
  }
}

void PostDceMemberProcessor::appendMember(parser::ClassDeclaration& derived,
                                          std::unique_ptr<parser::Statement> member) {
  // The parent is set first, since the pointer is empty once it has been moved into the body.
  nodes_.setParent(derived, *member);
  derived.body.push_back(std::move(member));
}

}  // namespace kelv::frontend
