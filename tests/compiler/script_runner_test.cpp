/*
 * Runs JavaScript through runScript and compares the captured stdout and stderr, and the returned
 * success flag, with what is expected. The scripts cover the console functions, failing scripts,
 * embedded NUL bytes and text encoding. A separate test checks how an output file reports a failed
 * write. Capturing has to start before the code under test runs, and reading a capture ends it, so
 * each further check starts a new one.
 */
#include "compiler/script_runner.h"

#include <gtest/gtest.h>

#include "compiler/output_file.h"

namespace kelv::compiler {
namespace {

class ScriptRunner : public ::testing::Test {
 protected:
  std::unique_ptr<ConsoleStyle> style = ConsoleStyle::create(std::cerr, -1);
};

TEST_F(ScriptRunner, ConsoleStreamsAndUnknownMembers) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // log and info go to stdout, warn and error to stderr. Calling an unknown console member neither
  // prints nor throws, and a failed assert prints its message to stdout without making the run
  // fail.
  const bool ok = runScript(
      "console.log('a', 1, true); console.info('i'); console.warn('w'); console.error('e', {});"
      "console.nothing('x'); console.assert(1 === 2, 'bad'); console.assert(true, 'fine');",
      *style);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, "a 1 true\ni\nAssertion failed: bad\n");
  EXPECT_EQ(err, "w\ne [object Object]\n");
}

TEST_F(ScriptRunner, ThrowingScriptFails) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runScript("throw new Error('boom');", *style));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Execution Error: Error: boom\n");
  testing::internal::CaptureStderr();
  // A script that does not parse also returns false. Just the error's name is looked for, leaving
  // the rest of the message open.
  EXPECT_FALSE(runScript("var x = ;", *style));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SyntaxError"), std::string::npos);
}

TEST_F(ScriptRunner, WholeTextRunsPastANulByte) {
  testing::internal::CaptureStdout();
  // The length is given because construction from a plain literal would stop at the NUL, after 24
  // characters. The 49 covers the first call (22), the quoted NUL with its semicolon and blanks
  // (6) and the second call (21).
  const std::string code = std::string("console.log('before'); '\0'; console.log('after');", 49);
  EXPECT_TRUE(runScript(code, *style));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "before\nafter\n");
}

// What leaves the engine is UTF-8 on every path: a pair of surrogates is one code point, a lone
// one is U+FFFD, as Node.js writes them.
TEST_F(ScriptRunner, ConsoleAndErrorTextsAreUtf8) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The doubled backslashes leave the escapes for the script engine to decode. The two lone
  // surrogates in console.error are separate arguments, so they do not join into a pair.
  EXPECT_TRUE(
      runScript("console.log('\\ud83d\\ude00', 'x\\u00e9\\u20ac'); console.error('\\ud83d' + '!', '\\ude00');"
                "console.assert(false, '\\ud834\\udd1e'); console.log(String.fromCharCode(0xdbff, 0xdfff));",
                *style));
  // The last line is the pair dbff, dfff, which is U+10FFFF, the highest code point, in four
  // bytes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\xF0\x9F\x98\x80 x\xC3\xA9\xE2\x82\xAC\nAssertion failed: \xF0\x9D\x84\x9E\n\xF4\x8F\xBF\xBF\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\xEF\xBF\xBD! \xEF\xBF\xBD\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runScript("throw new Error('\\ud83d\\ude00');", *style));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Execution Error: Error: \xF0\x9F\x98\x80\n");
}

// A device is written in place, and its failure says why.
TEST(DriverIo, FailedWritesAreErrors) {
  testing::internal::CaptureStderr();
  // Opening /dev/full succeeds; it is writing that fails, with "No space left on device".
  auto full = openOutputFile("/dev/full");
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->write(std::string(100000, 'x')));
  // After a failed write the commit fails too, but the expected output holds the message once.
  EXPECT_FALSE(full->commit());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: Failed to open file `/dev/full' for writing. Please check if you have write access. (No space "
            "left on device)\n");
}

}  // namespace
}  // namespace kelv::compiler
