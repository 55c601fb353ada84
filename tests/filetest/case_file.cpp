/*
 * Turns the text of a case into a CaseFile, and Expectations back into comment lines.
 * parseCaseFile divides the text at the first section header: the leading comments before it give
 * the flags and the pending reason, the text before it is kept as the program, and the lines from
 * it on go to readExpectations. withExpectations goes the other way through compileSection and
 * runSection. Reading and writing share the marker constants below, so a changed marker changes
 * both and no longer matches cases already written.
 */
#include "tests/filetest/case_file.h"

#include <cctype>
#include <sstream>

namespace kelv::filetest {

namespace {

const char kSectionOpen[] = "// ---- ";
const char kSectionClose[] = " ----";
const char kCompile[] = "compile";
const char kRun[] = "run";
const char kLinePrefix[] = "// ";

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string sectionHeader(const char* name, int exitCode) {
  return std::string(kSectionOpen) + name + ": exit " + std::to_string(exitCode) + kSectionClose;
}

// "// ---- NAME: exit N ----" gives NAME and N; false for any other line.
bool parseSectionHeader(const std::string& line, std::string& name, int& exitCode) {
  const std::string open = kSectionOpen, close = kSectionClose, exit = ": exit ";
  // The length test keeps the two markers from sharing characters. "// ---- ----" has 12, starts
  // with the 8 of the opening and ends with the 5 of the closing, so the length of the inner text
  // would wrap below zero.
  if (line.size() < open.size() + close.size() || !startsWith(line, open) || !endsWith(line, close)) return false;
  const std::string inner = line.substr(open.size(), line.size() - open.size() - close.size());
  const auto colon = inner.find(exit);
  if (colon == std::string::npos) return false;
  const std::string number = inner.substr(colon + exit.size());
  // One to three digits keep std::stoi in range, 0 to 999; a sign is no digit and is refused
  // below.
  if (number.empty() || number.size() > 3) return false;
  for (char c : number) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  // The results are set after the last check, so a refused line leaves the caller's variables as
  // they were.
  name = inner.substr(0, colon);
  exitCode = std::stoi(number);
  return true;
}

// `// KEY: value` among the leading comments; false where the line is prose.
bool parseDirective(const std::string& line, const std::string& key, std::string& value) {
  const std::string prefix = "// " + key + ":";
  if (!startsWith(line, prefix)) return false;
  // A key with nothing but spaces after it gives an empty value and still counts as found, which
  // lets readHeader refuse a pending line without a reason.
  const auto first = line.find_first_not_of(' ', prefix.size());
  value = first == std::string::npos ? std::string() : line.substr(first);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return true;
}

std::vector<std::string> splitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

void readHeader(const std::vector<std::string>& lines, std::size_t end, CaseFile& file) {
  // A blank line or code ends the header, so a directive further down is plain program text.
  // Repeated flags lines add up, while the last pending line wins.
  for (std::size_t i = 0; i < end && startsWith(lines[i], "//"); ++i) {
    std::string value;
    if (parseDirective(lines[i], "flags", value)) {
      for (auto& word : splitWords(value)) file.flags.push_back(word);
    } else if (parseDirective(lines[i], "pending", value)) {
      if (value.empty()) throw CaseError("line " + std::to_string(i + 1) + ": `// pending:' needs a reason");
      file.pending = value;
    }
  }
}

void readExpectations(const std::vector<std::string>& lines, std::size_t begin, CaseFile& file) {
  Expectations& expected = file.expected;
  // Holds the state of the reading: null before any section, then compileLines, then runLines. The
  // caller passes the index of a section header as `begin`, so the pointer is set, or an error
  // thrown, before a line is stored through it.
  std::vector<std::string>* section = nullptr;
  std::size_t end = lines.size();
  while (end > begin && lines[end - 1].empty()) --end;
  for (std::size_t i = begin; i < end; ++i) {
    const std::string& line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    std::string name;
    int exitCode = 0;
    if (parseSectionHeader(line, name, exitCode)) {
      if (name == kCompile && section == nullptr) {
        expected.compileExit = exitCode;
        section = &expected.compileLines;
      } else if (name == kRun && section == &expected.compileLines) {
        expected.runExit = exitCode;
        section = &expected.runLines;
        expected.ran = true;
      } else {
        throw CaseError(where + "expected the sections `compile', then optionally `run', once each");
      }
    } else if (line == "//") {
      section->push_back(std::string());
    } else if (startsWith(line, kLinePrefix)) {
      // sizeof counts the terminating zero, so this cuts 3 characters and keeps further spaces:
      // "//   last" gives "  last".
      section->push_back(line.substr(sizeof kLinePrefix - 1));
    } else {
      throw CaseError(where + "the expectations must end the file, each line starting with \"// \"");
    }
  }
  if (expected.compileExit == 0) expected.ran = true;
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\n" leaves start at the size and ends the loop with one line, while "a\n\n" gives "a" and an
  // empty line.
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

CaseFile parseCaseFile(const std::string& text) {
  CaseFile file;
  const auto lines = splitLines(text);
  std::size_t begin = 0;
  std::string name;
  int exitCode = 0;
  while (begin < lines.size() && !parseSectionHeader(lines[begin], name, exitCode)) ++begin;
  readHeader(lines, begin, file);
  // The program keeps its own bytes: everything before the first section line.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < begin; ++i) offset += lines[i].size() + 1;
  // offset counts a newline for each line, one too many when the text ends without one: "x" gives
  // 2 for a size of 1, so it is capped.
  file.program = text.substr(0, std::min(offset, text.size()));
  if (begin == lines.size()) return file;
  file.hasExpectations = true;
  readExpectations(lines, begin, file);
  return file;
}

std::vector<std::string> compileSection(const Expectations& expectations) {
  std::vector<std::string> section{sectionHeader(kCompile, expectations.compileExit)};
  for (const auto& line : expectations.compileLines) section.push_back(line.empty() ? "//" : kLinePrefix + line);
  return section;
}

std::vector<std::string> runSection(const Expectations& expectations) {
  if (!expectations.ran || (expectations.runExit == 0 && expectations.runLines.empty())) return {};
  std::vector<std::string> section{sectionHeader(kRun, expectations.runExit)};
  for (const auto& line : expectations.runLines) section.push_back(line.empty() ? "//" : kLinePrefix + line);
  return section;
}

std::string withExpectations(const std::string& program, const Expectations& expectations) {
  std::string text = program;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (!text.empty()) text += "\n\n";
  for (const auto& line : compileSection(expectations)) text += line + "\n";
  for (const auto& line : runSection(expectations)) text += line + "\n";
  return text;
}

}  // namespace kelv::filetest
