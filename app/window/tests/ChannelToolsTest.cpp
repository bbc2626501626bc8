// The window's channel tools around the family's list: filter and ticks,
// the statistics columns, the row span, the preview plot and its drag, the
// progress bar, and opening by dropping.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/window/ChannelModel.h"
#include "app/window/ChannelPreview.h"
#include "app/window/PreviewPlot.h"
#include "app/window/tests/WindowFixture.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/RecordFormat.h"

namespace qel::test {
namespace {

class ChannelTools : public WindowTest {
 protected:
  QLineEdit* Filter() const { return Control<QLineEdit>("edtFilter"); }
  std::vector<int> ShownRows() const {
    std::vector<int> rows;
    for (int i = 0; i < Rows(); ++i)
      if (Index(i).isValid()) rows.push_back(i);
    return rows;
  }
  std::vector<int> TickedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < Rows(); ++i)
      if (Ticked(i)) rows.push_back(i);
    return rows;
  }
  // The row's context menu, opened, and one of its actions triggered.
  void ModuleMenu(int row, const char* action) {
    List()->scrollTo(Index(row));
    const QPoint pos = List()->visualRect(Index(row)).center();
    emit List()->customContextMenuRequested(pos);
    QMenu* menu = form->findChild<QMenu*>(QStringLiteral("mnuChannel"));
    ASSERT_NE(menu, nullptr);
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr);
    a->trigger();
    delete menu;
  }
  // Where a click ticks or unticks a row: the middle of its check box.
  QPoint CheckBoxAt(int row) const {
    QStyleOptionViewItem option;
    option.initFrom(List());
    option.rect = List()->visualRect(Index(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    return List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List()).center();
  }
  // Selects a whole row, as a click with Ctrl does.
  void Select(int row) const {
    List()->selectionModel()->select(Index(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // A row a block: answers enough for the progress bar's updates, a few
  // dozen a second, to be seen during a pass.
  std::string ManyBlocks() {
    TGenOptions o;
    o.channels = 4;
    o.rows = 20000;
    o.rowsPerBlock = 1;
    return GenerateRecordFile(Path("big.qel"), o).path;
  }
  void Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
  }
};

// Filter, untick all, tick one module (its channels partly hidden by the
// filter), split: the output holds exactly that module's channels.
TEST_F(ChannelTools, FilterUntickAllTickModuleAndSplit) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 24, 500)));  // modules 1..3, eight channels each
  ASSERT_EQ(Rows(), 24);
  EXPECT_EQ(Control<QLabel>("lblTicked")->text().toStdString(), FormatOwnText(otTickedOf, {"24", "24"}));
  // The buttons before the count stay where they are while it changes.
  QCoreApplication::processEvents();
  const int invertAt = Control<QWidget>("btnInvertShown")->x();
  const auto invertStays = [&] {
    QCoreApplication::processEvents();
    EXPECT_EQ(Control<QWidget>("btnInvertShown")->x(), invertAt);
  };

  Filter()->setText(QStringLiteral("SUD"));  // "Halle Süd 2": channels 8..15
  EXPECT_EQ(ShownRows(), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
  Filter()->setText(QStringLiteral("sud temp"));
  EXPECT_EQ(ShownRows(), (std::vector<int>{8}));
  invertStays();
  Filter()->clear();
  Control<QAbstractButton>("btnUntickShown")->click();
  EXPECT_TRUE(TickedRows().empty());
  invertStays();
  Filter()->setText(QStringLiteral("druck"));  // one channel per module shown
  ModuleMenu(10, "actTickModule");             // row 10: "Druck ü 11" of module 2
  EXPECT_EQ(form->Picker().TickedCount(), 8);
  EXPECT_EQ(Control<QLabel>("lblTicked")->text().toStdString(), FormatOwnText(otTickedShownOf, {"8", "24", "3"}));
  invertStays();
  ModuleMenu(2, "actUntickModule");                     // module 1: nothing of it was ticked
  Control<QAbstractButton>("btnInvertShown")->click();  // the shown "Druck" rows: 2 and 18 on, 10 off
  Control<QAbstractButton>("btnInvertShown")->click();  // and back
  EXPECT_EQ(TickedRows(), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));

  output = Path("out.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));  // the filter still hides most rows
  ASSERT_EQ(LastAnswer, rcSplitDone);
  std::vector<ListedChannel> expected;
  for (int i = 8; i < 16; ++i) {
    const TGenChannelInfo info = GenChannelInfo(i);
    expected.push_back({info.module, info.sensor, info.unit});
  }
  EXPECT_EQ(ScanChannels(output), expected);
}

