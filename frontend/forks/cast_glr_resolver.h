#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class Linker;

// Replaces every parse fork by one of its alternatives.
class ICastGlrResolver {
 public:
  virtual ~ICastGlrResolver() = default;
  virtual void run(Programs& programs) = 0;

  static std::unique_ptr<ICastGlrResolver> create(Linker& linker);
};

}  // namespace kelv::frontend
