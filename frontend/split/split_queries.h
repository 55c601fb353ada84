#pragma once

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class ModifiersResolver;

// Whether evaluating the expression a second time gives the same value without other effects:
// names of non-properties, literals, `this`, and dotted accesses to fields of such objects.
bool isSafeToEvaluateTwice(parser::Node* expression, const ModifiersResolver& modifiers);

}  // namespace kelv::frontend
