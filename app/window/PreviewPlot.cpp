#include "app/window/PreviewPlot.h"

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QRubberBand>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "app/window/PreviewDetail.h"
#include "engine/ChannelList.h"
#include "notation/DateTimeText.h"
#include "notation/FloatText.h"
#include "platform/Files.h"
#include "settings/OwnText.h"
#include "storage/Errors.h"
#include "storage/OutputFile.h"
#include "storage/RecordFormat.h"
#include "ui/widgets/QelDlg.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

constexpr int kMinDragPixels = 4;         // a shorter drag is a click
constexpr double kWheelFactor = 0.8;      // the span after one notch of the wheel forward
constexpr double kMinSpanSeconds = 0.05;  // the narrowest window: a few rows at millisecond times
constexpr int kDetailDelayMs = 150;       // the view rests this long before a detail read starts
constexpr int kDetailColumnsPerPixel = 2;
constexpr int kMargin = 4;   // pixels around the plot
constexpr int kTick = 4;     // length of a tick mark
constexpr int kLaneGap = 4;  // pixels between two lanes

// The lanes' colours, one per lane, told apart on light and dark ground.
constexpr std::array<QRgb, TPreviewPlot::kMaxLanes> kLaneColours = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e,
                                                                    0x9467bd, 0x8c564b, 0xe377c2, 0x17becf};

// Steps of the time axis in seconds: 1, 2, 5 thousandths, hundredths and
// tenths; 1, 2, 5, 10, 15, 30 seconds and minutes; 1, 2, 3, 6, 12 hours;
// 1, 2, 7, 14, 28, 56, 91, 182 days; 1, 2, 5, 10 years of 364 days.
constexpr double kDay = 86400.0;
constexpr std::array kTimeSteps = {
    0.001,     0.002,     0.005,     0.01,       0.02,       0.05,       0.1,         0.2,        0.5,      1.0,
    2.0,       5.0,       10.0,      15.0,       30.0,       60.0,       120.0,       300.0,      600.0,    900.0,
    1800.0,    3600.0,    7200.0,    10800.0,    21600.0,    43200.0,    kDay,        2 * kDay,   7 * kDay, 14 * kDay,
    28 * kDay, 56 * kDay, 91 * kDay, 182 * kDay, 364 * kDay, 728 * kDay, 1820 * kDay, 3640 * kDay};

QString Q(const std::string& s) { return QString::fromStdString(s); }

char Decimal() { return FormatSettings.DecimalSeparator == "," ? ',' : '.'; }

// The date-time kind of the time axis's labels: the date once a step is a
// day; the date too while the window spans more than a day; the seconds
// while a step is below a minute, the milliseconds below a second.
TDateTimeKind TimeKind(double span, double step) {
  if (step >= kDay) return dkDate;
  if (span > kDay) return step >= 60.0 ? dkDateShortTime : dkDateTime;
  if (step >= 60.0) return dkShortTime;
  return step >= 1.0 ? dkTime : dkTimeMs;
}

QString TimeText(uint8_t kind, double seconds) { return Q(DateTimeToText(kind, kDateTimeOf2000 + seconds / kDay)); }

// 1, 2 or 5 times a power of ten, at least raw (> 0).
double NiceStep(double raw) {
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw * (1.0 - 1e-9)) return m * power;
  }
  return 10.0 * power;
}

// A value axis's label: as many decimals as the step needs; an exponent
// for very large or very small numbers. The decimal separator in force.
QString ValueText(double v, double step, double largest) {
  QString text;
  if (largest >= 1e7 || step < 1e-5) {
    const int digits =
        std::clamp(static_cast<int>(std::floor(std::log10(largest)) - std::floor(std::log10(step))) + 1, 1, 9);
    text = QString::number(v, 'g', digits);
  } else {
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    text = QString::number(v, 'f', decimals);
  }
  if (Decimal() == ',') text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text;
}

// The ticks of a value axis from lo to hi over `pixels`: nice numbers, a
// label's height and a half apart at least, at least one.
std::vector<double> ValueTicks(double lo, double hi, int pixels, int line) {
  std::vector<double> ticks;
  for (int want = std::clamp(pixels * 2 / std::max(1, line * 3), 1, 8); ticks.empty() && want <= 64; want *= 2) {
    const double step = NiceStep((hi - lo) / want);
    for (double k = std::ceil(lo / step); k * step <= hi; k += 1.0) {
      const double v = k * step;
      ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);  // no "-0"
    }
  }
  return ticks;
}

