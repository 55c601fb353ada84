#pragma once
#include <memory>
#include <string>
#include <unordered_map>

namespace kelv::parser {
struct Program;
}
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

// The symbols that the one-line library programs "external <name>;" declare, each parsed once
// per compilation on first use and kept with it: intrinsic names are bound to them. A cache
// shared by compilations would keep the first one's arena, where the programs' nodes live,
// for the rest of the process, and let later compilations annotate nodes of an arena not theirs.
class ExternalDeclarations {
 public:
  ExternalDeclarations();
  ~ExternalDeclarations();
  ExternalDeclarations(const ExternalDeclarations&) = delete;
  ExternalDeclarations& operator=(const ExternalDeclarations&) = delete;

  std::shared_ptr<symbol_table::Symbol> get(const std::string& name);

 private:
  struct Declaration {
    std::shared_ptr<symbol_table::Symbol> symbol;
    std::unique_ptr<parser::Program> program;  // never linked, typed or emitted
  };
  // Looked up by name only, never iterated.
  std::unordered_map<std::string, Declaration> declarations_;
};

}  // namespace kelv::frontend
