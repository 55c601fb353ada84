// Parses a generated source of about 100,000 lines and reports lines per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "parser/parse.h"

namespace {

// One module of classes with fields, constructors, generic methods, loops, casts and calls:
// lines are counted as they are written.
std::string generateSource(int targetLines) {
  // The target is checked only before a module or a class starts, so the text runs past it to
  // finish what is open. A class is 48 lines and a full module 1 + 20 * 48 + 1 = 962, so a target
  // of 100,000 gives 104 modules and 100,048 lines.
  std::string out;
  int lines = 0;
  for (int module = 0; lines < targetLines; ++module) {
    out += "module App.Part" + std::to_string(module) + " {\n";
    ++lines;
    // Class names start again at Widget0 in each module; the module's number keeps them apart.
    for (int c = 0; c < 20 && lines < targetLines; ++c) {
      const std::string name = "Widget" + std::to_string(c);
      // An offset rather than an iterator, since appending can move the string's storage.
      const std::size_t before = out.size();
      // The text only has to parse: names such as Base and IDisposable are declared nowhere in it.
      out +=
          "  /* A widget with a few members. */\n"
          "  public class " +
          name +
          "<T> : Base, IDisposable where T : Comparable<T> {\n"
          "    private int count = 0;\n"
          "    private string? label;\n"
          "    static List<T> items = new List<T>();\n"
          "    " +
          name +
          "(int count, string label) {\n"
          "      this.count = count;\n"
          "      this.label = label;\n"
          "    }\n"
          "    public int total(int[] values, bool strict) {\n"
          "      int sum = 0;\n"
          "      for (int i = 0; i < values.length; i++) {\n"
          "        if (strict && values[i] < 0) {\n"
          "          throw new ArgumentException(\"negative value at \" + i);\n"
          "        } else if (values[i] % 2 == 0) {\n"
          "          sum += values[i] * 2;\n"
          "        } else {\n"
          "          sum = sum + (values[i] << 1) - 1;\n"
          "        }\n"
          "      }\n"
          "      return sum;\n"
          "    }\n"
          "    public U convert<U>(T value, function(T) map) {\n"
          "      var result = (U) map(value);\n"
          "      foreach (T item in items) {\n"
          "        if (item == value) continue;\n"
          "        result = item.compareTo(value) > 0 ? result : (U) item;\n"
          "      }\n"
          "      return result;\n"
          "    }\n"
          "    void describe() {\n"
          "      switch (count) {\n"
          "        case 0: label = 'none'; break;\n"
          "        case 1: label = \"one\"; break;\n"
          "        default: label = count.toString();\n"
          "      }\n"
          "      try {\n"
          "        Console.log(label ?? \"?\", [1, 2, 3], {x: 1, y: 2});\n"
          "      } catch (Exception e) {\n"
          "        Console.error(e.message);\n"
          "      } finally {\n"
          "        count--;\n"
          "      }\n"
          "      while (count > 0 && !done(count)) count -= 1;\n"
          "      double ratio = count / 3.5e2 + 0x1F - 017;\n"
          "      var handler = function (a, b) { return a + b; };\n"
          "    }\n"
          "  }\n";
      // Counts only the class just added; scanning the whole text each time would make generation
      // quadratic.
      lines += static_cast<int>(std::count(out.begin() + static_cast<long>(before), out.end(), '\n'));
    }
    out += "}\n";
    ++lines;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string source = generateSource(100000);
  // Counted from the text itself, because the generator overshoots its target.
  const long lines = static_cast<long>(std::count(source.begin(), source.end(), '\n'));
  double best = 1e100;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    // The tree lives until the end of the loop body, after the time has been taken, so freeing it
    // is not measured.
    auto program = kelv::parser::parse(source, "bench.kelv", kelv::parser::NoSymbolTablesOption);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The fastest run is the one least disturbed by other work on the machine.
    best = std::min(best, seconds);
    // An empty tree means that nothing was measured, so the program fails instead of printing a
    // rate.
    if (program->body.empty()) return 1;
  }
  // For 100,048 lines and a best time of 0.5 s, the rate is 200,096 lines/s.
  std::printf("parsed %ld lines (%zu bytes) in %.3f s: %.0f lines/s\n", lines, source.size(), best, lines / best);
  return 0;
}
