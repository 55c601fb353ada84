/*
 * Walks the type nodes of an expression or declaration while remembering which generic's arguments
 * it is in, and matches each named type against that generic. The validator picks the nodes worth
 * walking and starts a new visitor for each, so no nesting state passes from one check to the
 * next. Casts and instanceof walk with reporting on, new and base types with it off.
 */
#include "frontend/sema/unsupported_generic_validator.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;

constexpr const char* kNestedInstantiationText =
    "Such nested generic instantiation is not supported in instanceof and in cast expression yet";

// Null-safe, so check can pass whatever symbol the annotations gave, including none.
bool isStructSymbol(const Symbol* symbol) {
  return symbol && (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind);
}

// Walks type and instantiation nodes only; every other node is ignored with its children.
class UnsupportedGenericValidatorVisitor final : public parser::VisitorAssertByDefault {
 public:
  // The visitor keeps references only; it lives no longer than the one walk call that builds it.
  UnsupportedGenericValidatorVisitor(StdlibSymbols& stdlib, common::ErrorReporter& diagnostics,
                                     const parser::Node& about, bool reporting)
      : stdlib_(stdlib), diagnostics_(diagnostics), about_(about), reporting_(reporting) {}
  using VisitorAssertByDefault::visit;

  void visit(parser::GenericInstantiation& node) override {
    // A missing base sets null, so the arguments are still walked but match nothing at this level.
    Within within(current_, node.base ? global_annotation::getSymbol(*node.base).get() : nullptr);
    walk(node.genericArguments);
  }
  void visit(parser::GenericInstantiationType& node) override {
    // The base is visited before current_ changes, because it is itself an argument of the outer
    // generic and has to be compared with that one. In List<IComparable<Enumeration>>, IComparable
    // is checked against List, then Enumeration against IComparable, which reports.
    if (node.base) node.base->accept(*this);
    Within within(current_, node.base ? global_annotation::getSymbol(*node.base).get() : nullptr);
    walk(node.genericArguments);
  }
  // An array or a callback breaks the nesting.
  void visit(parser::ArrayType& node) override {
    // With null here, IComparable<Enumeration[]> passes, while IComparable<Enumeration>[] is still
    // caught, since the inner instantiation sets current_ again.
    Within within(current_, nullptr);
    visitChildren(node);
  }
  void visit(parser::CallbackType& node) override {
    Within within(current_, nullptr);
    visitChildren(node);
  }
  // Leaves current_ alone, so a nullable or existent argument counts as a direct argument of the
  // generic around it.
  void visit(parser::NullableType& node) override { visitChildren(node); }
  void visit(parser::ExistentType& node) override { visitChildren(node); }
  void visit(parser::MemberedType& node) override {
    if (node.base) node.base->accept(*this);
    check(global_annotation::getSymbol(node).get());
  }
  void visit(parser::IdentifierType& node) override { check(global_annotation::getSymbol(node).get()); }

 private:
  // Sets the enclosing generic for one C++ scope and restores the former one on every exit, so
  // siblings after a nested generic see the right parent. Copying is deleted because a copy would
  // restore the slot a second time.
  class Within {
   public:
    Within(Symbol*& slot, Symbol* value) : slot_(slot), saved_(slot) { slot_ = value; }
    Within(const Within&) = delete;
    Within& operator=(const Within&) = delete;
    ~Within() { slot_ = saved_; }

   private:
    Symbol*& slot_;
    Symbol* saved_;
  };

  void walk(std::vector<std::unique_ptr<parser::Type>>& arguments) {
    for (auto& argument : arguments) {
      if (argument) argument->accept(*this);
    }
  }

  void check(Symbol* named) {
    // Runs before the library lookups, so those get only non-null class or interface symbols.
    if (!reporting_ || !isStructSymbol(named) || !isStructSymbol(current_)) return;
    if (!stdlib_.isEnumerationClass(named) || !stdlib_.isIComparableInterface(current_)) return;
    // The location is that of the whole cast or instanceof expression, not of the type argument
    // that matched.
    diagnostics_.report(diag::FreeText, {parser::nodeLocation(about_)}, arg::text(kNestedInstantiationText));
  }

  StdlibSymbols& stdlib_;
  common::ErrorReporter& diagnostics_;
  // Located only when a report needs it: most walks report nothing.
  const parser::Node& about_;
  bool reporting_;
  Symbol* current_ = nullptr;
};

class UnsupportedGenericValidatorImpl final : public IUnsupportedGenericValidator {
 public:
  UnsupportedGenericValidatorImpl(StdlibSymbols& stdlib, common::ErrorReporter& diagnostics)
      : stdlib_(stdlib), diagnostics_(diagnostics) {}

  void checkNewExpression(parser::NewExpression& expression) override {
    if (expression.callee && expression.callee->kind == parser::NodeKind::GenericInstantiation) {
      walk(*expression.callee, expression, false);
    }
  }
  void checkCastExpression(parser::CastExpression& expression) override {
    if (expression.type) walk(*expression.type, expression, true);
  }
  // Other operators are skipped, and so is a right side without type arguments, which has no
  // nesting to look at.
  void checkBinaryExpression(parser::BinaryExpression& expression) override {
    if (expression.op != parser::BinaryExpression::Instanceof || !expression.right) return;
    if (expression.right->kind == parser::NodeKind::GenericInstantiation) walk(*expression.right, expression, true);
  }
  void checkBaseTypes(parser::Node& declaration) override {
    parser::Structure* structure = parser::asStructure(declaration);
    if (!structure || parser::hasNoLocation(declaration)) return;
    for (auto& base : structure->inherits) {
      if (!base) continue;
      // A base whose type is unset or an error is passed over, and the remaining bases are still
      // walked.
      const KelvType& type = global_annotation::getTypeOrNone(*base);
      if (!type.isNone() && !type.isError()) walk(*base, declaration, false);
    }
  }

 private:
  void walk(parser::Node& root, parser::Node& about, bool reporting) {
    UnsupportedGenericValidatorVisitor visitor(stdlib_, diagnostics_, about, reporting);
    root.accept(visitor);
  }

  StdlibSymbols& stdlib_;
  common::ErrorReporter& diagnostics_;
};

}  // namespace

// The validator stores both references, so stdlib and diagnostics must outlive it.
std::unique_ptr<IUnsupportedGenericValidator> createUnsupportedGenericValidator(StdlibSymbols& stdlib,
                                                                                common::ErrorReporter& diagnostics) {
  return std::make_unique<UnsupportedGenericValidatorImpl>(stdlib, diagnostics);
}

}  // namespace kelv::frontend
