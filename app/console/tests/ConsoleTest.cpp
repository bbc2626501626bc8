#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/console/ConsoleApp.h"
#include "app/console/JsonName.h"
#include "engine/PassReport.h"
#include "engine/tests/EngineFixture.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/RegistryFile.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "storage/StorageOptions.h"
#include "storage/tests/TestFiles.h"
#include "tools/RecordGen.h"

extern char** environ;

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
  std::string wrapper;  // a command put before the tool, e.g. "timeout 30 "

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
                            " XDG_CONFIG_HOME=" + dir / "config" +
                            " QEL_REGISTRY_FILE=" + (registry.empty() ? dir / "none.reg" : registry) + " ";
    const int rc = std::system((env + wrapper + QEL_SPLIT_EXE + " " + args + " >" + out + " 2>" + err).c_str());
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

// The channels' statistics: filled counts, min and max (null without an
// ordered value, infinities as texts), the first and last row as texts.
TEST_F(ConsoleTest, InfoJsonGivesTheChannelsStatistics) {
  const std::string path = dir / "values.qel";
  {
    const double empty = static_cast<double>(std::bit_cast<float>(0xFFFFFFFFu));
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double t0 = kGenDefaultStartTime, s = 1.0 / 86400.0;
    RecordBuilder b(path);
    b.StartTime(t0)
        .Strings(btModules, {"M", "M", "M"})
        .Strings(btSensorNames, {"a", "b", "c"})
        .Strings(btUnits, {"u", "u", "u"});
    b.Data({{t0, 21.3, empty, nan}, {t0 + s, -0.5, empty, inf}, {t0 + 90 * s, empty, empty, -inf}});
    b.Close();
  }
  const ToolRun r = Tool("info " + path + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  const auto& c = j["channels"];
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0]["values"], 3);
  EXPECT_EQ(c[0]["values_filled"], 2);
  EXPECT_EQ(c[0]["min"], -0.5);
  EXPECT_EQ(c[0]["max"], 21.3);  // the float's shortest text, not its double expansion
  EXPECT_EQ(c[1]["values_filled"], 0);
  EXPECT_TRUE(c[1]["min"].is_null());
  EXPECT_TRUE(c[1]["max"].is_null());
  EXPECT_EQ(c[2]["values_filled"], 3);  // NaN is filled, and unordered
  EXPECT_EQ(c[2]["min"], "-inf");
  EXPECT_EQ(c[2]["max"], "inf");
  EXPECT_EQ(j["first_time"], "05.03.2024 14:07:09");  // the settings' date notation (LocDate 3)
  EXPECT_EQ(j["last_time"], "05.03.2024 14:08:39");

  const ToolRun table = Tool("info " + path);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find(OwnText(otFilled)), std::string::npos);
  for (const char* text : {"-0.5", "21.3", "-inf"}) EXPECT_NE(table.out.find(text), std::string::npos) << text;
  // The rows' span under labels in the language in force, aligned.
  EXPECT_NE(table.out.find(OwnText(otFirstRow) + ": 05.03.2024 14:07:09\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(OwnText(otLastRow) + ": 05.03.2024 14:08:39\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(OwnText(otDuration) + ":          0:01:30\n"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find(OwnText(otFirstInFileOrder)), std::string::npos) << "rows in order";
}

TEST_F(ConsoleTest, InfoTableShowsHeadingsAndStartTime) {
  const ToolRun r = Tool("info " + Generate("in.qel"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ToolText(0, rsModule)), std::string::npos);
  EXPECT_NE(r.out.find(GenChannelInfo(1).sensor), std::string::npos);
  EXPECT_NE(r.out.find(ToolText(0, rsStartTime)), std::string::npos);
}

// The console tool leaves the user's folders as they are: no start makes a
// folder, not even the data folder below a documents folder that exists.
TEST_F(ConsoleTest, NoStartMakesAFolder) {
  namespace fs = std::filesystem;
  const std::string in = Generate("in.qel");
  const std::string home = dir / "home";
  for (const bool bDocuments : {false, true}) {
    SCOPED_TRACE(bDocuments ? "a documents folder" : "no home folder");
    fs::remove_all(home);
    if (bDocuments) fs::create_directories(home + "/Documents");
    for (const std::string& args : {std::string("--version"), "info " + in + " --json",
                                    "split " + in + " " + dir / "out.qel", "export " + in + " " + dir / "out.csv"}) {
      EXPECT_EQ(Tool(args).status, 0) << args;
    }
    std::vector<std::string> folders;
    if (fs::exists(home)) {
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(home)) {
        folders.push_back(fs::relative(e.path(), home).generic_string());
      }
    }
    EXPECT_EQ(folders, bDocuments ? std::vector<std::string>{"Documents"} : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(home), bDocuments);
  }
}

// A start time that is no time from 1899-12-30 to 9999-12-31 has no text:
// info says it is out of range with the value stored, the JSON gives null
// texts, the value and a note. One within the range keeps its text.
TEST_F(ConsoleTest, AStartTimeOutOfRangeIsSaidSo) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
  constexpr double k99991231 = 2921939.0;  // days since 2000-01-01
  const struct {
    const char* what;
    double days;       // as the block stores them: since 2000-01-01
    const char* text;  // info's text; nullptr: out of range
    const char* iso;
  } cases[] = {
      {"NaN", kNaN, nullptr, nullptr},
      {"infinity", kInf, nullptr, nullptr},
      {"minus infinity", -kInf, nullptr, nullptr},
      {"1e300", 1e300, nullptr, nullptr},
      {"year 10100", k99991231 + 36600.0, nullptr, nullptr},
      {"1899-12-29", -kDateTimeOf2000 - 1.25, nullptr, nullptr},
      {"1899-12-30", -kDateTimeOf2000, "30.12.1899 00:00:00", "1899-12-30T00:00:00.000"},
      {"9999-12-31", k99991231 + 86399.0 / 86400.0, "31.12.9999 23:59:59", "9999-12-31T23:59:59.000"},
  };
  // A recording whose start time block is then set by hand; its rows keep
  // their plausible times.
  TGenOptions o;
  o.channels = 2;
  o.rows = 10;
  const std::string in = GenerateRecordFile(dir / "start.qel", o).path;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetStartTime(in, c.days);
    const double value = kDateTimeOf2000 + c.days;
    const std::string note = FormatOwnText(otStartTimeOutOfRange, {StoredValueText(value)});
    const ToolRun plain = Tool("info " + in);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("\n" + ToolText(0, rsStartTime) + ": " + (c.text ? c.text : note) + "\n"),
              std::string::npos)
        << plain.out;
    const ToolRun r = Tool("info " + in + " --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["start_time"], c.text ? nlohmann::json(c.text) : nlohmann::json(nullptr));
    EXPECT_EQ(j["start_time_iso"], c.iso ? nlohmann::json(c.iso) : nlohmann::json(nullptr));
    EXPECT_EQ(j["start_time_unix"].is_null(), c.text == nullptr);
    EXPECT_EQ(j["start_time_note"], c.text ? nlohmann::json(nullptr) : nlohmann::json(note));
    if (std::isfinite(value)) {
      EXPECT_EQ(j["start_time_value"], value);
    } else {
      EXPECT_TRUE(j["start_time_value"].is_null());  // JSON has no number for it
    }
  }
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

