#pragma once
#include <memory>

namespace kelv::parser {

struct Program;
struct Statement;

// Moves a modifier chain written before a dotted module name (public module a.b.c { })
// from the outermost module to the innermost one, the module that holds the written body.
void runPostParseVisitor(Program& program);

// The same, one top-level statement at a time in source order, as each is read: the program
// gets what runPostParseVisitor would give it.
class ModuleRenesting {
 public:
  void renestTopLevel(std::unique_ptr<Statement>& slot);

 private:
  // Only the leading run of modules and modifier chains around modules is examined.
  bool inLeadingRun_ = true;
};

}  // namespace kelv::parser
