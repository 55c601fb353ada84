// Times the link steps (file kinds, module map and merge, class map, default constructors,
// method owners) over one module file of repeated module blocks, for doubling block counts
// (<i> stands for the block's number).
// Usage: link_bench [sizes per shape] [shape number, from 1; all when absent]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/file_types.h"
#include "frontend/link/linker.h"
#include "frontend/link/module_map_builder.h"
#include "parser/ast/nodes.h"
#include "parser/parse.h"

namespace {

using kelv::frontend::Programs;

struct Shape {
  const char* name;
  int firstSize;
  std::function<std::string(int)> block;  // the i-th block of the file
};

const Shape kShapes[] = {
    {"module M { class C<i> { } }", 100, [](int i) { return "module M { class C" + std::to_string(i) + " { } }\n"; }},
    {"module M.N<i> { class C { } }", 125,
     [](int i) { return "module M.N" + std::to_string(i) + " { class C { } }\n"; }},
    {"module M { class C { } }", 2000, [](int) { return std::string("module M { class C { } }\n"); }},
    // Groups of one scope, which merging gives their shared overload sets.
    {"module M { void f<i>() f<i>(int) }", 100,
     [](int i) {
       const std::string f = "f" + std::to_string(i);
       return "module M { void " + f + "() { } void " + f + "(int x) { } }\n";
     }},
};

double secondsOf(const std::function<void()>& step) {
  const auto started = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

struct Figures {
  double parse = 0, kinds = 0, modules = 0, classes = 0, merge = 0, owners = 0;
  std::size_t errors = 0;
  double link() const { return kinds + modules + classes + merge + owners; }
};

// The compiler's order of link steps, each timed on its own.
Figures run(const Shape& shape, int blocks) {
  std::string source;
  for (int i = 0; i < blocks; ++i) source += shape.block(i);
  Figures figures;
  Programs programs;
  figures.parse = secondsOf([&] {
    programs.push_back(kelv::parser::parse(source, "modules.kelv", 0));
    programs.push_back(kelv::parser::parse("main();", "main.kelv", 0));
  });
  kelv::common::ErrorReporter diagnostics;
  auto fileTypes = kelv::frontend::IFileTypes::create(false);
  kelv::frontend::ModuleMapBuilder builder(diagnostics);
  figures.kinds = secondsOf([&] { fileTypes->compute(diagnostics, programs); });
  figures.modules = secondsOf([&] {
    for (auto& program : programs) {
      if (fileTypes->getFileType(*program) == kelv::frontend::FileType::Module) builder.addModuleFile(*program);
    }
  });
  figures.classes = secondsOf([&] {
    if (auto* main = fileTypes->getMainFile()) builder.registerClassesInScope(*main->symbolTable);
    builder.attachClassMap(programs);
    kelv::frontend::insertDefaultConstructors(programs);
  });
  figures.merge = secondsOf([&] { builder.mergeModuleScopes(); });
  figures.owners = secondsOf([&] { kelv::frontend::annotateMethodOwners(programs); });
  figures.errors = diagnostics.errors.size();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int sizes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  std::printf("%-36s %8s %9s %9s %9s %9s %9s %9s %9s %12s\n", "shape", "blocks", "parse_ms", "kinds_ms", "modules_ms",
              "classes_ms", "merge_ms", "owners_ms", "link_ms", "link_us/block");
  int number = 0;
  for (const Shape& shape : kShapes) {
    if (++number != only && only != 0) continue;
    for (int step = 0, blocks = shape.firstSize; step < sizes; ++step, blocks *= 2) {
      const Figures f = run(shape, blocks);
      if (f.errors != 0) std::printf("(%zu errors)\n", f.errors);
      std::printf("%-36s %8d %9.1f %9.2f %9.2f %9.2f %9.2f %9.2f %9.1f %12.2f\n", shape.name, blocks, f.parse * 1e3,
                  f.kinds * 1e3, f.modules * 1e3, f.classes * 1e3, f.merge * 1e3, f.owners * 1e3, f.link() * 1e3,
                  f.link() * 1e6 / blocks);
    }
  }
  return 0;
}