// A split's series against what lies there: continuation files of another
// series of the same stem are named when replaced (stderr, JSON) and, with
// --strict, refused before anything is written (status 5); an input that a
// name of the series would overwrite is refused before writing (status 3);
// an output that is no regular file (a link to the tool's own stdout) takes
// every row in its one stream, with a note, and gets no file beside it.
TEST_F(ConsoleTest, SeriesAgainstEarlierFilesTheInputAndOneStream) {
  namespace fs = std::filesystem;
  const std::string big = Generate("big.qel", 2, 250000);
  ASSERT_EQ(Tool("split " + big + " " + dir / "plant.temps --limit 100000").status, 0);
  const std::vector<std::string> temps = {dir / "plant_E001.qel", dir / "plant_E002.qel"};
  ToolRun r = Tool("split " + big + " " + dir / "plant.press --limit 100000 --json");
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["replaced_files"], temps);
  EXPECT_EQ(j["one_stream"], false);
  EXPECT_NE(r.err.find(FormatOwnText(otReplacedFiles, {"2", "plant_E001.qel, plant_E002.qel"})), std::string::npos)
      << r.err;

  const Bytes first = ReadAll(temps[0]);
  r = Tool("split " + big + " " + dir / "plant.other --limit 100000 --strict --json");
  EXPECT_EQ(r.status, exOutputFailed) << r.err;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["result"], rcOutputFailed);
  EXPECT_TRUE(j["files"].empty());
  EXPECT_EQ(j["error"], FormatOwnText(otSeriesThere, {"2", "plant_E001.qel, plant_E002.qel"}));
  EXPECT_FALSE(fs::exists(dir / "plant.other"));
  EXPECT_EQ(ReadAll(temps[0]), first);

  r = Tool("split " + temps[0] + " " + dir / "plant.qel --limit 100000 --json");
  EXPECT_EQ(r.status, exSameFile) << r.err;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["error_file"], temps[0]);
  EXPECT_FALSE(fs::exists(dir / "plant.qel"));
  EXPECT_EQ(ReadAll(temps[0]), first);

  fs::create_symlink("/proc/self/fd/1", dir / "stream.qel");
  r = Tool("split " + big + " " + dir / "stream.qel --limit 100000");
  ASSERT_EQ(r.status, 0) << r.err;
  WriteAll(dir / "got.qel", Bytes(r.out.begin(), r.out.end()));
  int64_t series = 0;  // the rows a series of files got from the same input
  for (const std::string& f : {dir / "plant.press", temps[0], temps[1]}) series += CountRows(ReadBlocks(f), 2);
  EXPECT_GT(series, 200000);
  EXPECT_EQ(CountRows(ReadBlocks(dir / "got.qel"), 2), series);
  EXPECT_FALSE(fs::exists(dir / "stream_E001.qel"));
  EXPECT_NE(r.err.find(OwnText(otOneStream)), std::string::npos) << r.err;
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

// The rows' digest: info with a choice gives the digest of what split with
// the same choice writes, which its JSON reports overall and per file, and
// which info of the files written finds again; --verify reads them back.
TEST_F(ConsoleTest, DigestsOfInfoSplitAndItsFilesAgree) {
  const std::string in = Generate("in.qel", 5, 230000);
  for (const std::string choice : {"--channels 1,3", "--select 'Kessel 1/Druck*' --from +100s", "--to +120000s"}) {
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    const ToolRun info = Tool("info " + in + " --json " + choice);
    ASSERT_EQ(info.status, 0) << choice << info.err;
    const auto i = nlohmann::json::parse(info.out);
    const ToolRun split = Tool("split " + in + " " + dir / "out/part.qel --limit 100000 --verify --json " + choice);
    ASSERT_EQ(split.status, 0) << choice << split.err;
    const auto s = nlohmann::json::parse(split.out);
    EXPECT_EQ(s["rows_digest"], i["rows_digest"]) << choice;
    EXPECT_EQ(s["rows_written"], i["digest_rows"]) << choice;
    EXPECT_EQ(s["verified"], true) << choice;
    ASSERT_EQ(s["file_digests"].size(), s["files"].size()) << choice;
    for (const auto& f : s["file_digests"]) {
      const auto back = nlohmann::json::parse(Tool("info " + f["file"].get<std::string>() + " --json").out);
      EXPECT_EQ(back["rows_digest"], f["rows_digest"]) << choice;
      EXPECT_EQ(back["digest_rows"], f["rows"]) << choice;
    }
  }
  // The whole file's digest differs from a choice's.
  const auto all = nlohmann::json::parse(Tool("info " + in + " --json").out);
  const auto some = nlohmann::json::parse(Tool("info " + in + " --json --channels 1-4").out);
  EXPECT_NE(all["rows_digest"], some["rows_digest"]);
  EXPECT_EQ(all["rows_digest"].get<std::string>().rfind("xxh3-128:", 0), 0u);
}

