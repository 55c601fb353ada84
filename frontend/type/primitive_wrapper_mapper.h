#pragma once

namespace kelv::frontend {

class StdlibSymbols;

// Maps primitive types to their library wrapper classes and back.
class PrimitiveWrapperMapper {
 public:
  explicit PrimitiveWrapperMapper(StdlibSymbols& stdlib) : stdlib_(stdlib) {}

 private:
  StdlibSymbols& stdlib_;
};

}  // namespace kelv::frontend
