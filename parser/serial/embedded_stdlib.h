#pragma once
#include <cstddef>
#include <cstdint>

namespace kelv::parser::serial {

// The archive of the library programs, generated when kelvar is built; defined only in
// builds that embed it (KELV_EMBEDDED_STDLIB).
extern const unsigned char kEmbeddedStdlibArchive[];
extern const std::size_t kEmbeddedStdlibArchiveSize;

// The archive's names (see ArchiveNameTable), generated with it: the distinct names one
// after another, where each ends, and for every name the archive holds its number.
extern const char kEmbeddedStdlibNameText[];
extern const std::uint32_t kEmbeddedStdlibNameEnds[];
extern const std::size_t kEmbeddedStdlibNameCount;
extern const std::uint16_t kEmbeddedStdlibNameOrder[];
extern const std::size_t kEmbeddedStdlibNameOrderSize;

// The outcome of the library files' references (layOutReferences), generated with it.
extern const std::uint32_t kEmbeddedStdlibReferences[];
extern const std::size_t kEmbeddedStdlibReferencesSize;

}  // namespace kelv::parser::serial
