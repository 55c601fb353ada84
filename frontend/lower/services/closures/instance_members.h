#pragma once

namespace kelv::parser {
struct Identifier;
}

namespace kelv::frontend {

// A reference to an instance field or method written without `this.`.
bool refersToInstanceMember(const parser::Identifier& identifier);

}  // namespace kelv::frontend
