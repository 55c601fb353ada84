/*
 * Sorts the programs by what stands at their top level and picks the one that acts as the main
 * file. compute must run first: it fills the map of kinds for all programs, and only then compares
 * them to choose. The queries afterwards just read that map and the chosen pointer, both keyed on
 * program addresses, so the programs must outlive this object and stay where they are.
 */
#include "frontend/link/file_types.h"

#include <unordered_map>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

namespace {

// Modifiers can nest, so this unwraps until something else appears; the result is null when the
// innermost one holds nothing.
const parser::Node* stripModifiers(const parser::Node* node) {
  while (const auto* modifier = parser::nodeAs<parser::StatementModifier>(node)) {
    node = modifier->modified.get();
  }
  return node;
}

bool hasInitializedDeclarator(const parser::ExternalStatement& statement) {
  for (const auto& declarator : statement.declarations) {
    if (declarator && declarator->init) return true;
  }
  return false;
}

class FileTypesImpl : public IFileTypes {
 public:
  explicit FileTypesImpl(bool option) : option_(option) {}

  void compute(common::ErrorReporter& diagnostics, Programs& programs) override {
    classify(programs);
    selectMainFile(diagnostics, programs);
  }

  FileType::Value getFileType(const parser::Program& program) const override { return kinds_.at(&program); }
  parser::Program* getMainFile() const override { return mainFile_; }
  bool isMainFile(const parser::Program& program) const override { return mainFile_ == &program; }

  bool isModuleBodyStatement(const parser::Node& statement) const override {
    const parser::Node* node = stripModifiers(&statement);
    if (!node) return false;
    switch (node->nodeKind()) {
      case parser::NodeKind::EmptyStatement:
      case parser::NodeKind::ModuleDeclaration:
      case parser::NodeKind::ExternalStatement:
      case parser::NodeKind::ImportStatement:
        return true;
      default:
        return false;
    }
  }

 private:
  // The scan goes on after top-level code is found, because a later module declaration still
  // overrides it. For example, an import, an initialized external and an expression statement give
  // Main, but Module if a module declaration follows.
  static FileType::Value classifyProgram(const parser::Program& program) {
    FileType::Value kind = FileType::DeclarationsOnly;
    for (const auto& owned : program.body) {
      const parser::Node* node = stripModifiers(owned.get());
      if (!node) continue;
      switch (node->nodeKind()) {
        case parser::NodeKind::ModuleDeclaration:
          return FileType::Module;  // wherever it stands, whatever came before
        case parser::NodeKind::ExternalStatement:
          // Only the weakest kind is raised here, so an external that follows top-level code
          // cannot turn Main back into InitializedExternals.
          if (kind == FileType::DeclarationsOnly &&
              hasInitializedDeclarator(parser::nodeCast<parser::ExternalStatement>(*node))) {
            kind = FileType::InitializedExternals;
          }
          break;
        case parser::NodeKind::EmptyStatement:
        case parser::NodeKind::ImportStatement:
          break;
        default:
          kind = FileType::Main;
          break;
      }
    }
    return kind;
  }

  void classify(Programs& programs) {
    for (const auto& program : programs) kinds_[program.get()] = classifyProgram(*program);
  }

  // Programs with top-level code win (all are reported when there are several), then the
  // first file of initialized externals, then the first declarations-only file.
  void selectMainFile(common::ErrorReporter& diagnostics, Programs& programs) {
    // Holds programs of one kind at a time, the strongest seen so far. With kinds
    // DeclarationsOnly, InitializedExternals, Main, Main for A, B, C, D it becomes A, then B, then
    // C, then C and D: C is the main file and error 302 lists both.
    std::vector<parser::Program*> candidates;
    FileType::Value state = FileType::DeclarationsOnly;
    for (const auto& owned : programs) {
      parser::Program* program = owned.get();
      switch (kinds_.at(program)) {
        case FileType::Main:
          if (state != FileType::Main) candidates.clear();
          candidates.push_back(program);
          state = FileType::Main;
          break;
        case FileType::InitializedExternals:
          // Replaces a declarations-only candidate; a second file of this kind changes nothing, so
          // the first one wins.
          if (state == FileType::DeclarationsOnly) {
            candidates.assign(1, program);
            state = FileType::InitializedExternals;
          }
          break;
        case FileType::DeclarationsOnly:
          if (candidates.empty()) candidates.push_back(program);
          break;
        case FileType::Module:
          break;
      }
    }
    if (candidates.empty()) {
      // Reached when there are no programs or all are modules; mainFile_ stays null and isMainFile
      // is then false for every program.
      diagnostics.report(diag::NoMainFile, {});
      return;
    }
    // The first candidate is chosen even when several are reported, so later callers still get a
    // main file.
    mainFile_ = candidates.front();
    if (candidates.size() > 1) {
      std::vector<common::SourceLocation> locations;
      for (parser::Program* candidate : candidates) locations.push_back(candidate->getLocation());
      diagnostics.report(diag::SeveralMainFiles, locations);
    }
  }

  [[maybe_unused]] bool option_;  // kept for the compiler's option setter; changes no rule
  std::unordered_map<const parser::Program*, FileType::Value> kinds_;
  parser::Program* mainFile_ = nullptr;
};

}  // namespace

std::unique_ptr<IFileTypes> IFileTypes::create(bool option) { return std::make_unique<FileTypesImpl>(option); }

}  // namespace kelv::frontend
