/*
 * Checks the path helpers in two groups. The first works on strings alone: names, extensions,
 * joining, file URIs and full paths. The second runs against real files, links and a pipe, in a
 * temporary folder that the fixture creates before each test and deletes after it.
 */
#include "common/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace kelv::common {
namespace {

TEST(Paths, FileNameAndExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
  };
  // The extension runs from the last dot of the whole path, even across a slash, so "/x.d/file"
  // yields ".d/file". A leading dot starts no extension, one trailing slash is dropped from the
  // name, and a backslash is an ordinary character.
  const Case cases[] = {
      {"/a/b.kelv", "b.kelv", ".kelv"},
      {"/a/", "a", ""},
      {"b.kelv", "b.kelv", ".kelv"},
      {"", "", ""},
      {"/", "", ""},
      {".hidden", ".hidden", ""},
      {"a.b.c", "a.b.c", ".c"},
      {"/x.d/file", "file", ".d/file"},
      {"a\\b.kelv", "a\\b.kelv", ".kelv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileName(c.path), c.name) << c.path;
    EXPECT_EQ(fileExtension(c.path), c.extension) << c.path;
  }
}

TEST(Paths, JoinAndUri) {
  EXPECT_EQ(joinPath("/a", "b"), "/a/b");
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(joinPath("", "b"), "b");
  EXPECT_EQ(toFileUri("/p/app.kelv.js.map"), "file:///p/app.kelv.js.map");
  // What a URI path cannot hold is percent-encoded, so consumers read the same path back.
  EXPECT_EQ(toFileUri("/my dir/#1%/a?b.kelv"), "file:///my%20dir/%231%25/a%3Fb.kelv");
  EXPECT_EQ(toFileUri("/d/\xc3\xa9\\x.kelv"), "file:///d/%C3%A9%5Cx.kelv");
  // A relative path gets a leading slash, so it gives the same URI as "/rel/a.kelv" would.
  EXPECT_EQ(toFileUri("rel/a.kelv"), "file:///rel/a.kelv");
}

TEST(Paths, FullPathIsLexical) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  EXPECT_EQ(getFullPath("/a/./b/../c"), "/a/c");
  EXPECT_EQ(getFullPath("/.."), "/");
  // When the tests run from the root folder, here is dropped so that the expected path does not
  // begin with two slashes.
  EXPECT_EQ(getFullPath("x.kelv"), (here == "/" ? "" : here) + "/x.kelv");
  EXPECT_EQ(getFullPath("a\\b"), (here == "/" ? "" : here) + "/a\\b");
  // A path that names a folder by its form keeps saying so.
  EXPECT_EQ(getFullPath("/a/b/"), "/a/b/");
  EXPECT_EQ(getFullPath("/a/b/."), "/a/b/");
  EXPECT_EQ(getFullPath("/a/b/.."), "/a/");
  EXPECT_EQ(getFullPath("/a//"), "/a/");
  EXPECT_EQ(getFullPath("/./"), "/");
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kelv-fs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // rm removes links without following them, so the link that leads back to this folder does no
  // harm.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(FileSystemTest, KindsOfPaths) {
  const std::string file = dir_ + "/f.kelv";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // queried.
  std::ofstream(file) << "x";
  const std::string fifo = dir_ + "/pipe";
  // A pipe exists but is neither a regular file nor a folder, which separates pathExists from the
  // other two.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(isFile(file));
  EXPECT_FALSE(isDirectory(file));
  EXPECT_TRUE(isDirectory(dir_));
  EXPECT_TRUE(pathExists(fifo));
  EXPECT_FALSE(isFile(fifo));
  EXPECT_FALSE(isDirectory(fifo));
  EXPECT_FALSE(pathExists(dir_ + "/missing"));
  EXPECT_FALSE(pathExists(""));
}

TEST_F(FileSystemTest, ListingIsSortedAndFailsOnNonDirectories) {
  for (const char* name : {"b", "a", "C"}) std::ofstream(dir_ + "/" + name) << "";
  // Order is by byte value, so "C" (67) precedes "a" (97), and the two dot entries are part of the
  // listing.
  EXPECT_EQ(listDirectory(dir_), (std::vector<std::string>{".", "..", "C", "a", "b"}));
  EXPECT_THROW(listDirectory(dir_ + "/a"), std::runtime_error);
  EXPECT_THROW(listDirectory(dir_ + "/missing"), std::runtime_error);
}

TEST_F(FileSystemTest, IdentityFollowsLinksAndFolders) {
  const std::string file = dir_ + "/a.kelv";
  std::ofstream(file) << "x";
  ASSERT_EQ(symlink("a.kelv", (dir_ + "/soft").c_str()), 0);
  ASSERT_EQ(link(file.c_str(), (dir_ + "/hard").c_str()), 0);
  // This link leads to its own folder, so "/same/same/soft" passes through it twice and still ends
  // at a.kelv.
  ASSERT_EQ(symlink(".", (dir_ + "/same").c_str()), 0);
  ASSERT_EQ(symlink("new.js", (dir_ + "/dangling").c_str()), 0);
  const auto original = fileIdentity(file);
  ASSERT_TRUE(original);
  // The name stays empty for a file that exists; it is filled only for one still to be created.
  EXPECT_EQ(original->name, "");
  for (const char* other : {"/soft", "/hard", "/same/a.kelv", "/same/same/soft"}) {
    EXPECT_EQ(fileIdentity(dir_ + other), original) << other;
  }
  // Files still to be created: the folder they land in, and their name there.
  const auto fresh = fileIdentity(dir_ + "/new.js");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->name, "new.js");
  EXPECT_EQ(fileIdentity(dir_ + "/same/new.js"), fresh);
  // The link's target does not exist, so the identity is that of the target to be created, not of
  // the link.
  EXPECT_EQ(fileIdentity(dir_ + "/dangling"), fresh);
  // With no folder to land in, because it is missing or is a regular file, there is no identity.
  EXPECT_FALSE(fileIdentity(dir_ + "/missing/new.js"));
  EXPECT_FALSE(fileIdentity(dir_ + "/a.kelv/new.js"));
}

TEST_F(FileSystemTest, DirectoryEntryIsAskedOfItsFolder) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
  std::ofstream(dir_ + "/f") << "";
  EXPECT_TRUE(isDirectoryEntry(dir_, "sub"));
  EXPECT_FALSE(isDirectoryEntry(dir_, "f"));
  EXPECT_FALSE(isDirectoryEntry(dir_, "missing"));
  // A regular file given as the folder yields false, where listDirectory throws.
  EXPECT_FALSE(isDirectoryEntry(dir_ + "/f", "x"));
}

}  // namespace
}  // namespace kelv::common
