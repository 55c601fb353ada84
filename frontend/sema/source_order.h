#pragma once
namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

// Both nodes come from the same source file; two nodes without location count as one file.
bool inSameFile(const parser::Node* a, const parser::Node* b);
// The use starts before the declaration in one file; nodes without location are never early.
bool usedBefore(const parser::Node& use, const parser::Node& declaration);

}  // namespace kelv::frontend