// merge takes a split's series back (its digest, the files read, --verify);
// rows that overlap or channels that differ exit with 2 and write nothing; a
// gap in a series is a warning on stderr and in the JSON.
TEST_F(ConsoleTest, MergeJoinsSeriesAndRefusesWhatDoesNotFit) {
  const std::string in = Generate("in.qel", 3, 210000);
  ASSERT_EQ(Tool("split " + in + " " + dir / "p.qel --limit 100000 --channels 1,2").status, 0);
  const ToolRun merged = Tool("merge " + dir / "m.qel " + dir / "p.qel --verify --json");
  ASSERT_EQ(merged.status, 0) << merged.err;
  const auto m = nlohmann::json::parse(merged.out);
  const auto i = nlohmann::json::parse(Tool("info " + in + " --channels 1,2 --json").out);
  EXPECT_EQ(m["rows_digest"], i["rows_digest"]);
  EXPECT_EQ(m["input_files"].size(), 3u);
  EXPECT_EQ(m["verified"], true);

  struct Case {
    std::string args;
    int status;
    std::string said;
  };
  for (const Case& c : {Case{"merge " + dir / "o.qel " + in + " " + dir / "p.qel", exUsage, "in.qel"},
                        Case{"merge " + dir / "o.qel " + dir / "p.qel " + in + " --overlap keep", exUsage, "Druck"},
                        Case{"merge " + dir / "p_E001.qel " + dir / "p.qel", exSameFile, "p_E001.qel"}}) {
    const ToolRun r = Tool(c.args + " --json");
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "o.qel")) << c.args;
  }
  std::filesystem::remove(dir / "p_E001.qel");
  const ToolRun gap = Tool("merge " + dir / "g.qel " + dir / "p.qel --json");
  EXPECT_EQ(gap.status, 0);
  EXPECT_NE(gap.err.find("p_E002.qel"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(gap.out)["warnings"].size(), 1u);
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

TEST_F(ConsoleTest, ExportWithSelectRangeAndGermanForm) {
  const std::string in = Generate("in.qel", 6, 3000);
  const ToolRun r = Tool("export " + in + " " +
                         dir /
                             "out.csv --select '*/temp*' --select '*/DRUCK*' --from +10s "
                             "--to '2024-03-05 14:07:21' --delimiter ';' --decimal , --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["rows_written"], 2);
  EXPECT_FALSE(j.contains("limit"));
  const Bytes bytes = ReadAll(dir / "out.csv");
  const std::string csv(bytes.begin(), bytes.end());
  const std::string header = "time;" + GenChannelInfo(0).module + "/" + GenChannelInfo(0).sensor + " [" +
                             GenChannelInfo(0).unit + "];" + GenChannelInfo(2).module + "/" + GenChannelInfo(2).sensor +
                             " [" + GenChannelInfo(2).unit + "]\r\n";
  EXPECT_EQ(csv.substr(0, header.size()), header);
  EXPECT_NE(csv.find("\r\n2024-03-05 14:07:19,000;"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n2024-03-05 14:07:20,000;"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("14:07:21"), std::string::npos) << csv;
  EXPECT_NE(csv.find(','), std::string::npos);  // decimal commas
}

TEST_F(ConsoleTest, RangeAndSelectOutcomes) {
  const std::string in = Generate("in.qel");
  // Three rows in which channel M2 is always empty.
  Bytes content, modules, sensors, rows;
  PutBlock(content, btHeader, HeaderPayload());
  for (const char* m : {"M1", "M2"}) PutString(modules, m);
  for (const char* n : {"a", "b"}) PutString(sensors, n);
  PutBlock(content, btModules, modules);
  PutBlock(content, btSensorNames, sensors);
  for (int r = 0; r < 3; ++r) {
    const double t = 9000.0 + r / 86400.0;
    uint64_t bits;
    std::memcpy(&bits, &t, 8);
    for (int i = 0; i < 8; ++i) rows.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    rows.insert(rows.end(), {0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF});  // 1.0, then an empty cell
  }
  PutBlock(content, btData, rows);
  WriteAll(dir / "m2empty.qel", Compress(content));
  const std::string m2empty = dir / "m2empty.qel";
  const struct {
    std::string args;
    int status;
    std::string err;  // a part of stderr
  } cases[] = {
      {"split " + in + " " + dir / "o.qel --from soon", 2,
       FormatOwnText(otNotATime, {"--from", "soon", "05.03.2024 14:07:09"})},
      {"split " + in + " " + dir / "o.qel --to +1h30", 2,
       FormatOwnText(otNotATime, {"--to", "+1h30", "05.03.2024 14:07:09"})},
      {"export " + in + " " + dir / "o.csv --delimiter , --decimal ,", 2, OwnText(otSeparatorsSame)},
      {"split " + in + " " + dir / "o.qel --from '2030-01-01 00:00:00'", 0, in + ": " + OwnText(otNoRowInRange)},
      {"split " + in + " " + dir / "o.qel --select 'nothing/*'", 1, in + ": " + OwnText(otNoChannelMatches)},
      {"split " + in, 2, OwnText(otExpectedFiles) + "\n" + FormatOwnText(otRunHelp, {"qel-split"})},
      {"split " + in + " " + dir / "o.qel --from +3h --to +1h", 2, FormatOwnText(otRangeEmpty, {"+1h", "+3h"})},
      {"export " + in + " " + dir / "o.csv --from '2024-03-05 15:00:00' --to '2024-03-05 15:00:00'", 2,
       FormatOwnText(otRangeEmpty, {"2024-03-05 15:00:00", "2024-03-05 15:00:00"})},
      {"split " + in + " " + dir / "o.qel --from +1h --to '2000-01-01 00:00:00'", 0, OwnText(otNoRowInRange)},
      {"split " + m2empty + " " + dir / "o.qel --select 'M2/*' --from +0s", 0,
       m2empty + ": " + FormatOwnText(otNoValueInRange, {"3"})},
      {"split " + in + " " + dir / "o.qel --limit 99999", 0, FormatOwnText(otLimitRaised, {"99999", "100000"})},
      {"split " + in + " " + dir / "o.qel --from 05.03.", 2,
       FormatOwnText(otNotATime, {"--from", "05.03.", "05.03.2024 14:07:09"})},
      {"split " + in + " " + dir / "o.qel --from '2030-01-01' --to '2030-01-02 12:00'", 0,
       in + ": " + OwnText(otNoRowInRange)},
      {"info " + in + " --limit 5", 2, FormatOwnText(otNotExpected, {"--limit 5"}) + "\n"},
      {"split " + in + " " + dir / "o.qel --channels ''", 2, "--channels: " + OwnText(otChannelsEmpty)},
      {"export " + in + " " + dir / "o.csv --channels ' ' --select '*'", 2, OwnText(otChannelsEmpty)},
      // An unquoted pattern that the shell replaced by file names.
      {"split --select " + m2empty + " " + in + " " + dir / "o.qel", 2,
       "--select: " + FormatOwnText(otSelectNamesFile, {m2empty})},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
  }
}

// The times info prints go back into --from and --to as they are, in the
// date notation in force (here the German one).
TEST_F(ConsoleTest, TimesThatInfoPrintsAreTakenBack) {
  const std::string in = Generate("in.qel", 2, 100);
  const auto info = nlohmann::json::parse(Tool("info " + in + " --json").out);
  const std::string first = info["first_time"], last = info["last_time"];
  EXPECT_EQ(first, "05.03.2024 14:07:09");
  const ToolRun r = Tool("split " + in + " " + dir / "o.qel --from '" + first + "' --to '" + last + "' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["rows_written"], 99);  // the last row is not before --to
  // ISO 8601 and Unix seconds for other programs, and back.
  EXPECT_EQ(info["first_time_iso"], "2024-03-05T14:07:09.000");
  EXPECT_EQ(info["first_time_unix"], 1709647629.0);
  EXPECT_EQ(info["last_time_unix"], 1709647629.0 + 99);
  const std::string iso = info["last_time_iso"];
  const ToolRun fromIso = Tool("split " + in + " " + dir / "o.qel --from " + iso + " --json");
  ASSERT_EQ(fromIso.status, 0) << fromIso.err;
  EXPECT_EQ(nlohmann::json::parse(fromIso.out)["rows_written"], 1);
}

// Every integer option reads decimal, leading zeros too; other forms are
// usage errors. A field separator must not occur in an unquoted time or
// value, a decimal sign must not read as part of a number.
TEST_F(ConsoleTest, NumbersAreDecimalAndSeparatorsStandInNoField) {
  const std::string in = Generate("in.qel", 2, 300);
  const std::string split = "split " + in + " " + dir / "o.qel ", exportTo = "export " + in + " " + dir / "o.csv ";
  const std::string batch = "split --out-dir " + dir / "many" + " " + in + " ";
  // Usage errors in the language of the settings (German here).
  const std::string delimiterRefused = "--delimiter: " + OwnText(otDelimiterRefused);
  const std::string decimalRefused = "--decimal: " + OwnText(otDecimalRefused);
  const auto notDecimal = [](const std::string& option, const std::string& text) {
    return option + ": " + FormatOwnText(otNotDecimal, {text});
  };
  const struct {
    std::string args;
    int status;
    std::string said;  // a part of stdout (status 0) or stderr
  } cases[] = {
      {split + "--limit 0300000 --json", 0, "\"limit\": 300000"},
      {split + "--limit 00200001 --threads 08 --json", 0, "\"limit\": 200001"},
      {batch + "--jobs 02 --json", 0, "\"exit_status\": 0"},
      {split + "--limit 0x10", 2, notDecimal("--limit", "0x10")},
      {split + "--limit 1e5", 2, notDecimal("--limit", "1e5")},
      {split + "--threads 0x2", 2, notDecimal("--threads", "0x2")},
      {split + "--threads 0257", 2, "--threads: Value 257 not in range"},
      {batch + "--jobs 1_0", 2, notDecimal("--jobs", "1_0")},
      {exportTo + "--delimiter '|' --decimal ,", 0, ""},
      {exportTo + "--delimiter \"$(printf '\\t')\"", 0, ""},
      {exportTo + "--delimiter e", 2, delimiterRefused},
      {exportTo + "--delimiter N", 2, delimiterRefused},
      {exportTo + "--delimiter 7", 2, delimiterRefused},
      {exportTo + "--delimiter ' '", 2, delimiterRefused},
      {exportTo + "--delimiter -", 2, delimiterRefused},
      {exportTo + "--delimiter +", 2, delimiterRefused},
      {exportTo + "--delimiter .", 2, delimiterRefused},
      {exportTo + "--delimiter :", 2, delimiterRefused},
      {exportTo + "--delimiter \"$(printf '\\033')\"", 2, delimiterRefused},
      {exportTo + "--delimiter '\"'", 2, "--delimiter: " + OwnText(otNoQuoteOrBreak)},
      {exportTo + "--delimiter ';' --decimal 5", 2, decimalRefused},
      {exportTo + "--delimiter ';' --decimal -", 2, decimalRefused},
      {exportTo + "--delimiter ';' --decimal e", 2, decimalRefused},
      {exportTo + "--delimiter ';' --decimal ' '", 2, decimalRefused},
      {exportTo + "--delimiter ';' --decimal :", 2, decimalRefused},  // 1:5 reads as a time
      {exportTo + "--delimiter ';' --decimal /", 2, decimalRefused},  // 1/5 as a date
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.said), std::string::npos) << c.args << "\n" << r.out << r.err;
  }
}

// Names from a recording (and file names) that would act on a terminal or a
// spreadsheet: escaped on stderr and in the table on a terminal, exact in
// the JSON and in a table written into a file, safe in the CSV header.
TEST_F(ConsoleTest, NamesReachNoTerminalAndNoSpreadsheetFormula) {
  const std::string formula = "=cmd|' /C calc'!A0", title = "\x1B]0;owned\x07\x1B[2J", c1 = "c1 \xC2\x9D";
  const std::string path = dir / "names.qel";
  {
    const double t0 = kGenDefaultStartTime;
    RecordBuilder b(path);
    b.StartTime(t0).Strings(btModules, {formula, title, "M"}).Strings(btSensorNames, {"+1", "tab\there", c1});
    b.Strings(btUnits, {"-", "@", "u"}).Data({{t0, 1.5, 2.5, 3.5}});
    b.Close();
  }
  const ToolRun json = Tool("info " + path + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["channels"][0]["module"], formula);
  EXPECT_EQ(j["channels"][1]["module"], title);
  EXPECT_EQ(j["channels"][1]["sensor"], "tab\there");
  EXPECT_EQ(j["channels"][2]["sensor"], c1);

  const ToolRun piped = Tool("info " + path);  // stdout into a file: the names as they are
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.out.find(title), std::string::npos);

  // On a terminal: escaped, and the columns measured on what is shown.
  if (std::system("command -v script >/dev/null 2>&1") == 0) {
    wrapper = "script -qec '";  // the tool's stdout on a pseudo-terminal; the tool's stderr into a file
    const ToolRun onTerminal = Tool("info " + path + " 2>" + dir / "tty-err.txt" + "' /dev/null");
    wrapper.clear();
    ASSERT_EQ(onTerminal.status, 0) << onTerminal.err;
    const std::string& table = onTerminal.out;
    EXPECT_EQ(table.find('\x1B'), std::string::npos) << table;
    EXPECT_EQ(table.find("\xC2\x9D"), std::string::npos) << table;
    EXPECT_NE(table.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << table;
    EXPECT_NE(table.find("tab\\there"), std::string::npos) << table;
    EXPECT_NE(table.find("c1 \\u009D"), std::string::npos) << table;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = table.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 4u) << table;
    const size_t unitColumn = lines[0].find(ToolText(0, rsUnit));
    ASSERT_NE(unitColumn, std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].substr(unitColumn, 2), "- ") << table;
    EXPECT_EQ(lines[2].substr(unitColumn, 2), "@ ") << table;
    EXPECT_EQ(lines[3].substr(unitColumn, 2), "u ") << table;
  }

  ASSERT_EQ(Tool("export " + path + " " + dir / "names.csv").status, 0);
  const Bytes bytes = ReadAll(dir / "names.csv");
  const std::string csv(bytes.begin(), bytes.end());
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "time,'=cmd|' /C calc'!A0/+1 [-],\\x1B]0;owned\\x07\\x1B[2J/tab\\there [@],M/c1 \\u009D [u]");

  // File names on stderr: the family's status text, the cause line, a note.
  const std::string badName = dir / "in\x1B[2J\x1B]0;x\x07.qel";
  WriteAll(badName, Bytes{'n', 'o'});
  const std::string goodName = dir / "ok\x1B[2J.qel";
  std::filesystem::copy_file(path, goodName);
  const struct {
    std::string args;
    std::string said;
  } lines[] = {
      {"info '" + badName + "'",
       "/in\\x1B[2J\\x1B]0;x\\x07.qel: " + FormatOwnText(otNotARecordFile, {OwnText(otNoHeaderBlock)})},
      {"info '" + badName + ".missing'", "in\\x1B[2J\\x1B]0;x\\x07.qel.missing"},
      {"info '" + badName + ".missing' --verbose", "in\\x1B[2J\\x1B]0;x\\x07.qel.missing"},
      {"split '" + goodName + "' " + dir / "o.qel --from '2030-01-01 00:00:00'",
       "/ok\\x1B[2J.qel: " + OwnText(otNoRowInRange)},
      {"split --out-dir " + dir / "many" + " '" + badName + "'", "in\\x1B[2J\\x1B]0;x\\x07.qel: "},
      {"split '" + path + "' o.qel --channels \"$(printf '1\\033[2J')\"", "1\\x1B[2J"},
  };
  for (const auto& c : lines) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << "\n" << r.err;
  }
}

