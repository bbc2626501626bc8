// The program qel_splitter as a subprocess without a display: the unattended
// road on Qt's offscreen platform, its exit codes and its last status on
// stderr; and the interactive window refused for lack of a display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/PassReport.h"
#include "engine/SplitterThread.h"
#include "engine/WorkerRun.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/RegistryFile.h"
#include "tools/RecordGen.h"

namespace qel::test {
namespace {

struct ProgramRun {
  int status = -1;
  std::string err;
};

class UnattendedTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  std::string Path(const std::string& name) const { return (dir.path() + "/").toStdString() + name; }

  // Runs qel_splitter with no display, in German, with a home, settings and
  // registry file of the test's own.
  ProgramRun Run(const std::vector<std::string>& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LANG"}) {
      env.remove(QString::fromLatin1(name));
    }
    env.insert("LC_MESSAGES", "de_DE.UTF-8");  // the language of the texts
    env.insert("HOME", dir.path() + "/home");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/home/.config");
    env.insert("QEL_REGISTRY_FILE", dir.path() + "/registry.reg");
    QProcess process;
    process.setProcessEnvironment(env);
    QStringList arguments;
    for (const std::string& a : args) arguments << QString::fromStdString(a);
    process.start(QStringLiteral(QEL_SPLITTER_EXE), arguments);
    ProgramRun run;
    // A minute is far beyond any run here: it only keeps a hang from
    // blocking the suite.
    if (!process.waitForFinished(60 * 1000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "qel_splitter did not end";
      return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = process.readAllStandardError().toStdString();
    return run;
  }

  std::string Generate(const std::string& name, int64_t rows) {
    TGenOptions o;
    o.channels = 3;
    o.rows = rows;
    o.rowsPerBlock = 100;
    o.emptyShare = 0.0;
    return GenerateRecordFile(Path(name), o).path;
  }
};

// The system's text for err as the program run here gives it: in the
// messages' language of the German locale it is started with (the C text
// where that locale is not installed).
std::string GermanSystemText(int err) {
  const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (german == static_cast<locale_t>(nullptr)) return std::strerror(err);
  std::string text = strerror_l(err, german);
  freelocale(german);
  return text;
}

struct RunCase {
  const char* name;
  std::vector<std::string> args;  // "@in" the recording, "@x" a file named x in the folder
  int status;
  // What stderr holds: the status text `text` (its %s: textArg, "@x" a file in
  // the folder), else the part `err`; "" when stderr must be empty.
  uint32_t text;
  const char* textArg;
  const char* err;
  std::vector<std::string> created;  // output files that must exist afterwards
  std::vector<std::string> absent;   // and those that must not
  // The line naming the cause (the folder of the test's files given, ending
  // in '/'); with neither text nor err it is all that stderr holds.
  std::string (*line)(const std::string& folder) = nullptr;
};

class UnattendedRuns : public UnattendedTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(UnattendedRuns, ExitCodeStatusAndFiles) {
  const RunCase& c = GetParam();
  const std::string in = Generate("in.qel", 150000);
  std::ofstream(Path("notes.qel")) << "no record file here\n";
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "@in" ? in : a[0] == '@' ? Path(a.substr(1)) : a);

