/*
 * Turns source text into a plain list of errors that a test can compare with `==`. `prepare`
 * parses the sources, computes the file types, binds names with `TestBinder` and builds the
 * services; `validate` then runs the checks, and `FlowRun::errors` flattens what they reported.
 * These steps must come in this order, and they share one `FlowRun`, which owns the trees, the
 * reporter and the services. `check` and `checkModuleFile` do the whole chain for one text, and
 * the case tables call them once per entry.
 */
#pragma once
// Parses sample programs, binds their names the way the linker will, and runs the flow checks.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/flow/initialization_validator.h"
#include "frontend/link/file_types.h"
#include "frontend/link/linker.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/visitor.h"
#include "parser/parse.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::testing {

using symbol_table::Symbol;

// The walk starts at the parent and stops at the innermost class, so a class declaration passed in
// yields the class around it, if there is one. Code outside of classes gives null.
inline std::shared_ptr<Symbol> enclosingClass(parser::Node& node) {
  for (parser::Node* above = node.parent; above; above = above->parent) {
    if (auto* klass = parser::nodeAs<parser::ClassDeclaration>(above)) return klass->symbol;
  }
  return nullptr;
}

// The cast gives null both for a null owner and for a symbol that has no members, so callers may
// pass on the result of a failed lookup unchecked.
inline std::shared_ptr<Symbol> memberOf(const std::shared_ptr<Symbol>& owner, const std::string& name) {
  auto* membered = dynamic_cast<symbol_table::MemberedSymbol*>(owner.get());
  return membered ? membered->findMember(name) : nullptr;
}

// Stands in for the linker: every reference resolves through its scope, `x.y` through the
// members of the class `x` names, `this.y` through the enclosing class; a bare `this` names
// the class, `this(...)` the class's constructor.
class TestBinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

  // A name that the scope does not know stays without a symbol and raises no error, which lets the
  // samples use `c` or `print` without declaring them.
  void visit(parser::Identifier& node) override {
    if (!node.isReference) return;
    if (auto scope = node.scope.lock()) {
      if (auto symbol = scope->lookup(node.name, 0)) global_annotation::setSymbol(node, symbol);
    }
  }

  void visit(parser::IdentifierType& node) override {
    if (node.keyword || node.member) return;
    if (auto scope = node.scope.lock()) {
      if (auto symbol = scope->lookup(node.name, 0)) global_annotation::setSymbol(node, symbol);
    }
  }

  void visit(parser::MemberExpression& node) override {
    // The children go first because the object needs its symbol before the member can be looked up
    // in it. For `M.C.a` the inner `M.C` is bound to the class, and `a` is then searched there.
    visitChildren(node);
    if (node.computed || !node.object || !node.property) return;
    auto* property = dynamic_cast<parser::Identifier*>(node.property.get());
    if (!property) return;
    std::shared_ptr<Symbol> owner;
    // The `this` of `this.y` gets no symbol in the visit of `ThisExpression`, so the class has to
    // come from the tree instead.
    if (node.object->kind == parser::NodeKind::ThisExpression) {
      owner = enclosingClass(node);
    } else {
      owner = global_annotation::getSymbol(*node.object);
    }
    if (auto member = memberOf(owner, property->name)) global_annotation::setSymbol(node, member);
  }

  void visit(parser::ThisExpression& node) override {
    auto cls = enclosingClass(node);
    if (!cls) return;
    auto* call = dynamic_cast<parser::CallExpression*>(node.parent);
    auto* member = dynamic_cast<parser::MemberExpression*>(node.parent);
    // Comparing the callee tells `this(1)` from `register(this)`: in both the parent is a call,
    // but in the second `this` is an argument and is bound to the class below. The constructor is
    // found under the member name `<this>`.
    if (call && call->callee.get() == &node) {
      if (auto constructor = memberOf(cls, "<this>")) global_annotation::setSymbol(node, constructor);
    } else if (!member) {
      global_annotation::setSymbol(node, cls);
    }
  }
};

// Holds only text and numbers, so an expected error can be written down without building source
// locations.
struct Diagnostic {
  std::uint32_t code;
  std::string message;
  std::string at;  // "line:column" of each location, joined by " "

  bool operator==(const Diagnostic& other) const {
    return code == other.code && message == other.message && at == other.at;
  }
};

// The test library uses this operator to print both lists when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const Diagnostic& d) {
  return out << d.code << " " << d.message << " @ " << d.at;
}

