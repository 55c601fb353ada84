/*
 * Colours console text by writing ANSI escape sequences to a stream. Each setter maps its colour
 * to a code and passes it to write(), which sends nothing unless the descriptor given at creation
 * was a terminal. The style holds only a reference, so the stream must outlive it.
 */
#include "compiler/console_style.h"

#include <unistd.h>

namespace kelv {

namespace {

// Nearest ANSI colours; Default and a Black background are the terminal's own colours,
// so that a reset leaves the terminal as the user had it.
int foregroundCode(ConsoleStyle::Color color) {
  switch (color) {
    case ConsoleStyle::Black:
      return 30;
    case ConsoleStyle::Green:
      return 32;
    case ConsoleStyle::Yellow:
      return 33;
    case ConsoleStyle::Red:
      return 91;
    case ConsoleStyle::White:
      return 97;
    default:
      return 39;
  }
}

// Red gives 101 where the foreground gives 91, but Black gives 49, the code reset() relies on.
int backgroundCode(ConsoleStyle::Color color) {
  switch (color) {
    case ConsoleStyle::Black:
      return 49;
    case ConsoleStyle::Green:
      return 42;
    case ConsoleStyle::Yellow:
      return 43;
    case ConsoleStyle::Red:
      return 101;
    case ConsoleStyle::White:
      return 107;
    default:
      return 47;
  }
}

class ConsoleStyleImpl : public ConsoleStyle {
 public:
  ConsoleStyleImpl(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

  void prepare() override {}
  void setForeground(Color color) override { write(foregroundCode(color)); }
  void setBackground(Color color) override { write(backgroundCode(color)); }
  void reset() override {
    setBackground(Black);
    setForeground(Default);
  }

 private:
  void write(int code) {
    if (!terminal_) return;
    // Flushed at once, so that the change takes effect before text sent to the terminal through
    // another stream.
    out_ << "\x1b[" << code << 'm' << std::flush;
  }

  std::ostream& out_;
  bool terminal_;
};

}  // namespace

std::unique_ptr<ConsoleStyle> ConsoleStyle::create(std::ostream& out, int fd) {
  // isatty gives 0 for a file, a pipe or an invalid descriptor, which turns colours off.
  return std::make_unique<ConsoleStyleImpl>(out, ::isatty(fd) == 1);
}

}  // namespace kelv
