// The main window in-process: the interactive road, its states after every
// kind of end, close requests while a worker runs, the unattended window.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "BuildConfig.h"
#include "app/window/tests/WindowFixture.h"
#include "engine/PassReport.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/SettingsRecord.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"
#include "util/FileUtils.h"
#include "util/Version.h"

namespace qel::test {
namespace {

TEST_F(WindowTest, InteractiveRoadSplitsExactlyTheTickedChannels) {
  const std::string in = Generate("in.qel");
  TForm1& w = Open();
  EXPECT_EQ(Status(), "..");
  EXPECT_EQ(Text(Control<QLineEdit>("ValidateEditX1")->text()), "100000");
  EXPECT_TRUE(StartOn());
  EXPECT_FALSE(ContinueOn());

  input = in;
  Button("btnStart")->click();
  EXPECT_FALSE(StartOn());  // scanning
  EXPECT_FALSE(ContinueOn());
  EXPECT_EQ(Rows(), 0);
  ASSERT_TRUE(ServeUntil([&] { return StartOn(); }));
  EXPECT_EQ(LastAnswer, rcScanDone);
  EXPECT_EQ(Status(), FormatText(rsValuesRead, "6000"));
  EXPECT_EQ(StartTime(), "2024-03-05 14:07:09");
  EXPECT_TRUE(ContinueOn());

  // Every channel listed, ticked, with its module, sensor, unit and count.
  ASSERT_EQ(Rows(), 6);
  for (int i = 0; i < 6; ++i) {
    const TGenChannelInfo info = GenChannelInfo(i);
    EXPECT_TRUE(Ticked(i));
    EXPECT_EQ(Cell(i, 0), "");
    EXPECT_EQ(Cell(i, 1), info.module);
    EXPECT_EQ(Cell(i, 2), info.sensor);
    EXPECT_EQ(Cell(i, 3), info.unit);
    EXPECT_EQ(Cell(i, 4), std::to_string(form->Job().GetItem(i).Amount));
  }

  SetTick(1, false);
  SetTick(4, false);
  EXPECT_EQ(form->Picker().TickedCount(), 4);
  output = Path("out.qel");
  Button("btnContinue")->click();
  EXPECT_FALSE(StartOn());  // splitting
  EXPECT_FALSE(ContinueOn());
  ASSERT_TRUE(ServeUntil([&] { return StartOn(); }));
  EXPECT_EQ(LastAnswer, rcSplitDone);
  EXPECT_EQ(Status(), FormatText(rsConverted, "4000"));
  EXPECT_EQ(StatusOnScreen(), Status());  // the last text is on screen at the end
  EXPECT_FALSE(ContinueOn());             // a split always needs a fresh Start
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(StartTime(), "");

  // Both dialogs began in the working folder; the next ones begin at the
  // files chosen. A cancelled dialog changes nothing.
  const std::string folder = GetFileDir(RegSettings.sRegFileDir);
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(inputStarts.size(), 1u);
  ASSERT_EQ(outputStarts.size(), 1u);
  EXPECT_EQ(inputStarts[0], folder);
  EXPECT_EQ(outputStarts[0], folder);
  const std::string lastStatus = Status();
  input.clear();
  Button("btnStart")->click();
  ASSERT_EQ(inputStarts.size(), 2u);
  EXPECT_EQ(inputStarts[1], in);
  EXPECT_TRUE(StartOn());
  EXPECT_EQ(Status(), lastStatus);

  std::vector<ListedChannel> expected;
  for (int i : {0, 2, 3, 5}) {
    const TGenChannelInfo info = GenChannelInfo(i);
    expected.push_back({info.module, info.sensor, info.unit});
  }
  EXPECT_EQ(ScanChannels(output), expected);
  (void)w;
}

// Every end of a pass but a completed scan returns to "idle, no channels":
// Start on, Continue off, list and start time empty.
struct EndCase {
  const char* name;
  const char* input;   // "good", "text" (not a record file), "missing"
  const char* output;  // "" scan only; "same" the input's name; "nofolder"
  uint32_t code;
  uint32_t text;  // the status text at the end (%s: the file), 0 when none came
};

class EndStates : public WindowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndStates, ReturnToIdle) {
  const EndCase& c = GetParam();
  const std::string good = Generate("good.qel", 3, 300);
  const std::string text = Path("notes.qel");
  std::ofstream(text) << "no record file here\n";
  const std::string missing = Path("missing.qel");
  const std::string in = std::string(c.input) == "good" ? good : std::string(c.input) == "text" ? text : missing;
  Open();
  ASSERT_TRUE(Scan(in));
  if (*c.output) {
    ASSERT_EQ(LastAnswer, rcScanDone);
    ASSERT_TRUE(ContinueOn());
    output = std::string(c.output) == "same" ? in : Path("no/such/folder/out.qel");
    ASSERT_TRUE(ClickAndServe("btnContinue"));
  }
  EXPECT_EQ(LastAnswer, c.code);
  EXPECT_EQ(Status(), c.text != 0 ? FormatText(c.text, *c.output ? output : in) : std::string(".."));
  EXPECT_TRUE(StartOn());
  EXPECT_FALSE(ContinueOn());
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(StartTime(), "");
}

INSTANTIATE_TEST_SUITE_P(Window, EndStates,
                         ::testing::Values(EndCase{"NotARecordFile", "text", "", rcNoResult, 0},
                                           EndCase{"InputMissing", "missing", "", rcInputFailed, rsCannotOpenInput},
                                           EndCase{"SameName", "good", "same", rcSameFile, rsSameFile},
                                           EndCase{"OutputNotCreatable", "good", "nofolder", rcOutputFailed,
                                                   rsCannotOpenOutput}),
                         [](const auto& info) { return std::string(info.param.name); });

// A close request while a worker runs stops it and closes at the exit
// timer's tick; a second request closes at once. The worker waits in each
// answer until the test serves it, so "running" is certain here.
TEST_F(WindowTest, CloseRequestDuringScanClosesAtTheTimerTick) {
  Open();
  input = Generate("big.qel", 4, 20000);
  Button("btnStart")->click();
  ASSERT_FALSE(StartOn());
  EXPECT_FALSE(form->close());  // refused: the worker is told to stop
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(Control<QTimer>("ExitTimer")->isActive());

  ASSERT_TRUE(ServeUntil([&] { return StartOn(); }));
  EXPECT_EQ(LastAnswer, rcStopped);
  EXPECT_EQ(Status(), LoadText(rsCancel));
  EXPECT_TRUE(form->isVisible());  // the interactive window waits for the tick
  ASSERT_TRUE(ServeUntil([&] { return !form->isVisible(); }));
  EXPECT_FALSE(Control<QTimer>("ExitTimer")->isActive());
}

TEST_F(WindowTest, SecondCloseRequestClosesWhileTheWorkerStillRuns) {
  Open();
  input = Generate("big.qel", 4, 20000);
  Button("btnStart")->click();
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(TSplitterThread::Running(), 1);
  form.reset();  // stops the worker without serving it, waits for it
  EXPECT_EQ(TSplitterThread::Running(), 0);
  EXPECT_EQ(LastAnswer, 0u);  // no answer reached the window
}

// A window destroyed while the unattended split runs: no hang, no crash, the
// job record free to be released, the exit code what the window last saw.
TEST_F(WindowTest, WindowGoneWhileSplitRuns) {
  const std::string in = Generate("big.qel", 4, 20000);
  Open({in, Path("out.qel")});
  ASSERT_TRUE(ServeUntil([&] { return Status() == FormatText(rsBlockRead, "3"); }));
  const uint32_t seen = LastAnswer;
  form.reset();
  EXPECT_EQ(TSplitterThread::Running(), 0);
  EXPECT_EQ(LastAnswer, seen);
  EXPECT_TRUE(std::filesystem::exists(Path("out.qel")));
}

// The time range fields: filled by the scan, edited in the date notation or
// in the console's forms, a text that is neither marked and nothing started;
// a ".csv" output is an export of the rows in the range.
TEST_F(WindowTest, TimeRangeFieldsAndCsvExport) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 3, 1000)));
  QLineEdit* from = Control<QLineEdit>("edtFrom");
  QLineEdit* to = Control<QLineEdit>("edtTo");
  EXPECT_EQ(from->text().toStdString(), "2024-03-05 14:07:09");
  EXPECT_EQ(to->text().toStdString(), "2024-03-05 14:23:48");  // 999 rows of one second later

  to->setText(QStringLiteral("in a while"));
  output = Path("never.qel");
  EXPECT_FALSE(ContinueOn());  // checked as it changed
  Button("btnContinue")->click();
  EXPECT_TRUE(outputStarts.empty());  // not asked for a file
  EXPECT_NE(to->palette().color(QPalette::Base), from->palette().color(QPalette::Base));

  from->setText(QStringLiteral("2024-03-05 14:07:19"));
  to->setText(QStringLiteral("+20s"));
  output = Path("out.csv");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  EXPECT_EQ(LastAnswer, rcSplitDone);
  std::ifstream csv(Path("out.csv"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 11u);  // the header and the rows 10..19
  EXPECT_EQ(lines[0].rfind("time", 0), 0u);
  EXPECT_EQ(lines[1].rfind("2024-03-05 14:07:19.000", 0), 0u);
  EXPECT_EQ(lines[10].rfind("2024-03-05 14:07:28.000", 0), 0u);
  EXPECT_TRUE(from->text().isEmpty());  // back to idle

  // Untouched fields keep every row, the last one included.
  ASSERT_TRUE(Scan(Path("in.qel")));
  output = Path("all.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  EXPECT_EQ(Status(), FormatText(rsConverted, "3000"));
}

TEST_F(WindowTest, UnattendedWindowIsCompactSplitsAndClosesItself) {
  const std::string in = Generate("in.qel", 4, 3000);
  bool asked = false;
  TForm1& w = Open({in, Path("out.qel"), "7"});
  w.ChooseInputFile = [&](const std::string&, std::string&) { return asked = true; };
  EXPECT_TRUE(w.Unattended());
  EXPECT_FALSE(Control<QWidget>("Panel6")->isVisible());
  EXPECT_FALSE(Control<QWidget>("Panel4")->isVisible());
  const int compact = Control<QWidget>("Panel1")->height() + Control<QWidget>("Panel5")->height();
  EXPECT_EQ(w.height(), compact);
  EXPECT_EQ(w.minimumSize(), w.size());

  // Start is on but starts nothing while the split runs.
  ASSERT_TRUE(StartOn());
  Button("btnStart")->click();
  EXPECT_FALSE(asked);

  ASSERT_TRUE(ServeUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(LastAnswer, rcSplitDone);
  EXPECT_EQ(Status(), FormatText(rsConverted, "12000"));
  EXPECT_EQ(w.Job().MaxFileAmount, 100000);  // the limit 7, raised
  EXPECT_FALSE(w.StartRejected());
}

// The short line beside the status shows the whole text or, where the row
// has no room for it, its start and an ellipsis.
::testing::AssertionResult ShowsTextOrItsStart(const std::string& shown, const std::string& full) {
  const std::string ellipsis = "\u2026";
  if (shown == full) return ::testing::AssertionSuccess();
  if (shown.size() > ellipsis.size() && shown.ends_with(ellipsis) &&
      full.starts_with(shown.substr(0, shown.size() - ellipsis.size()))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << shown << "\" shows no start of \"" << full << "\"";
}

// A copy of the first `share` of a file's bytes.
std::string CutCopy(const std::string& from, const std::string& to, double share) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(to, std::ios::binary) << bytes.substr(0, static_cast<size_t>(bytes.size() * share));
  return to;
}

// After a scan of a cut-off recording the status line keeps the family's
// text and a warning appears beside it, the details on hover; a scan of a
// complete file hides it again. The row keeps its height.
TEST_F(WindowTest, WarningBesideTheStatusAfterScanningACutOffFile) {
  const std::string whole = Generate("in.qel");
  const std::string cut = CutCopy(whole, Path("cut.qel"), 0.2);
  TForm1& w = Open();
  auto* icon = Control<QLabel>("lblOutcomeIcon");
  auto* line = Control<QLabel>("lblOutcome");
  const int rowHeight = Control<QWidget>("Panel5")->height();
  EXPECT_FALSE(line->isVisible());
  EXPECT_FALSE(icon->isVisible());

  ASSERT_TRUE(Scan(cut));
  EXPECT_EQ(LastAnswer, rcScanDone);  // as the family ends a cut-off file
  EXPECT_TRUE(ContinueOn());
  EXPECT_TRUE(icon->isVisible());
  ASSERT_TRUE(line->isVisible());
  EXPECT_TRUE(ShowsTextOrItsStart(Text(line->text()), OwnText(otShortCutOff)));
  EXPECT_FALSE(icon->pixmap().isNull());

  // The same scan once more, for the figures the details are made of.
  TChannelList job;
  job.sInpFile = cut;
  const TWorkerResult again = RunWorker(TSplitMode::smRead, job, {});
  ASSERT_EQ(again.stats.InputEnd.kind, TInputEndKind::CutOff);
  EXPECT_EQ(Status(), FormatText(rsValuesRead, std::to_string(again.stats.Values)));
  EXPECT_EQ(Text(line->toolTip()), cut + ": " + InputEndDetail(again.stats));
  EXPECT_EQ(Control<QWidget>("Panel5")->height(), rowHeight);
  QCoreApplication::processEvents();  // the row as it is drawn: its layout settles after the answer
  EXPECT_GE(Control<QLineEdit>("Edit1")->width(), line->width());  // the status keeps at least half the row
  EXPECT_EQ(Text(line->text()), OwnText(otShortCutOff));           // a short text is never elided

  ASSERT_TRUE(Scan(whole));
  EXPECT_FALSE(line->isVisible());
  EXPECT_FALSE(icon->isVisible());
  (void)w;
}

// A start time that is no time from 1899-12-30 to 9999-12-31 is said to be
// out of range, with its value; one within the range keeps its text.
TEST_F(WindowTest, AStartTimeOutOfRangeIsSaidSo) {
  const std::string in = Generate("in.qel", 2, 100);
  Open();
  SetStartTime(in, std::numeric_limits<double>::quiet_NaN());
  ASSERT_TRUE(Scan(in));
  EXPECT_EQ(StartTime(), FormatOwnText(otStartTimeOutOfRange, {"nan"}));
  SetStartTime(in, -kDateTimeOf2000 - 1.25);
  ASSERT_TRUE(Scan(in));
  EXPECT_EQ(StartTime(), FormatOwnText(otStartTimeOutOfRange, {"-1.25"}));
  SetStartTime(in, -kDateTimeOf2000);
  ASSERT_TRUE(Scan(in));
  EXPECT_EQ(StartTime(), "1899-12-30 00:00:00");
}

// A failure names its cause beside the status line, which keeps the family's
// text: "FEHLER !" after a split onto a full device; the status as it was
// when the input is no record file (the family sends no text then).
TEST_F(WindowTest, CauseBesideTheStatusAfterAFailure) {
  const std::string in = Generate("in.qel");
  std::ofstream(Path("notes.txt")) << "no record file here\n";
  TForm1& w = Open();
  auto* line = Control<QLabel>("lblOutcome");

  ASSERT_TRUE(Scan(Path("notes.txt")));
  EXPECT_EQ(LastAnswer, rcNoResult);
  EXPECT_EQ(Status(), "..");
  ASSERT_TRUE(line->isVisible());
  const std::string notARecord = FormatOwnText(otNotARecordFile, {OwnText(otNoHeaderBlock)});
  EXPECT_TRUE(ShowsTextOrItsStart(Text(line->text()), notARecord));
  EXPECT_EQ(Text(line->toolTip()), Path("notes.txt") + ": " + notARecord);

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(Scan(in));
  EXPECT_FALSE(line->isVisible());
  output = "/dev/full";
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  EXPECT_EQ(LastAnswer, rcNoResult);
  EXPECT_EQ(Status(), LoadText(rsError));
  ASSERT_TRUE(line->isVisible());
  EXPECT_TRUE(ShowsTextOrItsStart(Text(line->text()), std::strerror(ENOSPC)));
  QCoreApplication::processEvents();  // the row as it is drawn: its layout settles after the answer
  EXPECT_GT(Control<QLineEdit>("Edit1")->width(), line->width());
  EXPECT_EQ(Text(line->toolTip()), "/dev/full: " + std::string(std::strerror(ENOSPC)));
  (void)w;
}

// A split whose continuation names held files before (another series of
// the same stem) says so beside the status line, the files on hover.
TEST_F(WindowTest, ReplacedContinuationFilesShowBesideTheStatus) {
  TGenOptions o;
  o.channels = 2;
  o.rows = 2 * kMinRowLimit + 10;
  o.emptyShare = 0.0;
  const std::string in = GenerateRecordFile(Path("long.qel"), o).path;
  std::ofstream(Path("out_E001.qel")) << "another series";
  TForm1& w = Open();
  ASSERT_TRUE(Scan(in));
  output = Path("out.temps");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  ASSERT_EQ(LastAnswer, rcSplitDone);
  auto* line = Control<QLabel>("lblOutcome");
  ASSERT_TRUE(line->isVisible());
  EXPECT_TRUE(ShowsTextOrItsStart(Text(line->text()), OwnText(otShortReplaced)));
  EXPECT_NE(Text(line->toolTip()).find(FormatOwnText(otReplacedFiles, {"1", "out_E001.qel"})), std::string::npos)
      << Text(line->toolTip());
  (void)w;
}

// Another recording renamed over the scanned one before Next: the split
// refuses it with that cause and leaves no output; scanned again, it splits.
TEST_F(WindowTest, NextRefusesAFileReplacedSinceItsScan) {
  const std::string in = Generate("in.qel");
  const std::string other = Generate("other.qel");
  TForm1& w = Open();
  ASSERT_TRUE(Scan(in));
  std::filesystem::rename(other, in);
  output = Path("out.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  EXPECT_EQ(LastAnswer, rcNoResult);
  EXPECT_EQ(Status(), LoadText(rsError));
  EXPECT_EQ(Text(Control<QLabel>("lblOutcome")->toolTip()), in + ": " + OwnText(otInputReplaced));
  EXPECT_FALSE(std::filesystem::exists(output));
  ASSERT_TRUE(Scan(in));
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  EXPECT_EQ(LastAnswer, rcSplitDone);
  EXPECT_TRUE(std::filesystem::exists(output));
  (void)w;
}

// The family's design sizes, scaled; the interactive window opens larger
// (bounded by the screen) and shrinks no further than the family's size.
TEST_F(WindowTest, DesignSizesAreScaledAndTheWindowCannotShrink) {
  TForm1& w = Open();
  const double scale = w.logicalDpiY() / 120.0;
  const auto px = [&](int design) { return static_cast<int>(std::lround(design * scale)); };
  EXPECT_EQ(w.minimumSize(), QSize(px(617), px(520)));
  if (w.logicalDpiY() == 96) {
    EXPECT_EQ(w.minimumSize(), QSize(494, 416));
  }
  const QSize room = w.screen()->availableGeometry().size() * 9 / 10;
  EXPECT_EQ(w.size(), QSize(px(1100), px(800)).boundedTo(room).expandedTo(w.minimumSize()));
  w.resize(w.minimumSize());
  QCoreApplication::processEvents();
  EXPECT_EQ(Button("btnStart")->size(), QSize(px(120), px(38)));
  EXPECT_EQ(Control<QWidget>("Panel1")->height(), px(46));
  EXPECT_EQ(Control<QWidget>("Panel5")->height(), px(33));
  EXPECT_EQ(Control<QWidget>("Panel5")->geometry().bottom() + 1 + px(10), w.height());

  // The list: not editable, columns 1 to 4 sharing the width.
  QTreeView* list = List();
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  ASSERT_EQ(list->model()->columnCount(), 9);  // the family's five, then filled, min, max and trend
  for (int i = 2; i <= 4; ++i) EXPECT_NEAR(list->columnWidth(i), list->columnWidth(1), 1);
  EXPECT_GT(list->columnWidth(1), 3 * list->columnWidth(0));
}

// At its first start the window opens large enough for a list of 12 rows
// and the row span whole; closed, it keeps its size and place for the next
// start. The unattended window neither reads nor writes them.
TEST_F(WindowTest, OpensRoomyAndWhereItWasClosed) {
  TForm1& w = Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 20, 500)));
  QCoreApplication::processEvents();
  const int rowHeight = List()->visualRect(Index(0)).height();
  ASSERT_GT(rowHeight, 0);
  EXPECT_GE(List()->viewport()->height() / rowHeight, 12);
  const QLineEdit* span = Control<QLineEdit>("edtRowSpan");
  EXPECT_LE(span->fontMetrics().horizontalAdvance(span->text()), span->contentsRect().width());

  const QSize size = w.size() + QSize(37, 23);
  w.resize(size);
  EXPECT_TRUE(w.close());
  ASSERT_TRUE(QFile::exists(TForm1::PlaceFile()));
  TForm1& again = Open();
  EXPECT_EQ(again.size(), size);

  QFile::remove(TForm1::PlaceFile());
  form.reset();  // gone before the next window's worker starts (a window waits for every worker)
  Open({Generate("small.qel", 2, 100), Path("out.qel")});
  ASSERT_TRUE(ServeUntil([&] { return !form->isVisible(); }));
  EXPECT_EQ(LastAnswer, rcSplitDone);
  EXPECT_FALSE(QFile::exists(TForm1::PlaceFile()));
}

