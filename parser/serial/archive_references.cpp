/*
 * Packs the reference outcomes into one array of words and reads them back as views into those
 * words, so the words must outlive what readReferences returns. A mismatch gives an empty result,
 * never an exception.
 */
#include "parser/serial/archive_references.h"

namespace kelv::parser {

namespace {

// An FNV-1a style fold over whole words instead of bytes.
std::uint32_t checkWord(const std::uint32_t* words, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= words[i];
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::vector<std::uint32_t> layOutReferences(const std::vector<RecordedReferences>& programs,
                                            std::size_t archiveSize) {
  // Word 0 is reserved here and filled last, once the words it covers are complete.
  std::vector<std::uint32_t> words{0, static_cast<std::uint32_t>(archiveSize),
                                   static_cast<std::uint32_t>(programs.size())};
  for (const auto& program : programs) {
    // A program with 5 references, of which ordinals 1 and 4 are unresolved, becomes 5, 2, 1, 4.
    words.push_back(program.count);
    words.push_back(static_cast<std::uint32_t>(program.unresolved.size()));
    words.insert(words.end(), program.unresolved.begin(), program.unresolved.end());
  }
  words[0] = checkWord(words.data() + 1, words.size() - 1);
  return words;
}

std::vector<KnownReferences> readReferences(const std::uint32_t* words, std::size_t size, std::size_t archiveSize,
                                            std::size_t programCount) {
  if (!words || size < 3 || words[0] != checkWord(words + 1, size - 1) ||
      words[1] != static_cast<std::uint32_t>(archiveSize) || words[2] != programCount) {
    return {};
  }
  std::vector<KnownReferences> programs;
  programs.reserve(programCount);
  std::size_t at = 3;
  for (std::size_t i = 0; i < programCount; ++i) {
    // Subtracting from the size, which the position never exceeds, cannot overflow as adding an
    // unchecked count could.
    if (size - at < 2 || size - at - 2 < words[at + 1]) return {};
    programs.push_back({words[at], words + at + 2, words[at + 1]});
    at += 2 + words[at + 1];
  }
  if (at != size) return {};
  return programs;
}

}  // namespace kelv::parser
