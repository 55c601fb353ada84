#pragma once
#include <cstddef>

namespace kelv::parser::serial {

// The archive of the library programs, generated when kelvar is built; defined only in
// builds that embed it (KELV_EMBEDDED_STDLIB).
extern const unsigned char kEmbeddedStdlibArchive[];
extern const std::size_t kEmbeddedStdlibArchiveSize;

}  // namespace kelv::parser::serial
