#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace kelv::common {

struct MessageText {
  std::uint32_t code;
  const char* text;
};

// Code to message template; "@name" placeholders are filled by the reporter. The texts are
// constant data, made into a table on first use: most runs report nothing, and building the
// tables before main was a measurable part of a short run.
class LazyMessageTable {
 public:
  using Table = std::unordered_map<std::uint32_t, std::string>;
  template <std::size_t N>
  constexpr explicit LazyMessageTable(const MessageText (&texts)[N]) : texts_(texts), count_(N) {}

  const Table& table() const;
  operator const Table&() const { return table(); }  // NOLINT: reads as the table it stands for
  const std::string& at(std::uint32_t code) const { return table().at(code); }
  std::size_t count(std::uint32_t code) const { return table().count(code); }
  std::size_t size() const { return table().size(); }

 private:
  const MessageText* texts_;
  std::size_t count_;
  mutable std::unique_ptr<Table> table_;
};

extern const LazyMessageTable errorMessages;
extern const LazyMessageTable warningMessages;

}  // namespace kelv::common
