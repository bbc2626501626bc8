// The preview plot: the columns it draws from the scan's buckets and from a
// detail read's rows, the lanes following the ticks, zoom and pan, the
// detail read after a deep zoom and its end, and the picture saved as PNG
// and SVG.
#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "app/window/PlotColumns.h"
#include "app/window/PreviewPlot.h"
#include "app/window/tests/WindowFixture.h"
#include "notation/DateTimeText.h"
#include "settings/OwnText.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "util/Values.h"

namespace qel::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kEmpty = std::bit_cast<float>(kEmptyCellBits);

TValueRange R(float lo, float hi) { return {lo, hi}; }

std::string Show(const std::vector<TValueRange>& columns) {
  std::string s;
  for (const TValueRange& r : columns) {
    s += r.Empty() ? std::string(" -") : " " + std::to_string(r.Min) + ".." + std::to_string(r.Max);
  }
  return s;
}

bool Same(const std::vector<TValueRange>& a, const std::vector<TValueRange>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TValueRange& x, const TValueRange& y) {
    return (x.Empty() && y.Empty()) || (x.Min == y.Min && x.Max == y.Max);
  });
}

// Buckets of 10 s from 100 s on.
TEST(PlotColumns, EachColumnHoldsTheRangeOfTheBucketsItOverlaps) {
  const TValueRange none;
  const std::vector<TValueRange> four{R(1, 2), R(3, 5), R(-1, 0), R(7, 7)};
  struct Case {
    const char* what;
    std::vector<TValueRange> buckets;
    TTimeWindow window;
    int columns;
    std::vector<TValueRange> want;
  };
  for (const Case& c : {
           Case{"two buckets a column", four, {100, 140}, 2, {R(1, 5), R(-1, 7)}},
           Case{"one column", four, {100, 140}, 1, {R(-1, 7)}},
           Case{"a bucket over two columns",
                four,
                {100, 140},
                8,
                {R(1, 2), R(1, 2), R(3, 5), R(3, 5), R(-1, 0), R(-1, 0), R(7, 7), R(7, 7)}},
           Case{"columns across bucket edges", four, {105, 135}, 3, {R(1, 5), R(-1, 5), R(-1, 7)}},
           Case{"a window inside one bucket", four, {111, 113}, 2, {R(3, 5), R(3, 5)}},
           Case{"before the first bucket", four, {90, 110}, 2, {none, R(1, 2)}},
           Case{"past the last bucket", four, {150, 160}, 2, {none, none}},
           Case{"no value, NaN, infinite ends",
                {R(1, 2), none, R(-kInf, 4), R(kInf, kInf), R(kNaN, kNaN)},
                {100, 150},
                5,
                {R(1, 2), none, R(4, 4), none, none}},
       }) {
    const TEnvelopeGrid grid{100.0, 10.0, static_cast<int>(c.buckets.size())};
    const std::vector<TValueRange> got = ColumnRanges(grid, c.buckets, c.window, c.columns);
    EXPECT_TRUE(Same(got, c.want)) << c.what << ":" << Show(got);
  }
}

// However many columns, each is one range (two points), and together they
// keep the buckets' lowest and highest value: nothing is lost on the way.
TEST(PlotColumns, ColumnsKeepTheTrueLowAndHigh) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::vector<TValueRange> buckets(512);
  for (TValueRange& b : buckets) {
    const float a = value(random), z = value(random);
    b = R(std::min(a, z), std::max(a, z));
  }
  buckets[77] = R(-5000.0f, -4999.0f);  // the lowest, in one narrow bucket
  buckets[401] = R(4999.0f, 5000.0f);   // the highest
  const TEnvelopeGrid grid{0.0, 0.5, 512};
  for (const int columns : {1, 7, 300, 511, 513, 2000}) {
    const std::vector<TValueRange> got = ColumnRanges(grid, buckets, {0.0, 256.0}, columns);
    ASSERT_EQ(got.size(), static_cast<size_t>(columns));
    const TValueRange all = OverallRange(got);
    EXPECT_EQ(all.Min, -5000.0f) << columns;
    EXPECT_EQ(all.Max, 5000.0f) << columns;
  }
}