// Space toggles every selected row: all ticked ones off, else all on.
TEST_F(ChannelTools, SpaceTogglesTheSelectedRows) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 6, 200)));
  SetTick(3, false);
  List()->setFocus();
  for (int i : {1, 2}) Select(i);
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_EQ(TickedRows(), (std::vector<int>{0, 4, 5}));
  Select(3);  // 1, 2, 3 selected, none ticked
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(form->Picker().TickedCount(), 6);
}

// A click on a row's check box ticks or unticks that channel and the count
// follows; a click beside it selects the row and leaves its tick.
TEST_F(ChannelTools, ClickOnACheckBoxTicksThatChannel) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 6, 200)));
  auto* count = Control<QLabel>("lblTicked");
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CheckBoxAt(2));
  EXPECT_EQ(TickedRows(), (std::vector<int>{0, 1, 3, 4, 5}));
  EXPECT_FALSE(form->Picker().Ticked(2));
  EXPECT_EQ(count->text().toStdString(), FormatOwnText(otTickedOf, {"5", "6"}));

  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(Index(4, 1)).center());
  EXPECT_EQ(List()->currentIndex().row(), 4);
  EXPECT_EQ(form->Picker().TickedCount(), 5);

  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CheckBoxAt(2));
  EXPECT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(count->text().toStdString(), FormatOwnText(otTickedOf, {"6", "6"}));
}

