// TOutputFile: the hidden file every writer writes into and the move to its
// name; and the CSV file on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/CsvFile.h"
#include "storage/Errors.h"
#include "storage/OutputFile.h"
#include "storage/tests/TestFiles.h"
#include "util/FileUtils.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void Put(const TOutputFile& f, const std::string& text) {
  ASSERT_EQ(os::WriteFile(f.File(), text.data(), text.size()), 0);
}

std::string Text(const std::string& path) {
  const Bytes b = ReadAll(path);
  return std::string(b.begin(), b.end());
}

TEST(OutputFile, HiddenNames) {
  const struct {
    std::string name, hidden;
  } cases[] = {
      {"out.qel", ".out.qel.AbC123"},
      {"dir/out.qel", "dir/.out.qel.AbC123"},
      {"/a/b/.x", "/a/b/..x.AbC123"},
      {"a/" + std::string(300, 'n'), "a/." + std::string(247, 'n') + ".AbC123"},
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryNameFor(c.name, "AbC123"), c.hidden) << c.name;
}

// The name keeps what it held while the file is written and after a discard;
// a commit replaces it whole. The hidden file sits beside it, made as a new
// file of the name would be (0666 less the umask).
TEST(OutputFile, TheNameHoldsTheEarlierFileUntilTheCommit) {
  TempDir dir;
  const std::string name = dir / "out.qel";
  WriteAll(name, {'o', 'l', 'd'});
  const mode_t mask = ::umask(027);
  {
    TOutputFile f(name);
    ::umask(mask);
    ASSERT_FALSE(f.TemporaryName().empty());
    EXPECT_EQ(fs::path(f.TemporaryName()).parent_path(), dir.path());
    EXPECT_EQ(fs::path(f.TemporaryName()).filename().string().rfind(".out.qel.", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(f.TemporaryName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    Put(f, "new");
    EXPECT_EQ(Text(name), "old");
    f.Discard();
    EXPECT_EQ(Text(name), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.qel"});
    EXPECT_THROW(f.Commit(), EWriteError);
  }
  {
    TOutputFile f(name);
    Put(f, "new");
    f.Commit();
    EXPECT_TRUE(f.Committed());
    f.Commit();  // once done, nothing more
    f.Discard();
  }
  EXPECT_EQ(Text(name), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.qel"});
  {
    TOutputFile f(name);
    Put(f, "dropped");
  }  // neither committed nor discarded: the destructor discards
  EXPECT_EQ(Text(name), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.qel"});
}

// Two writers of one name never mix: the name holds one whole file, the one
// committed last.
TEST(OutputFile, TwoWritersOfOneNameNeverMix) {
  TempDir dir;
  const std::string name = dir / "out.qel";
  TOutputFile a(name), b(name);
  EXPECT_NE(a.TemporaryName(), b.TemporaryName());
  Put(a, "aaaa");
  Put(b, "bb");
  Put(a, "aaaa");
  b.Commit();
  EXPECT_EQ(Text(name), "bb");
  a.Commit();
  EXPECT_EQ(Text(name), "aaaaaaaa");
}

// What lies at the name decides: a link the user named is written through
// (the file it leads to is replaced whole, the link stays), one at a derived
// name is replaced; a way through /proc or /dev/fd (/dev/stdout) is written
// directly; a folder is refused at once.
TEST(OutputFile, WhatLiesAtTheName) {
  TempDir dir;
  fs::create_directories(dir / "private");
  fs::create_directories(dir / "folder");
  fs::create_symlink("folder", dir / "folderlink");
  for (const TNameOrigin origin : {TNameOrigin::Given, TNameOrigin::Derived}) {
    const bool bGiven = origin == TNameOrigin::Given;
    SCOPED_TRACE(bGiven ? "given" : "derived");
    WriteAll(dir / "private/victim", {'v'});
    fs::remove(dir / "link");
    fs::create_symlink("private/victim", dir / "link");
    TOutputFile f(dir / "link", origin);
    Put(f, "out");
    EXPECT_EQ(Text(dir / "private/victim"), "v");  // nothing before Commit
    f.Commit();
    EXPECT_EQ(fs::is_symlink(dir / "link"), bGiven);
    EXPECT_EQ(Text(dir / "link"), "out");
    EXPECT_EQ(Text(dir / "private/victim"), bGiven ? "out" : "v");
  }
  {  // a link to this process's descriptor of a file, as /dev/stdout is
    const std::string captured = dir / "captured.txt";
    WriteAll(captured, {});
    const int fd = ::open(captured.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), dir / "mystdout");
    EXPECT_TRUE(WrittenDirectly(dir / "mystdout", TNameOrigin::Given));
    TOutputFile f(dir / "mystdout");
    EXPECT_TRUE(f.TemporaryName().empty());
    Put(f, "through");
    f.Commit();
    ::close(fd);
    EXPECT_TRUE(fs::is_symlink(dir / "mystdout"));
    EXPECT_EQ(Text(captured), "through");
  }
  try {
    TOutputFile f(dir / "folder");
    ADD_FAILURE() << "a folder was accepted";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.FileName(), dir / "folder");
    EXPECT_EQ(e.Cause(), std::strerror(EISDIR));
  }
  EXPECT_THROW(TOutputFile(dir / "folderlink", TNameOrigin::Given), EFCreateError);
  {
    TOutputFile f(dir / "folderlink", TNameOrigin::Derived);  // replaces the link
    f.Commit();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "folderlink")));
  }
  if (fs::exists("/dev/null")) {
    TOutputFile f("/dev/null");
    EXPECT_TRUE(f.TemporaryName().empty());
    EXPECT_TRUE(WrittenDirectly("/dev/null"));
    f.Commit();
    fs::create_symlink("/dev/null", dir / "null");
    EXPECT_TRUE(WrittenDirectly(dir / "null", TNameOrigin::Given));
    EXPECT_FALSE(WrittenDirectly(dir / "null", TNameOrigin::Derived));
  }
  try {
    TOutputFile f(dir / "no/such/folder/out.qel");
    ADD_FAILURE() << "a missing folder was accepted";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.FileName(), dir / "no/such/folder/out.qel");
    EXPECT_EQ(e.Cause(), std::strerror(ENOENT));
  }
}