struct TTimeTick {
  double x;
  QString text;
};

// The ticks of the time axis over `columns` pixels from `left`: the finest
// step whose labels fit whole with room between them.
std::vector<TTimeTick> TimeTicks(const TTimeWindow& view, int left, int columns, const QFontMetrics& fm) {
  const double span = view.Span();
  if (columns <= 0 || !(span > 0.0)) return {};
  const double room = fm.horizontalAdvance(QLatin1Char('M')) * 2.0;
  double step = kTimeSteps.back();
  TDateTimeKind kind = TimeKind(span, step);
  for (const double s : kTimeSteps) {
    const TDateTimeKind k = TimeKind(span, s);
    const double label =
        std::max(fm.horizontalAdvance(TimeText(k, view.from)), fm.horizontalAdvance(TimeText(k, view.to))) + room;
    if (columns * s / span >= label) {
      step = s;
      kind = k;
      break;
    }
  }
  std::vector<TTimeTick> ticks;
  if (span / step > columns) return ticks;  // a span of millennia: no label fits
  for (double k = std::ceil(view.from / step); k * step <= view.to; k += 1.0) {
    const double t = k * step;
    ticks.push_back({left + (t - view.from) / span * columns, TimeText(kind, t)});
  }
  return ticks;
}

QString FloatQ(float v) {
  std::string s;
  AppendFloatText(s, v, Decimal());
  return Q(s);
}

QString Caption(const TPlotLane& lane) {
  QString text = lane.sModul.empty() ? Q(lane.sName) : Q(lane.sModul + " / " + lane.sName);
  if (!lane.sUnit.empty()) text += QStringLiteral(" [%1]").arg(Q(lane.sUnit));
  return text;
}

QColor WithAlpha(QColor c, float alpha) {
  c.setAlphaF(alpha);
  return c;
}

}  // namespace

TPreviewPlot::TPreviewPlot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chtPreview"));
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);  // Home while it has the focus; not in the tab order
  btnPlotReset = new QToolButton(this);
  btnPlotReset->setObjectName(QStringLiteral("btnPlotReset"));
  btnPlotSave = new QToolButton(this);
  btnPlotSave->setObjectName(QStringLiteral("btnPlotSave"));
  for (QToolButton* b : {btnPlotReset, btnPlotSave}) {
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);  // the window's focus chain stays as it is
  }
  btnPlotReset->setEnabled(false);
  FBand = new QRubberBand(QRubberBand::Rectangle, this);
  FDetailTimer = new QTimer(this);
  FDetailTimer->setSingleShot(true);
  FDetailTimer->setInterval(kDetailDelayMs);
  connect(FDetailTimer, &QTimer::timeout, this, &TPreviewPlot::StartDetail);
  connect(btnPlotReset, &QToolButton::clicked, this, &TPreviewPlot::ResetView);
  connect(btnPlotSave, &QToolButton::clicked, this, &TPreviewPlot::SaveAsked);
  LoadLanguageRes();
}

// The read stops before anything of this object goes: its answer, posted
// or not, can no longer reach it (a posted one goes with the object).
TPreviewPlot::~TPreviewPlot() { FRead.reset(); }

void TPreviewPlot::LoadLanguageRes() {
  setToolTip(Q(OwnText(otDragToRange) + "\n" + OwnText(otPlotGestures)));
  btnPlotReset->setText(Q(OwnText(otPlotReset)));
  btnPlotReset->setToolTip(Q(OwnText(otPlotResetTip)));
  btnPlotSave->setText(Q(OwnText(otPlotSave)));
  btnPlotSave->setToolTip(Q(OwnText(otPlotSaveTitle)));
  PlaceButtons();
  Changed();
}

void TPreviewPlot::SetSource(const TChannelList& job) {
  StopDetail();
  FDetail.reset();
  FSource = std::make_unique<TChannelList>(CopyScanned(job));
  FGrid = job.Grid;
  FLanes.clear();
  FTicked = 0;
  FWhole = {};
  if (FGrid.Width > 0.0 && FGrid.Buckets > 0) {
    // The axis ends at the last row, not at its bucket's end.
    const double end = FGrid.Start + FGrid.Width * FGrid.Buckets;
    FWhole = {FGrid.Start, job.LastTime > FGrid.Start ? std::min(job.LastTime, end) : end};
  }
  FView = FWhole;
  ViewChanged();
}

