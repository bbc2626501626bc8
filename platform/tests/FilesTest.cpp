/*
 * Runs the functions of platform/Files.h on real files and checks their results. The fixture gives
 * each of its tests a fresh folder, which is filled mostly with the standard library, so that the
 * layer is measured against something other than itself. Calls that return an error number give 0
 * for success; failures are told apart by IsNotFound and IsAlreadyThere, as the numbers differ
 * between systems. Handles start as kNoFile, are filled by an opening or creating call and have to
 * be closed by the test.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace qel::os {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed after.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    std::random_device rd;
    // Random numbers in the name keep test programs that run at once out of each other's folders;
    // create_directories would not complain about a folder already there.
    FDir = fs::temp_directory_path() / ("qel-platform-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(FDir);
  }
  ~FilesTest() override {
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }
  // An empty name gives the folder itself, with a separator at its end.
  std::string At(const std::string& sName) const { return (FDir / sName).string(); }
  void Put(const std::string& sName, const std::string& text) const {
    // Binary mode keeps Windows from changing line ends, so sizes match the text. The unnamed
    // stream closes at the end of the statement, so the bytes are in the file before the next call
    // looks at it.
    std::ofstream(FDir / sName, std::ios::binary) << text;
  }
  // What sName holds, read through the layer.
  std::string ReadBack(const std::string& sName) const {
    TFileHandle file = kNoFile;
    TFileInfo info;
    // EXPECT and not ASSERT, which works only in functions that return void.
    EXPECT_EQ(OpenForReading(At(sName), file, info), 0);
    std::string text;
    char buf[3];  // smaller than the texts: several reads
    // With full reads "abcde" comes as 3 bytes, then 2, then 0, which ends the loop; an error ends
    // it too.
    size_t got = 0;
    while (ReadFile(file, buf, sizeof buf, got) == 0 && got > 0) text.append(buf, got);
    EXPECT_EQ(CloseFile(file), 0);
    return text;
  }

  fs::path FDir;
};

TEST_F(FilesTest, KindsAndSizesOfNames) {
  Put("file", "12345");
  fs::create_directory(FDir / "folder");
  struct TCase {
    std::string name;
    bool bFollow;
    uint32_t type;
    uint64_t size;  // checked for regular files
  };
  std::vector<TCase> cases = {{"file", true, kTypeRegular, 5},
                              {"file", false, kTypeRegular, 5},
                              {"folder", true, kTypeFolder, 0}};
#ifndef _WIN32  // a symbolic link needs a privilege there
  // One link, two answers: followed it is the 5-byte file, by itself it is a link.
  fs::create_symlink(FDir / "file", FDir / "link");
  cases.push_back({"link", true, kTypeRegular, 5});
  cases.push_back({"link", false, kTypeLink, 0});
#endif
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name + (c.bFollow ? " followed" : " itself"));
    TFileInfo info;
    ASSERT_EQ(InfoOf(At(c.name), c.bFollow, info), 0);
    EXPECT_EQ(info.type, c.type);
    // The size a system reports for a folder or a link is its own affair, so it is not compared.
    if (c.type == kTypeRegular) {
      EXPECT_EQ(info.size, c.size);
    }
  }
  TFileInfo info;
  const int err = InfoOf(At("missing"), true, info);
  EXPECT_TRUE(IsNotFound(err)) << err;
  EXPECT_FALSE(ErrorText(err).empty());
}

TEST_F(FilesTest, SameFileByIdentityNotBySpelling) {
  Put("a", "x");
  Put("copy", "x");
  // A hard link is a second name of the same file, while "copy" has equal content but is a file of
  // its own.
  fs::create_hard_link(FDir / "a", FDir / "hard");
  // Has to exist, since "sub/../a" is looked up by way of it.
  fs::create_directory(FDir / "sub");
  struct TCase {
    std::string other;
    bool bSame;
  };
  const TCase cases[] = {{At("a"), true},
                         {(FDir / "sub" / ".." / "a").string(), true},
                         {(FDir / "." / "a").string(), true},
                         {At("hard"), true},
                         {At("copy"), false},
                         {At("missing"), false}};
  for (const TCase& c : cases) EXPECT_EQ(IsSameFile(At("a"), c.other), c.bSame) << c.other;
}

// Whether a folder ignores letter case, as its names answer: the tests'
// folder tells "day.qel" from "DAY.QEL"; one where each name of the other
// case leads to the same file (links standing in for such a volume) does not.
TEST_F(FilesTest, FolderIgnoresCaseAsItsNamesAnswer) {
#ifdef _WIN32
  EXPECT_TRUE(FolderIgnoresCase(At("")));
#else
  fs::create_directories(FDir / "empty");
  EXPECT_FALSE(FolderIgnoresCase(At("empty")));  // by a probe file, removed again
  // The probe must leave nothing behind in the folder it was asked about.
  EXPECT_TRUE(fs::is_empty(FDir / "empty"));
  fs::create_directories(FDir / "apart");
  Put("apart/day.qel", "x");
  Put("apart/DAY.QEL", "y");
  EXPECT_FALSE(FolderIgnoresCase(At("apart")));
  fs::create_directories(FDir / "dangling");
  // Following this link fails as not found, just as looking up "LINK" does; two equal failures
  // must not pass for one file.
  fs::create_symlink("gone", FDir / "dangling/link");
  EXPECT_FALSE(FolderIgnoresCase(At("dangling")));  // "LINK" is no name there
  fs::create_directories(FDir / "folded");
  Put("folded/day.qel", "x");
  fs::create_symlink("day.qel", FDir / "folded/DAY.QEL");
  EXPECT_TRUE(FolderIgnoresCase(At("folded")));
  EXPECT_TRUE(FolderIgnoresCase(At("folded/not/made/yet/")));  // the folder it would be made in answers
  // The nearest folder that exists is "empty", so the answer is that of the first check.
  EXPECT_FALSE(FolderIgnoresCase(At("empty/not/made")));
#endif
}

TEST_F(FilesTest, NewFileWrittenMovedAndRemoved) {
  TFileHandle file = kNoFile;
  ASSERT_EQ(CreateNewFile(At("new"), file), 0);
  const std::string text = "the bytes of a new file";
  EXPECT_EQ(WriteFile(file, text.data(), text.size()), 0);
  EXPECT_EQ(SyncFile(file), 0);
  TFileInfo info;
  // Asked by handle while the file is still open: the 23 bytes written must already count.
  ASSERT_EQ(InfoOf(file, info), 0);
  EXPECT_EQ(info.type, kTypeRegular);
  EXPECT_EQ(info.size, text.size());
  // Closed before the move below, as Windows may refuse to rename a file that is open.
  EXPECT_EQ(CloseFile(file), 0);

  TFileHandle again = kNoFile;
  // Creating must fail for a name in use, not open or empty the file, and must leave the handle at
  // kNoFile.
  const int err = CreateNewFile(At("new"), again);
  EXPECT_TRUE(IsAlreadyThere(err)) << err;
  EXPECT_EQ(again, kNoFile);

  Put("old", "what was there");
  // The move replaces a file already there under the new name.
  ASSERT_EQ(MoveFile(At("new"), At("old")), 0);
  EXPECT_EQ(ReadBack("old"), text);
  EXPECT_FALSE(fs::exists(FDir / "new"));
  EXPECT_EQ(RemoveFile(At("old")), 0);
  EXPECT_TRUE(IsNotFound(RemoveFile(At("old"))));
}

TEST_F(FilesTest, UniqueFilesTakeOtherNames) {
  // The call writes the name it chose back into the string, so both start from the same pattern
  // and must end up different.
  std::string first = At("settings.XXXXXX"), second = first;
  TFileHandle a = kNoFile, b = kNoFile;
  ASSERT_EQ(CreateUniqueFile(first, a), 0);
  ASSERT_EQ(CreateUniqueFile(second, b), 0);
  EXPECT_EQ(CloseFile(a), 0);
  EXPECT_EQ(CloseFile(b), 0);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    // rfind from position 0 finds the text only at the very start: a test for the prefix.
    EXPECT_EQ(name.rfind(At("settings."), 0), 0u) << name;
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos) << name;
    EXPECT_TRUE(fs::is_regular_file(name)) << name;
  }
}

TEST_F(FilesTest, FoldersOpenAsFoldersAndAreMadeOnce) {
  ASSERT_EQ(MakeFolder(At("made")), 0);
  EXPECT_TRUE(IsAlreadyThere(MakeFolder(At("made"))));
  // Only the last folder of a path is made; a missing one above it is an error.
  EXPECT_TRUE(IsNotFound(MakeFolder(At("none/made"))));
  TFileHandle file = kNoFile;
  TFileInfo info;
  ASSERT_EQ(OpenForReading(At("made"), file, info), 0);
  EXPECT_EQ(info.type, kTypeFolder);
  EXPECT_EQ(CloseFile(file), 0);
}

TEST_F(FilesTest, WritingAppendsOrReplaces) {
  Put("out", "abc");
  // The order matters: appending turns "abc" into "abcde", then replacing must leave "de". A
  // writer that did not empty the file first would leave "decde".
  for (const bool bAppend : {true, false}) {
    TFileHandle file = kNoFile;
    ASSERT_EQ(OpenForWriting(At("out"), bAppend, file), 0);
    EXPECT_EQ(WriteFile(file, "de", 2), 0);
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(ReadBack("out"), bAppend ? "abcde" : "de");
  }
}

TEST_F(FilesTest, TheRunningProgramIsKnownByItsFile) {
  const std::string program = ProgramFileName();
  ASSERT_FALSE(program.empty());
  EXPECT_TRUE(IsRunningProgram(program));
  Put("other", "x");
  EXPECT_FALSE(IsRunningProgram(At("other")));
}

// Both buffers start as zeros, so a call that wrote nothing would fail here; two equal draws of 16
// random bytes are too unlikely to matter.
TEST(RandomBytesTest, TwoDrawsDiffer) {
  uint8_t a[16] = {}, b[16] = {};
  RandomBytes(a, sizeof a);
  RandomBytes(b, sizeof b);
  EXPECT_NE(std::string(a, a + sizeof a), std::string(b, b + sizeof b));
}

}  // namespace
}  // namespace qel::os
