/*
 * Gives the type tests real parsed programs whose names are resolved and whose type nodes already
 * carry types. The fixture's parse() stores each program and, unless told otherwise, walks it with
 * TypeNodeBinder, which handles children before the node that depends on them. Later lookups by
 * name go through the stored programs in the order they were parsed, so the first one declaring a
 * name wins. The fixture owns the programs and library services, which keeps the references and
 * raw pointers it hands out usable during the test.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "parser/parse.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {
// Failure messages show types as diagnostics do.
inline void PrintTo(const KelvType& type, std::ostream* out) { *out << type.toMessageString(); }
}  // namespace kelv::frontend

namespace kelv::frontend::testing {

// Binds the type names of a parsed program the way the link step does, gives classes and
// interfaces their bases, and types the type nodes bottom-up as the type checker would.
class TypeNodeBinder final : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

  // Keywords need no symbol, and a name with a member part is not looked up. A name that is not
  // found is left without symbol and type, and no failure is raised.
  void visit(parser::IdentifierType& node) override {
    if (!node.keyword && !node.member) {
      if (auto symbol = symbol_table::lookupQualified(node.scope.lock(), node.name, symbol_table::NoLookupOptions)) {
        global_annotation::setSymbol(node, symbol);
      }
    }
    if (node.keyword || global_annotation::getSymbol(node)) TypeCreator::create(node);
  }
  // The children go first because the arguments need their types and the base its symbol. That
  // symbol is then copied to this node, before the type is created from it.
  void visit(parser::GenericInstantiationType& node) override {
    visitChildren(node);
    if (node.base) global_annotation::setSymbol(node, global_annotation::getSymbol(*node.base));
    TypeCreator::createForGenericInstantiationNode(node);
  }
  // The element must be typed first: an array node whose element has no type yet gives the error
  // type.
  void visit(parser::ArrayType& node) override {
    visitChildren(node);
    TypeCreator::createForArrayNode(node);
  }
  void visit(parser::CallbackType& node) override {
    visitChildren(node);
    TypeCreator::createForCallbackNode(node);
  }
  void visit(parser::NullableType& node) override {
    visitChildren(node);
    // The result is built from the inner node's stored type, so visiting the children later would
    // pass the none type to makeNullable.
    if (node.type)
      global_annotation::setType(node, TypeCreator::makeNullable(global_annotation::getTypeOrNone(*node.type)));
  }
  // Visiting the children puts the symbols on the inherited names, and addBases reads them from
  // there. In the other order no base would be found.
  void visit(parser::ClassDeclaration& node) override {
    visitChildren(node);
    addBases(node);
  }
  void visit(parser::InterfaceDeclaration& node) override {
    visitChildren(node);
    addBases(node);
  }

 private:
  template <typename Declaration>
  void addBases(Declaration& node) {
    auto* structure = dynamic_cast<symbol_table::Struct*>(node.symbol.get());
    if (structure == nullptr) return;
    for (auto& heritage : node.inherits) {
      // Empty entries, unresolved names and symbols that are not structs are skipped silently. A
      // class inheriting from an undeclared name thus simply ends up without that base.
      auto base = heritage ? global_annotation::getSymbol(*heritage) : nullptr;
      if (auto* baseStruct = dynamic_cast<symbol_table::Struct*>(base.get())) structure->addBase(baseStruct);
    }
  }
};

// Programs parsed with the real parser, their symbols and a library service over them.
class TypeFixture : public ::testing::Test {
 protected:
  parser::Program& parse(const std::string& source, bool bind = true) {
    try {
      // Each program lives behind its own pointer, so references returned earlier stay valid when
      // the vector grows.
      programs_.push_back(parser::parse(source, "t.kelv", 0));
    } catch (const parser::ParseError& error) {
      ADD_FAILURE() << "parse error: " << error.message << "\n" << source;
      // There is no program to return a reference to, so the exception goes on and ends the test
      // after the source has been logged.
      throw;
    }
    if (bind) {
      TypeNodeBinder binder;
      programs_.back()->accept(binder);
    }
    return *programs_.back();
  }

  std::shared_ptr<symbol_table::Symbol> symbol(const std::string& name) const {
    for (const auto& program : programs_) {
      auto found =
          symbol_table::lookupQualified(program->symbolTable->globalScope, name, symbol_table::NoLookupOptions);
      if (found) return found;
    }
    // This failure does not stop the test, so the caller goes on with a null symbol.
    ADD_FAILURE() << "no symbol " << name;
    return nullptr;
  }
  symbol_table::Struct* structure(const std::string& name) const {
    // The cast is unchecked: the name must belong to a struct symbol, not to a variable or
    // function.
    return static_cast<symbol_table::Struct*>(symbol(name).get());
  }
  KelvType typeOf(const std::string& name) const { return TypeCreator::typeOfSymbolPtr(symbol(name)); }
  // The generic parameter `parameter` of the class, interface or function `owner`.
  KelvType parameterOf(const std::string& owner, const std::string& parameter) const {
    // The owner must exist and have a generic parameter list, since both results are dereferenced
    // without a check.
    auto declared = symbol(owner);
    for (const auto& node : *getGenericParameters(*declared)) {
      if (node->name && node->name->name == parameter) return TypeCreator::typeOfGenericParameter(node->symbol);
    }
    ADD_FAILURE() << owner << " has no generic parameter " << parameter;
    return KelvType::errorType();
  }
  KelvType instance(const std::string& name, std::vector<KelvType> arguments) const {
    auto list = std::make_shared<GenericArgs>();
    for (auto& argument : arguments) list->push_back({std::move(argument), NoVariance});
    return TypeCreator::makeStructType(symbol(name), std::move(list));
  }

  // A library service whose System module is the first one parsed under that name.
  StdlibSymbols& library(bool included = true) {
    // With included false the map stays empty and no System module has to be parsed. Otherwise a
    // program declaring the module System must have been parsed before this call.
    ModuleMap modules;
    if (included) {
      auto system = std::static_pointer_cast<symbol_table::Module>(symbol("System"));
      ModuleEntry entry;
      entry.records.push_back({system, nullptr, nullptr});
      modules.insert("System", std::move(entry));
    }
    libraries_.push_back(std::make_unique<StdlibSymbols>(modules, included));
    return *libraries_.back();
  }

  std::vector<std::unique_ptr<parser::Program>> programs_;
  // Declared after programs_, so the services are destroyed before the programs whose symbols they
  // were built over.
  std::vector<std::unique_ptr<StdlibSymbols>> libraries_;
};

}  // namespace kelv::frontend::testing