void TPreviewPlot::Clear() {
  StopDetail();
  FDetail.reset();
  FSource.reset();
  FGrid = {};
  FLanes.clear();
  FTicked = 0;
  FWhole = FView = {};
  ViewChanged();
}

void TPreviewPlot::ShowLanes(std::vector<TPlotLane> lanes, int ticked) {
  if (lanes.size() > kMaxLanes) lanes.resize(kMaxLanes);
  FLanes = std::move(lanes);
  FTicked = ticked;
  Changed();
  ScheduleDetail();
}

void TPreviewPlot::SetBand(std::optional<double> fromSeconds, std::optional<double> toSeconds) {
  FBandFrom = fromSeconds;
  FBandTo = toSeconds;
  Changed();
}

std::optional<std::pair<qreal, qreal>> TPreviewPlot::BandEdges() const {
  if (FLanes.empty()) return std::nullopt;
  return BandEdgesIn(PlotArea());
}

std::optional<std::pair<qreal, qreal>> TPreviewPlot::BandEdgesIn(const QRect& plot) const {
  if ((!FBandFrom && !FBandTo) || !(FView.Span() > 0.0)) return std::nullopt;
  const qreal left = plot.left(), right = plot.left() + plot.width();
  const auto at = [&](const std::optional<double>& seconds, qreal open) {
    if (!seconds) return open;
    return std::clamp(left + (*seconds - FView.from) / FView.Span() * plot.width(), left, right);
  };
  const qreal from = at(FBandFrom, left), to = at(FBandTo, right);
  if (to <= from) return std::nullopt;
  return std::pair(from, to);
}

void TPreviewPlot::ResetView() { SetView(FWhole); }

void TPreviewPlot::SetView(const TTimeWindow& view) {
  TTimeWindow v = FWhole;
  const double span = std::clamp(view.Span(), std::min(kMinSpanSeconds, FWhole.Span()), FWhole.Span());
  if (span < FWhole.Span()) {
    // Held inside the recording; an edge reached is the edge itself, so
    // that the right edge still gives the last row's time.
    v.from = std::clamp(view.from, FWhole.from, FWhole.to - span);
    v.to = v.from + span >= FWhole.to ? FWhole.to : v.from + span;
  }
  if (v == FView) return;
  FView = v;
  ViewChanged();
}

void TPreviewPlot::ZoomAt(double seconds, double factor) {
  if (!(FView.Span() > 0.0)) return;
  const double share = (seconds - FView.from) / FView.Span();
  const double span = std::clamp(FView.Span() * factor, std::min(kMinSpanSeconds, FWhole.Span()), FWhole.Span());
  SetView({seconds - share * span, seconds - share * span + span});
}

double TPreviewPlot::SecondsAt(qreal x) const {
  const QRect plot = PlotArea();
  if (plot.width() <= 0 || x <= plot.left()) return FView.from;
  if (x >= plot.left() + plot.width()) return FView.to;
  return FView.from + (x - plot.left()) / plot.width() * FView.Span();
}

void TPreviewPlot::Changed() {
  FBuilt.reset();
  update();
}

void TPreviewPlot::ViewChanged() {
  btnPlotReset->setEnabled(FView != FWhole);
  Changed();
  ScheduleDetail();
}

const TPreviewPlot::TBuilt& TPreviewPlot::Built() const {
  if (!FBuilt || FBuilt->picture.Size() != size()) FBuilt = Build();
  return *FBuilt;
}

const TPlotPicture& TPreviewPlot::Picture() const { return Built().picture; }
QRect TPreviewPlot::PlotArea() const { return Built().plot; }

const std::vector<TValueRange>& TPreviewPlot::LaneColumns(int lane) const {
  static const std::vector<TValueRange> kNone;
  const TBuilt& b = Built();
  return lane >= 0 && static_cast<size_t>(lane) < b.columns.size() ? b.columns[static_cast<size_t>(lane)] : kNone;
}

bool TPreviewPlot::DetailShown() const { return Built().bDetail; }

int TPreviewPlot::HeaderHeight() const {
  return std::max(
      {fontMetrics().height() + kMargin, btnPlotReset->sizeHint().height() + 2, btnPlotSave->sizeHint().height() + 2});
}

