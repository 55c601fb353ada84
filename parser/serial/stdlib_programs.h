#pragma once
#include <string>
#include <vector>

namespace kelv::parser::serial {

// Where every library program claims to have been read from. Fixed, so that the archive
// does not depend on the folder of the machine that built it.
inline constexpr const char* kStdlibPathPrefix = "/kelvar/stdlib/src/";

// The library's programs in archive order, as paths below stdlib/src without ".kelv".
const std::vector<std::string>& stdlibProgramNames();

// kStdlibPathPrefix + name + ".kelv".
std::string stdlibProgramPath(const std::string& name);

}  // namespace kelv::parser::serial
