/*
 * Steps a name forward like an odometer. `digits` holds the alphabet index of each character of
 * `current`, so the two must keep equal length and change together.
 */
#include "frontend/lower/kit/short_name.h"

namespace kelv::frontend {

const std::string shortNameAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string makeShortName(ShortNameCounter& counter) { return advanceShortName(counter); }

const std::string& advanceShortName(ShortNameCounter& counter) {
  const auto base = static_cast<unsigned>(shortNameAlphabet.size());
  auto& digits = counter.digits;
  auto& name = counter.current;
  if (digits.empty()) {
    digits.push_back(0);
    name = "a";
    return name;
  }
  if (digits.back() + 1 < base) {
    name.back() = shortNameAlphabet[++digits.back()];
    return name;
  }
  // Carries leftwards: "aZ" (0, 51) wraps to 0, then raises the first digit, giving "ba". "ZZ"
  // wraps throughout to "aa" and gains an 'a' below.
  for (std::size_t i = digits.size(); i-- > 0;) {
    digits[i] = (digits[i] + 1) % base;
    name[i] = shortNameAlphabet[digits[i]];
    if (digits[i] != 0) return name;
  }
  digits.push_back(0);
  name += 'a';
  return name;
}

}  // namespace kelv::frontend
