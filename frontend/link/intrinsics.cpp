/*
 * Carries out the names through which library code steers the compiler. Linker::resolveReference
 * sends a reference here once isIntrinsicReference accepts it; processIntrinsicCall fetches its
 * external symbol, maps the text to an Intrinsic and lets a short-lived IntrinsicApplier examine
 * the nodes around the name. The applier annotates the function, declarator or call it finds,
 * marks the directive's own nodes and queues bodies and declarators in the linker. Nothing is
 * removed during this step: Linker::runSimplifierAfterLinker works through the queues later.
 */
#include "frontend/link/intrinsics.h"

#include <cstdlib>
#include <string_view>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/link_helpers.h"
#include "frontend/link/linker.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

Node* grandParent(Node* node) { return node && node->parent ? node->parent->parent : nullptr; }

// Null for any other node, for a null argument and for a declaration without a body.
parser::BlockStatement* bodyOf(Node* function) {
  if (auto* declaration = parser::nodeAs<parser::FunctionDeclaration>(function)) return declaration->body.get();
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(function)) return constructor->body.get();
  return nullptr;
}

// Where a directive stands: N the name, P its parent, S the statement holding it, F the
// function whose body holds S, G the grandparent of P.
struct Shape {
  // The initializers run in the order the members are declared: f is computed from s and g from p,
  // so s and p must stay ahead of them. For a directive that is a whole statement in a function
  // body, P and S are both that statement, its parent is the block, and F and G are both the
  // function.
  explicit Shape(Node& name)
      : n(name), p(name.parent), s(parser::findEnclosingNonExpression(&name)), f(grandParent(s)), g(grandParent(p)) {}
  Node& n;
  Node* p;
  Node* s;
  Node* f;
  Node* g;
};

// Reads the decimal code of SUPPRESS_WARNING; false for anything else or beyond 32 bits.
bool readWarningCode(const std::string& text, std::uint32_t& code) {
  // Only the first character has to be a digit; reading stops at the first other one, so "12.5"
  // yields 12.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, which also keeps the 64-bit value from overflowing: "4294967295" is
    // accepted, "4294967296" is not, and code is left untouched on failure.
    if (value > 0xffffffffull) return false;
  }
  code = static_cast<std::uint32_t>(value);
  return true;
}

// The result of apply decides what Linker::resolveReference does next: true ends the resolution of
// the name, false sends it on to ordinary lookup, even if an error was already reported here.
class IntrinsicApplier {
 public:
  IntrinsicApplier(Linker& linker, Node& name, const std::shared_ptr<symbol_table::Symbol>& external)
      : linker(linker), at(name), external(external) {}

  bool apply(Intrinsic intrinsic) {
    switch (intrinsic) {
      case Intrinsic::Internal:
        return functionDirective(&annotation::setInternal);
      case Intrinsic::ForceInline:
        return forceInline();
      case Intrinsic::DontCauseSplit:
        // Done before the placement test, so a misplaced name is still bound to its external
        // symbol. This case has its own test because it also requires the directive to be a plain
        // expression statement.
        bindAndMark();
        if (!isKind(at.s, NodeKind::ExpressionStatement) || !isKind(at.f, NodeKind::FunctionDeclaration)) {
          return fail("'DONT_CAUSE_SPLIT' can be used only at the beginning of the function", at.n);
        }
        return finishFunctionDirective(&annotation::setDontCauseSplit);
      case Intrinsic::ConditionalInline:
        return checkedFunctionDirective("CONDITIONAL_INLINE", &annotation::setConditionalInline);
      case Intrinsic::NoGenericRttiParams:
        return checkedFunctionDirective("NO_GENERIC_RTTI_PARAMS", &annotation::setNoGenericRttiParams);
      case Intrinsic::SuppressWarning:
        return suppressWarning();
      case Intrinsic::Native:
        return native();
      case Intrinsic::PureSetConstructor:
        return pureSetConstructor();
      case Intrinsic::UnsafeCast:
        return unsafeCast();
      case Intrinsic::AllowPrivate:
        return callDirective(1, false, &annotation::markAllowPrivate);
      case Intrinsic::DceFlag:
        return callDirective(2, true, &annotation::markDceFlag);
      case Intrinsic::None:
        break;
    }
    return false;
  }

