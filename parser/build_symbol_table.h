#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv::parser {

struct Program;

// The outcome of a file's references as a build of its symbol table finds it: `count`
// references looked up (in visit order), and the ordinals of those that stay unresolved
// within the file, ascending.
struct KnownReferences {
  std::uint32_t count = 0;
  const std::uint32_t* unresolved = nullptr;
  std::size_t size = 0;
};

// The same, owned: what a build writes down.
struct RecordedReferences {
  std::uint32_t count = 0;
  std::vector<std::uint32_t> unresolved;
  KnownReferences view() const { return {count, unresolved.data(), unresolved.size()}; }
};

// Builds the symbol table of a freshly parsed program; see SymbolTableBuilder.
void buildSymbolTable(Program& program);
// The same, writing down the outcome of its references.
void buildSymbolTable(Program& program, RecordedReferences& record);
// The same, taking the outcome of each reference from `known` instead of looking it up. Where
// `known` does not fit the program (another number of references, an ordinal out of order or
// beyond them), the table is built again by looking each one up. Returns whether `known` served.
bool buildSymbolTable(Program& program, const KnownReferences& known);

}  // namespace kelv::parser
