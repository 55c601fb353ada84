#pragma once
// Sample programs through the real front end, then through the split marking, the splitter
// and the nullable lowering (each optional), then usage analysis and code generation: the
// JavaScript text, and what Node.js prints when it runs it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "frontend/lower/services/closures/closure_generator.h"
#include "frontend/lower/services/splitter/ast_splitter.h"
#include "frontend/lower/steps/nullable/nullable_transformer.h"
#include "frontend/lower/steps/reduce/expression_reducer.h"
#include "frontend/lower/steps/split_marking/marker.h"
#include "frontend/lower/steps/this_usage/transformation_marker.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"
#include "parser/serial/stdlib_loader.h"
#include "tests/frontend/lower/kit/lowering_fixture.h"
#include "tests/frontend/lower/services/splitter/tree_text.h"

namespace kelv::frontend::testing {

// kMarkAll marks the expression of every statement part of the function `test` (and nothing
// else) in place of the split marking, to show what the splitter does with a marked part.
// kReduceNoted reduces as when the reducer rides on another walk: every node of the main program
// noted, innermost first, and reduced at the end.
enum Passes : unsigned { kMark = 1, kSplit = 2, kNullable = 4, kReduce = 8, kMarkAll = 16, kReduceNoted = 32, kAll = 15 };

inline parser::FunctionDeclaration* findFunction(parser::Node& root, const std::string& name);

class PartMarker : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::ExpressionStatement& node) override {
    mark(node.expression.get());
    visitChildren(node);
  }
  void visit(parser::ReturnStatement& node) override {
    mark(node.argument.get());
    visitChildren(node);
  }
  void visit(parser::VariableDeclarator& node) override {
    mark(node.init.get());
    visitChildren(node);
  }
  void visit(parser::IfStatement& node) override {
    mark(node.test.get());
    visitChildren(node);
  }
  void visit(parser::WhileStatement& node) override {
    mark(node.test.get());
    visitChildren(node);
  }
  void visit(parser::DoWhileStatement& node) override {
    mark(node.test.get());
    visitChildren(node);
  }
  void visit(parser::ForStatement& node) override {
    mark(node.test.get());
    mark(node.update.get());
    visitChildren(node);
  }
  void visit(parser::SwitchStatement& node) override {
    mark(node.discriminant.get());
    visitChildren(node);
  }
  void visit(parser::WithStatement& node) override {
    mark(node.object.get());
    visitChildren(node);
  }
  void visit(parser::ForInStatement& node) override {
    if (auto* header = parser::nodeAs<parser::ForHeaderStatement>(node.left)) {
      mark(header->expression.get());
    }
    visitChildren(node);
  }

 private:
  static void mark(parser::Node* node) {
    if (node != nullptr) transformation_annotation::markExpression(*node);
  }
};

struct Lowering : LoweringRun {
  std::unique_ptr<IClosureGenerator> closures;

  // Front end and context; false (with the error codes kept) when the front end fails.
  bool load(const std::string& source, bool withLibrary = false) {
    if (!LoweringRun::load(source, withLibrary, FrontEndSteps::All)) return false;
    closures = createClosureGenerator(stdlib(), modifiers, *typeUtils, *helper);
    return true;
  }

  void run(unsigned passes) {
    StdlibSymbols& stdlib = *compiler->getStdlibSymbols();
    if (passes & kMarkAll) {
      if (auto* function = findFunction(main(), "test")) {
        PartMarker marker;
        function->accept(marker);
      }
    }
    MarkerRecord marked;
    if (passes & kMark) marked = runMarker(programs(), modifiers, stdlib, *utils, *helper, *closures);
    auto splitter = createAstSplitter(*helper, modifiers);
    // After the marker the passes walk only what holds their work, as the pipeline does.
    if ((passes & kSplit) && (passes & kMark)) {
      splitter->split(programs(), marked.split);
    } else if (passes & kSplit) {
      splitter->split(programs());
    }
    auto nullable = createNullableTransformer(stdlib, *helper, modifiers, *utils, *splitter);
    if ((passes & kNullable) && (passes & kMark)) {
      nullable->transform(programs(), marked.optionalOperations);
    } else if (passes & kNullable) {
      nullable->transform(programs());
    }
    if (passes & kReduce) createExpressionReducer(stdlib, *helper)->reduce(programs());
    if (passes & kReduceNoted) {
      auto reducer = createExpressionReducer(stdlib, *helper);
      reducer->noteWithin(main());
      reducer->reduceNoted(programs(), {});
    }
  }