// The columns of the statistics, the row span beside the start time, the
// preview of the ticked channels and a drag across it into the range fields.
TEST_F(ChannelTools, StatisticsRowSpanAndPreview) {
  Open();
  TGenOptions o;
  o.channels = 8;
  o.rows = 3000;
  o.rowsPerBlock = 100;
  o.emptyShare = 0.1;
  ASSERT_TRUE(Scan(GenerateRecordFile(Path("in.qel"), o).path));
  const TChannelList& job = form->Job();
  // At the family's design size the list keeps the family's columns only;
  // a wider window shows filled, min, max and trend.
  form->resize(form->minimumSize());
  QCoreApplication::processEvents();
  for (int col = 5; col <= 8; ++col) EXPECT_TRUE(List()->isColumnHidden(col)) << col;
  form->resize(form->logicalDpiX() * 1300 / 120, form->height());
  QCoreApplication::processEvents();
  for (int col = 5; col <= 8; ++col) EXPECT_FALSE(List()->isColumnHidden(col)) << col;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Cell(i, 5), std::to_string(job.GetItem(i).Stats.Filled));
    EXPECT_LT(job.GetItem(i).Stats.Filled, job.GetItem(i).Amount);  // some cells are empty
    EXPECT_FALSE(Cell(i, 6).empty());
    EXPECT_EQ(Index(i, 8).data(kSparklineRole).value<QList<QPointF>>().size(), job.Grid.Buckets);
  }
  const std::string first = DateTimeToText(dkDateTime, kDateTimeOf2000 + job.FirstTime / 86400.0);
  const std::string last = DateTimeToText(dkDateTime, kDateTimeOf2000 + job.LastTime / 86400.0);
  EXPECT_EQ(Control<QLineEdit>("edtRowSpan")->text().toStdString(),
            FormatOwnText(otRowSpan, {first, last, DurationText(2999)}));

  auto* chart = Control<TPreviewPlot>("chtPreview");
  EXPECT_FALSE(chart->isVisible());
  Control<QAbstractButton>("btnPreview")->click();
  EXPECT_TRUE(chart->isVisible());
  EXPECT_EQ(chart->LaneCount(), 8);  // every channel is ticked after a scan

  // A drag over the middle half of the plot: the range fields get its ends.
  QCoreApplication::processEvents();
  const QRect plot = chart->PlotArea();
  const int y = plot.center().y();
  const QPoint from(plot.left() + plot.width() / 4, y), to(plot.left() + plot.width() * 3 / 4, y);
  QTest::mousePress(chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(chart, to);
  QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
  const std::string sFrom = Control<QLineEdit>("edtFrom")->text().toStdString();
  const std::string sTo = Control<QLineEdit>("edtTo")->text().toStdString();
  const auto at = [](const std::string& text) {
    return (*TextToDateTime(GetDateTimeFormat(dkDateTime), text) - kDateTimeOf2000) * 86400.0;
  };
  ASSERT_TRUE(TextToDateTime(GetDateTimeFormat(dkDateTime), sFrom));
  ASSERT_TRUE(TextToDateTime(GetDateTimeFormat(dkDateTime), sTo));
  const double span = job.LastTime - job.Grid.Start;  // the axis ends at the last row
  EXPECT_NEAR(at(sFrom) - job.Grid.Start, span / 4, span / 20);
  EXPECT_NEAR(at(sTo) - job.Grid.Start, span * 3 / 4, span / 20);
  // The range stays shaded on the plot where it was dragged.
  QCoreApplication::processEvents();
  const auto band = chart->BandEdges();
  ASSERT_TRUE(band.has_value());
  EXPECT_NEAR(band->first, from.x(), 2);
  EXPECT_NEAR(band->second, to.x(), 2);
  // The figures' headings stand as their numbers do.
  for (int col = 5; col <= 7; ++col) {
    EXPECT_EQ(List()->model()->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole),
              Index(0, col).data(Qt::TextAlignmentRole))
        << col;
  }

  output = Path("part.qel");  // the split keeps the dragged range
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  ASSERT_EQ(LastAnswer, rcSplitDone);
  const int64_t rows = std::llround(at(sTo) - at(sFrom));  // one row a second, "to" not included
  EXPECT_EQ(Status(), FormatText(rsConverted, std::to_string(rows * 8)));
}

// The axis ends at the last row; a drag past the right edge sets "to" the
// last row's time plus a millisecond, so that the last row is kept.
TEST_F(ChannelTools, DragToTheRightEdgeKeepsTheLastRow) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 3, 1000)));
  const TChannelList& job = form->Job();
  Control<QAbstractButton>("btnPreview")->click();
  QCoreApplication::processEvents();
  auto* chart = Control<TPreviewPlot>("chtPreview");
  EXPECT_EQ(chart->View().to, job.LastTime);
  const QRect plot = chart->PlotArea();
  const int y = plot.center().y();
  const QPoint from(plot.center().x(), y), to(plot.right() + 20, y);
  QTest::mousePress(chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(chart, to);
  QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
  EXPECT_EQ(Control<QLineEdit>("edtTo")->text().toStdString(),
            DateTimeToText(dkDateTimeMs, kDateTimeOf2000 + (job.LastTime + 0.001) / 86400.0));
  const std::string sFrom = Control<QLineEdit>("edtFrom")->text().toStdString();
  const int64_t first =
      std::llround((*TextToDateTime(GetDateTimeFormat(dkDateTime), sFrom) - kDateTimeOf2000) * 86400.0 -
                   job.FirstTime);  // rows before it, one a second
  output = Path("tail.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  ASSERT_EQ(LastAnswer, rcSplitDone);
  EXPECT_EQ(Status(), FormatText(rsConverted, std::to_string((1000 - first) * 3)));
}

// From and To are checked as they change: a text that reads as no time, or
// a range without a row of the recording, marks its field and keeps Next
// off. The recording: 1000 rows, a second apart, from 2024-03-05 14:07:09.
TEST_F(ChannelTools, TimeRangeCheckedAsItChanges) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 2, 1000)));
  QLineEdit* from = Control<QLineEdit>("edtFrom");
  QLineEdit* to = Control<QLineEdit>("edtTo");
  const QColor plain = Control<QLineEdit>("edtFilter")->palette().color(QPalette::Base);
  struct Case {
    const char* from;
    const char* to;
    bool bFromMarked, bToMarked;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, false, false},  // as the scan filled them
        Case{"+10s", "", false, false}, Case{"2024-03-05 14:07:19.500", "+20m", false, false},
        Case{"+2h", "+1h", true, true},                                                // empty: from after to
        Case{"+1m", "+1m", true, true}, Case{"2030-01-01 00:00:00", "", true, false},  // after the last row
        Case{"", "2020-01-01 00:00:00", false, true},                                  // before the first row
        Case{"in a while", "", true, false}, Case{"", "14:07", false, true}}) {
    SCOPED_TRACE(std::string(c.from ? c.from : "filled") + " / " + (c.to ? c.to : "filled"));
    const TChannelList& job = form->Job();
    from->setText(c.from
                      ? QString::fromUtf8(c.from)
                      : QString::fromStdString(DateTimeToText(dkDateTime, kDateTimeOf2000 + job.FirstTime / 86400.0)));
    to->setText(c.to ? QString::fromUtf8(c.to)
                     : QString::fromStdString(DateTimeToText(dkDateTime, kDateTimeOf2000 + job.LastTime / 86400.0)));
    EXPECT_EQ(from->palette().color(QPalette::Base) != plain, c.bFromMarked);
    EXPECT_EQ(to->palette().color(QPalette::Base) != plain, c.bToMarked);
    EXPECT_EQ(ContinueOn(), !c.bFromMarked && !c.bToMarked);
  }
}

