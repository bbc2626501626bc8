// The command line of qel-gen, run as a user runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qel {
namespace {

namespace fs = std::filesystem;

struct TRun {
  // Exit code of the tool, or -1 if the command did not end by a normal exit.
  int status;
  std::string out;
  std::string err;
};

class QelGenToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so it needs a writable string, which then
    // holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "qel-gen-tool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override { fs::remove_all(FDir); }

  // Runs the tool through the shell, which splits sArgs into words and redirects both streams to
  // files. Each call reuses the same output and stream files, so a result must be read before the
  // next call, as is done here.
  TRun Gen(const std::string& sArgs) {
    const fs::path out = FDir / "stdout.txt", err = FDir / "stderr.txt";
    const std::string command = std::string(QEL_GEN_EXE) + " " + (FDir / "out.qel").string() + " " + sArgs + " >" +
                                out.string() + " 2>" + err.string();
    const int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Read(out), Read(err)};
  }

 private:
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path FDir;
};

// Leading zeros mean decimal ("010" is ten, not eight); other bases and forms
// are refused with the option's name, before anything is written.
TEST_F(QelGenToolTest, WholeNumbersAreDecimal) {
  struct TCase {
    const char* args;
    int status;
    const char* said;  // in stdout when written, in stderr when refused
  };
  // The 15 blocks are 12 head blocks plus 3 data blocks (12 rows at 4 each); the printed count
  // leaves out the header. Read as octal, 010 would show 8 rows.
  const TCase cases[] = {
      {"--rows 010 --channels 03", 0, ": 3 channels, 10 rows, "},
      {"--rows 0012 --channels 1 --rows-per-block 04", 0,
       ": 1 channels, 12 rows, 15 blocks (3 data, up to 4 rows each)"},
      {"--rows 10 --channels 1 --seed 007", 0, ": 1 channels, 10 rows, "},
      {"--rows 0x10", 1, "--rows: must be a decimal integer, not 0x10"},
      {"--channels 1e1", 1, "--channels: must be a decimal integer, not 1e1"},
      {"--rows-per-block 1_0", 1, "--rows-per-block: must be a decimal integer, not 1_0"},
      {"--seed -1", 1, "--seed: must be at least 0"},
      {"--channels 00", 1, "--channels: must be at least 1"},
  };
  for (const TCase& c : cases) {
    const TRun r = Gen(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    // Looks for a fragment only, in the stream that belongs to the expected status.
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.said), std::string::npos) << c.args << "\n" << r.out << r.err;
  }
}

}  // namespace
}  // namespace qel