  const ProgramRun r = Run(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  const std::string line = c.line ? c.line(Path("")) + "\n" : std::string();
  if (c.text != 0) {
    const std::string arg = c.textArg[0] == '@' ? Path(c.textArg + 1) : c.textArg;
    EXPECT_NE(r.err.find(FormatText(c.text, arg)), std::string::npos) << r.err;
  } else if (*c.err) {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.err, line);
  }
  if (!line.empty()) {
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
  for (const std::string& f : c.created) EXPECT_TRUE(std::filesystem::exists(Path(f))) << f;
  for (const std::string& f : c.absent) EXPECT_FALSE(std::filesystem::exists(Path(f))) << f;
}

// 150000 rows of 100 a block: with the limit 200000 one file; with any
// limit up to 100000 (raised to it) the first file ends at 100100 rows.
INSTANTIATE_TEST_SUITE_P(
    Program, UnattendedRuns,
    ::testing::Values(
        RunCase{"DefaultLimit", {"@in", "@out.qel"}, 3, rsConverted, "450000", "", {"out.qel"}, {"out_E001.qel"}},
        RunCase{"SmallLimitIsRaised",
                {"@in", "@out.qel", "5"},
                3,
                rsConverted,
                "450000",
                "",
                {"out.qel", "out_E001.qel"},
                {"out_E002.qel"}},
        RunCase{
            "SameNames",
            {"@in", "@in"},
            rcSameFile & 0xFF,
            rsSameFile,
            "",
            "",
            {},
            {},
            [](const std::string& folder) { return "qel_splitter: " + folder + "in.qel: " + OwnText(otIsTheInput); }},
        RunCase{"NotARecordFile",
                {"@notes.qel", "@out.qel"},
                rcNoResult & 0xFF,
                0,
                "",
                "",
                {},
                {},
                [](const std::string& folder) {
                  return "qel_splitter: " + folder +
                         "notes.qel: " + FormatOwnText(otNotARecordFile, {OwnText(otNoHeaderBlock)});
                }},
        RunCase{"InputMissing",
                {"@none.qel", "@out.qel"},
                rcInputFailed & 0xFF,
                rsCannotOpenInput,
                "@none.qel",
                "",
                {},
                {"out.qel"},
                [](const std::string& folder) {
                  return "qel_splitter: " + folder + "none.qel: " + GermanSystemText(ENOENT);
                }},
        RunCase{"LimitNotAnInteger",
                {"@in", "@out.qel", "12x"},
                1,
                0,
                "",
                "qel_splitter: ''12x'' ist kein gültiger Integer-Wert",
                {},
                {"out.qel"}},
        RunCase{"InteractiveNeedsADisplay", {}, 1, 0, "", "no display", {}, {}},
        RunCase{"OutputMissing", {"@in"}, 1, 0, "", "qel_splitter: OUTPUT is missing after INPUT.", {}, {}},
        RunCase{
            "FourParametersAreInteractive", {"@in", "@out.qel", "5", "x"}, 1, 0, "", "no display", {}, {"out.qel"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A cut-off recording split unattended: the family's exit code 3 and its
// status text, and the warning on stderr.
TEST_F(UnattendedTest, CutOffInputWarnsAndKeepsTheExitCode) {
  const std::string whole = Generate("in.qel", 20000);
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = Path("cut.qel");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 5);
  const ProgramRun r = Run({cut, Path("out.qel")});
  EXPECT_EQ(r.status, rcSplitDone);
  EXPECT_NE(r.err.find(FormatText(rsConverted, "")), std::string::npos) << r.err;
  // The same split in this process, for the figures of the warning.
  TChannelList job;
  job.sInpFile = cut;
  job.sOutFile = Path("again.qel");
  const TWorkerResult again = RunWorker(TSplitMode::smAutoSplit, job, {});
  ASSERT_EQ(again.stats.InputEnd.kind, TInputEndKind::CutOff);
  EXPECT_NE(r.err.find("qel_splitter: " + cut + ": " + OwnText(otWarning) + ": " + InputEndDetail(again.stats) + "\n"),
            std::string::npos)
      << r.err;
}

// The window makes its data folder below the user's documents folder when
// the working folder is missing, but never the documents folder itself or
// anything above it.
TEST_F(UnattendedTest, TheDataFolderIsMadeOnlyBelowAnExistingDocumentsFolder) {
  namespace fs = std::filesystem;
  const std::string in = Generate("in.qel", 1000);
  const std::string docs = Path("home/Documents");
  EXPECT_EQ(Run({in, Path("out1.qel")}).status, rcSplitDone);
  EXPECT_FALSE(fs::exists(docs));
  fs::create_directories(docs);
  EXPECT_EQ(Run({in, Path("out2.qel")}).status, rcSplitDone);
  std::vector<std::string> folders;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(docs)) {
    folders.push_back(fs::relative(e.path(), docs).generic_string());
  }
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"QEL", "QEL/data"}));
}

// A settings file too large to be read: the split runs with the defaults
// (the locale's German), stderr names the file and why, and the file stays.
TEST_F(UnattendedTest, ASettingsFileThatIsNotReadIsNamedOnStderr) {
  std::string large = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n\"Language\"=dword:00000001\n";
  large.resize(kMaxRegistryFileSize + 1, ';');
  std::ofstream(Path("registry.reg"), std::ios::binary) << large;
  const ProgramRun r = Run({Generate("in.qel", 1000), Path("out.qel")});
  EXPECT_EQ(r.status, rcSplitDone) << r.err;
  const std::string why =
      FormatOwnText(otSettingsTooLarge, {std::to_string(kMaxRegistryFileSize), std::to_string(large.size())});
  EXPECT_NE(r.err.find("qel_splitter: " + Path("registry.reg") + ": " + OwnText(otWarning) + ": " +
                       FormatOwnText(otSettingsNotRead, {why}) + "\n"),
            std::string::npos)
      << r.err;
  std::ifstream in(Path("registry.reg"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), large);
}

}  // namespace
}  // namespace qel::test