void TPreviewPlot::PlaceButtons() {
  const QSize save = btnPlotSave->sizeHint(), reset = btnPlotReset->sizeHint();
  btnPlotSave->setGeometry(width() - kMargin - save.width(), 1, save.width(), save.height());
  btnPlotReset->setGeometry(btnPlotSave->x() - reset.width(), 1, reset.width(), reset.height());
}

// The columns of a lane: the scan's buckets, and a detail read's columns
// wherever the detail covers a column's whole time.
std::vector<TValueRange> TPreviewPlot::LaneColumnsFor(const TPlotLane& lane, int columns, bool& bDetail) const {
  std::vector<TValueRange> out = ColumnRanges(FGrid, lane.envelope, FView, columns);
  const std::vector<TValueRange>* fine = FDetail ? FDetail->Of(lane.channel) : nullptr;
  if (!fine) return out;
  const std::vector<TValueRange> detail = ColumnRanges(FDetail->grid, *fine, FView, columns);
  const double width = FView.Span() / columns, slack = width * 1e-6;
  for (int c = 0; c < columns; ++c) {
    const double from = FView.from + c * width;
    if (from >= FDetail->window.from - slack && from + width <= FDetail->window.to + slack) {
      out[static_cast<size_t>(c)] = detail[static_cast<size_t>(c)];
      bDetail = true;
    }
  }
  return out;
}

// The values of the window shown: the detail's where it covers the whole
// window, else the buckets' (never narrower than what is drawn).
TValueRange TPreviewPlot::LaneRange(const TPlotLane& lane) const {
  if (FDetail && FDetail->window.Contains(FView)) {
    if (const std::vector<TValueRange>* fine = FDetail->Of(lane.channel)) {
      return OverallRange(ColumnRanges(FDetail->grid, *fine, FView, 1));
    }
  }
  return OverallRange(ColumnRanges(FGrid, lane.envelope, FView, 1));
}

