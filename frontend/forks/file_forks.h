#pragma once

namespace kelv::parser {
struct Program;
}

namespace kelv::frontend {

// Decides the forks of a program whose symbol table is built, before any link, as linking
// would decide them in any compilation: only where every name a decision reads is one that no
// other file can change (an intrinsic, or a declaration inside a class, interface, enumeration
// or function of this program, found before any module-level or imported scope). Returns
// false where a decision reads any other name or a member of a type; the program's forks may
// then be half decided, and the caller keeps an undecided copy for linking to decide.
bool resolveForksWithinFile(parser::Program& program);

}  // namespace kelv::frontend
