#include <sys/wait.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/console/ChannelSpec.h"
#include "app/console/ConsoleApp.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "storage/StorageOptions.h"
#include "storage/tests/TestFiles.h"
#include "tools/RecordGen.h"

namespace qel::test {
namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs qel-split with a settings file and home folder of the test's own.
class ConsoleTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string registry = WriteRegistry("German.reg", 0);

  // A settings file that chooses the language (0 German, 1 English, 2 French).
  std::string WriteRegistry(const std::string& name, int language) {
    const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n\"Language\"=dword:0000000" +
                             std::to_string(language) + "\n\"LocDate\"=dword:00000003\n";
    WriteAll(dir / name, Bytes(text.begin(), text.end()));
    return dir / name;
  }

  ToolRun Tool(const std::string& args) {
    const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string env = "env -u LC_ALL -u LC_MESSAGES -u LANG HOME=" + dir / "home" +
                            " XDG_CONFIG_HOME=" + dir / "config" + " QEL_REGISTRY_FILE=" +
                            (registry.empty() ? dir / "none.reg" : registry) + " ";
    const int rc = std::system((env + QEL_SPLIT_EXE + " " + args + " >" + out + " 2>" + err).c_str());
    const auto text = [](const std::string& p) {
      const Bytes b = ReadAll(p);
      return std::string(b.begin(), b.end());
    };
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text(out), text(err)};
  }
  // A text of the tool in the language of a settings file (0 German, 1
  // English), as the tool's start-up chooses it; this process stays German.
  static std::string ToolText(int language, uint32_t id, const std::string& sArg = "") {
    SetLanguage(LanguageRes(), language, 0);
    std::string text = FormatText(id, sArg);
    SetLanguage(LanguageRes(), 0, 0);
    return text;
  }
  std::string Generate(const std::string& name, int channels = 4, int64_t rows = 1000) {
    TGenOptions o;
    o.channels = channels;
    o.rows = rows;
    o.rowsPerBlock = 100;
    return GenerateRecordFile(dir / name, o).path;
  }
};

TEST_F(ConsoleTest, InfoJsonListsTheChannels) {
  const std::string in = Generate("in.qel");
  const ToolRun r = Tool("info " + in + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["result"], 1);
  EXPECT_EQ(j["input"], in);
  EXPECT_EQ(j["values"], 4000);
  EXPECT_EQ(j["blocks"], 22);  // 12 definition blocks and 10 data blocks
  ASSERT_EQ(j["channels"].size(), 4u);
  EXPECT_EQ(j["channels"][0]["index"], 1);
  EXPECT_EQ(j["channels"][0]["unit"], GenChannelInfo(0).unit);
  EXPECT_EQ(j["channels"][3]["values"], 1000);
  EXPECT_TRUE(j["start_time"].is_string());
  EXPECT_NEAR(j["start_time_value"].get<double>(), 36526.0 + kGenDefaultStartTime, 1e-9);
  EXPECT_NEAR(j["last_time_s"].get<double>() - j["first_time_s"].get<double>(), 999.0, 1e-3);
  EXPECT_NE(r.err.find(ToolText(0, rsValuesRead, "4000")), std::string::npos);  // the final status text
}

TEST_F(ConsoleTest, InfoTableShowsHeadingsAndStartTime) {
  const ToolRun r = Tool("info " + Generate("in.qel"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ToolText(0, rsModule)), std::string::npos);
  EXPECT_NE(r.out.find(GenChannelInfo(1).sensor), std::string::npos);
  EXPECT_NE(r.out.find(ToolText(0, rsStartTime)), std::string::npos);
}

