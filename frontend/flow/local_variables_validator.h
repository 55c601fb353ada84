#pragma once
#include <memory>
#include <vector>

#include "parser/ast/visitor.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class StdlibSymbols;
class IFileTypes;
class IEnumValues;
class ModifiersResolver;
class CfgGraphFromAstGen;

// Every tracked local variable is assigned before it is read and before its scope ends
// (6000), and a function with a result cannot fall off its end (6010). One graph per
// function body; in the main file the whole top-level code, functions included, is one.
class LocalVariablesValidator : public parser::VisitorVisitChildrenByDefault {
 public:
  LocalVariablesValidator(const StdlibSymbols* stdlib, common::ErrorReporter& diagnostics, const IFileTypes& fileTypes,
                          IEnumValues& enumValues, const ModifiersResolver& modifiers);
  ~LocalVariablesValidator() override;

  void validate(parser::Program& program);
  void validateBody(std::vector<std::unique_ptr<parser::Statement>>& statements, symbol_table::Symbol* function);

  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::FunctionDeclaration& node) override;
  void visit(parser::FunctionExpression& node) override;
  void visit(parser::ConstructorDeclaration& node) override;
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::ModuleDeclaration& node) override;
  void visit(parser::InterfaceDeclaration& node) override;

  class ActionChooser;
  struct BodyScratch;

 private:
  const StdlibSymbols* stdlib_;
  common::ErrorReporter& diagnostics_;
  const IFileTypes& fileTypes_;
  IEnumValues& enumValues_;
  std::unique_ptr<ActionChooser> chooser_;
  std::unique_ptr<BodyScratch> scratch_;
  // One generator for every body: it starts afresh after each graph and keeps its maps' room.
  std::unique_ptr<CfgGraphFromAstGen> generator_;
};

}  // namespace kelv::frontend