// After a split the list is cleared, as the family's; the next scan offers
// the split's channels (by module and sensor) and range in one step, and
// the status row says which files the split wrote.
TEST_F(ChannelTools, LastSelectionCarriesOverToTheNextScan) {
  Open();
  auto* last = Control<QAbstractButton>("btnLastSelection");
  EXPECT_FALSE(last->isEnabled());
  ASSERT_TRUE(Scan(Generate("monday.qel", 6, 300)));
  EXPECT_FALSE(last->isEnabled());  // no split yet
  SetTick(1, false);
  SetTick(4, false);
  Control<QLineEdit>("edtFrom")->setText(QStringLiteral("+10s"));
  output = Path("monday-out.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  ASSERT_EQ(LastAnswer, rcSplitDone);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Control<QLabel>("lblOutcome")->toolTip().toStdString(), output + "\n" + OwnText(otOpenFolderTip));
  // A click on the files written opens their folder.
  std::string folderOpened;
  form->OpenFolder = [&](const std::string& sFolder) { folderOpened = sFolder; };
  emit Control<QLabel>("lblOutcome")->linkActivated(QStringLiteral("folder"));
  EXPECT_EQ(folderOpened, dir.path().toStdString());

  // Another file of the same channels and more: every row ticked first.
  ASSERT_TRUE(Scan(Generate("tuesday.qel", 8, 300)));
  EXPECT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(last->isEnabled());
  last->click();
  EXPECT_EQ(TickedRows(), (std::vector<int>{0, 2, 3, 5}));
  EXPECT_EQ(Control<QLineEdit>("edtFrom")->text().toStdString(), "+10s");
  // The end the split left open stays as this scan filled it.
  EXPECT_EQ(Control<QLineEdit>("edtTo")->text().toStdString(),
            DateTimeToText(dkDateTime, kDateTimeOf2000 + form->Job().LastTime / 86400.0));

  // A split of one channel into several files; then a file without that
  // channel offers nothing.
  TGenOptions o;
  o.channels = 2;
  o.rows = 2 * kMinRowLimit + 10;
  o.emptyShare = 0.0;
  ASSERT_TRUE(Scan(GenerateRecordFile(Path("long.qel"), o).path));
  SetTick(0, false);
  output = Path("long-out.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  ASSERT_EQ(LastAnswer, rcSplitDone);
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString())) {
    if (e.path().filename().string().rfind("long-out", 0) == 0) written.push_back(e.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  ASSERT_GE(written.size(), 2u);
  // The line as it stands beside the status, elided where the row is short;
  // every path on hover.
  QTextDocument shown;
  shown.setHtml(Control<QLabel>("lblOutcome")->text());
  const QString line = shown.toPlainText();
  const QString whole = QString::fromStdString(
      FormatOwnText(otFilesWritten, {std::to_string(written.size()), written.front(), written.back()}));
  EXPECT_TRUE(line == whole || (line.endsWith(QChar(0x2026)) && whole.startsWith(line.chopped(1))))
      << line.toStdString();
  const std::string paths = Control<QLabel>("lblOutcome")->toolTip().toStdString();
  EXPECT_EQ(paths.rfind(Path(written.front()), 0), 0u);
  EXPECT_NE(paths.find(Path(written.back())), std::string::npos);
  ASSERT_TRUE(Scan(Generate("small.qel", 1, 100)));
  EXPECT_FALSE(last->isEnabled());

  // The selection outlives the window: the next one offers it after a scan.
  EXPECT_TRUE(form->close());
  form.reset();
  Open();
  ASSERT_TRUE(Scan(Generate("wednesday.qel", 2, 300)));
  ASSERT_TRUE(Control<QAbstractButton>("btnLastSelection")->isEnabled());
  Control<QAbstractButton>("btnLastSelection")->click();
  EXPECT_EQ(TickedRows(), (std::vector<int>{1}));
}

// A new scan starts with the preview plot put away and its button up.
TEST_F(ChannelTools, PreviewButtonUpAfterANewScan) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 3, 300)));
  auto* preview = Control<QAbstractButton>("btnPreview");
  preview->click();
  ASSERT_TRUE(preview->isChecked());
  ASSERT_TRUE(Scan(Path("in.qel")));
  EXPECT_FALSE(preview->isChecked());
  EXPECT_FALSE(Control<QWidget>("chtPreview")->isVisible());
}