// A detail read's rows into columns: the empty-cell marker, NaN and the
// infinities are no values; rows outside the window are left out.
TEST(PlotColumns, CollectorTakesTheRowsOfItsWindow) {
  TColumnCollector collector({10.0, 14.0}, 4, 2);  // a column a second
  const std::vector<int64_t> times{9999, 10000, 10500, 11999, 12000, 13000, 13999, 14000};
  const std::vector<float> values{
      50,     50,      // before the window
      1,      kEmpty,  // column 0
      3,      kNaN,    //
      -2,     7,       // column 1
      kInf,   -kInf,   // column 2: no value
      kEmpty, 8,       // column 3
      5,      9,       //
      60,     60,      // the window's end
  };
  collector.Add(times, values);
  EXPECT_TRUE(Same(collector.Channel(0), {R(1, 3), R(-2, -2), TValueRange{}, R(5, 5)})) << Show(collector.Channel(0));
  EXPECT_TRUE(Same(collector.Channel(1), {TValueRange{}, R(7, 7), TValueRange{}, R(8, 9)}))
      << Show(collector.Channel(1));
  const TEnvelopeGrid grid = collector.Grid();
  EXPECT_EQ(grid.Start, 10.0);
  EXPECT_EQ(grid.Width, 1.0);
  EXPECT_EQ(grid.Buckets, 4);
}

// A recording of the test's own: module "M1", the channels' names and
// units, rows a second apart from the generator's start time, each cell
// value(row, channel).
std::string WriteRecording(const std::string& path, const std::vector<std::string>& names,
                           const std::vector<std::string>& units, int64_t rows,
                           const std::function<float(int64_t, int)>& value) {
  auto file = TDataFile::CreateSave(path);
  file->NewBlock(btStartTime);
  file->WriteDouble(kGenDefaultStartTime);
  file->WriteBlock();
  const auto strings = [&](uint16_t type, const std::vector<std::string>& entries) {
    file->NewBlock(type);
    for (const std::string& s : entries) file->WriteText(s);
    file->WriteBlock();
  };
  const int n = static_cast<int>(names.size());
  strings(btModules, std::vector<std::string>(names.size(), "M1"));
  strings(btSensorNames, names);
  strings(btUnits, units);
  const int64_t perBlock = 60000 / (8 + 4 * n);
  for (int64_t row = 0; row < rows; row += perBlock) {
    file->NewBlock(btData);
    for (int64_t r = row; r < std::min(rows, row + perBlock); ++r) {
      file->WriteDouble(kGenDefaultStartTime + static_cast<double>(r) / 86400.0);
      for (int i = 0; i < n; ++i) file->WriteSingle(value(r, i));
    }
    file->WriteBlock();
  }
  file->Close();
  return path;
}

class PreviewPlotTest : public WindowTest {
 protected:
  TPreviewPlot* Plot() const { return Control<TPreviewPlot>("chtPreview"); }
  // The window on a scanned recording, the preview shown.
  void ShowPlot(const std::string& path) {
    Open();
    ASSERT_TRUE(Scan(path));
    Control<QAbstractButton>("btnPreview")->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Plot()->isVisible());
  }
  // The pixel column of a time.
  int XOf(double seconds) const {
    const QRect area = Plot()->PlotArea();
    const TTimeWindow view = Plot()->View();
    return area.left() + static_cast<int>(std::floor((seconds - view.from) / view.Span() * area.width()));
  }
  double SecondsOf(int x) const {
    const QRect area = Plot()->PlotArea();
    return Plot()->View().from + (x - area.left()) / static_cast<double>(area.width()) * Plot()->View().Span();
  }
  // Notches of the mouse wheel at x (forward zooms in).
  void Wheel(int x, int notches) const {
    const QPointF at(x, Plot()->PlotArea().center().y());
    QWheelEvent wheel(at, Plot()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Plot(), &wheel);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const QString& t : Plot()->Picture().Texts()) texts.push_back(t.toStdString());
    return texts;
  }
  bool Says(const std::string& text) const {
    const std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Zooms in at the time `seconds` until the window is at most `span` long.
  void ZoomTo(double seconds, double span) const {
    while (Plot()->View().Span() > span) Wheel(XOf(seconds), 5);
  }
  // One channel of zeros but a single row of 100, a second apart.
  std::string Spike(const std::string& name, int64_t rows, int64_t spikeRow) {
    return WriteRecording(Path(name), {"spike"}, {"V"}, rows,
                          [=](int64_t r, int) { return r == spikeRow ? 100.0f : 0.0f; });
  }
};