// A settings file that is not read: the defaults, one warning that names the
// file and why, the command runs on, and the file stays as it is. A named
// pipe does not block the start; a batch warns once, not once per file.
TEST_F(ConsoleTest, ASettingsFileThatIsNotReadIsNamedOnce) {
  const std::string in = Generate("in.qel", 2, 300);
  std::string large = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n\"Language\"=dword:00000000\n";
  large.resize(2 * kMaxRegistryFileSize, ';');
  WriteAll(dir / "large.reg", Bytes(large.begin(), large.end()));
  ASSERT_EQ(::mkfifo((dir / "fifo.reg").c_str(), 0600), 0);
  const auto english = [](TOwnText id, std::initializer_list<std::string> args) {
    SetLanguage(LanguageRes(), 1, 0);  // no settings, no locale: English
    std::string text = FormatOwnText(id, args);
    SetLanguage(LanguageRes(), 0, 0);
    return text;
  };
  const std::string tooLarge =
      english(otSettingsTooLarge, {std::to_string(kMaxRegistryFileSize), std::to_string(large.size())});
  const std::string aPipe = english(otNotRegularFile, {english(otKindFifo, {})});
  const struct {
    std::string file, args, why;
  } cases[] = {
      {dir / "large.reg", "info " + in, tooLarge},
      {dir / "fifo.reg", "info " + in, aPipe},
      {dir / "large.reg", "split --out-dir " + dir / "many" + " " + in + " " + dir / "in2.qel", tooLarge},
  };
  std::filesystem::copy_file(in, dir / "in2.qel");
  for (const auto& c : cases) {
    registry = c.file;
    wrapper = "timeout 60 ";
    const ToolRun r = Tool(c.args);
    wrapper.clear();
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    const std::string line =
        "qel-split: " + c.file + ": " + english(otWarning, {}) + ": " + english(otSettingsNotRead, {c.why}) + "\n";
    const size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << c.args << "\n" << r.err;
  }
  const Bytes after = ReadAll(dir / "large.reg");
  EXPECT_EQ(std::string(after.begin(), after.end()), large);
}

