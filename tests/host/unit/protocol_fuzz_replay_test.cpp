// Replays the protocol fuzzer's seeds and every input it ever found at
// fault (tests/host/fuzz/regressions): each must run to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol_input.h"

namespace luahelm::fuzz {
namespace {

// Collects the regular files directly in the folder, without descending into subfolders. Names
// that begin with a dot are left out. directory_iterator throws on a missing folder, so both
// folders must exist even when one holds no inputs.
std::vector<std::filesystem::path> inputsIn(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(HOST_FUZZ_DIR) + "/" + folder))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  // Directory order is unspecified; sorting makes runs replay the inputs in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ProtocolFuzzReplay, SeedsAndFoundInputsRunToTheEnd) {
  const auto seeds = inputsIn("seeds");
  const auto found = inputsIn("regressions");
  // Without this check an empty seeds folder would pass with nothing replayed. The regressions
  // folder may be empty.
  ASSERT_FALSE(seeds.empty());
  for (const auto* list : {&seeds, &found}) {
    for (const auto& file : *list) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(file.filename().string());
      runProtocolInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
  }
}

}  // namespace
}  // namespace luahelm::fuzz