std::string Caption(int channel) {
  const TGenChannelInfo c = GenChannelInfo(channel);
  return c.module + " / " + c.sensor + (c.unit.empty() ? std::string() : " [" + c.unit + "]");
}

// The first eight ticked channels in channel order, each in a lane; more
// ticked are counted, none ticked gives the hint. Ticks change the plot at once.
TEST_F(PreviewPlotTest, LanesFollowTheTicks) {
  ShowPlot(Generate("in.qel", 12, 300));
  struct Case {
    std::vector<int> ticked;
    std::string note;  // "" for none
  };
  for (const Case& c : {Case{{}, OwnText(otPlotNoTicks)}, Case{{5}, ""}, Case{{0, 2, 3, 4, 6, 7, 9, 11}, ""},
                        Case{{1, 2, 3, 4, 5, 6, 7, 8, 10}, FormatOwnText(otPlotShownOf, {"8", "9"})}}) {
    for (int row = 0; row < Rows(); ++row) {
      SetTick(row, std::find(c.ticked.begin(), c.ticked.end(), row) != c.ticked.end());
    }
    const size_t lanes = std::min<size_t>(c.ticked.size(), TPreviewPlot::kMaxLanes);
    EXPECT_EQ(Plot()->LaneChannels(), std::vector<int>(c.ticked.begin(), c.ticked.begin() + lanes)) << lanes;
    for (size_t k = 0; k < c.ticked.size(); ++k) EXPECT_EQ(Says(Caption(c.ticked[k])), k < lanes) << k;
    if (!c.note.empty()) {
      EXPECT_TRUE(Says(c.note)) << c.note;
    }
    EXPECT_EQ(Says(OwnText(otPlotNoTicks)), c.ticked.empty());
    for (int lane = 0; lane < Plot()->LaneCount(); ++lane) {
      EXPECT_EQ(Plot()->LaneColumns(lane).size(), static_cast<size_t>(Plot()->PlotArea().width()));
    }
  }
}

// The wheel zooms around the cursor's time; a drag with the right or the
// middle button, or with Ctrl, pans without picking a range; Home, a
// double-click and the Reset button show the whole recording again.
TEST_F(PreviewPlotTest, ZoomPanAndBackToTheWhole) {
  ShowPlot(Generate("in.qel", 3, 1000));
  TPreviewPlot* plot = Plot();
  const TTimeWindow whole = plot->Whole();
  EXPECT_EQ(whole.to, form->Job().LastTime);
  EXPECT_EQ(plot->View(), whole);
  const QRect area = plot->PlotArea();
  const int x = area.left() + area.width() / 4, y = area.center().y();
  const double at = SecondsOf(x);
  Wheel(x, 3);
  EXPECT_NEAR(plot->View().Span(), whole.Span() * std::pow(0.8, 3), 1e-6);
  EXPECT_NEAR(SecondsOf(x), at, 1e-6);  // the time under the cursor stays
  EXPECT_TRUE(whole.Contains(plot->View()));
  Wheel(x, -20);  // out as far as it goes: the whole recording
  EXPECT_EQ(plot->View(), whole);

  QSignalSpy picked(plot, &TPreviewPlot::RangePicked);
  struct Pan {
    const char* what;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Pan& p : {Pan{"right", Qt::RightButton, {}}, Pan{"middle", Qt::MiddleButton, {}},
                       Pan{"Ctrl+left", Qt::LeftButton, Qt::ControlModifier}}) {
    Wheel(area.center().x(), 5);
    const TTimeWindow zoomed = plot->View();
    const QPoint from(area.center().x(), y), to(from.x() + 50, y);
    QTest::mousePress(plot, p.button, p.modifiers, from);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, p.button, p.modifiers, to);
    EXPECT_NEAR(plot->View().from, zoomed.from - 50.0 / area.width() * zoomed.Span(), 1e-6) << p.what;
    EXPECT_NEAR(plot->View().Span(), zoomed.Span(), 1e-6) << p.what;
    QTest::keyClick(plot, Qt::Key_Home);
    EXPECT_EQ(plot->View(), whole) << p.what;
  }
  EXPECT_EQ(picked.count(), 0);

  const std::function<void()> backs[] = {
      [&] { QTest::keyClick(plot, Qt::Key_Home); },
      [&] { QTest::mouseDClick(plot, Qt::LeftButton, {}, area.center()); },
      [&] { Control<QAbstractButton>("btnPlotReset")->click(); },
  };
  for (size_t i = 0; i < std::size(backs); ++i) {
    Wheel(x, 4);
    ASSERT_NE(plot->View(), whole);
    EXPECT_TRUE(Control<QAbstractButton>("btnPlotReset")->isEnabled());
    backs[i]();
    EXPECT_EQ(plot->View(), whole) << i;
    EXPECT_FALSE(Control<QAbstractButton>("btnPlotReset")->isEnabled());
  }
  EXPECT_EQ(picked.count(), 0);  // a double-click picks no range
}