// Many inputs: each into DIR/<its name>; a failing file does not stop the
// others, and the exit status is that of the first file that failed.
TEST_F(ConsoleTest, ManyFilesIntoAFolder) {
  const std::string a = Generate("a.qel", 3, 500), b = Generate("b.qel", 2, 700);
  WriteAll(dir / "notes.qel", Bytes{'n', 'o'});
  const ToolRun r = Tool("split --out-dir " + dir / "out " + a + " " + dir / "notes.qel " + b + " --jobs 2 --json");
  EXPECT_EQ(r.status, 1) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["files"], std::vector<std::string>{dir / "out/a.qel"});
  EXPECT_EQ(j[0]["exit_status"], 0);
  EXPECT_EQ(j[1]["exit_status"], 1);
  EXPECT_EQ(j[2]["values_written"], 1400);
  // The failing file's cause once, named as a single run names it; the
  // others' status texts after their input.
  const std::string cause = "qel-split: " + dir / "notes.qel" + ": ";
  EXPECT_NE(("\n" + r.err).find("\n" + cause), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(dir / "notes.qel: " + cause), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(a + ": "), std::string::npos) << r.err;
  const ToolRun info = Tool("info " + dir / "out/b.qel --json");
  EXPECT_EQ(nlohmann::json::parse(info.out)["values"], 1400);

  const ToolRun csv = Tool("export --out-dir " + dir / "csv " + a + " " + b);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_FALSE(ReadAll(dir / "csv/a.csv").empty());
  EXPECT_FALSE(ReadAll(dir / "csv/b.csv").empty());

  // Refused before anything is written.
  std::filesystem::create_directories(dir / "x");
  WriteAll(dir / "x/a.qel", ReadAll(a));
  EXPECT_EQ(Tool("split --out-dir " + dir / "shared " + a + " " + dir / "x/a.qel").status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "shared"));
  EXPECT_EQ(Tool("split --out-dir " + dir.path().string() + " " + a).status, 3);
}

// One value per --select: the names after it are inputs, every one of them
// handled; a pattern that matched nothing beside others is said on stderr
// and in the JSON, whichever normal form (composed or not) it is written in.
TEST_F(ConsoleTest, SelectTakesOnePatternAndSaysWhichMatchedNothing) {
  const std::string a = Generate("a.qel", 3, 300), b = Generate("b.qel", 2, 300), c = Generate("c.qel", 4, 300);
  const ToolRun batch =
      Tool("split --out-dir " + dir / "parts --jobs 2 --select 'Kessel*/Temp*' " + a + " " + b + " " + c + " --json");
  ASSERT_EQ(batch.status, 0) << batch.err;
  const auto j = nlohmann::json::parse(batch.out);
  ASSERT_EQ(j.size(), 3u);
  for (const char* name : {"a.qel", "b.qel", "c.qel"}) {
    const ToolRun info = Tool("info " + dir / ("parts/" + std::string(name)) + " --json");
    ASSERT_EQ(info.status, 0) << name << info.err;
    EXPECT_EQ(nlohmann::json::parse(info.out)["channels"].size(), 1u) << name;
  }

  // "Druck ü 3" (channel 3) by a pattern in either form, beside one that matches nothing.
  const std::string decomposed = "*/Dru?k u\u0308 ?", composed = "*/Druck ü*";
  for (const std::string& pattern : {decomposed, composed}) {
    SCOPED_TRACE(pattern);
    const ToolRun r = Tool("split " + c + " " + dir / "o.qel --select '" + pattern + "' --select 'Nowhere/*' --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto one = nlohmann::json::parse(r.out);
    EXPECT_EQ(one["select_unmatched"], std::vector<std::string>{"Nowhere/*"});
    const auto kept = nlohmann::json::parse(Tool("info " + dir / "o.qel --json").out)["channels"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["sensor"], GenChannelInfo(2).sensor);
    EXPECT_NE(r.err.find(c + ": " + OwnText(otWarning) + ": " + FormatOwnText(otPatternMatchedNothing, {"Nowhere/*"})),
              std::string::npos)
        << r.err;
  }
  const ToolRun all = Tool("split " + c + " " + dir / "o.qel --select '*' --json");
  EXPECT_EQ(nlohmann::json::parse(all.out)["select_unmatched"], std::vector<std::string>{});
  EXPECT_EQ(all.err.find(OwnText(otWarning)), std::string::npos) << all.err;
}

// Where the output folder ignores letter case (here links from each name of
// the other case stand in for such a volume), "abc.qel" and "ABC.QEL" are
// one output: refused before anything is written. A folder that tells them
// apart takes both.
TEST_F(ConsoleTest, BatchFindsOutputsThatMeetWithoutLetterCase) {
  namespace fs = std::filesystem;
  const std::string a = Generate("a.qel", 2, 300);
  fs::create_directories(dir / "A1");
  fs::create_directories(dir / "A2");
  fs::copy_file(a, dir / "A1/abc.qel");
  fs::copy_file(a, dir / "A2/ABC.QEL");
  fs::create_directories(dir / "folded");
  WriteAll(dir / "folded/notes.txt", Bytes{'n'});
  fs::create_symlink("notes.txt", dir / "folded/NOTES.TXT");
  const std::string inputs = " " + dir / "A1/abc.qel " + dir / "A2/ABC.QEL";
  for (const std::string verb : {"split", "export"}) {
    SCOPED_TRACE(verb);
    const std::string shared = verb == "split" ? dir / "folded/ABC.QEL" : dir / "folded/ABC.csv";
    const ToolRun r = Tool(verb + " --out-dir " + dir / "folded" + inputs);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(FormatOwnText(otOutputsMeet, {dir / "A1/abc.qel", dir / "A2/ABC.QEL", shared})),
              std::string::npos)
        << r.err;
    // Nothing written; a folder yet to be made inside answers as the one it is made in.
    EXPECT_EQ(Tool(verb + " --out-dir " + dir / "folded/new" + inputs).status, 2);
    EXPECT_FALSE(fs::exists(dir / "folded/new"));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "folded"), fs::directory_iterator()), 2);

  const ToolRun apart = Tool("split --out-dir " + dir / "apart --json" + inputs);
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_TRUE(fs::exists(dir / "apart/abc.qel"));
  EXPECT_TRUE(fs::exists(dir / "apart/ABC.QEL"));
}

// Two inputs whose output series can meet, and an input that a series can
// write, are refused before anything is written, naming both and the name.
TEST_F(ConsoleTest, BatchRefusesOutputsThatMeetAndInputsInASeries) {
  namespace fs = std::filesystem;
  const std::string a = Generate("a.qel", 2, 300);
  fs::create_directories(dir / "series");
  fs::create_directories(dir / "od");
  for (const char* name : {"day.qel", "day.QEL", "series/day.qel", "series/day_E001.qel", "series/day_E1000.qel",
                           "series/day_E01.qel", "series/dayE001.qel"}) {
    fs::copy_file(a, dir / name);
  }
  fs::create_symlink("../a.qel", dir / "od/a_E002.qel");  // a continuation name that leads to an input
  const struct {
    const char* what;
    std::string args;
    int status;
    std::string said;  // on stderr; "" for nothing checked
  } cases[] = {
      {"other letter case of the extension", "split --out-dir " + dir / "o1 " + dir / "day.qel " + dir / "day.QEL", 2,
       FormatOwnText(otOutputsMeet, {dir / "day.qel", dir / "day.QEL", dir / "o1/day_E001.qel"})},
      {"a series split again",
       "split --limit 100000 --out-dir " + dir / "o2 " + dir / "series/day.qel " + dir / "series/day_E001.qel", 2,
       FormatOwnText(otOutputsMeet, {dir / "series/day.qel", dir / "series/day_E001.qel", dir / "o2/day_E001.qel"})},
      {"the thousandth continuation",
       "split --out-dir " + dir / "o3 " + dir / "series/day_E1000.qel " + dir / "series/day.qel", 2, ""},
      {"exports of one name", "export --out-dir " + dir / "o4 " + dir / "day.qel " + dir / "day.QEL", 2,
       FormatOwnText(otOutputsMeet, {dir / "day.qel", dir / "day.QEL", dir / "o4/day.csv"})},
      {"an input among the continuation names",
       "split --out-dir " + dir / "series " + dir / "series/day.qel " + dir / "series/day_E001.qel", 3, ""},
      {"the same folder by another path",
       "split --out-dir " + dir / "series/../series " + dir / "series/day_E01.qel " + dir / "series/day.qel", 3, ""},
      {"a link in the output folder", "split --out-dir " + dir / "od " + a, 3, FormatOwnText(otInputInOutputs, {a, a})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.said.empty()) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
  }
  for (const char* folder : {"o1", "o2", "o3", "o4"}) EXPECT_FALSE(fs::exists(dir / folder)) << folder;
  EXPECT_TRUE(fs::is_symlink(dir / "od/a_E002.qel"));

  // Names that are not continuation names of one another go through.
  const ToolRun ok = Tool("split --out-dir " + dir / "o5 " + dir / "series/day.qel " + dir / "series/day_E01.qel " +
                          dir / "series/dayE001.qel");
  EXPECT_EQ(ok.status, 0) << ok.err;
  const ToolRun csv = Tool("export --out-dir " + dir / "o6 " + dir / "series/day.qel " + dir / "series/day_E001.qel");
  EXPECT_EQ(csv.status, 0) << csv.err;
}