TPreviewPlot::TBuilt TPreviewPlot::Build() const {
  TBuilt b;
  b.picture = TPlotPicture(size(), font());
  TPlotPicture& pic = b.picture;
  const QPalette& pal = palette();
  const QColor ink = pal.color(QPalette::Text), ground = pal.color(QPalette::Base);
  const QColor faint = WithAlpha(ink, 0.12f), frame = WithAlpha(ink, 0.4f);
  const QFontMetrics fm = fontMetrics();
  const int line = fm.height(), ascent = fm.ascent();
  const int header = HeaderHeight();
  pic.Fill(QRectF(0, 0, width(), height()), ground);

  QString note;
  if (FRead) note = Q(OwnText(otPlotReading));
  else if (FTicked > LaneCount())
    note = Q(FormatOwnText(otPlotShownOf, {std::to_string(LaneCount()), std::to_string(FTicked)}));
  // Only whole, left of the buttons (a narrow plot goes without it).
  if (!note.isEmpty() && kMargin + fm.horizontalAdvance(note) + kMargin <= btnPlotReset->x()) {
    pic.BeginGroup(QStringLiteral("note"));
    pic.Text(QPointF(kMargin, (header - line) / 2 + ascent), note, ink);
    pic.EndGroup();
  }

  const int top = header, bottom = std::max(top, height() - (kTick + line + 2));
  b.plot = QRect(kMargin, top, std::max(0, width() - 2 * kMargin), bottom - top);
  if (!FSource || !(FWhole.Span() > 0.0) || bottom - top < LaneCount()) return b;
  if (FLanes.empty()) {
    const QString hint = FTicked == 0 ? Q(OwnText(otPlotNoTicks)) : QString();
    pic.BeginGroup(QStringLiteral("hint"));
    pic.Text(QPointF(std::max(kMargin, (width() - fm.horizontalAdvance(hint)) / 2), (top + bottom - line) / 2 + ascent),
             hint, ink);
    pic.EndGroup();
    return b;
  }

  // The lanes from top to bottom, and each one's scale and value ticks.
  const int n = LaneCount();
  const int plotHeight = bottom - top;
  const int gap = n > 1 && (plotHeight - kLaneGap * (n - 1)) / n >= line ? kLaneGap : (n > 1 ? 1 : 0);
  const int room = std::max(0, plotHeight - gap * (n - 1));
  struct TScale {
    double lo = 0.0, hi = 1.0;
    bool bValues = false;
    std::vector<double> ticks;
    std::vector<QString> texts;
  };
  std::vector<TScale> scales(static_cast<size_t>(n));
  int labelWidth = fm.horizontalAdvance(QLatin1Char('0'));
  for (int i = 0; i < n; ++i) {
    const int y0 = top + i * room / n + i * gap, y1 = top + (i + 1) * room / n + i * gap;
    // A lane three lines high or more keeps its first line for the caption;
    // a lower one has the caption over its values.
    const int values = y1 - y0 >= 3 * line ? y1 - y0 - line - 1 : y1 - y0;
    b.lanes.emplace_back(0, y0, 0, y1 - y0);  // across the columns, once the axis labels are measured
    TScale& s = scales[static_cast<size_t>(i)];
    const TValueRange r = LaneRange(FLanes[static_cast<size_t>(i)]);
    if (r.Empty()) continue;
    s.bValues = true;
    const double pad = r.Max > r.Min ? (static_cast<double>(r.Max) - r.Min) * 0.05
                                     : std::max(1.0, std::abs(static_cast<double>(r.Max)) * 0.05);
    s.lo = r.Min - pad;
    s.hi = r.Max + pad;
    s.ticks = ValueTicks(s.lo, s.hi, values, line);
    const double step = s.ticks.size() > 1 ? s.ticks[1] - s.ticks[0] : NiceStep((s.hi - s.lo) / 2);
    const double largest = std::max(std::abs(s.lo), std::abs(s.hi));
    for (const double v : s.ticks) {
      s.texts.push_back(ValueText(v, step, largest));
      labelWidth = std::max(labelWidth, fm.horizontalAdvance(s.texts.back()));
    }
  }
  const int left = kMargin + labelWidth + kTick + 3, right = 2 * kMargin;
  b.plot = QRect(left, top, std::max(1, width() - left - right), plotHeight);
  const int columns = b.plot.width();
  for (QRect& lane : b.lanes) lane = QRect(b.plot.left(), lane.top(), columns, lane.height());
  const std::vector<TTimeTick> timeTicks = TimeTicks(FView, b.plot.left(), columns, fm);

  std::vector<QRectF> labelsTaken;  // value labels placed so far: none overlaps another
  for (int i = 0; i < n; ++i) {
    const TPlotLane& lane = FLanes[static_cast<size_t>(i)];
    const TScale& s = scales[static_cast<size_t>(i)];
    const QRect r = b.lanes[static_cast<size_t>(i)];
    const bool bCaptionRow = r.height() >= 3 * line;
    const double yTop = r.top(), yBottom = r.top() + r.height();
    const double yValues = bCaptionRow ? yTop + line + 1 : yTop;  // the values' top
    const auto y = [&](double v) { return yBottom - (v - s.lo) / (s.hi - s.lo) * (yBottom - yValues); };
    const QColor colour = QColor::fromRgb(kLaneColours[static_cast<size_t>(i) % kLaneColours.size()]);
    pic.BeginGroup(QStringLiteral("lane%1").arg(i + 1));

    // Grid and frame, the value axis's ticks and labels.
    std::vector<QLineF> grid, marks;
    for (const TTimeTick& t : timeTicks) grid.emplace_back(t.x + 0.5, yTop, t.x + 0.5, yBottom);
    for (size_t k = 0; k < s.ticks.size(); ++k) {
      const double ty = std::round(y(s.ticks[k])) + 0.5;
      grid.emplace_back(r.left(), ty, r.left() + columns, ty);
      marks.emplace_back(r.left() - kTick, ty, r.left(), ty);
    }
    pic.Lines(std::move(grid), faint);
    pic.Lines({QLineF(r.left() - 0.5, yTop, r.left() - 0.5, yBottom),
               QLineF(r.left() + columns + 0.5, yTop, r.left() + columns + 0.5, yBottom),
               QLineF(r.left(), yTop + 0.5, r.left() + columns, yTop + 0.5),
               QLineF(r.left(), yBottom - 0.5, r.left() + columns, yBottom - 0.5)},
              frame);
    pic.Lines(std::move(marks), frame);
    for (size_t k = 0; k < s.ticks.size(); ++k) {
      const int w = fm.horizontalAdvance(s.texts[k]);
      // Centred on its tick, held inside the lane.
      const double centre = std::clamp(y(s.ticks[k]), yTop + line / 2.0, std::max(yTop, yBottom - line / 2.0));
      const QRectF box(r.left() - kTick - 3 - w, centre - line / 2.0, w, line);
      if (std::any_of(labelsTaken.begin(), labelsTaken.end(), [&](const QRectF& o) { return o.intersects(box); })) {
        continue;
      }
      labelsTaken.push_back(box);
      pic.Text(QPointF(box.left(), box.top() + ascent), s.texts[k], ink);
    }

    // The values: per column a light stroke from low to high, a line through the middles.
    std::vector<TValueRange> cols = LaneColumnsFor(lane, columns, b.bDetail);
    if (s.bValues) {
      std::vector<QLineF> strokes;
      std::vector<std::vector<QPointF>> runs(1);
      for (int c = 0; c < columns; ++c) {
        double lo = 0.0, hi = 0.0;
        if (!FiniteBucket(cols[static_cast<size_t>(c)], lo, hi)) {
          if (!runs.back().empty()) runs.emplace_back();
          continue;
        }
        const double x = r.left() + c + 0.5, yLo = y(lo), yHi = std::min(y(hi), yLo - 1.0);
        strokes.emplace_back(x, yLo, x, yHi);
        runs.back().emplace_back(x, y((lo + hi) / 2.0));
      }
      pic.Lines(std::move(strokes), WithAlpha(colour, 0.35f));
      for (std::vector<QPointF>& run : runs) {
        if (run.size() == 1) run = {run.front() - QPointF(0.5, 0), run.front() + QPointF(0.5, 0)};
        pic.Polyline(std::move(run), colour, 1.2);
      }
    }
    b.columns.push_back(std::move(cols));

    // The caption at the lane's top left, on a ground of its own.
    const QString caption = Caption(lane);
    const QRectF box(r.left() + 2, yTop + 1, fm.horizontalAdvance(caption) + 18,
                     std::min<double>(line, r.height() - 2));
    if (!bCaptionRow) pic.Fill(box, WithAlpha(ground, 0.8f));
    pic.Lines({QLineF(box.left() + 2, box.center().y(), box.left() + 12, box.center().y())}, colour, 3.0);
    pic.Text(QPointF(box.left() + 15, yTop + 1 + ascent), caption, ink);
    pic.EndGroup();
  }

  // The range chosen, shaded over every lane.
  if (const auto band = BandEdgesIn(b.plot)) {
    QColor shade = pal.color(QPalette::Highlight);
    shade.setAlphaF(0.18f);
    pic.Fill(QRectF(band->first, top, band->second - band->first, plotHeight), shade);
  }

  // The time axis: its ticks and as many labels as fit whole.
  pic.BeginGroup(QStringLiteral("time-axis"));
  std::vector<QLineF> marks;
  for (const TTimeTick& t : timeTicks) marks.emplace_back(t.x + 0.5, bottom, t.x + 0.5, bottom + kTick);
  pic.Lines(std::move(marks), frame);
  double taken = -1e9;
  for (const TTimeTick& t : timeTicks) {
    const int w = fm.horizontalAdvance(t.text);
    const double x = std::clamp(t.x - w / 2.0, 0.0, static_cast<double>(std::max(0, width() - w)));
    if (x < taken) continue;
    pic.Text(QPointF(x, bottom + kTick + 1 + ascent), t.text, ink);
    taken = x + w + fm.horizontalAdvance(QLatin1Char('M'));
  }
  pic.EndGroup();
  return b;
}