TEST_F(ChannelTools, ProgressBarDuringAPassOnly) {
  Open();
  auto* bar = Control<QProgressBar>("barProgress");
  EXPECT_FALSE(bar->isVisible());
  input = ManyBlocks();
  Button("btnStart")->click();
  ASSERT_TRUE(ServeUntil([&] { return bar->isVisible() && bar->value() > 0; }));
  EXPECT_LE(bar->value(), bar->maximum());
  ASSERT_TRUE(ServeUntil([&] { return StartOn(); }));
  EXPECT_EQ(LastAnswer, rcScanDone);
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(ChannelTools, UnattendedWindowShowsTheProgressBar) {
  Open({ManyBlocks(), Path("out.qel")});
  auto* bar = Control<QProgressBar>("barProgress");
  ASSERT_TRUE(ServeUntil([&] { return bar->isVisible() && bar->value() > 0; }));
  EXPECT_EQ(form->height(), Control<QWidget>("Panel1")->height() + Control<QWidget>("Panel5")->height());
  ASSERT_TRUE(ServeUntil([&] { return !form->isVisible(); }));
  EXPECT_EQ(LastAnswer, rcSplitDone);
}

// A dropped record file is scanned; a folder, another file or two files are
// refused with a message and start nothing.
TEST_F(ChannelTools, DropAFileOrSomethingElse) {
  const std::string good = Generate("in.qel", 3, 300);
  std::ofstream(Path("notes.txt")) << "text\n";
  Open();
  struct Case {
    const char* name;
    QList<QUrl> urls;
  };
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(good));
  for (const Case& c :
       {Case{"folder", {QUrl::fromLocalFile(dir.path())}},
        Case{"text file", {QUrl::fromLocalFile(QString::fromStdString(Path("notes.txt")))}},
        Case{"two files", {file, file}}, Case{"web address", {QUrl(QStringLiteral("https://example.org/a.qel"))}}}) {
    SCOPED_TRACE(c.name);
    Drop(c.urls);
    EXPECT_EQ(Status(), OwnText(otDropRefused));
    EXPECT_TRUE(StartOn());
    EXPECT_EQ(LastAnswer, 0u);
    EXPECT_TRUE(inputStarts.empty());
  }

  Drop({file});
  EXPECT_FALSE(StartOn());  // scanning, as after Start
  Drop({file});             // nothing is dropped while the scan runs
  ASSERT_TRUE(ServeUntil([&] { return StartOn(); }));
  EXPECT_EQ(LastAnswer, rcScanDone);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(form->Job().sInpFile, good);
  EXPECT_TRUE(inputStarts.empty());  // no dialog was asked
}