TEST_F(ConsoleTest, EnglishSettingsGiveEnglishTexts) {
  registry = WriteRegistry("English.reg", 1);
  const ToolRun r = Tool("info " + Generate("in.qel"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ToolText(1, rsValues)), std::string::npos);
  EXPECT_NE(r.out.find(ToolText(1, rsStartTime) + ": 05.03.2024 14:07:09"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(ToolText(1, rsValuesRead, "4000")), std::string::npos);
  EXPECT_NE(ToolText(1, rsValuesRead, "4000"), ToolText(0, rsValuesRead, "4000"));  // the language changed
}

TEST_F(ConsoleTest, SplitJsonNamesEveryFile) {
  const std::string in = Generate("in.qel", 2, 250000);
  const ToolRun r = Tool("split " + in + " " + dir / "out.qel --limit 5 --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["result"], 3);
  EXPECT_EQ(j["limit"], 100000);
  EXPECT_EQ(j["files"], (std::vector<std::string>{dir / "out.qel", dir / "out_E001.qel", dir / "out_E002.qel"}));
}

TEST_F(ConsoleTest, SplitWithChannelsKeepsExactlyThose) {
  const std::string in = Generate("in.qel", 8, 500);
  ASSERT_EQ(Tool("split " + in + " " + dir / "out.qel --channels 2,4-5").status, 0);
  const ToolRun r = Tool("info " + dir / "out.qel --json");
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["channels"].size(), 3u);
  EXPECT_EQ(j["channels"][0]["sensor"], GenChannelInfo(1).sensor);
  EXPECT_EQ(j["channels"][2]["sensor"], GenChannelInfo(4).sensor);
}

// The writer options change how the output is compressed, never what it
// holds: --threads 1 is the one-thread zlib stream (deflate level 1 of the
// content in one call), the others decompress to the same content.
TEST_F(ConsoleTest, WriterOptionsKeepTheContent) {
  const std::string in = Generate("in.qel", 8, 60000);
  std::vector<std::string> options = {"--threads 1", "", "--threads 3", "--compressor zlib --threads 2"};
  if (HaveIsal()) options.push_back("--compressor isal");
  Bytes content;
  for (const std::string& o : options) {
    SCOPED_TRACE(o);
    const ToolRun r = Tool("split " + in + " " + dir / "out.qel --channels 1-5 " + o);
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes file = ReadAll(dir / "out.qel");
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[0], 0x78);
    EXPECT_EQ(file[1], 0x01);
    if (content.empty()) {
      content = Decompress(file);
      ASSERT_FALSE(content.empty());
      z_stream s{};
      deflateInit2(&s, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
      Bytes today(deflateBound(&s, content.size()));
      s.next_in = content.data();
      s.avail_in = static_cast<uInt>(content.size());
      s.next_out = today.data();
      s.avail_out = static_cast<uInt>(today.size());
      EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
      today.resize(today.size() - s.avail_out);
      deflateEnd(&s);
      EXPECT_TRUE(file == today);
    } else {
      EXPECT_TRUE(Decompress(file) == content);
    }
  }
  const ToolRun help = Tool("split --help");
  EXPECT_NE(help.out.find("--threads"), std::string::npos);
  EXPECT_NE(help.out.find("--compressor"), std::string::npos);
}

TEST_F(ConsoleTest, ExitStatusPerOutcome) {
  const std::string in = Generate("in.qel");
  WriteAll(dir / "text.qel", Bytes{'n', 'o'});
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"split " + in + " " + in, 3},
      {"info " + dir / "missing.qel", 4},
      {"info " + dir / "text.qel", 1},
      {"split " + in + " " + dir / "no/such/out.qel", 5},
      {"split " + in + " " + dir / "o.qel --channels 9", 2},
      {"split " + in + " " + dir / "o.qel --channels x", 2},
      {"split " + in + " " + dir / "o.qel --limit many", 2},
      {"split " + in + " " + dir / "o.qel --threads 0", 2},
      {"split " + in + " " + dir / "o.qel --compressor gzip", 2},
      {"split " + in, 2},
      {"", 2},
      {"--help", 0},
      {"--version", 0},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
  }
}

TEST_F(ConsoleTest, HelpAndVersionGoToStdoutErrorsToStderr) {
  const ToolRun help = Tool("--help");
  EXPECT_NE(help.out.find("split"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  const ToolRun version = Tool("--version");
  EXPECT_NE(version.out.find("qel-split 1."), std::string::npos);
  const ToolRun misuse = Tool("frobnicate");
  EXPECT_TRUE(misuse.out.empty());
  EXPECT_NE(misuse.err.find("qel-split: "), std::string::npos);
}

TEST_F(ConsoleTest, StopRequestEndsWithStatus130) {
  const std::string in = Generate("in.qel", 2, 5000);
  const std::string out = dir / "out.qel";
  std::vector<std::string> args = {"qel-split", "split", in, out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  setenv("QEL_REGISTRY_FILE", registry.c_str(), 1);
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  gStopRequested = true;
  const int status = RunConsole(static_cast<int>(argv.size()), argv.data());
  gStopRequested = false;
  EXPECT_EQ(status, exStopped);
  EXPECT_FALSE(Decompress(ReadAll(out)).empty());  // what was written is a complete stream
}

TEST(ChannelSpec, Parsing) {
  std::string err;
  EXPECT_EQ(ParseChannelSpec("1,3,5-8", 8, err), (std::vector<int>{0, 2, 4, 5, 6, 7}));
  EXPECT_EQ(ParseChannelSpec("3, 1,1-2", 8, err), (std::vector<int>{0, 1, 2}));
  for (const char* bad : {"", "0", "9", "1,", "2-1", "a", "1-", "-3", "1;2"}) {
    EXPECT_FALSE(ParseChannelSpec(bad, 8, err)) << bad;
  }
}

}  // namespace
}  // namespace qel::test