std::vector<QString> TPreviewPlot::ReadoutAt(int x) const {
  const TBuilt& b = Built();
  const int c = x - b.plot.left();
  if (FLanes.empty() || b.columns.empty() || c < 0 || c >= b.plot.width()) return {};
  std::vector<QString> lines{TimeText(dkDateTimeMs, SecondsAt(x))};
  for (size_t i = 0; i < FLanes.size(); ++i) {
    const TValueRange& r = b.columns[i][static_cast<size_t>(c)];
    double lo = 0.0, hi = 0.0;
    if (!FiniteBucket(r, lo, hi)) {
      lines.emplace_back();
      continue;
    }
    QString text = FloatQ(static_cast<float>(lo));
    if (hi != lo) text += QStringLiteral(" … ") + FloatQ(static_cast<float>(hi));
    if (!FLanes[i].sUnit.empty()) text += QLatin1Char(' ') + Q(FLanes[i].sUnit);
    lines.push_back(text);
  }
  return lines;
}

void TPreviewPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TBuilt& b = Built();
  b.picture.Paint(painter);
  if (!FCursorX || FDrag == TDrag::Pan) return;
  const std::vector<QString> lines = ReadoutAt(*FCursorX);
  if (lines.empty()) return;
  // The cursor's line, and beside it the time below the lanes and each
  // lane's values at its top.
  const QColor ink = palette().color(QPalette::Text);
  const QFontMetrics fm = fontMetrics();
  const qreal x = *FCursorX + 0.5;
  painter.setPen(QPen(WithAlpha(ink, 0.6f), 1));
  painter.drawLine(QPointF(x, b.plot.top()), QPointF(x, b.plot.top() + b.plot.height()));
  const auto box = [&](const QString& text, int top) {
    const int w = fm.horizontalAdvance(text) + 6;
    int left = static_cast<int>(x) + 4;
    if (left + w > width()) left = static_cast<int>(x) - 4 - w;
    const QRect r(std::max(0, left), top, w, fm.height());
    painter.fillRect(r, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(r, Qt::AlignCenter, text);
  };
  box(lines.front(), b.plot.top() + b.plot.height() + 1);
  for (size_t i = 1; i < lines.size() && i - 1 < b.lanes.size(); ++i) {
    if (!lines[i].isEmpty()) box(lines[i], b.lanes[i - 1].top() + 1);
  }
}

