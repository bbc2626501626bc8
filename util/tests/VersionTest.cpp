/*
 * Checks how version numbers are turned into text and how they are looked up for a file path. The
 * formatting test runs on each platform, while the lookup tests are built only outside Windows.
 * There the lookup is checked through three forms, a packed number, separate parts and text, which
 * must agree for the running executable and fall back to zeros for other paths.
 */
#include "util/Version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BuildConfig.h"
#include "util/FileUtils.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qel {
namespace {

// Minor and release are padded to at least two digits, major is not: 1, 2, 3 gives "1.02.03".
// Longer numbers keep all their digits, so 120 stays "120".
TEST(Version, FormatVersionText) {
  struct Case {
    uint16_t major, minor, release;
    std::string expected;
  } cases[] = {
      {2, 10, 0, "2.10.00"}, {1, 2, 3, "1.02.03"}, {10, 11, 120, "10.11.120"},
      {0, 0, 0, "0.00.00"},  {1, 0, 9, "1.00.09"}, {65535, 65535, 65535, "65535.65535.65535"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatVersionText(c.major, c.minor, c.release), c.expected) << c.expected;
  }
}

#ifndef _WIN32
// Without version records in executables (POSIX), the running executable
// answers the compiled-in version and every other file "no record".

constexpr uint32_t kCompiledVersion =
    (static_cast<uint32_t>(QEL_VERSION_MAJOR) << 16) | static_cast<uint32_t>(QEL_VERSION_MINOR);

TEST(Version, RunningExecutableHasTheCompiledInVersion) {
  const std::string sExe = GetExeName();
  ASSERT_FALSE(sExe.empty());
  // By file identity, so /proc/self/exe names the same file.
  for (const std::string& s : {sExe, std::string("/proc/self/exe")}) {
    // The packed form holds major in the high 16 bits and minor in the low 16; release is not part
    // of it, so 2.10 gives 0x0002000A.
    EXPECT_EQ(GetFileVersion(s), kCompiledVersion) << s;
    uint16_t major = 1, minor = 1, release = 1;
    EXPECT_TRUE(GetFileVersionParts(s, major, minor, release)) << s;
    EXPECT_EQ(major, QEL_VERSION_MAJOR);
    EXPECT_EQ(minor, QEL_VERSION_MINOR);
    EXPECT_EQ(release, QEL_VERSION_RELEASE);
    EXPECT_EQ(GetFileVersionText(s), FormatVersionText(QEL_VERSION_MAJOR, QEL_VERSION_MINOR, QEL_VERSION_RELEASE));
  }
}

TEST(Version, OtherFilesHaveNoVersionRecord) {
  // A copy of the executable is another file.
  std::string sCopy = (std::filesystem::temp_directory_path() / "qel_version_XXXXXX").string();
  // mkstemp replaces the six X in sCopy itself and creates the file, which is why the copy below
  // needs overwrite_existing.
  const int fd = ::mkstemp(sCopy.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::filesystem::copy_file(GetExeName(), sCopy, std::filesystem::copy_options::overwrite_existing);

  for (const std::string& s : {sCopy, std::string("/no/such/file"), std::string(""), std::string("/")}) {
    EXPECT_EQ(GetFileVersion(s), 0u) << s;
    uint16_t major = 7, minor = 7, release = 7;  // all set to 0 first
    EXPECT_FALSE(GetFileVersionParts(s, major, minor, release)) << s;
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(release, 0);
    // Version 0.0.0 formats to the same text, so only the false result above tells that there is
    // no record.
    EXPECT_EQ(GetFileVersionText(s), "0.00.00") << s;
  }
  std::filesystem::remove(sCopy);
}
#endif  // !_WIN32

}  // namespace
}  // namespace qel
