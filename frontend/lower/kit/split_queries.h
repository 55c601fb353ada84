#pragma once
#include <vector>

namespace kelv::parser {
struct Node;
}
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class ModifiersResolver;

// Whether evaluating the expression a second time gives the same value without other effects:
// names of non-properties, literals, `this`, and dotted accesses to fields of such objects.
bool isSafeToEvaluateTwice(parser::Node* expression, const ModifiersResolver& modifiers);

// A name of a non-property, a literal, `this` or `this.<field>`: evaluating it again later in the
// same statement gives the same value, it cannot throw, and nothing is read through a null.
bool isStableOperand(parser::Node* expression, const ModifiersResolver& modifiers);

// A value that cannot throw and writes nothing: stable operands, and arithmetic, comparisons and
// logic on primitive values built from them. It may be evaluated later than where it stands.
bool isInertValue(parser::Node* expression, const ModifiersResolver& modifiers);

// A value whose evaluation writes nothing, though it may throw: inert values, casts, reads of
// fields and array elements, and primitive operations on such values. No call, no write.
bool writesNothing(parser::Node* expression, const ModifiersResolver& modifiers);

// Makes a copy of an assignment's target read its value: a property, which names both its
// accessors there, then names its getter.
void readThroughGetter(parser::Node& copy);

// The parameters that an assignment or an update under the node writes, each once (nested
// functions included).
std::vector<const symbol_table::Symbol*> parametersWrittenIn(parser::Node& node);

}  // namespace kelv::frontend