  std::string javaScript() {
    compiler->runDce();
    return compiler->generateCode();
  }
};

// The body of the first function named `name` in the main program, after the passes.
inline std::string loweredFunction(const std::string& source, unsigned passes, const std::string& name = "test",
                                   bool withLibrary = false) {
  Lowering lowering;
  if (withLibrary && !parser::serial::hasEmbeddedStandardLibrary()) return "no library";
  if (!lowering.load(source, withLibrary)) return "front end failed: " + lowering.errors;
  lowering.run(passes);
  parser::FunctionDeclaration* function = findFunction(lowering.main(), name);
  if (function == nullptr || !function->body) return "no function " + name;
  TreeText text;
  std::string result;
  for (const auto& statement : function->body->body) result += (result.empty() ? "" : " ") + text.of(statement.get());
  return result;
}

class FunctionFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit FunctionFinder(std::string name) : name_(std::move(name)) {}
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::FunctionDeclaration& node) override {
    if (found == nullptr && node.name && node.name->name.str() == name_) found = &node;
    visitChildren(node);
  }
  parser::FunctionDeclaration* found = nullptr;

 private:
  std::string name_;
};

inline parser::FunctionDeclaration* findFunction(parser::Node& root, const std::string& name) {
  FunctionFinder finder(name);
  root.accept(finder);
  return finder.found;
}

// The expressions of the function `test` that carry the split mark after the split marking,
// in pre-order, separated by " | ".
inline std::string markedIn(const std::string& source) {
  Lowering lowering;
  if (!lowering.load(source)) return "front end failed: " + lowering.errors;
  lowering.run(kMark);
  // The function test, or without one the whole program (for field initializers).
  parser::Node* root = findFunction(lowering.main(), "test");
  if (root == nullptr) root = &lowering.main();
  TreeText text;
  std::string result;
  for (parser::Node* node : collect(*root, transformation_annotation::isExpressionMarked))
    result += (result.empty() ? "" : " | ") + text.of(node);
  return result;
}

// The constructors with a body of the tree, in order.
inline std::vector<parser::ConstructorDeclaration*> collectConstructors(parser::Node& root) {
  std::vector<parser::ConstructorDeclaration*> constructors;
  for (parser::Node* node : ofKind(root, parser::NodeKind::ConstructorDeclaration)) {
    auto* constructor = static_cast<parser::ConstructorDeclaration*>(node);
    if (constructor->body) constructors.push_back(constructor);
  }
  return constructors;
}

inline bool haveNode() { return std::system("node --version > /dev/null 2>&1") == 0; }

// What Node.js prints for the program, or the reason it printed nothing.
inline std::string runInNode(const std::string& javaScript) {
  char name[] = "/tmp/kelv-split-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "no temporary file";
  close(fd);
  const std::string path = std::string(name) + ".js";
  std::rename(name, path.c_str());
  std::ofstream(path) << javaScript;
  std::string output;
  if (FILE* pipe = popen(("node " + path + " 2>&1").c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    pclose(pipe);
  }
  std::remove(path.c_str());
  return output;
}

// The program lowered by the passes and run: what it prints.
inline std::string outputOf(const std::string& source, unsigned passes = kAll) {
  Lowering lowering;
  if (!lowering.load(source)) return "front end failed: " + lowering.errors;
  lowering.run(passes);
  return runInNode(lowering.javaScript());
}

// The generated text between the frame's openings and closings.
inline std::string bodyOf(const std::string& javaScript) {
  const std::string open = "!function(){!function(){";
  const std::string close = "}();}();";
  const auto start = javaScript.find(open);
  const auto end = javaScript.rfind(close);
  if (start == std::string::npos || end == std::string::npos || end < start) return javaScript;
  return javaScript.substr(start + open.size(), end - start - open.size());
}

inline std::string loweredBody(const std::string& source, unsigned passes = kAll) {
  Lowering lowering;
  if (!lowering.load(source)) return "front end failed: " + lowering.errors;
  lowering.run(passes);
  return bodyOf(lowering.javaScript());
}

}  // namespace kelv::frontend::testing
