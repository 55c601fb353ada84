// Stack use per nesting level of the parse and of every recursive pass over the tree, for the
// deepest program of each shape that the parser accepts. Build it with the sanitizers
// (-DKELV_SANITIZE=ON -DKELV_BENCH=ON) to see the figures that the nesting bound is chosen for.
// Each step runs on a fresh thread whose stack is a new mapping: the pages it touched tell how
// deep it went.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/large_stack.h"
#include "parser/ast/visitor.h"
#include "parser/build_symbol_table.h"
#include "parser/parse.h"
#include "parser/parser.h"
#include "parser/serial/ast_serializer.h"

namespace {

using kelv::parser::Program;

// Reserving the exact final length first keeps deep inputs from being copied again as they grow;
// zero times gives an empty string.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The number given to make is a repetition count, not a nesting depth: how many levels one
// repetition costs is up to the parser, so each shape's limit is searched for separately.
struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

// Built once, on the first call. Every entry must also give a valid program for a count of 0,
// because the search takes that count as accepted. For a count of 2, the cast shape gives "y =
// (a)(a)x;".
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"1+1+...", [](std::size_t n) { return "int a = 1" + repeat("+1", n) + ";"; }},
      {"a.b.b...", [](std::size_t n) { return "x = a" + repeat(".b", n) + ";"; }},
      {"f()()...", [](std::size_t n) { return "f" + repeat("()", n) + ";"; }},
      {"a[0][0]...", [](std::size_t n) { return "x = a" + repeat("[0]", n) + ";"; }},
      {"else if", [](std::size_t n) { return "if (a) x;" + repeat(" else if (a) x;", n); }},
      {"(((x)))", [](std::size_t n) { return "x = " + repeat("(", n) + "1" + repeat(")", n) + ";"; }},
      {"{{{}}}", [](std::size_t n) { return repeat("{", n) + repeat("}", n); }},
      {"try/catch", [](std::size_t n) { return repeat("try { } catch (e) { ", n) + repeat("}", n); }},
      {"function(){", [](std::size_t n) { return repeat("var f = function () { ", n) + repeat("};", n); }},
      {"f<T>(function(){", [](std::size_t n) { return repeat("f<T>(function () { ", n) + "x;" + repeat(" });", n); }},
      {"(a)(a)x cast", [](std::size_t n) { return "y = " + repeat("(a)", n) + "x;"; }},
      {"List<List<", [](std::size_t n) { return "List" + repeat("<List", n) + repeat(">", n) + " x;"; }},
      {"int[]?[]?", [](std::size_t n) { return "int" + repeat("[]?", n) + " x;"; }},
      {"module a.b.c", [](std::size_t n) { return "module a" + repeat(".b", n) + " { }"; }},
      {"public public", [](std::size_t n) { return repeat("public ", n) + "int x;"; }},
      {"x ? y : x ?", [](std::size_t n) { return "z = " + repeat("x ? y : ", n) + "x;"; }},
  };
  return all;
}

// Runs `body` on a thread whose stack is a fresh mapping and answers the bytes of it touched.
std::size_t stackUsed(const std::function<void()>& body) {
  const std::size_t size = kelv::common::kCompileStackBytes;
  // Pages of an anonymous mapping become resident only when touched, which is what makes the later
  // count possible. MAP_NORESERVE avoids reserving swap for the whole size, of which little may be
  // used.
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // A failed mapping shows up as a figure of 0, and the body has not run.
  if (stack == MAP_FAILED) return 0;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, size);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create wants, so
  // the body travels through the void pointer. An exception must not leave the body, as it would
  // end the process.
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
  // The join keeps the body's captured references valid, and it must come before the pages are
  // examined or unmapped.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(size / page);
  // Fills one byte per page, whose lowest bit says whether the page is resident.
  mincore(stack, size, resident.data());
  // The stack grows down from the end of the mapping, so the first resident page from the low end
  // marks the deepest point reached.
  const auto lowest = std::find_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
  // Counts whole pages from that point to the top, including what thread start-up itself used.
  // With 16 pages of 4096 bytes and the first resident one at index 12, the answer is 4 * 4096 =
  // 16384.
  const std::size_t used = static_cast<std::size_t>(resident.end() - lowest) * page;
  munmap(stack, size);
  return used;
}

