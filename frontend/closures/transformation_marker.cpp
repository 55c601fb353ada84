/*
 * Supplies a transformation marker whose pass has an empty body, so running it leaves the programs
 * as they were and marks no node.
 */
#include "frontend/closures/transformation_marker.h"

namespace kelv::frontend {
namespace {

class TransformationMarkerImpl : public ITransformationMarker {
 public:
  void mark(Programs&) override {}
};

}  // namespace

std::unique_ptr<ITransformationMarker> createTransformationMarker(StdlibSymbols&, ModifiersResolver&,
                                                                  IClosureGenerator&) {
  return std::make_unique<TransformationMarkerImpl>();
}

}  // namespace kelv::frontend