inline std::string positions(const std::vector<common::SourceLocation>& locations) {
  std::string text;
  for (const auto& location : locations) {
    if (!text.empty()) text += " ";
    text += std::to_string(location.startLine) + ":" + std::to_string(location.startColumn);
  }
  return text;
}

// The order of the members matters: they are destroyed from the last to the first, so `typeUtils`
// and `wrappers` go before the `stdlib` they were built from.
struct FlowRun {
  Programs programs;
  common::ErrorReporter diagnostics;
  std::unique_ptr<IFileTypes> fileTypes;
  std::unique_ptr<StdlibSymbols> stdlib;
  std::unique_ptr<PrimitiveWrapperMapper> wrappers;
  std::unique_ptr<ITypeUtils> typeUtils;
  ModifiersResolver modifiers;

  std::vector<Diagnostic> errors() const {
    std::vector<Diagnostic> result;
    for (const auto& error : diagnostics.errors) {
      result.push_back({error.code, error.message, positions(error.locations)});
    }
    return result;
  }
};

// Parses (path, text) pairs with the given parse options, binds them, and prepares the
// services; the flow checks run only when `run` is set.
inline std::unique_ptr<FlowRun> prepare(const std::vector<std::pair<std::string, std::string>>& sources,
                                        std::uint32_t options = 0) {
  auto run = std::make_unique<FlowRun>();
  for (const auto& [path, text] : sources) {
    try {
      run->programs.push_back(parser::parse(text, path, options));
    } catch (const parser::ParseError& error) {
      // Marks the test as failed but does not leave the function, so null can be returned to the
      // caller.
      ADD_FAILURE() << "parse error in " << path << ": " << error.message << "\n" << text;
      return nullptr;
    }
  }
  run->fileTypes = IFileTypes::create(false);
  // Errors found here land in the same reporter as those of the flow checks, so they show up in
  // `errors()` too.
  run->fileTypes->compute(run->diagnostics, run->programs);
  annotateMethodOwners(run->programs);
  for (auto& program : run->programs) {
    TestBinder binder;
    program->accept(binder);
  }
  run->stdlib = std::make_unique<StdlibSymbols>(ModuleMap{}, false);
  run->wrappers = std::make_unique<PrimitiveWrapperMapper>(*run->stdlib);
  run->typeUtils = ITypeUtils::create(*run->stdlib, *run->wrappers);
  return run;
}

inline void validate(FlowRun& run) {
  auto validator = IInitializationValidator::create(*run.stdlib, run.diagnostics, *run.fileTypes, run.modifiers,
                                                    *run.typeUtils, nullptr);
  validator->validate(run.programs);
}

// The errors of one main file.
inline std::vector<Diagnostic> check(const std::string& text) {
  auto run = prepare({{"a.kelv", text}});
  // The empty list may equal the expected one, but the parse failure is already recorded and the
  // test fails anyway.
  if (!run) return {};
  validate(*run);
  return run->errors();
}

// The errors of a module file used by a one-line main file.
inline std::vector<Diagnostic> checkModuleFile(const std::string& text) {
  // The positions carry no path, so an error in the main file would look like one in the module
  // file.
  auto run = prepare({{"main.kelv", "start();\n"}, {"lib.kelv", text}});
  if (!run) return {};
  validate(*run);
  return run->errors();
}

// One program and the errors the flow checks report for it.
struct Case {
  const char* name;
  const char* source;
  std::vector<Diagnostic> expected;
};

inline void expectCases(const std::vector<Case>& cases) {
  // A mismatch does not stop the loop, so one run shows each failing case with its name and
  // source.
  for (const Case& c : cases) EXPECT_EQ(check(c.source), c.expected) << c.name << ":\n" << c.source;
}

inline void expectModuleFileCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(checkModuleFile(c.source), c.expected) << c.name << ":\n" << c.source;
}

inline Diagnostic notInitialized(const char* name, const char* at) {
  return {6000, std::string("Variable `") + name + "' is not initialized", at};
}

// `name` is the qualified name, such as `C.x` or `M.C.x`, and `at` is where the field is declared.
inline Diagnostic fieldNotInitialized(const char* name, const char* at) {
  return {6001, std::string("Field `") + name + "' is not initialized", at};
}

inline Diagnostic noReturn(const char* name, const char* at) {
  return {6010, std::string("Not all paths return a value for function `") + name + "'", at};
}

}  // namespace kelv::frontend::testing
