#pragma once
#include <memory>

namespace kelv::parser {
struct Node;
class Visitor;
}  // namespace kelv::parser

namespace kelv::frontend {

// Gives every node of a subtree the error type, overwriting what it held; a Program is left alone.
class ErrorMarker {
 public:
  class _Visitor;
  ErrorMarker();
  ~ErrorMarker();
  void mark(parser::Node& node);

 private:
  std::unique_ptr<_Visitor> visitor_;
};

}  // namespace kelv::frontend
