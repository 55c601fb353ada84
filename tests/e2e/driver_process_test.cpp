// How the kelvar process survives its surroundings: a reader of its output that went away, and
// trees deeper than a default thread stack holds.
#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

class DriverProcess : public ScratchTest {};

TEST_F(DriverProcess, OutputReaderGoneStillCompilesAndWrites) {
  write("a.kelv", "");
  const auto ok = kelvar({"a.kelv", "-d"}, true);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_NE(readFile(path("a.kelv.js")).find("//# sourceMappingURL="), std::string::npos);
  EXPECT_NE(readFile(path("a.kelv.js.map")).find("\"version\":3"), std::string::npos);

  write("broken.kelv", "int y = ;\n");
  EXPECT_EQ(kelvar({"broken.kelv"}, true).exitCode, 1);
  EXPECT_EQ(kelvar({"-v"}, true).exitCode, 0);
}

TEST_F(DriverProcess, DeepTreeEndsWithASummary) {
  // A left-leaning chain of 200,000 additions: every tree walk recurses once per term.
  std::string source = "var x = 1";
  for (int i = 0; i < 200000; ++i) source += " + 1";
  write("deep.kelv", source + ";\n");
  const auto r = kelvar({"deep.kelv"});
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << "exit code " << r.exitCode;
  EXPECT_NE(r.out.find(") errors and ("), std::string::npos) << r.out.substr(0, 2000);
}

}  // namespace
}  // namespace kelv::e2e
