#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "parser/ast/parser_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

// Where the names a fork's alternatives use are looked up: the link step's records in a
// compilation; a file's own scopes where forks are decided before any link.
class IForkNames {
 public:
  virtual ~IForkNames() = default;
  virtual std::shared_ptr<symbol_table::Symbol> lookupName(parser::Named& reference, parser::Program& program) = 0;
  // The member `member` of a module, class, interface or enumeration symbol.
  virtual std::shared_ptr<symbol_table::Symbol> findMember(symbol_table::Symbol& owner, const std::string& member) = 0;
};

// What a visited node denotes, as far as telling the readings of a fork apart needs.
struct VisitorRes {
  enum Kind : std::uint32_t { None = 0, Unresolved = 1, Type = 2, Value = 3 };
  std::uint32_t kind = None;
  symbol_table::Symbol* symbol = nullptr;
};

// Walks a program, deciding each fork by what its names denote: the last alternative that
// does not fail wins. Inside an alternative, casting to a value, using a type as an operand,
// calling a class, instantiating a value, indexing a type and naming a missing member of a
// type make it fail.
class GlrVisitor : public parser::VisitorWithResult<VisitorRes, parser::DumpOnAfterVisitObj<VisitorRes>> {
 public:
  explicit GlrVisitor(IForkNames& names);

#define KELV_GLR_VISIT(Name) VisitorRes visitWithResult(parser::Name& node) override;
  KELV_VISIT_ORDER(KELV_GLR_VISIT)
#undef KELV_GLR_VISIT

 private:
  VisitorRes visitExpression(std::unique_ptr<parser::Expression>& slot);
  VisitorRes visitNode(parser::Node* node);
  void visitStatements(std::vector<std::unique_ptr<parser::Statement>>& statements);
  VisitorRes lookUpReference(parser::Named& reference);
  VisitorRes memberOf(const VisitorRes& owner, const std::string& member);
  VisitorRes classOf(symbol_table::Symbol* symbol) const;
  // Decides a fork held in `slot` among `cases`; returns the winner's index and result.
  template <typename T>
  VisitorRes resolveFork(std::vector<std::unique_ptr<T>>& cases, std::unique_ptr<T>* slot, parser::Node& fork);
  void withdraw(parser::Node& alternative, parser::Node& fork);
  void forgetWithdrawnNodes();
  void recheckWithdrawnNames(parser::Program& program);

  IForkNames& names;
  parser::Program* currentProgram = nullptr;
  parser::annotation::RelocateInfo* relocateInfo = nullptr;
  parser::annotation::NodeToCheckForConflict* conflictNodes = nullptr;
  bool failed = false;
  bool inFork = false;
  // Replaced forks, kept until their program is done: the visit that replaced them is still
  // running on them.
  std::vector<std::unique_ptr<parser::Node>> retired;
  std::set<std::string> withdrawnNames;
  // Names inside withdrawn alternatives, taken out of the program's sets once it is done
  // (appended as alternatives go, sorted once for the lookups of that cleaning).
  std::vector<const parser::Node*> withdrawnNodes;
};

}  // namespace kelv::frontend