// "--" ends the options of the command line; the batch's own item must not
// land behind it.
TEST_F(ConsoleTest, BatchAfterTheEndOfOptions) {
  const std::string a = Generate("a.qel", 2, 300), b = Generate("b.qel", 3, 300);
  const ToolRun r = Tool("split --out-dir " + dir / "o --json -- " + a + " " + b);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["files"], std::vector<std::string>{dir / "o/a.qel"});
  EXPECT_EQ(j[1]["values_written"], 900);
}

// Every file name in the JSON keeps its bytes, in one run and in a batch.
TEST_F(ConsoleTest, FileNamesInTheJsonKeepTheirBytes) {
  const std::string a = Generate("a.qel", 2, 300);
  const std::string odd = dir / "n\xFFx.qel";
  std::filesystem::copy_file(a, odd);
  const std::string literal = JsonNameLiteral(dir / "out\xFE.qel");
  const ToolRun one = Tool("split " + odd + " " + dir / "out\xFE.qel --json");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("\"input\": " + JsonNameLiteral(odd)), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\"output\": " + literal), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\"files\": [\n    " + literal), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD in " << one.out;

  const ToolRun batch = Tool("split --out-dir " + dir / "o --json " + odd + " " + a + " " + dir / "missing\xFF.qel");
  EXPECT_EQ(batch.status, 4) << batch.err;
  EXPECT_NE(batch.out.find(JsonNameLiteral(dir / "o/n\xFFx.qel")), std::string::npos) << batch.out;
  EXPECT_NE(batch.out.find("\"error_file\": " + JsonNameLiteral(dir / "missing\xFF.qel")), std::string::npos)
      << batch.out;
  EXPECT_EQ(batch.out.find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD in " << batch.out;
  // The array is JSON once the lone surrogates (which this parser refuses) stand aside.
  std::string plain = batch.out;
  for (size_t at = plain.find("\\udc"); at != std::string::npos; at = plain.find("\\udc", at))
    plain.replace(at, 4, "\\u00");
  const auto j = nlohmann::json::parse(plain);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["exit_status"], 0);
  EXPECT_EQ(j[1]["files"], std::vector<std::string>{dir / "o/a.qel"});
  EXPECT_EQ(j[2]["exit_status"], 4);
  EXPECT_TRUE(std::filesystem::exists(dir / "o/n\xFFx.qel"));
}

// A batch killed outright takes its children along: each stops as Ctrl-C
// stops it, and every name in the output folder holds a complete record
// file (a stopped one), never a part of one.
TEST_F(ConsoleTest, KilledBatchLeavesNoChildAndNoDamagedFile) {
  namespace fs = std::filesystem;
  TGenOptions o;
  o.channels = 8;
  o.rows = 3000000;
  o.rowsPerBlock = 100;
  const std::string big = GenerateRecordFile(dir / "big.qel", o).path;
  fs::copy_file(big, dir / "big2.qel");
  fs::create_directories(dir / "o");
  // Children of the batch come to this process when the batch is gone.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::vector<std::string> args = {QEL_SPLIT_EXE, "split", "--out-dir", dir / "o", "--jobs", "2",
                                   "--threads",   "1",     "--limit",   "100000",  big,      dir / "big2.qel"};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t batch = -1;
  ASSERT_EQ(::posix_spawn(&batch, QEL_SPLIT_EXE, nullptr, nullptr, argv.data(), environ), 0);
  // Wait until both children write (two hidden files); a bound only against a hang.
  const auto hidden = [&] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir / "o")) n += e.path().filename().string().front() == '.';
    return n;
  };
  for (int i = 0; i < 20000 && hidden() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(hidden(), 2u);
  ASSERT_EQ(::kill(batch, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(batch, &status, 0), batch);
  EXPECT_TRUE(WIFSIGNALED(status));
  // The orphans: each must have ended by the stop (130), not have written on to the end.
  int children = 0;
  for (pid_t pid; (pid = ::waitpid(-1, &status, 0)) > 0;) {
    ++children;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << "child " << pid << " status " << status;
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(children, 2);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir / "o")) {
    const std::string name = e.path().filename();
    EXPECT_NE(name.front(), '.') << name;
    ++files;
    auto f = TDataFile::CreateLoad(e.path());
    ASSERT_TRUE(f->IsLoadOk()) << name;
    while (f->ReadBlock()) {
    }
    EXPECT_EQ(f->InputEnd().kind, TInputEndKind::Complete) << name;
  }
  EXPECT_GE(files, 2u);
}

// A recording built block by block with a full flush after each block, so
// that a cut at a block boundary is known: the header, modules, sensor names
// and units of 2 channels, then 5 data blocks of 10 rows. boundaries[i] ends
// block i (0 the header).
Bytes FlushedRecording(std::vector<size_t>& boundaries) {
  auto strings = [](uint16_t type) {
    Bytes payload, block;
    PutString(payload, "a");
    PutString(payload, "b");
    PutBlock(block, type, payload);
    return block;
  };
  std::vector<Bytes> blocks;
  Bytes header;
  PutBlock(header, btHeader, HeaderPayload());
  blocks.push_back(header);
  blocks.push_back(strings(btModules));
  blocks.push_back(strings(btSensorNames));
  blocks.push_back(strings(btUnits));
  for (int b = 0; b < 5; ++b) {
    Bytes rows, block;
    for (int r = 0; r < 10; ++r) {
      const double t = 9000.0 + (b * 10 + r) / 86400.0;
      uint64_t bits;
      std::memcpy(&bits, &t, 8);
      for (int i = 0; i < 8; ++i) rows.push_back(static_cast<uint8_t>(bits >> (8 * i)));
      for (int v = 0; v < 8; ++v) rows.push_back(static_cast<uint8_t>(0x3F * (v % 4 == 3)));  // two floats
    }
    PutBlock(block, btData, rows);
    blocks.push_back(block);
  }
  return CompressFlushed(blocks, boundaries);
}

