/*
 * Checks the path helpers with tables of texts and the file system helpers with real files. The
 * platform decides which half is built: Windows gets one test of its delimiter rules, POSIX gets
 * the tables and the tests on disk. Tests that create files use a fixture with a temporary folder
 * for each test, so they do not depend on one another.
 */
#include "util/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qel {
namespace {

#ifdef _WIN32

// Windows paths ('\\' and ':' delimit).
TEST(FileUtilsWin, WindowsPathRules) {
  EXPECT_TRUE(IsPathDelim('\\'));
  EXPECT_TRUE(IsPathDelim(':'));
  // The system takes '/' as '\\': a continuation of "a.b/run.qel" stays in a.b.
  EXPECT_TRUE(IsPathDelim('/'));
  EXPECT_EQ(GetFileDir("C:/data/run.qel"), "C:/data/");
  EXPECT_EQ(ChangeExt("C:/a.b/c", ".qtp"), "C:/a.b/c.qtp");
  EXPECT_EQ(RemovePathDelim("C:/x/"), "C:/x");
  EXPECT_EQ(AddPathDelim("C:/x/"), "C:/x/");
  EXPECT_EQ(GetFileDir("C:\\data\\run.qel"), "C:\\data\\");
  EXPECT_EQ(GetFileDir("C:\\data"), "C:\\");
  EXPECT_EQ(GetFileDir("run.qel"), "\\");
  // The colon ends the folder part, and the expected folder has a backslash after it.
  EXPECT_EQ(GetFileDir("C:run.qel"), "C:\\");
  EXPECT_EQ(RemovePathDelim("C:\\"), "C:");
  EXPECT_EQ(AddPathDelim(""), "\\");
  EXPECT_EQ(GetFileName("C:run.qel"), "run.qel");
  EXPECT_EQ(GetFileExt("a.b\\c"), "");
  EXPECT_EQ(GetFileExt("x."), ".");
  EXPECT_EQ(GetFileExtNoDot("run.qel"), "qel");
  EXPECT_EQ(ChangeExt("C:\\prog\\qel_splitter.exe", ".qtp"), "C:\\prog\\qel_splitter.qtp");
  EXPECT_EQ(ChangeExt("C:\\a.b\\c", ".qtp"), "C:\\a.b\\c.qtp");
  // Without its trailing delimiter this is "C:", shorter than three characters, so it succeeds
  // without creating anything.
  EXPECT_TRUE(ForceDir("C:\\"));
  EXPECT_THROW(ForceDir(""), std::invalid_argument);
}

#else  // POSIX: '/' is the only delimiter

namespace fs = std::filesystem;

// One row of the tables below: the path passed in and the text expected back.
struct PathCase {
  std::string in;
  std::string expected;
};

TEST(FileUtils, IsPathDelim) {
  EXPECT_TRUE(IsPathDelim('/'));
  EXPECT_FALSE(IsPathDelim('\\'));
  EXPECT_FALSE(IsPathDelim(':'));
  EXPECT_FALSE(IsPathDelim('.'));
}

// A backslash is an ordinary character here, so "a\" still gets a slash.
TEST(FileUtils, AddPathDelim) {
  const PathCase cases[] = {
      {"", "/"}, {"/", "/"}, {"/data", "/data/"}, {"/data/", "/data/"}, {"a", "a/"}, {"a\\", "a\\/"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddPathDelim(c.in), c.expected) << "in: " << c.in;
}

// Just one delimiter is dropped: "/data//" keeps its first trailing slash.
TEST(FileUtils, RemovePathDelim) {
  const PathCase cases[] = {
      {"", ""}, {"/", ""}, {"/data/", "/data"}, {"/data", "/data"}, {"/data//", "/data/"}, {"a:", "a:"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovePathDelim(c.in), c.expected) << "in: " << c.in;
}

TEST(FileUtils, GetFileDir) {
  const PathCase cases[] = {
      {"/data/run.qel", "/data/"},  // file: its folder with trailing delimiter
      {"/data", "/"},               // folder without trailing delimiter: the parent
      {"/data/", "/data/"},
      {"run.qel", "/"},  // bare name: a single delimiter
      {"", "/"},
      {"/", "/"},
      {"a/b.c/d", "a/b.c/"},
      {"C:\\data\\run.qel", "/"},  // '\' and ':' are no delimiters here
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileDir(c.in), c.expected) << "in: " << c.in;
}

TEST(FileUtils, GetFileName) {
  const PathCase cases[] = {
      {"/data/run.qel", "run.qel"}, {"run.qel", "run.qel"}, {"/data/", ""}, {"/", ""}, {"", ""}, {"a/b", "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileName(c.in), c.expected) << "in: " << c.in;
}

// The last point decides, even at the start of a name, so ".hidden" is all extension.
TEST(FileUtils, GetFileExt) {
  const PathCase cases[] = {
      {"run.qel", ".qel"}, {"/data/run.qel", ".qel"},    {"run", ""},
      {"a.b/c", ""},  // the point belongs to a folder name
      {"x.", "."},    // a lone point
      {"a.tar.gz", ".gz"}, {"/data/.hidden", ".hidden"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileExt(c.in), c.expected) << "in: " << c.in;
}

TEST(FileUtils, GetFileExtNoDot) {
  const PathCase cases[] = {
      {"run.qel", "qel"}, {"run", ""}, {"x.", ""}, {"a.b/c", ""}, {"/d/a.tar.gz", "gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileExtNoDot(c.in), c.expected) << "in: " << c.in;
}

// An empty new extension removes the old one with its point, and in "a.tar.gz" only ".gz" is
// replaced. A lone trailing point counts as an extension, so "x." does not become "x..qel".
TEST(FileUtils, ChangeExt) {
  struct Case {
    std::string path;
    std::string ext;
    std::string expected;
  } cases[] = {
      {"/prog/qel_splitter.exe", ".qtp", "/prog/qel_splitter.qtp"},
      {"/a.b/c", ".qtp", "/a.b/c.qtp"},        // point in a folder name: appended
      {"/prog/run", ".qel", "/prog/run.qel"},  // no extension: appended
      {"x.", ".qel", "x.qel"},
      {"a.tar.gz", ".bz2", "a.tar.bz2"},
      {"/data/run.qel", "", "/data/run"},
      {"", ".qel", ".qel"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeExt(c.path, c.ext), c.expected) << "path: " << c.path;
}

TEST(FileUtils, GetExeNameIsAbsoluteAndExists) {
  const std::string sExe = GetExeName();
  // Stops here on an empty name, since front() on an empty string is undefined.
  ASSERT_FALSE(sExe.empty());
  EXPECT_EQ(sExe.front(), '/');
  EXPECT_TRUE(FileExist(sExe));
  // Ties the test to the name of the test program; renaming that target means changing this text.
  EXPECT_EQ(GetFileName(sExe), "qel_util_tests");
}

// Every test gets its own fresh temporary folder.
class FileUtilsFs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qel_fileutils_XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the X's in place, so it needs the
    // string's own writable buffer.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    // Set only after the folder exists. If creation failed, FDir stays empty and TearDown removes
    // nothing.
    FDir = templ;
  }
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of thrown out of the clean-up.
    std::error_code ec;
    if (!FDir.empty()) fs::remove_all(FDir, ec);
  }
  std::string Path(const std::string& sName) const { return FDir + "/" + sName; }
  // The temporary stream closes at the end of the statement, so the file is complete on disk when
  // Touch returns.
  void Touch(const std::string& sPath) const { std::ofstream(sPath) << "x"; }

  std::string FDir;
};

TEST_F(FileUtilsFs, FileAndDirExist) {
  Touch(Path("file"));
  fs::create_directory(Path("dir"));
  fs::create_symlink(Path("file"), Path("link_file"));
  fs::create_symlink(Path("dir"), Path("link_dir"));
  // The target is never created, so the link itself exists but leads nowhere and must count as
  // neither file nor folder.
  fs::create_symlink(Path("missing"), Path("link_dangling"));

  struct Case {
    std::string name;
    bool file;
    bool dir;
  } cases[] = {
      {"file", true, false},      {"dir", false, true},      {"dir/", false, true},
      {"link_file", true, false}, {"link_dir", false, true}, {"link_dangling", false, false},
      {"missing", false, false},  {"file/", false, false},
  };
  // Both functions are asked about each name. "file/" is false for both: the trailing slash asks
  // for a folder, and a file is there.
  for (const auto& c : cases) {
    EXPECT_EQ(FileExist(Path(c.name)), c.file) << c.name;
    EXPECT_EQ(DirExist(Path(c.name)), c.dir) << c.name;
  }
  EXPECT_FALSE(FileExist(""));
  EXPECT_FALSE(DirExist(""));
  // The length 7 keeps the NUL and the "/x" after it. Cut at the NUL the text would be "/tmp",
  // which usually exists, so false shows that the rest is not silently dropped.
  EXPECT_FALSE(DirExist(std::string("/tmp\0/x", 7)));
}

TEST_F(FileUtilsFs, ForceDirCreatesNestedFolders) {
  const std::string sDeep = Path("a/b.c/d");
  // Makes sure that the parents are missing at the start, so that the checks below prove ForceDir
  // created them.
  ASSERT_FALSE(DirExist(Path("a")));
  EXPECT_TRUE(ForceDir(sDeep));
  EXPECT_TRUE(DirExist(Path("a")));
  EXPECT_TRUE(DirExist(Path("a/b.c")));
  EXPECT_TRUE(DirExist(sDeep));
  // Existing folder, with and without trailing delimiter: success.
  EXPECT_TRUE(ForceDir(sDeep));
  EXPECT_TRUE(ForceDir(sDeep + "/"));
  // Trailing delimiter is ignored when creating.
  EXPECT_TRUE(ForceDir(Path("e/f/")));
  EXPECT_TRUE(DirExist(Path("e/f")));
}

TEST_F(FileUtilsFs, ForceDirFailsBelowAFile) {
  Touch(Path("file"));
  // The parent exists as a file, so it can neither be used as a folder nor be created as one.
  EXPECT_FALSE(ForceDir(Path("file/sub")));
  EXPECT_FALSE(ForceDir(Path("file")));  // a file is in the way
}

TEST(FileUtils, ForceDirShortPathsSucceedWithoutCreating) {
  // Fewer than three characters after dropping a trailing delimiter.
  for (const std::string s : {"/", "//", "/q", "/q/", "qq"}) {
    EXPECT_TRUE(ForceDir(s)) << s;
  }
  // "qq" is relative, so this looks in the working directory; the check relies on no folder of
  // that name being there already.
  EXPECT_FALSE(DirExist("qq"));
  EXPECT_FALSE(DirExist("/q"));
}

TEST(FileUtils, ForceDirEmptyPathThrows) { EXPECT_THROW(ForceDir(""), std::invalid_argument); }

#endif  // _WIN32

}  // namespace
}  // namespace qel
