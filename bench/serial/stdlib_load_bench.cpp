// Prints the median and best time of decoding the embedded library (archive read and parent
// links, in place and from a stream) and of the whole load that every compile pays (with symbol tables).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/arena.h"
#include "parser/ast/nodes.h"
#include "parser/serial/ast_serializer.h"
#include "parser/serial/embedded_stdlib.h"
#include "parser/serial/stdlib_loader.h"

namespace {

// The trees are freed outside the timed part. Each round has an arena of its own, as each
// compilation has.
template <typename F>
void measure(const char* label, int rounds, F&& once) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    kelv::common::ArenaScope arena(nullptr);
    const auto start = std::chrono::steady_clock::now();
    auto result = once();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %.3f ms, best %.3f ms (%d rounds)\n", label, ms[ms.size() / 2], ms.front(), rounds);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelv::parser;
  if (!serial::hasEmbeddedStandardLibrary()) {
    std::printf("this build embeds no standard library\n");
    return 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const std::string archive(reinterpret_cast<const char*>(serial::kEmbeddedStdlibArchive),
                            serial::kEmbeddedStdlibArchiveSize);
  std::printf("archive: %zu bytes\n", archive.size());

  std::size_t programs = 0;
  measure("decode in place (as the loader)", rounds, [&] {
    auto result = createAstSerializer(false)->deserializeLinked(archive.data(), archive.size());
    programs = result.size();
    return result;
  });
  measure("decode from a stream", rounds, [&] {
    std::istringstream in(archive, std::ios::binary);
    auto serializer = createAstSerializer(false);
    auto result = deserializeWithTimings(*serializer, in);
    programs = result.size();
    return result;
  });
  measure("whole load (with symbol tables)", rounds, [&] { return serial::loadStandardLibrary(); });
  std::printf("programs: %zu\n", programs);
  return 0;
}