// A place saved on another screen, larger than this one or off its edges,
// opens inside this screen's available room, frame and all.
TEST_F(WindowTest, ARestoredPlaceIsFittedToTheScreen) {
  const struct {
    const char* what;
    QSize size;
    QPoint at;
  } cases[] = {
      {"taller than the screen", {640, 4000}, {10, 10}}, {"wider and taller", {5000, 3000}, {0, 0}},
      {"below the screen", {640, 400}, {20, 9000}},      {"left of the screen", {640, 400}, {-3000, 20}},
      {"fits as it is", {700, 500}, {30, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TForm1& w = Open();
      w.resize(c.size);
      w.move(c.at);
      ASSERT_TRUE(w.close());
    }
    form.reset();
    TForm1& again = Open();
    const QRect avail = again.screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(again.frameGeometry()))
        << again.frameGeometry().x() << "," << again.frameGeometry().y() << " " << again.frameGeometry().width() << "x"
        << again.frameGeometry().height();
    if (std::string(c.what) == "fits as it is") {
      EXPECT_EQ(again.size(), c.size);
    }
    form.reset();
  }
  QFile::remove(TForm1::PlaceFile());
}

// The preview takes its room inside the window: shown and hidden again and
// again, the window keeps its size.
TEST_F(WindowTest, ThePreviewTakesItsRoomInsideTheWindow) {
  TForm1& w = Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 4, 500)));
  QCoreApplication::processEvents();
  const QSize size = w.size();
  auto* preview = Control<QAbstractButton>("btnPreview");
  for (int i = 0; i < 5; ++i) {
    preview->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Control<QWidget>("chtPreview")->isVisible());
    EXPECT_GT(Control<QWidget>("chtPreview")->height(), 0);
    preview->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), size) << i;
  }
}