// While zoomed in, a drag picks the times under the mouse, and the range
// shaded stays where it was dragged.
TEST_F(PreviewPlotTest, DragWhileZoomedPicksTheTimesShown) {
  ShowPlot(Generate("in.qel", 2, 1000));
  TPreviewPlot* plot = Plot();
  Wheel(plot->PlotArea().center().x(), 6);
  const QRect area = plot->PlotArea();
  const QPoint from(area.left() + area.width() / 3, area.center().y()), to(area.left() + area.width() / 2, from.y());
  QSignalSpy picked(plot, &TPreviewPlot::RangePicked);
  QTest::mousePress(plot, Qt::LeftButton, {}, from);
  QTest::mouseMove(plot, to);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
  ASSERT_EQ(picked.count(), 1);
  EXPECT_NEAR(picked.front().at(0).toDouble(), SecondsOf(from.x()), 1e-6);
  EXPECT_NEAR(picked.front().at(1).toDouble(), SecondsOf(to.x()), 1e-6);
  QCoreApplication::processEvents();
  const auto band = plot->BandEdges();
  ASSERT_TRUE(band.has_value());
  EXPECT_NEAR(band->first, from.x(), 2);  // the range fields hold whole seconds
  EXPECT_NEAR(band->second, to.x(), 2);
}

// The scan's 382 buckets of 262 s hide where a single high row lies: zoomed
// into its bucket, every column shows it. The detail read then draws it in
// the one column of its time, and the readout tells the values there.
TEST_F(PreviewPlotTest, DeepZoomReadsTheDetailTheBucketsHide) {
  const int64_t spikeRow = 50017;
  ShowPlot(Spike("spike.qel", 100000, spikeRow));
  TPreviewPlot* plot = Plot();
  const double spike = form->Job().FirstTime + static_cast<double>(spikeRow);
  ASSERT_GT(form->Job().Grid.Width, 200.0);
  ZoomTo(spike, 60.0);
  const std::vector<TValueRange> coarse = plot->LaneColumns(0);
  EXPECT_TRUE(std::all_of(coarse.begin(), coarse.end(), [](const TValueRange& r) { return r.Max == 100.0f; }));
  EXPECT_FALSE(plot->DetailShown());

  ASSERT_TRUE(ServeUntil([&] { return plot->DetailShown(); }));
  EXPECT_FALSE(plot->DetailReading());
  const std::vector<TValueRange>& fine = plot->LaneColumns(0);
  const auto high = std::count_if(fine.begin(), fine.end(), [](const TValueRange& r) { return r.Max == 100.0f; });
  EXPECT_EQ(high, 1);  // a row a second, a column less than a second wide
  const int x = XOf(spike);
  for (size_t c = 0; c < fine.size(); ++c) {
    const float v = static_cast<int>(c) == x - plot->PlotArea().left() ? 100.0f : 0.0f;
    EXPECT_TRUE(fine[c].Empty() || (fine[c].Min == v && fine[c].Max == v)) << c;
  }

  const std::vector<QString> readout = plot->ReadoutAt(x);
  ASSERT_EQ(readout.size(), 2u);
  const auto time = TextToDateTime(GetDateTimeFormat(dkDateTimeMs), readout[0].toStdString());
  ASSERT_TRUE(time.has_value()) << readout[0].toStdString();
  EXPECT_NEAR((*time - kDateTimeOf2000) * 86400.0, SecondsOf(x), 0.001);
  EXPECT_EQ(readout[1].toStdString(), "100 V");
  const int away = x > plot->PlotArea().center().x() ? plot->PlotArea().left() : plot->PlotArea().right();
  const QString quiet = plot->ReadoutAt(away)[1];
  EXPECT_TRUE(quiet.isEmpty() || quiet == QStringLiteral("0 V")) << quiet.toStdString();
}