// The hidden file a killed writer left goes when the name is written next;
// a live writer's, other names', lookalikes and a link of the pattern stay
// (with what the link leads to).
TEST(OutputFile, AKilledWritersHiddenFileGoesWithTheNextWriterOfTheName) {
  TempDir dir;
  const std::string name = dir / "out.qel";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // a writer killed while it writes
    TOutputFile f(name);
    Put(f, "half");
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> before = Names(dir.path());
  ASSERT_EQ(before.size(), 1u);
  ASSERT_TRUE(IsTemporaryNameOf(before[0], name)) << before[0];
  WriteAll(dir / ".out.qel.zz9ZZ9", {'x'});  // left, never held

  TOutputFile live(name);
  std::vector<std::string> kept = {".out.qel.abc",     ".out.qel.AbC1234", ".out.qel.AbC12-", ".other.qel.AbC123",
                                   ".out.qelX.AbC123", "out.qel.AbC123",   "target",          ".out.qel.Link00"};
  for (const std::string& k : kept) {
    if (k != ".out.qel.Link00") WriteAll(dir / k, {'k'});
  }
  fs::create_symlink("target", dir / ".out.qel.Link00");
  fs::create_hard_link(dir / "target", dir / ".out.qel.Hard00");  // another name of a file kept
  kept.push_back(".out.qel.Hard00");
  for (int i = 0; i < 2; ++i) WriteAll(dir / (".out.qel.left0" + std::to_string(i)), {'x'});

  TOutputFile next(name);
  kept.push_back(GetFileName(live.TemporaryName()));
  kept.push_back(GetFileName(next.TemporaryName()));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(dir.path()), kept);
  EXPECT_EQ(Text(dir / "target"), "k");
  next.Commit();
  live.Discard();
}

// The CSV file: whole or not at all, also when it is abandoned or fails.
TEST(OutputFile, CsvFileIsWholeOrLeavesTheNameAsItWas) {
  TempDir dir;
  const std::string name = dir / "a.csv";
  WriteAll(name, {'o', 'l', 'd'});
  {
    TCsvFile csv(name);
    for (int i = 0; i < 20000; ++i) csv.Append("2024-03-05 14:07:09.250,1.5\r\n");  // past the buffer
    EXPECT_EQ(Text(name), "old");
    csv.Abandon();
    EXPECT_THROW(csv.Append("x"), EWriteError);
    EXPECT_THROW(csv.Close(), EWriteError);
  }
  EXPECT_EQ(Text(name), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.csv"});
  {
    TCsvFile csv(name);
    csv.Append("time\r\n");
  }  // not closed: finished quietly, as before
  EXPECT_EQ(Text(name), "time\r\n");
  {
    TCsvFile csv(name);
    csv.Append("t2\r\n");
    csv.Close();
    csv.Abandon();  // nothing after Close
  }
  EXPECT_EQ(Text(name), "t2\r\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.csv"});
}

}  // namespace
}  // namespace qel::test