// Each way an input can end or fail: the line on stderr, the exit status
// with and without --strict, and the JSON fields. The family's result codes
// and status texts stay as they are (a cut-off file still ends with 1 or 3).
TEST_F(ConsoleTest, EveryEndAndFailureNamesItsCause) {
  std::vector<size_t> at;
  const Bytes whole = FlushedRecording(at);
  const auto first = [&](size_t n) { return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)); };
  const std::string complete = dir / "complete.qel";
  WriteAll(complete, whole);
  WriteAll(dir / "inside.qel", first((at[5] + at[6]) / 2));  // inside data block 3 (block 6)
  WriteAll(dir / "boundary.qel", first(at[5]));              // right after block 5
  WriteAll(dir / "trailer.qel", first(whole.size() - 2));    // inside the Adler-32
  Bytes damaged = whole;
  damaged[at[6]] = 0x07;  // block 7's deflate data begins with a reserved block type
  WriteAll(dir / "damaged.qel", damaged);
  Bytes trailing = whole;
  trailing.insert(trailing.end(), {'t', 'a', 'i', 'l'});
  WriteAll(dir / "trailing.qel", trailing);
  const std::string notes = "Shopping: milk, bread\n";
  WriteAll(dir / "notes.txt", Bytes(notes.begin(), notes.end()));
  std::filesystem::create_directories(dir / "folder");
  const bool bFull = std::filesystem::exists("/dev/full");

  const std::string notARecord = FormatOwnText(otNotARecordFile, {OwnText(otNoHeaderBlock)});
  const struct {
    const char* what;
    std::string verb, in, out;
    int status, strictStatus;
    const char* kind;   // input_end.kind; "" for null
    int64_t blocks;     // input_end.blocks; -1: not checked
    TOwnText warning;   // otNone, or the early end's sentence
    std::string cause;  // the error's cause; "" for none
    std::string errorFile;
    int64_t trailingBytes;
  } cases[] = {
      {"complete", "info", complete, "", 0, 0, "complete", 8, otNone, "", "", 0},
      {"cut inside a block", "info", dir / "inside.qel", "", 0, exEndedEarly, "cut_off", 5, otEndCutOff, "", "", 0},
      {"cut at a block boundary", "split", dir / "boundary.qel", dir / "o1.qel", 0, exEndedEarly, "cut_off", 5,
       otEndCutOff, "", "", 0},
      {"cut inside the trailer", "info", dir / "trailer.qel", "", 0, exEndedEarly, "cut_off", 8, otEndCutOff, "", "",
       0},
      {"damaged byte", "split", dir / "damaged.qel", dir / "o2.qel", 0, exEndedEarly, "damaged", 6, otEndDamaged, "",
       "", 0},
      {"trailing bytes", "info", dir / "trailing.qel", "", 0, 0, "complete", 8, otNone, "", "", 4},
      {"folder", "info", dir / "folder", "", exInputFailed, exInputFailed, "", -1, otNone, std::strerror(EISDIR),
       dir / "folder", 0},
      {"missing", "info", dir / "missing.qel", "", exInputFailed, exInputFailed, "", -1, otNone, std::strerror(ENOENT),
       dir / "missing.qel", 0},
      {"text file", "info", dir / "notes.txt", "", exFailed, exFailed, "damaged", 0, otNone, notARecord,
       dir / "notes.txt", 0},
      {"full device", "split", complete, bFull ? "/dev/full" : "", exFailed, exFailed, "complete", 8, otNone,
       std::strerror(ENOSPC), "/dev/full", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.verb == "split" && c.out.empty()) continue;  // no /dev/full here
    const std::string args = c.verb + " " + c.in + (c.out.empty() ? "" : " " + c.out);
    const ToolRun r = Tool(args + " --json");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Tool(args + " --strict").status, c.strictStatus);
    const auto j = nlohmann::json::parse(r.out);
    if (c.cause.empty()) {
      EXPECT_TRUE(j["error"].is_null());
    } else {
      EXPECT_EQ(j["error"], c.cause);
      EXPECT_EQ(j["error_file"], c.errorFile);
      EXPECT_NE(r.err.find("qel-split: " + c.errorFile + ": " + c.cause + "\n"), std::string::npos) << r.err;
    }
    if (*c.kind == '\0') {
      EXPECT_TRUE(j["input_end"].is_null());
      continue;
    }
    const auto& end = j["input_end"];
    EXPECT_EQ(end["kind"], c.kind);
    EXPECT_EQ(end["file_size"], std::filesystem::file_size(c.in));
    EXPECT_EQ(end["trailing_bytes"], c.trailingBytes);
    if (c.blocks >= 0) {
      EXPECT_EQ(end["blocks"], c.blocks);
    }
    const uint64_t offset = end["compressed_offset"];
    if (std::string(c.kind) == "cut_off") {
      EXPECT_EQ(offset, std::filesystem::file_size(c.in));
    }
    if (std::string(c.kind) == "damaged" && c.cause.empty()) {
      EXPECT_GT(offset, at[6]);
    }
    if (c.warning != otNone) {
      const std::string sentence = FormatOwnText(
          c.warning, {std::to_string(offset), std::to_string(std::filesystem::file_size(c.in)),
                      std::to_string(end["blocks"].get<int64_t>()), std::to_string(end["rows"].get<int64_t>())});
      EXPECT_NE(r.err.find("qel-split: " + c.in + ": " + OwnText(otWarning) + ": " + sentence + "\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(end["rows"], (c.blocks - 3) * 10);  // every row of the blocks before the end
    }
    if (c.trailingBytes > 0) {
      EXPECT_NE(r.err.find("qel-split: " + c.in + ": " +
                           FormatOwnText(otTrailingBytes, {std::to_string(c.trailingBytes)}) + "\n"),
                std::string::npos)
          << r.err;
    }
    if (c.status == 0 && c.warning == otNone && c.trailingBytes == 0) {
      EXPECT_EQ(r.err.find("qel-split: "), std::string::npos) << r.err;  // nothing to say
    }
  }
}

// A damaged block of the input ends the pass with exit 1, as ever, but the
// files stay, finished with the rows before it, and the JSON says so; a
// write error removes the file being written. A start-time block too short
// for its time is such a block for every verb.
TEST_F(ConsoleTest, AFailureSaysWhetherTheOutputWasKept) {
  const std::string cut = dir / "cut.qel", start = dir / "start.qel";
  {
    RecordBuilder b(cut);
    b.Strings(btModules, {"M1", "M2"}).Strings(btSensorNames, {"a", "b"});
    for (int k = 0; k < 13; ++k) b.Data({{1.0 + k / 86400.0, 1.0, 2.0}});
    b.file().NewBlock(btData);
    b.file().WriteDouble(2.0);
    b.file().WriteSingle(1.0f);  // the row's second value is cut off by the block's end
    b.file().WriteBlock();
    b.Close();
  }
  {
    RecordBuilder b(start);
    b.StartTime(9000.5).Strings(btModules, {"M1"}).Data({{1.0, 1.0}});
    b.file().NewBlock(btStartTime);
    b.file().WriteSingle(9000.5f);  // four bytes where a Double belongs
    b.file().WriteBlock();
    b.Data({{1.1, 2.0}});
    b.Close();
  }
  const bool bFull = std::filesystem::exists("/dev/full");
  const struct {
    std::string args, file, kept;  // kept: "kept", "removed", "unfinished" or "" for null
    int64_t rows;
    std::string cause;
  } cases[] = {
      {"split " + cut + " " + dir / "o.qel", dir / "o.qel", "kept", 13,
       FormatOwnText(otDamagedBlock, {"16", "8"}) + "; " + FormatOwnText(otKeptRows, {dir / "o.qel", "13", "16"})},
      {"export " + cut + " " + dir / "o.csv", dir / "o.csv", "kept", 13,
       FormatOwnText(otDamagedBlock, {"16", "8"}) + "; " + FormatOwnText(otKeptRows, {dir / "o.csv", "13", "16"})},
      {"split " + start + " " + dir / "s.qel", dir / "s.qel", "kept", 1,
       FormatOwnText(otDamagedBlock, {"4", "2"}) + "; " + FormatOwnText(otKeptRows, {dir / "s.qel", "1", "4"})},
      {"split " + start + " " + dir / "s.qel --channels 1", dir / "s.qel", "kept", 1,
       FormatOwnText(otDamagedBlock, {"4", "2"}) + "; " + FormatOwnText(otKeptRows, {dir / "s.qel", "1", "4"})},
      {"info " + start, "", "", 0, FormatOwnText(otDamagedBlock, {"4", "2"})},
      {bFull ? "split " + Generate("whole.qel") + " /dev/full" : "", "", "unfinished", 0, std::strerror(ENOSPC)},
  };
  for (const auto& c : cases) {
    if (c.args.empty()) continue;
    SCOPED_TRACE(c.args);
    const ToolRun r = Tool(c.args + " --json");
    EXPECT_EQ(r.status, exFailed) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["error"], c.cause);
    if (c.args.starts_with("info")) continue;
    EXPECT_EQ(j["output_at_failure"], c.kept.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.kept));
    if (c.kept != "kept") continue;
    EXPECT_EQ(j["files"], nlohmann::json::array({c.file}));
    EXPECT_EQ(j["rows_written"], c.rows);
    if (c.file.ends_with(".qel")) {
      const ToolRun back = Tool("info " + c.file + " --strict --json");
      EXPECT_EQ(back.status, exOk) << back.err;
      EXPECT_EQ(nlohmann::json::parse(back.out)["input_end"]["rows"], c.rows);
    }
  }
}

