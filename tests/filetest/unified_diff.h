#pragma once
#include <string>
#include <vector>

namespace kelv::filetest {

// A unified diff from `expected` to `actual` with `context` unchanged lines around each change, headed by
// "--- expectedName" and "+++ actualName"; empty where the two are equal.
std::string unifiedDiff(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                        const std::string& expectedName, const std::string& actualName, std::size_t context = 3);

}  // namespace kelv::filetest
