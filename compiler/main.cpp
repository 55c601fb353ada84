/*
 * The command-line driver: checks the options and inputs, compiles, prints the diagnostics, then
 * either writes the JavaScript and an optional source map or runs the result. The run function
 * goes through these stages in order and returns the exit code at the first one that fails. Output
 * files are opened before the compile, so an unwritable target is found early, but they are
 * committed only after it succeeded. The main function turns exceptions into a message and exit
 * code 1.
 */
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "common/file_system.h"
#include "common/large_stack.h"
#include "common/string_utils.h"
#include "compiler/command_line.h"
#include "compiler/compiler.h"
#include "compiler/console_style.h"
#include "compiler/console_utils.h"
#include "compiler/driver_io.h"
#include "compiler/output_file.h"
#include "compiler/script_runner.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::compiler {

namespace {

const std::string& compilingLabel() {
  static const std::string label = "Compiling:";
  return label;
}

const std::string& outputIndent() {
  // "Compiling:" is 10 characters and a space follows it, so 11 spaces put each arrow under the
  // first input path.
  static const std::string indent(compilingLabel().size() + 1, ' ');
  return indent;
}

int run(int argc, const char* const argv[]) {
  const CommandLineResult commandLine = parseCommandLine(argc, argv);
  // The parser has already settled the outcome, so its own exit code is passed on.
  if (commandLine.stop) return commandLine.exitCode;
  const DriverOptions& opts = options();
  auto style = ConsoleStyle::create(std::cout, STDOUT_FILENO);

  if (opts.inputFiles.empty()) {
    std::cerr << "No input file has been specified." << std::endl;
    return 1;
  }
  for (const auto& path : opts.inputFiles) {
    if (!common::pathExists(path) || !common::isFile(path)) {
      printInvalidInputFile(path);
      return 1;
    }
  }
  if (opts.executeMode && opts.outputPath) {
    std::cerr << "FATAL ERROR: Only one of '-e' and '-o' flags can be specified at the same time." << std::endl;
    return 1;
  }

  const std::string output = ConsoleUtils::getOutputFileName(opts.outputPath, opts.inputFiles);
  std::string map = output + ".map";
  // Nothing on disk changes before the compile has succeeded and both texts are written whole.
  std::unique_ptr<IOutputFile> javaScriptFile;
  std::unique_ptr<IOutputFile> mapFile;
  if (!opts.executeMode) {
    // Must come before the outputs are opened or the inputs read; a null map tells the check that
    // no source map is wanted.
    if (outputsOverwriteSources(output, opts.debugMode ? &map : nullptr, opts.inputFiles)) return 1;
    // From here on an early return simply drops these objects, and their destructors remove any
    // temporary file not yet committed.
    if (!(javaScriptFile = openOutputFile(output))) return 1;
    if (opts.debugMode && !(mapFile = openOutputFile(map))) return 1;
    // Only the link in the JavaScript uses the absolute path; the console lines below show the map
    // beside the output name as given.
    if (opts.debugMode) map = common::absolutePath(map);
  }

  std::vector<SourceFile> files;
  if (!readInputFiles(opts.inputFiles, files)) return 1;

  style->prepare();
  std::cout << std::flush;
  style->setForeground(ConsoleStyle::White);
  std::cout << compilingLabel() << std::flush;
  style->reset();
  std::cout << " " << common::join(std::vector<std::string>(opts.inputFiles.begin(), opts.inputFiles.end()), ", ");
  if (!opts.executeMode) {
    std::cout << "\n" << outputIndent() << "-> " << output;
    if (opts.debugMode) std::cout << "\n" << outputIndent() << "-> " << output << ".map";
  }
  std::cout << std::endl;

  std::string javaScript;
  CompileResult result;
  // Every pass, and the destruction of the trees, recurses as deep as the trees go.
  common::runOnLargeStack([&] {
    auto compiler = ICompiler::create();
    // Until the embedded library exists, compile without it rather than fail every program.
    if (!parser::serial::hasEmbeddedStandardLibrary()) compiler->disableStandardLibrary();
    // The sources are moved into the compiler, so files must not be used after this call.
    compiler->compile(result, std::move(files), javaScript, opts.debugMode);
    ICompiler::keepUntilExit(std::move(compiler));
  });

  // Printed on success too, since warnings alone do not stop the run.
  ConsoleUtils::printDiagnostics(result.diagnostics, std::cout, *style, opts.inputFiles);
  if (!result.diagnostics.errors.empty()) {
    ConsoleUtils::printSummary(std::cout, result.diagnostics, *style);
    return 1;
  }
  if (!opts.executeMode) {
    // Appended only when writing files, so an executed script never carries the link. It has to
    // happen before the write below.
    if (opts.debugMode) javaScript += "\n//# sourceMappingURL=" + common::toFileUri(map);
    const std::string mapText = opts.debugMode ? result.sourceMap.toString() : std::string();
    // Both texts are written in full before either file is committed, so a failed write of the map
    // leaves an existing regular output file as it was.
    if (!javaScriptFile->write(javaScript)) return 1;
    if (mapFile && !mapFile->write(mapText)) return 1;
    // The output goes first: commitOutputs locks the folder of the first entry and renames in this
    // order, stopping at the first failure.
    std::vector<IOutputFile*> outputs{javaScriptFile.get()};
    if (mapFile) outputs.push_back(mapFile.get());
    if (!commitOutputs(outputs)) return 1;
  }
  // Comes after the commit, so OK is not printed when the files could not be put in place, and
  // before the script, whose own output follows it.
  ConsoleUtils::printSummary(std::cout, result.diagnostics, *style);
  if (opts.executeMode) {
    auto errorStyle = ConsoleStyle::create(std::cerr, STDERR_FILENO);
    // A script that fails makes the exit code 1 even though the summary above said OK.
    if (!runScript(javaScript, *errorStyle)) return 1;
  }
  return 0;
}

}  // namespace

}  // namespace kelv::compiler

int main(int argc, char* argv[]) {
  // A reader of standard output that went away must not end the run: the compile completes, the
  // files are written and the exit code tells the outcome; the lost console text is only dropped.
  ::signal(SIGPIPE, SIG_IGN);
  try {
    return kelv::compiler::run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Pushes out pending normal output first, so that the error message comes after it on a shared
    // terminal.
    std::cout << std::flush;
    std::cerr << "FATAL ERROR: out of memory" << std::endl;
  } catch (const std::exception& error) {
    std::cout << std::flush;
    std::cerr << "FATAL ERROR: " << error.what() << std::endl;
  }
  return 1;
}