// Definitions that do not fit the rows end them like an early end (exit 6
// with --strict, "definitions" in the JSON); blocks cut short by an
// implausible row time are counted in a note; a FIFO is refused at once.
TEST_F(ConsoleTest, DefinitionsImplausibleTimesAndFifos) {
  const auto record = [&](const std::string& name, int names, double secondTime) {
    Bytes content;
    PutBlock(content, btHeader, HeaderPayload());
    Bytes modules, sensors, rows, block;
    for (const char* m : {"M1", "M2"}) PutString(modules, m);
    for (int i = 0; i < names; ++i) PutString(sensors, std::string(1, static_cast<char>('a' + i)));
    PutBlock(content, btModules, modules);
    PutBlock(content, btSensorNames, sensors);
    for (double t : {9000.0, secondTime, 9000.5}) {
      uint64_t bits;
      std::memcpy(&bits, &t, 8);
      for (int i = 0; i < 8; ++i) rows.push_back(static_cast<uint8_t>(bits >> (8 * i)));
      rows.insert(rows.end(), 8, 0);  // two zero floats
    }
    PutBlock(content, btData, rows);
    WriteAll(dir / name, Compress(content));
    return dir / name;
  };
  const std::string fifo = dir / "fifo.qel";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  wrapper = "timeout 20 ";
  const struct {
    const char* what;
    std::string in;
    int status, strictStatus;
    const char* kind;
    int64_t implausibleBlocks, implausibleBytes;
    std::string line;  // on stderr
  } cases[] = {
      {"2 modules, 3 sensor names", record("wide.qel", 3, 9000.1), 0, exEndedEarly, "definitions", 0, 0,
       FormatOwnText(otWidthDisagrees, {"2", "3"})},
      {"an implausible row time", record("late.qel", 2, 40000.0), 0, 0, "complete", 1, 32,
       FormatOwnText(otImplausibleSkipped, {"1", "32"})},
      {"a FIFO", fifo, exInputFailed, exInputFailed, "", 0, 0, NotRegularFileText(S_IFIFO)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* verbText : {"info", "split", "export"}) {
      const std::string verb = verbText;
      SCOPED_TRACE(verb);
      const std::string args = verb + " " + c.in +
                               (verb == "info"    ? ""
                                : verb == "split" ? " " + dir / "o.qel" + " --select 'M1/*'"
                                                  : " " + dir / "o.csv");
      const ToolRun r = Tool(args + " --json");
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
      EXPECT_EQ(Tool(args + " --strict").status, c.strictStatus);
      const auto j = nlohmann::json::parse(r.out);
      if (*c.kind == '\0') {
        EXPECT_TRUE(j["input_end"].is_null());
        continue;
      }
      EXPECT_EQ(j["input_end"]["kind"], c.kind);
      EXPECT_EQ(j["implausible_times"]["blocks"], c.implausibleBlocks);
      EXPECT_EQ(j["implausible_times"]["bytes_skipped"], c.implausibleBytes);
      if (std::string(c.kind) == "definitions") {
        EXPECT_EQ(j["input_end"]["definitions"], c.line);
      }
    }
  }
  // A choice that finds no channel prints its object with the cause too.
  const ToolRun none = Tool("split " + cases[1].in + " " + dir / "o.qel" + " --select 'nothing*' --json");
  EXPECT_EQ(none.status, exFailed);
  EXPECT_EQ(nlohmann::json::parse(none.out)["error"], OwnText(otNoChannelMatches));
}

// What goes to stdout must arrive: a full stdout fails the run with its
// cause, whatever the pass did.
TEST_F(ConsoleTest, AFullStdoutIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string in = Generate("in.qel");
  std::filesystem::create_directories(dir / "batch");
  for (const std::string& args :
       {"info " + in, "info " + in + " --json", "split " + in + " " + dir / "o.qel" + " --json",
        "split --out-dir " + dir / "batch" + " --json " + in, std::string("--help")}) {
    SCOPED_TRACE(args);
    const std::string err = dir / "stderr.txt";
    const int rc = std::system(
        ("QEL_REGISTRY_FILE=" + registry + " " + QEL_SPLIT_EXE + " " + args + " >/dev/full 2>" + err).c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), exFailed);
    const Bytes text = ReadAll(err);
    EXPECT_NE(std::string(text.begin(), text.end()).find("qel-split: stdout: " + std::string(std::strerror(ENOSPC))),
              std::string::npos);
  }
  EXPECT_EQ(Tool("info " + in).status, exOk);  // a stdout that takes it all
}

// The cause, the warning and the usage errors of our own come in the
// language of the settings.
TEST_F(ConsoleTest, CauseAndWarningInTheLanguageInForce) {
  registry = WriteRegistry("English.reg", 1);
  WriteAll(dir / "notes.txt", Bytes{'n', 'o'});
  const ToolRun r = Tool("info " + dir / "notes.txt");
  SetLanguage(LanguageRes(), 1, 0);
  const std::string english = FormatOwnText(otNotARecordFile, {OwnText(otNoHeaderBlock)});
  SetLanguage(LanguageRes(), 0, 0);
  EXPECT_NE(english, FormatOwnText(otNotARecordFile, {OwnText(otNoHeaderBlock)}));
  EXPECT_EQ(r.status, exFailed);
  EXPECT_NE(r.err.find("qel-split: " + dir / "notes.txt" + ": " + english + "\n"), std::string::npos) << r.err;
  // Usage errors of our own too, in French here.
  registry = WriteRegistry("French.reg", 2);
  const ToolRun usage = Tool("split " + dir / "notes.txt --jobs 2");
  EXPECT_EQ(usage.status, exUsage);
  EXPECT_NE(usage.err.find("attendu : INPUT OUTPUT"), std::string::npos) << usage.err;
  EXPECT_NE(usage.err.find("'qel-split --help' en montre l’usage."), std::string::npos) << usage.err;
}

TEST_F(ConsoleTest, StrictAndTheNewExitStatusAreInTheHelp) {
  for (const char* verb : {"info", "split"}) {
    const ToolRun help = Tool(std::string(verb) + " --help");
    EXPECT_NE(help.out.find("--strict"), std::string::npos) << verb;
  }
  EXPECT_NE(Tool("--help").out.find("6 the input ended early"), std::string::npos);
}

}  // namespace
}  // namespace qel::test
