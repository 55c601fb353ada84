#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class Linker;

// Replaces every parse fork by the alternative its names make valid, and withdraws the other
// alternatives' names and declarations from the link step's records. Reports nothing.
class ICastGlrResolver {
 public:
  virtual ~ICastGlrResolver() = default;
  virtual void resolve(Programs& programs) = 0;

  static std::unique_ptr<ICastGlrResolver> create(Linker& linker);
};

}  // namespace kelv::frontend