// The limit is checked as it is typed, as the range's fields are: a text
// that is no whole number (pasted: the edit swallows letters as they are
// typed) marks the field and turns Next off at once, the line beside Next
// and Next's tooltip say why, and nothing stays behind once it is mended; a
// number below the least shows the least the split uses once the field is left.
TEST_F(WindowTest, LimitIsCheckedAsTypedAndShowsTheLeastUsed) {
  Open();
  auto* limit = Control<TValidateEditX>("ValidateEditX1");
  ASSERT_TRUE(Scan(Generate("in.qel", 2, 100)));
  const QColor plain = Control<QLineEdit>("edtFrom")->palette().color(QPalette::Base);
  limit->setText(QStringLiteral("abc"));
  EXPECT_NE(limit->palette().color(QPalette::Base), plain);
  EXPECT_FALSE(ContinueOn());
  EXPECT_EQ(form->NextLine(), FormatOwnText(otLimitNotNumber, {"abc"}));
  EXPECT_EQ(Text(Button("btnContinue")->toolTip()), FormatOwnText(otLimitNotNumber, {"abc"}));
  output = Path("never.qel");
  Button("btnContinue")->click();
  EXPECT_TRUE(outputStarts.empty());

  limit->setText(QStringLiteral("5"));
  EXPECT_TRUE(ContinueOn());
  EXPECT_EQ(limit->palette().color(QPalette::Base), plain);
  EXPECT_EQ(form->NextLine(), FormatOwnText(otEstimate, {"100", "1"}));
  EXPECT_EQ(Text(Button("btnContinue")->toolTip()), OwnText(otTipContinue));
  emit limit->editingFinished();  // the field is left
  EXPECT_EQ(Text(limit->text()), std::to_string(kMinRowLimit));
  output = Path("out.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  EXPECT_EQ(LastAnswer, rcSplitDone);
}

// Captions in the language in force, the window caption from the texts and
// the version.
TEST_F(WindowTest, CaptionsFollowTheLanguage) {
  const std::string version = FormatVersionText(QEL_VERSION_MAJOR, QEL_VERSION_MINOR, QEL_VERSION_RELEASE);
  struct Case {
    int language;
    const char* exit;
    const char* limit;
    const char* values;
  };
  for (const Case& c : {Case{0, "Be&enden", "Grössenbegrenzung", "Messwerte"},
                        Case{1, "&Exit", "Limitation parameter", "Measurement parameter"}}) {
    SetLanguage(LanguageRes(), c.language, 0);
    TForm1& w = Open();
    // Every control says on hover what it does, in the language in force.
    for (const char* name : {"btnStart", "btnExit", "btnContinue", "edtStartTime", "edtRowSpan", "edtFilter",
                             "btnTickShown", "btnUntickShown", "btnInvertShown", "btnLastSelection", "btnPreview",
                             "edtFrom", "edtTo", "ValidateEditX1", "chtPreview", "Edit1", "barProgress"}) {
      EXPECT_FALSE(Control<QWidget>(name)->toolTip().isEmpty()) << name;
    }
    EXPECT_EQ(Text(Button("btnStart")->toolTip()), OwnText(otTipStart));
    EXPECT_NE(Text(Control<QWidget>("edtTo")->toolTip()).find("+15m"), std::string::npos);
    EXPECT_EQ(Text(w.windowTitle()), "QEL Splitter V" + version + " [64]");
    EXPECT_EQ(Text(Button("btnExit")->text()), c.exit);
    EXPECT_EQ(Text(Control<QLabel>("Label2")->text()), c.limit);
    EXPECT_EQ(Text(List()->model()->headerData(4, Qt::Horizontal).toString()), c.values);
    for (const char* name : {"Label1", "Label2", "Label4"}) {  // whole captions, edits aligned
      const QLabel* l = Control<QLabel>(name);
      EXPECT_GE(l->width(), l->sizeHint().width()) << name;
      EXPECT_EQ(l->width(), Control<QLabel>("Label2")->width()) << name;
    }
  }
  SetLanguage(LanguageRes(), 0, 0);
}

}  // namespace
}  // namespace qel::test