void TPreviewPlot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
  Changed();
  ScheduleDetail();  // other columns: the detail may no longer suffice
}

void TPreviewPlot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ScheduleDetail();
}

// Hidden (the Preview button, or the window closed): nothing more is read.
void TPreviewPlot::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FDetailTimer->stop();
  StopDetail();
}

void TPreviewPlot::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    PlaceButtons();
    Changed();
  }
}

void TPreviewPlot::mousePressEvent(QMouseEvent* event) {
  if (FLanes.empty() || !(FView.Span() > 0.0)) return QWidget::mousePressEvent(event);
  const int x = event->position().toPoint().x();
  const bool bPan = event->button() == Qt::RightButton || event->button() == Qt::MiddleButton ||
                    (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
  if (bPan) {
    FDrag = TDrag::Pan;
    FDragFrom = x;
    FPanFrom = FView;
    setCursor(Qt::ClosedHandCursor);
  } else if (event->button() == Qt::LeftButton) {
    FDrag = TDrag::Pick;
    FDragFrom = x;
    const QRect plot = PlotArea();
    FBand->setGeometry(QRect(x, plot.top(), 0, plot.height()));
    FBand->show();
  } else {
    return QWidget::mousePressEvent(event);
  }
  event->accept();
}

void TPreviewPlot::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  const QRect plot = PlotArea();
  FCursorX = x >= plot.left() && x < plot.left() + plot.width() ? std::optional(x) : std::nullopt;
  if (FDrag == TDrag::Pick) {
    FBand->setGeometry(QRect(std::min(FDragFrom, x), plot.top(), std::abs(x - FDragFrom), plot.height()));
  } else if (FDrag == TDrag::Pan && plot.width() > 0) {
    const double shift = -(x - FDragFrom) / static_cast<double>(plot.width()) * FPanFrom.Span();
    SetView({FPanFrom.from + shift, FPanFrom.to + shift});
  }
  update();
  event->accept();
}

void TPreviewPlot::mouseReleaseEvent(QMouseEvent* event) {
  const TDrag drag = FDrag;
  if (drag == TDrag::Pan) {
    FDrag = TDrag::None;
    unsetCursor();
    event->accept();
    return;
  }
  if (drag != TDrag::Pick || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  FDrag = TDrag::None;
  FBand->hide();
  event->accept();
  const int from = FDragFrom, to = event->position().toPoint().x();
  if (std::abs(to - from) < kMinDragPixels) return;
  emit RangePicked(SecondsAt(std::min(from, to)), SecondsAt(std::max(from, to)));
}

void TPreviewPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  FDrag = TDrag::None;
  FBand->hide();
  ResetView();
  event->accept();
}

void TPreviewPlot::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0 || FLanes.empty() || !(FView.Span() > 0.0)) return QWidget::wheelEvent(event);
  ZoomAt(SecondsAt(event->position().x()), std::pow(kWheelFactor, delta / 120.0));
  event->accept();
}

void TPreviewPlot::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Home) return QWidget::keyPressEvent(event);
  ResetView();
  event->accept();
}

void TPreviewPlot::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  FCursorX.reset();
  update();
}

// --- The detail read

