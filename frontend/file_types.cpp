#include "frontend/file_types.h"

#include <unordered_map>

namespace kelv::frontend {

namespace {

// Until file kinds are classified, every program counts as declarations only and the first is the main file.
constexpr std::uint32_t kDeclarationsOnly = 3;

class FileTypesImpl : public IFileTypes {
 public:
  explicit FileTypesImpl(bool option) : option_(option) {}

  void compute(common::ErrorReporter&, Programs& programs) override {
    kinds_.clear();
    for (const auto& program : programs) kinds_[program.get()] = kDeclarationsOnly;
    mainFile_ = programs.empty() ? nullptr : programs.front().get();
  }
  std::uint32_t getFileType(const parser::Program& program) const override { return kinds_.at(&program); }
  parser::Program* getMainFile() const override { return mainFile_; }

 private:
  bool option_;
  std::unordered_map<const parser::Program*, std::uint32_t> kinds_;
  parser::Program* mainFile_ = nullptr;
};

}  // namespace

std::unique_ptr<IFileTypes> IFileTypes::create(bool option) { return std::make_unique<FileTypesImpl>(option); }

}  // namespace kelv::frontend