// A detail read stops with the recording or the window: a new scan, the
// window closed, the window destroyed while it reads. No answer of it
// arrives afterwards (the offscreen run must neither hang nor crash).
TEST_F(PreviewPlotTest, DetailReadEndsWithTheRecordingOrTheWindow) {
  const std::string big = Spike("big.qel", 1000000, 999000);
  for (const char* end : {"new scan", "closed", "destroyed"}) {
    ShowPlot(big);
    TPreviewPlot* plot = Plot();
    ZoomTo(form->Job().LastTime, 30.0);  // the read goes through the whole file
    ASSERT_TRUE(ServeUntil([&] { return plot->DetailReading(); })) << end;
    const std::string sEnd = end;
    if (sEnd == "new scan") {
      ASSERT_TRUE(Scan(Generate("small.qel", 2, 100)));
      EXPECT_FALSE(plot->DetailReading());
      EXPECT_EQ(plot->View(), plot->Whole());
      QCoreApplication::processEvents();
      EXPECT_FALSE(plot->DetailShown());
    } else if (sEnd == "closed") {
      form->close();
      EXPECT_FALSE(plot->DetailReading());
    }
    form.reset();
    QCoreApplication::processEvents();  // an answer posted to the plot goes with it
  }
}

// The picture as SVG: well-formed XML with a group per lane and the names
// escaped, the same texts as on the screen; as PNG the widget's size. A file
// that cannot be made says why.
TEST_F(PreviewPlotTest, PictureSavedAsSvgAndPng) {
  const std::string odd = "a<b&\"c\"";
  ShowPlot(WriteRecording(Path("odd.qel"), {odd, "plain"}, {"°C", "V"}, 200,
                          [](int64_t r, int i) { return static_cast<float>(r % 17) * (i + 1); }));
  TPreviewPlot* plot = Plot();
  std::string sCause;
  ASSERT_TRUE(plot->SavePicture(Path("plot.svg"), sCause)) << sCause;
  QFile svg(QString::fromStdString(Path("plot.svg")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray bytes = svg.readAll();
  EXPECT_TRUE(bytes.contains("a&lt;b&amp;&quot;c&quot;"));
  QXmlStreamReader xml(bytes);
  std::vector<std::string> lanes, texts;
  std::string lane;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("svg")) {
      EXPECT_EQ(xml.attributes().value(QLatin1String("width")).toInt(), plot->width());
      EXPECT_EQ(xml.attributes().value(QLatin1String("height")).toInt(), plot->height());
    }
    if (xml.isStartElement() && xml.name() == QLatin1String("g")) {
      const std::string id = xml.attributes().value(QLatin1String("id")).toString().toStdString();
      if (id.rfind("lane", 0) == 0) lanes.push_back(id);
    }
    if (xml.isStartElement() && xml.name() == QLatin1String("text"))
      texts.push_back(xml.readElementText().toStdString());
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(lanes, (std::vector<std::string>{"lane1", "lane2"}));
  EXPECT_EQ(texts, Texts());
  EXPECT_TRUE(Says("M1 / " + odd + " [°C]"));

  ASSERT_TRUE(plot->SavePicture(Path("plot.png"), sCause)) << sCause;
  const QImage png(QString::fromStdString(Path("plot.png")));
  EXPECT_EQ(png.size(), plot->size());

  const std::string nowhere = Path("no-such-folder/plot.png");
  EXPECT_FALSE(plot->SavePicture(nowhere, sCause));
  EXPECT_EQ(sCause.rfind(nowhere, 0), 0u) << sCause;
}

}  // namespace
}  // namespace qel::test
