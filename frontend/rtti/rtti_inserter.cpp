/*
 * Supplies an inserter whose run leaves the programs unchanged; the factory's rtti helper is never
 * called through it.
 */
#include "frontend/rtti/rtti_inserter.h"

namespace kelv::frontend {
namespace {

class RttiInserterImpl final : public IRttiInserter {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<IRttiInserter> createRttiInserter(StdlibSymbols&, IRttiGeneratorHelper&) {
  return std::make_unique<RttiInserterImpl>();
}

}  // namespace kelv::frontend
