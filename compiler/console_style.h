#pragma once
#include <cstdint>
#include <memory>
#include <ostream>

namespace kelv {

// Colours between pieces of console text. Colour codes reach only a terminal:
// redirected output stays plain text.
class ConsoleStyle {
 public:
  enum Color : std::uint32_t { Black = 0, Green = 1, Yellow = 2, Red = 3, Default = 4, White = 5 };

  virtual ~ConsoleStyle() = default;
  virtual void prepare() = 0;
  virtual void setForeground(Color color) = 0;
  virtual void setBackground(Color color) = 0;
  virtual void reset() = 0;

  // A style for the stream; fd tells whether it is a terminal.
  static std::unique_ptr<ConsoleStyle> create(std::ostream& out, int fd);
};

}  // namespace kelv
