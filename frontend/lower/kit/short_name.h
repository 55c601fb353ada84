#pragma once
#include <string>
#include <vector>

namespace kelv::frontend {

// "a".."z", "A".."Z": the digits of short names.
extern const std::string shortNameAlphabet;

// Counts through every string over the alphabet, shorter first, the last character
// changing fastest: "a" … "Z", "aa", "ab", … "ZZ", "aaa", …
struct ShortNameCounter {
  std::string current;
  std::vector<unsigned> digits;
};

// Advances the counter and returns its new name.
std::string makeShortName(ShortNameCounter& counter);
// The same, read in place: the counter's own text, valid until it advances again.
const std::string& advanceShortName(ShortNameCounter& counter);

}  // namespace kelv::frontend