 private:
  using Flag = void (*)(Node&);

  // Marks the name alone; the statement or call around it is marked by the caller once the shape
  // is known to fit.
  void bindAndMark() {
    global_annotation::setSymbol(at.n, external);
    annotation::markDirectiveNode(at.n);
  }

  // The listed blocks go to removeMarkedStatements after linking. A function with several
  // directives has its body listed once for each of them.
  void listBody(Node* function) {
    if (auto* body = bodyOf(function)) linker.directiveBlocks.push_back(body);
  }

  // Returns false so that a caller can report and give up in one statement.
  bool fail(const std::string& text, Node& where) {
    linker.errors().report(diag::FreeText, {where.getLocation()}, arg::text(text));
    return false;
  }

  bool finishFunctionDirective(Flag flag) {
    if (at.s) annotation::markDirectiveNode(*at.s);
    if (at.f) flag(*at.f);
    listBody(at.f);
    return true;
  }

  bool functionDirective(Flag flag) {
    bindAndMark();
    return finishFunctionDirective(flag);
  }

  bool checkedFunctionDirective(const char* name, Flag flag) {
    bindAndMark();
    // The error is placed at the node found where the function should be, or at the name if there
    // is none.
    if (!isKind(at.f, NodeKind::FunctionDeclaration)) {
      return fail(std::string("'") + name + "' can be used only at the beginning of the function", at.f ? *at.f : at.n);
    }
    return finishFunctionDirective(flag);
  }

  bool forceInline() {
    bindAndMark();
    // As part of a variable's declarator the directive applies to that variable: the declarator is
    // queued for unwrapping, and no statement is marked or body listed.
    if (auto* declarator = parser::nodeAs<parser::VariableDeclarator>(at.s)) {
      annotation::setForceInline(*declarator);
      linker.forceInlineDeclarators.push_back(declarator);
      return true;
    }
    return finishFunctionDirective(&annotation::setForceInline);
  }

  bool suppressWarning() {
    // Unlike most directives, this one is checked completely before binding, so a malformed use
    // leaves the name unbound and unmarked.
    auto* call = parser::nodeAs<parser::CallExpression>(at.p);
    if (!call) return fail("'SUPPRESS_WARNING' can only be used as a call expression", at.n);
    if (call->arguments.size() != 1) return fail("'SUPPRESS_WARNING' has to have exactly one argument", at.n);
    std::uint32_t code = 0;
    auto* literal = parser::nodeAs<parser::NumericLiteral>(call->arguments[0]);
    if (!literal || !readWarningCode(literal->value, code)) {
      return fail("'SUPPRESS_WARNING' has to be an integer number", at.n);
    }
    // Climbs to the nearest function declaration, passing over constructors and function
    // expressions on the way.
    Node* function = at.p;
    while (function && function->kind != NodeKind::FunctionDeclaration) function = function->parent;
    if (!function) return fail("'SUPPRESS_WARNING' can only be used inside functions", at.n);
    // The range is the location of the enclosing function, not that of the call.
    linker.errors().addSuppressedRange(code, function->getLocation());
    bindAndMark();
    annotation::markDirectiveNode(*call);
    listBody(function);
    return true;
  }

  bool native() {
    bindAndMark();
    if (at.p) annotation::markDirectiveNode(*at.p);
    if (at.g) annotation::setNative(*at.g);  // native implies force-inline
    listBody(at.g);
    return true;
  }

  bool pureSetConstructor() {
    bindAndMark();
    if (!isKind(at.g, NodeKind::ConstructorDeclaration)) {
      return fail("'PURE_SET_CONSTRUCTOR' can be used only at the beginning of the constructor", at.g ? *at.g : at.n);
    }
    // G is reached through P, so P cannot be null once G has passed the test above.
    annotation::markDirectiveNode(*at.p);
    annotation::setPureSetConstructor(*at.g);
    listBody(at.g);
    return true;
  }