bool accepted(const std::string& source) {
  bool ok = true;
  // Near the bound the parse recurses deeply, so it gets a large stack instead of the caller's.
  kelv::common::runOnLargeStack([&] {
    try {
      kelv::parser::parse(source, "deep.kelv", kelv::parser::NoSymbolTablesOption);
    } catch (const kelv::parser::ParseError&) {
      ok = false;
    }
  });
  return ok;
}

// The largest repetition count that still parses.
std::size_t deepestAccepted(const Shape& shape) {
  // Binary search in which low counts as accepted and high as rejected; neither starting end is
  // tried. With a bound of 8 and a true limit of 5, the pair goes 0,9 then 4,9 then 4,6 then 5,6,
  // and 5 is the answer. It relies on a rejected count staying rejected when it grows.
  std::size_t low = 0;
  std::size_t high = kelv::parser::Parser::kMaxNestingDepth + 1;
  while (low + 1 < high) {
    const std::size_t middle = (low + high) / 2;
    (accepted(shape.make(middle)) ? low : high) = middle;
  }
  return low;
}

// Adds nothing to the default traversal, so its figure is the cost of visiting alone.
class Walk : public kelv::parser::VisitorVisitChildrenByDefault {};

}  // namespace

int main() {
  const double levels = kelv::parser::Parser::kMaxNestingDepth;
  std::printf("nesting bound %u; bytes of stack per level of the bound, and in all at the bound (MiB)\n",
              kelv::parser::Parser::kMaxNestingDepth);
  std::printf("%-18s %6s %9s %9s %9s %9s %9s %9s %9s\n", "shape", "count", "parse", "symbols", "clone", "visit",
              "write", "destroy", "MiB max");
  for (const Shape& shape : shapes()) {
    const std::size_t count = deepestAccepted(shape);
    const std::string source = shape.make(count);
    std::unique_ptr<Program> program;
    std::unique_ptr<kelv::parser::Node> copy;
    std::vector<std::size_t> used;
    // The steps depend on their order: the parse fills the tree that the next three use, cloning
    // supplies the tree to write, and destruction comes last. The figures are pushed in the order
    // of the printed columns.
    used.push_back(
        stackUsed([&] { program = kelv::parser::parse(source, "deep.kelv", kelv::parser::NoSymbolTablesOption); }));
    // The parse skipped the symbol tables so that their stack use gets a figure of its own.
    used.push_back(stackUsed([&] { kelv::parser::buildSymbolTable(*program); }));
    used.push_back(stackUsed([&] { copy = program->clone(); }));
    used.push_back(stackUsed([&] {
      Walk walk;
      program->accept(walk);
    }));
    used.push_back(stackUsed([&] {
      std::vector<std::unique_ptr<Program>> programs;
      // The serializer takes a list of programs, while the clone is held as a plain node; the cast
      // relies on cloning a program giving a program.
      programs.push_back(std::unique_ptr<Program>(static_cast<Program*>(copy.release())));
      std::ostringstream out;
      // Caught here because the exception would otherwise leave the thread's function; the pages
      // touched up to then still count.
      try {
        kelv::parser::createAstSerializer(false)->serialize(programs, out);
      } catch (const std::exception&) {
      }
      // Takes the tree back before the list goes out of scope, or its recursive destruction would
      // be counted as part of writing.
      copy = std::move(programs.front());
    }));
    used.push_back(stackUsed([&] { program.reset(); }));
    copy.reset();
    std::printf("%-18s %6zu", shape.name, count);
    // Divides by the bound, not by this shape's count, so a shape that stops at a lower count is
    // still spread over the full bound.
    for (std::size_t bytes : used) std::printf(" %9.0f", static_cast<double>(bytes) / levels);
    std::printf(" %9.1f\n", static_cast<double>(*std::max_element(used.begin(), used.end())) / (1 << 20));
  }
  return 0;
}