// Zoomed in, that is: the whole recording is drawn from the buckets alone,
// so that showing the plot or ticking a channel never reads the file.
bool TPreviewPlot::NeedsDetail() const {
  if (!FSource || FLanes.empty() || !isVisible() || !(FGrid.Width > 0.0) || FView == FWhole) return false;
  const int columns = PlotArea().width();
  return columns > 0 && FView.Span() / FGrid.Width * 2.0 < columns;
}

// A detail drawn that covers the window for every lane, at a column a pixel
// at least.
bool TPreviewPlot::DetailCovers() const {
  if (!FDetail || !FDetail->window.Contains(FView)) return false;
  if (FDetail->grid.Width * PlotArea().width() > FView.Span() * 1.0001) return false;
  return std::all_of(FLanes.begin(), FLanes.end(), [&](const TPlotLane& l) { return FDetail->Of(l.channel); });
}

void TPreviewPlot::ScheduleDetail() {
  if (!NeedsDetail() || DetailCovers()) {
    FDetailTimer->stop();
    StopDetail();
    return;
  }
  if (FRead && FRead->Window() == FView && FRead->Channels() == LaneChannels() &&
      FRead->Columns() == PlotArea().width() * kDetailColumnsPerPixel) {
    return;  // the read under way is the one wanted
  }
  StopDetail();  // a read of another window or other channels
  FDetailTimer->start();
}

// The lanes are in channel order; a channel twice would be read once.
std::vector<int> TPreviewPlot::LaneChannels() const {
  std::vector<int> channels;
  for (const TPlotLane& l : FLanes) channels.push_back(l.channel);
  std::sort(channels.begin(), channels.end());
  channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
  return channels;
}

void TPreviewPlot::StartDetail() {
  StopDetail();
  if (!NeedsDetail() || DetailCovers()) return;
  std::vector<int> channels = LaneChannels();
  const unsigned generation = ++FGeneration;
  try {
    FRead = std::make_unique<TDetailRead>(
        CopyScanned(*FSource), std::move(channels), FView, PlotArea().width() * kDetailColumnsPerPixel,
        [this, generation](std::shared_ptr<TDetail> detail) {
          // The reading thread: only the hand-over to the GUI thread.
          QMetaObject::invokeMethod(
              this, [this, generation, detail] { TakeDetail(generation, detail); }, Qt::QueuedConnection);
        });
  } catch (const std::system_error&) {
    FRead.reset();  // no thread: the buckets stand
  }
  Changed();
}

void TPreviewPlot::StopDetail() {
  if (!FRead) return;
  FRead.reset();
  ++FGeneration;  // an answer already posted is dropped
  Changed();
}

void TPreviewPlot::TakeDetail(unsigned generation, std::shared_ptr<TDetail> detail) {
  if (generation != FGeneration || !FRead) return;
  FRead.reset();  // its thread ends right after the hand-over
  FDetail = std::move(detail);
  Changed();
}

// --- The picture as a file

bool TPreviewPlot::SavePicture(const std::string& sPath, std::string& sCause) const {
  QByteArray bytes;
  if (Q(GetFileExt(sPath)).compare(QStringLiteral(".svg"), Qt::CaseInsensitive) == 0) {
    bytes = Picture().Svg();
  } else {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      Picture().Paint(painter);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
      sCause = sPath;
      return false;
    }
  }
  try {
    TOutputFile file(sPath);
    if (const int err = os::WriteFile(file.File(), bytes.constData(), static_cast<size_t>(bytes.size()))) {
      sCause = sPath + ": " + os::ErrorText(err);
      return false;  // the hidden file goes with `file`
    }
    file.Commit();
  } catch (const EQelError& e) {
    sCause = e.FileName().empty() ? std::string(e.what()) : e.FileName() + ": " + e.Cause();
    return false;
  }
  return true;
}

void TPreviewPlot::SaveAsked() {
  const std::string sStart = FSource ? ChangeExt(FSource->sInpFile, ".png") : std::string();
  std::string sFile;
  if (!QelDlg.SaveFile(OwnText(otPlotSaveTitle), sStart, ".png", OwnText(otPlotFilter),
                       {ofOverwritePrompt, ofPathMustExist, ofEnableSizing}, false, sFile)) {
    return;
  }
  std::string sCause;
  if (!SavePicture(sFile, sCause)) QelDlg.ShowErrMsg(FormatOwnText(otPlotSaveFailed, {sCause}));
}

}  // namespace qel
