#pragma once
#include <optional>

namespace kelv {

// The optional value of the system: the value exists only while it is present.
template <typename T>
using Maybe = std::optional<T>;

}  // namespace kelv