  bool unsafeCast() {
    // A name that is not part of a generic instantiation is just bound. In unsafe_cast<T>(x) the
    // name, the instantiation and the call are all marked, and the call is tagged as the cast.
    auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(at.p);
    if (!instantiation) {
      linker.bindUnsafeCast(at.n);
      annotation::markDirectiveNode(at.n);
      return true;
    }
    // Also turns away a name that stands as a type argument instead of the base; nothing has been
    // bound at this point.
    if (instantiation->base.get() != &at.n || instantiation->genericArguments.size() != 1) return false;
    auto* call = parser::nodeAs<parser::CallExpression>(instantiation->parent);
    if (call && call->callee.get() == at.p && call->arguments.size() == 1) {
      annotation::markDirectiveNode(at.n);
      annotation::markDirectiveNode(*instantiation);
      annotation::markDirectiveNode(*call);
      annotation::markUnsafeCast(*call);
      linker.bindUnsafeCast(at.n);
      return true;
    }
    // One type argument but no matching call: the name gets its symbol, yet ordinary resolution
    // still follows.
    linker.bindUnsafeCast(at.n);
    return false;
  }

  // allow_private(x) and dce_flag("name", x): the shape decides, no error is reported.
  bool callDirective(std::size_t argumentCount, bool firstIsString, Flag flag) {
    auto* call = parser::nodeAs<parser::CallExpression>(at.p);
    if (!call) return false;
    // Comparing the callee matters because a name passed as an argument, as in f(allow_private),
    // has a call as its parent too.
    if (call->callee.get() != &at.n || call->arguments.size() != argumentCount) return false;
    // Index 0 exists here: the count was matched above, and the caller that sets firstIsString
    // expects two arguments.
    if (firstIsString && !isKind(call->arguments[0].get(), NodeKind::StringLiteral)) return false;
    bindAndMark();
    annotation::markDirectiveNode(*call);
    flag(*call);
    return true;
  }

  Linker& linker;
  Shape at;
  std::shared_ptr<symbol_table::Symbol> external;
};

}  // namespace

// Asked for at every library reference: a few length tests reject nearly every name without
// comparing its text. The order is that of Intrinsic.
Intrinsic intrinsicOf(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "INTERNAL",         "FORCE_INLINE", "DONT_CAUSE_SPLIT",     "CONDITIONAL_INLINE", "NO_GENERIC_RTTI_PARAMS",
      "SUPPRESS_WARNING", "NATIVE",       "PURE_SET_CONSTRUCTOR", "unsafe_cast",        "allow_private",
      "dce_flag"};
  // Catches a missing or surplus name but not two swapped ones, since the index found below is
  // cast straight to the enumeration: "NATIVE" is found at 6, the value of Intrinsic::Native.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(Intrinsic::None),
                "one name per intrinsic");
  for (std::size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i) {
    if (kNames[i].size() == name.size() && kNames[i] == name) return static_cast<Intrinsic>(i);
  }
  return Intrinsic::None;
}

bool isIntrinsicName(const std::string& name) { return intrinsicOf(name) != Intrinsic::None; }

bool isIntrinsicReference(parser::Named& reference) {
  // An intrinsic name has no dot: the written name is it alone when it has one part.
  return parser::hasNoLocation(reference.node()) && isIntrinsicName(reference.name) && isWrittenAsOnePart(reference);
}

bool Linker::processIntrinsicCall(parser::Named& reference) {
  // The external declaration exists from here on, whatever follows.
  auto external = stdlibSymbols.getExternalDeclaration(reference.name);
  return IntrinsicApplier(*this, reference.node(), external).apply(intrinsicOf(reference.name.str()));
}

void Linker::bindUnsafeCast(parser::Node& reference) {
  // Looked up once and kept in the linker; a failed search is repeated on the next call, and the
  // reference then stays unbound.
  if (!unsafeCastSymbol) unsafeCastSymbol = stdlibSymbols.findSymbolByFqnOrNull("System.Inner.unsafe_cast");
  if (unsafeCastSymbol) global_annotation::setSymbol(reference, unsafeCastSymbol);
}

}  // namespace kelv::frontend