// The rows a record file holds, by a scan of its own.
int64_t RowsIn(const std::string& path) {
  TChannelList job;
  job.sInpFile = path;
  return RunWorker(TSplitMode::smRead, job, {}).stats.RowsRead;
}

// The leading count of the line beside Next ("≈ 172 800 rows → 2 files").
int64_t EstimatedRows(const std::string& line) {
  std::string digits;
  for (const char c : line.substr(0, line.find("\u2192"))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits.empty() ? -1 : std::stoll(digits);
}

// The line beside Next says why Next is off (no channel ticked, a range
// end that is no time), else what the split will write, and how many ticked
// channels the filter hides, with a click that shows them. The estimate is
// what the split then writes.
TEST_F(ChannelTools, TheLineBesideNextSaysWhatTheSplitWillWrite) {
  Open();
  TGenOptions o;
  o.channels = 24;
  o.rows = 250000;
  o.emptyShare = 0.0;
  o.intervalSeconds = 0.5;
  ASSERT_TRUE(Scan(GenerateRecordFile(Path("in.qel"), o).path));
  EXPECT_EQ(form->NextLine(), FormatOwnText(otEstimate, {"250\u202f000", "3"}));

  Filter()->setText(QStringLiteral("SUD"));  // 8 of 24 shown
  EXPECT_EQ(form->NextLine(),
            FormatOwnText(otEstimate, {"250\u202f000", "3"}) + " \u00b7 " + FormatOwnText(otHiddenTicked, {"16"}));
  Control<QAbstractButton>("btnUntickShown")->click();
  EXPECT_NE(form->NextLine().find(FormatOwnText(otHiddenTicked, {"16"})), std::string::npos);
  emit Control<QLabel>("lblNext")->linkActivated(QStringLiteral("show"));  // the click on the hidden ones
  EXPECT_TRUE(Filter()->text().isEmpty());
  EXPECT_EQ(ShownRows().size(), 24u);

  Control<QAbstractButton>("btnUntickShown")->click();
  EXPECT_FALSE(ContinueOn());
  EXPECT_EQ(form->NextLine(), OwnText(otNoChannelTicked));
  EXPECT_EQ(Text(Button("btnContinue")->toolTip()), OwnText(otNoChannelTicked));
  output = Path("never.qel");
  Button("btnContinue")->click();
  EXPECT_TRUE(outputStarts.empty());

  SetTick(3, true);
  auto* from = Control<QLineEdit>("edtFrom");
  from->setText(QStringLiteral("6.3."));
  EXPECT_FALSE(ContinueOn());
  EXPECT_EQ(form->NextLine().rfind(OwnText(otRangeFrom) + ":", 0), 0u) << form->NextLine();
  EXPECT_NE(Text(from->toolTip()).find(form->NextLine()), std::string::npos);

  // A range of the second half and a limit of the least: the estimate is
  // what the split writes, within a row.
  from->setText(QStringLiteral("+15h"));
  Control<TValidateEditX>("ValidateEditX1")->setText(QString::number(kMinRowLimit));
  ASSERT_TRUE(ContinueOn());
  const std::string line = form->NextLine();
  const int64_t estimated = EstimatedRows(line);
  output = Path("half.qel");
  ASSERT_TRUE(ClickAndServe("btnContinue"));
  ASSERT_EQ(LastAnswer, rcSplitDone);
  const int64_t written = RowsIn(output) + RowsIn(Path("half_E001.qel"));
  EXPECT_NEAR(static_cast<double>(estimated), static_cast<double>(written), 1.0) << line;
  const std::string twoFiles = FormatOwnText(otEstimate, {"", "2"});
  EXPECT_TRUE(line.ends_with(twoFiles.substr(twoFiles.find("\u2192")))) << line;
}

// A keyboard alone reaches every control that takes input, the list
// included, and no read-only field; Down from the filter enters the list,
// Space ticks there, Enter presses the focused button.
TEST_F(ChannelTools, TheKeyboardAloneTicksChannels) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 6, 100)));
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Filter()->setFocus(Qt::TabFocusReason);
  std::vector<std::string> chain;
  for (int i = 0; i < 16; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    chain.push_back(focus->objectName().toStdString());
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  for (const char* name : {"ListView1", "edtFrom", "edtTo", "ValidateEditX1", "btnContinue", "btnStart"}) {
    EXPECT_NE(std::find(chain.begin(), chain.end(), name), chain.end()) << name;
  }
  for (const char* name : {"edtStartTime", "edtRowSpan", "Edit1"}) {
    EXPECT_EQ(std::find(chain.begin(), chain.end(), name), chain.end()) << name;
  }

  Filter()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Filter(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), List());
  EXPECT_TRUE(Filter()->text().isEmpty());
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_EQ(TickedRows(), (std::vector<int>{1, 2, 3, 4, 5}));
  QTest::keyClick(List(), Qt::Key_Down);
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_EQ(TickedRows(), (std::vector<int>{2, 3, 4, 5}));

  auto* none = Control<QToolButton>("btnUntickShown");
  none->setFocus(Qt::TabFocusReason);
  QTest::keyClick(none, Qt::Key_Return);
  EXPECT_TRUE(TickedRows().empty());
  bool bAsked = false;
  form->ChooseInputFile = [&](const std::string&, std::string&) {
    bAsked = true;
    return false;
  };
  Button("btnStart")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Button("btnStart"), Qt::Key_Return);
  EXPECT_TRUE(bAsked);
}

