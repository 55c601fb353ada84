// The shared syntax check: it must find a file kelvar wrote that Node.js rejects, and leave alone
// files that kelvar did not write.
#include <sys/stat.h>

#include <cstdio>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/javascript_check.h"

namespace kelv::e2e {
namespace {

class JavaScriptCheck : public ScratchTest {};

TEST_F(JavaScriptCheck, ReportsGeneratedFilesThatNodeRejects) {
  if (nodePath().empty()) GTEST_SKIP() << "Node.js is not installed";
  write("good.js", std::string(kGeneratedHeader) + "0.9.2\n\n!function(){}();");
  write("other.js", "not JavaScript at all {");  // not written by kelvar: not checked
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  write("sub/bad.js", std::string(kGeneratedHeader) + "0.9.2\n\n!function(){if(x)else}();");
  const std::string problems = generatedFilesProblems(nodePath(), dir);
  EXPECT_EQ(problems.rfind(path("sub/bad.js") + ": ", 0), 0u) << problems;
  EXPECT_NE(problems.find("SyntaxError"), std::string::npos) << problems;
  EXPECT_EQ(problems.find("good.js"), std::string::npos) << problems;
  EXPECT_EQ(problems.find("other.js"), std::string::npos) << problems;
  EXPECT_EQ(javaScriptTextProblem(nodePath(), "var a=1;"), "");
  EXPECT_NE(javaScriptTextProblem(nodePath(), "var =1;"), "");
  std::remove(path("sub/bad.js").c_str());  // the tear-down checks the folder as well
}

}  // namespace
}  // namespace kelv::e2e
