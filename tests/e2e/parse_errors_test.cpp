// Syntax errors that a file test cannot hold readably; the others are cases under tests/files/parse.
#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

class ParseErrors : public ScratchTest {};

TEST_F(ParseErrors, BytesThatAreNotUtf8) {
  // A lone 0xFF byte, which an editor would not keep in a source file.
  write("input.kelv", "x = \"\xff\";\n");
  const auto r = kelvar({"input.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Parse Error: Invalid file encoding. 'UTF-8' is expected (" + path("input.kelv") +
                       ")\n  FAILED    (1) errors and (0) warnings\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace kelv::e2e
