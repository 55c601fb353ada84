/*
 * Holds the fixed list of library programs and turns a name from it into the path that program
 * claims as its source. The order of the list is part of its meaning, since it is the archive's
 * order: a name moved, added or dropped here changes which program stands at each position.
 */
#include "parser/serial/stdlib_programs.h"

namespace kelv::parser::serial {

const std::vector<std::string>& stdlibProgramNames() {
  static const std::vector<std::string> names{
      "Externals/DOM",         "Externals/JS",         "Externals/Time",        "System/Encoding/Base64",
      "System/Encoding/URI",   "System/Encoding/UTF8", "System/Encoding/UTF16", "System/Encoding/UTF32",
      "System/Time/TimeUnits", "System/Array",         "System/Assert",         "System/Benchmark",
      "System/Boolean",        "System/BoxedExternal", "System/Character",      "System/Console",
      "System/Date",           "System/Dictionary",    "System/Double",         "System/Enumeration",
      "System/Exception",      "System/Exceptions",    "System/Function",       "System/IComparable",
      "System/Inner",          "System/Integer8",      "System/Integer16",      "System/Integer32",
      "System/Math",           "System/Object",        "System/Queue",          "System/RegExp",
      "System/Stack",          "System/String",        "System/UInteger8",      "System/UInteger16",
      "System/UInteger32",
  };
  return names;
}

// "System/Array" gives "/kelvar/stdlib/src/System/Array.kelv". The name is joined as it stands,
// without a check that it is in the list.
std::string stdlibProgramPath(const std::string& name) { return kStdlibPathPrefix + name + ".kelv"; }

}  // namespace kelv::parser::serial