// A click on a heading sorts the list by its column, again the other way,
// a third time back to the file's order; ticks and Space follow the channel,
// wherever the sort put its row.
TEST_F(ChannelTools, HeadingsSortTheListAndTicksFollowTheChannel) {
  Open();
  ASSERT_TRUE(Scan(Generate("in.qel", 12, 400)));
  QTreeView* list = List();
  QAbstractItemModel* view = list->model();
  const auto column = [&](int col) {
    std::vector<double> values;
    for (int r = 0; r < view->rowCount(); ++r) values.push_back(view->index(r, col).data(kSortRole).toDouble());
    return values;
  };
  const auto order = [&] {
    std::vector<std::string> sensors;
    for (int r = 0; r < view->rowCount(); ++r) {
      sensors.push_back(view->index(r, TChannelModel::colSensor).data().toString().toStdString());
    }
    return sensors;
  };
  const std::vector<std::string> fileOrder = order();
  list->setColumnHidden(TChannelModel::colMax, false);
  QHeaderView* header = list->header();
  const auto clickHeading = [&](int col) {
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2));
  };
  clickHeading(TChannelModel::colMax);
  std::vector<double> max = column(TChannelModel::colMax);
  EXPECT_TRUE(std::is_sorted(max.begin(), max.end()));
  EXPECT_NE(order(), fileOrder);
  clickHeading(TChannelModel::colMax);
  max = column(TChannelModel::colMax);
  EXPECT_TRUE(std::is_sorted(max.rbegin(), max.rend()));

  // Space on the first row shown unticks that channel, whichever it is.
  const std::string sFirst = view->index(0, TChannelModel::colSensor).data().toString().toStdString();
  list->setCurrentIndex(view->index(0, TChannelModel::colModule));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Space);
  const auto at = std::find(fileOrder.begin(), fileOrder.end(), sFirst) - fileOrder.begin();
  EXPECT_FALSE(Ticked(static_cast<int>(at)));
  EXPECT_EQ(form->Picker().TickedCount(), 11);

  clickHeading(TChannelModel::colMax);
  EXPECT_EQ(order(), fileOrder);
}
}  // namespace
}  // namespace qel::test
