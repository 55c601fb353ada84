#include "tests/filetest/unified_diff.h"

#include <algorithm>

namespace kelv::filetest {

namespace {

enum class Op { Same, Removed, Added };

struct Step {
  Op op;
  std::size_t a;  // lines of `expected` before this step
  std::size_t b;  // lines of `actual` before this step
};

// Beyond this many cells the table would be too large; the script then removes all and adds all.
constexpr std::size_t kMostCells = 1u << 22;

// One shortest edit script through the longest common subsequence, removals before additions. The common
// head and tail are matched first, so that a long output with one change stays cheap.
std::vector<Step> editScript(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t n = a.size() - tail, m = b.size() - tail;
  const bool table = (n - head + 1) * (m - head + 1) <= kMostCells;
  // common[i][j]: the longest common subsequence of a[head + i .. n) and b[head + j .. m).
  std::vector<std::vector<std::size_t>> common;
  if (table) {
    common.assign(n - head + 1, std::vector<std::size_t>(m - head + 1, 0));
    for (std::size_t i = n - head; i-- > 0;) {
      for (std::size_t j = m - head; j-- > 0;) {
        common[i][j] =
            a[head + i] == b[head + j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
      }
    }
  }
  std::vector<Step> steps;
  std::size_t i = 0, j = 0;
  for (; i < head; ++i, ++j) steps.push_back({Op::Same, i, j});
  while (i < n || j < m) {
    const bool bothLeft = i < n && j < m;
    if (table && bothLeft && a[i] == b[j]) {
      steps.push_back({Op::Same, i++, j++});
    } else if (i < n && (j == m || !table || common[i + 1 - head][j - head] >= common[i - head][j + 1 - head])) {
      steps.push_back({Op::Removed, i++, j});
    } else {
      steps.push_back({Op::Added, i, j++});
    }
  }
  for (; i < a.size(); ++i, ++j) steps.push_back({Op::Same, i, j});
  return steps;
}

std::string range(std::size_t before, std::size_t length) {
  const std::size_t start = length == 0 ? before : before + 1;
  return std::to_string(start) + (length == 1 ? std::string() : "," + std::to_string(length));
}

}  // namespace

std::string unifiedDiff(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                        const std::string& expectedName, const std::string& actualName, std::size_t context) {
  if (expected == actual) return std::string();
  const auto steps = editScript(expected, actual);
  std::string diff = "--- " + expectedName + "\n+++ " + actualName + "\n";
  std::vector<std::size_t> changes;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k].op != Op::Same) changes.push_back(k);
  }
  // A hunk runs from `context` lines before its first change to `context` lines after its last one, taking in
  // every change that follows within twice the context.
  for (std::size_t first = 0; first < changes.size();) {
    std::size_t last = first;
    while (last + 1 < changes.size() && changes[last + 1] - changes[last] - 1 <= 2 * context) ++last;
    const std::size_t begin = changes[first] > context ? changes[first] - context : 0;
    const std::size_t end = std::min(steps.size(), changes[last] + 1 + context);
    std::size_t removed = 0, added = 0;
    for (std::size_t k = begin; k < end; ++k) {
      if (steps[k].op != Op::Added) ++removed;
      if (steps[k].op != Op::Removed) ++added;
    }
    diff += "@@ -" + range(steps[begin].a, removed) + " +" + range(steps[begin].b, added) + " @@\n";
    for (std::size_t k = begin; k < end; ++k) {
      const Step& step = steps[k];
      if (step.op == Op::Same) diff += " " + expected[step.a] + "\n";
      if (step.op == Op::Removed) diff += "-" + expected[step.a] + "\n";
      if (step.op == Op::Added) diff += "+" + actual[step.b] + "\n";
    }
    first = last + 1;
  }
  return diff;
}

}  // namespace kelv::filetest
