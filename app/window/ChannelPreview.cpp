#include "app/window/ChannelPreview.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QRubberBand>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/window/PlotColumns.h"
#include "notation/FormatSettings.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMaxBands = 64;      // runs of buckets drawn as bands of their own
constexpr int kMinDragPixels = 4;  // a shorter drag is a click

const QDateTime& Epoch2000() {
  static const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
  return epoch;
}

}  // namespace

QVariant SparklineData(const std::vector<TValueRange>& envelope) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const TValueRange& r : envelope) {
    double a = 0.0, b = 0.0;
    if (FiniteBucket(r, a, b)) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
  }
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(envelope.size()));
  const double span = hi > lo ? hi - lo : 1.0;
  const double offset = hi > lo ? 0.0 : 0.5;  // a constant channel: a line in the middle
  for (const TValueRange& r : envelope) {
    double a = 0.0, b = 0.0;
    if (FiniteBucket(r, a, b)) points.push_back({(a - lo) / span + offset, (b - lo) / span + offset});
    else points.push_back({kNaN, kNaN});
  }
  return QVariant::fromValue(points);
}

void TSparklineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);  // background and selection
  const QList<QPointF> points = index.data(kSparklineRole).value<QList<QPointF>>();
  if (points.isEmpty()) return;
  const QRectF area = QRectF(option.rect).adjusted(2, 3, -2, -3);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  const bool bSelected = option.state & QStyle::State_Selected;
  const QColor ink = option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Highlight);
  QColor light = ink;
  light.setAlphaF(0.35f);
  const double step = area.width() / static_cast<double>(points.size());
  const auto x = [&](qsizetype b) { return area.left() + (static_cast<double>(b) + 0.5) * step; };
  const auto y = [&](double v) { return area.bottom() - v * area.height(); };
  painter->setPen(QPen(light, std::max(1.0, step)));
  for (qsizetype b = 0; b < points.size(); ++b) {
    const QPointF& p = points[b];
    if (std::isnan(p.x())) continue;
    painter->drawLine(QPointF(x(b), y(p.x())), QPointF(x(b), std::min(y(p.y()), y(p.x()) - 0.5)));
  }
  // The middles, joined within each run of buckets with values.
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(ink, 1));
  QPolygonF line;
  const auto drawLine = [&] {
    if (line.size() > 1) painter->drawPolyline(line);
    else if (line.size() == 1) painter->drawPoint(line.front());
    line.clear();
  };
  for (qsizetype b = 0; b < points.size(); ++b) {
    const QPointF& p = points[b];
    if (std::isnan(p.x())) {
      drawLine();
      continue;
    }
    line.push_back(QPointF(x(b), y((p.x() + p.y()) / 2.0)));
  }
  drawLine();
  painter->restore();
}

QSize TSparklineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setWidth(std::max(size.width(), 80));
  return size;
}

qint64 ChartMSecs(double seconds) {
  // The record's wall clock read as local time, which the date axis shows.
  const QDateTime utc = Epoch2000().addMSecs(std::llround(seconds * 1000.0));
  return QDateTime(utc.date(), utc.time()).toMSecsSinceEpoch();
}

double RecordSeconds(qint64 msecs) {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs);
  const QDateTime wall(local.date(), local.time(), Qt::UTC);
  return static_cast<double>(Epoch2000().msecsTo(wall)) / 1000.0;
}

QString TPreviewChart::AxisFormat(double spanSeconds) {
  QString date = QString::fromStdString(FormatSettings.ShortDateFormat);
  date.replace(QLatin1Char('/'), QString::fromStdString(FormatSettings.DateSeparator));
  if (spanSeconds <= 86400.0) return QStringLiteral("HH:mm:ss");
  return date + QStringLiteral(" HH:mm");
}

TPreviewChart::TPreviewChart(QWidget* parent) : QChartView(parent) {
  setObjectName(QStringLiteral("chtPreview"));
  setRenderHint(QPainter::Antialiasing);
  setRubberBand(QChartView::NoRubberBand);
  chart()->legend()->hide();
  chart()->setMargins(QMargins(4, 4, 4, 4));
  setToolTip(QString::fromStdString(OwnText(otDragToRange)));
  FBand = new QRubberBand(QRubberBand::Rectangle, this);
}

void TPreviewChart::Clear() {
  chart()->removeAllSeries();
  for (QAbstractAxis* axis : chart()->axes()) {
    chart()->removeAxis(axis);
    delete axis;
  }
  chart()->setTitle(QString());
  FPoints = 0;
}

void TPreviewChart::SetRowSpan(double firstSeconds, double lastSeconds) {
  FFirst = firstSeconds;
  FLast = lastSeconds;
}

void TPreviewChart::SetBand(std::optional<double> fromSeconds, std::optional<double> toSeconds) {
  FBandFrom = fromSeconds;
  FBandTo = toSeconds;
  resetCachedContent();
  viewport()->update();
}

// The band's edges in scene (chart) coordinates, clipped to the plot.
std::optional<std::pair<qreal, qreal>> TPreviewChart::BandScene() const {
  if ((!FBandFrom && !FBandTo) || chart()->series().isEmpty()) return std::nullopt;
  const QRectF plot = chart()->plotArea();
  const auto at = [&](const std::optional<double>& seconds, qreal open) {
    if (!seconds) return open;
    const qreal x = chart()->mapToPosition(QPointF(static_cast<qreal>(ChartMSecs(*seconds)), 0.0)).x();
    return std::clamp(x, plot.left(), plot.right());
  };
  const qreal left = at(FBandFrom, plot.left()), right = at(FBandTo, plot.right());
  if (right <= left) return std::nullopt;
  return std::pair(left, right);
}

std::optional<std::pair<qreal, qreal>> TPreviewChart::BandEdges() const {
  const auto band = BandScene();
  if (!band) return std::nullopt;
  return std::pair(mapFromScene(QPointF(band->first, 0)).x() + 0.0, mapFromScene(QPointF(band->second, 0)).x() + 0.0);
}

void TPreviewChart::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  const auto band = BandScene();
  if (!band) return;
  const QRectF plot = chart()->plotArea();
  QColor shade = palette().color(QPalette::Highlight);
  shade.setAlphaF(0.18f);
  painter->fillRect(QRectF(band->first, plot.top(), band->second - band->first, plot.height()), shade);
}

void TPreviewChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  FitTicks();
}

// As many date labels as the axis holds with room between them (2 to 7).
void TPreviewChart::FitTicks() {
  const QList<QAbstractAxis*> axes = chart()->axes(Qt::Horizontal);
  if (axes.isEmpty()) return;
  auto* axis = static_cast<QDateTimeAxis*>(axes.front());
  const QString sample = QDateTime(QDate(2024, 12, 28), QTime(23, 58, 58)).toString(axis->format());
  const int label = fontMetrics().horizontalAdvance(sample) * 3 / 2;
  const int room = static_cast<int>(chart()->plotArea().width() > 0 ? chart()->plotArea().width() : width() * 0.8);
  axis->setTickCount(std::clamp(room / std::max(1, label) + 1, 2, 7));
}

void TPreviewChart::ShowChannel(const std::string& sTitle, const std::string& sUnit, const TEnvelopeGrid& grid,
                                const std::vector<TValueRange>& envelope) {
  Clear();
  chart()->setTitle(QString::fromStdString(sTitle));
  // Runs of buckets with values, each a band from low to high; beyond
  // kMaxBands runs (a sparse channel) one band joins them all.
  std::vector<std::vector<int>> runs(1);
  for (int b = 0; b < static_cast<int>(envelope.size()); ++b) {
    double lo = 0.0, hi = 0.0;
    if (FiniteBucket(envelope[static_cast<size_t>(b)], lo, hi)) runs.back().push_back(b);
    else if (!runs.back().empty()) runs.emplace_back();
  }
  if (runs.back().empty()) runs.pop_back();
  if (runs.size() > kMaxBands) {
    std::vector<int> all;
    for (const auto& run : runs) all.insert(all.end(), run.begin(), run.end());
    runs.assign(1, all);
  }
  if (runs.empty()) return;

  auto* xAxis = new QDateTimeAxis;
  auto* yAxis = new QValueAxis;
  xAxis->setFormat(AxisFormat(grid.Width * static_cast<double>(envelope.size())));
  xAxis->setTickCount(5);
  yAxis->setTitleText(QString::fromStdString(sUnit));
  chart()->addAxis(xAxis, Qt::AlignBottom);
  chart()->addAxis(yAxis, Qt::AlignLeft);
  const QColor colour = palette().color(QPalette::Highlight);
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  // The axis ends at the last row, not at its bucket's end.
  const double end = grid.Start + grid.Width * static_cast<double>(envelope.size());
  const double last = FLast && *FLast > grid.Start ? std::min(*FLast, end) : end;
  for (const auto& run : runs) {
    // The band owns its two lines (a QAreaSeries does not delete them).
    auto* band = new QAreaSeries;
    auto* upper = new QLineSeries(band);
    auto* lower = new QLineSeries(band);
    for (int b : run) {
      double lo = 0.0, hi = 0.0;
      FiniteBucket(envelope[static_cast<size_t>(b)], lo, hi);
      // Each bucket as a step over its whole time.
      for (double edge : {0.0, 1.0}) {
        const qreal x = static_cast<qreal>(ChartMSecs(std::min(grid.Start + (b + edge) * grid.Width, last)));
        upper->append(x, hi);
        lower->append(x, lo);
      }
      lowest = std::min(lowest, lo);
      highest = std::max(highest, hi);
      ++FPoints;
    }
    band->setUpperSeries(upper);
    band->setLowerSeries(lower);
    band->setPen(QPen(colour, 1));
    band->setBrush(colour.lighter(150));
    chart()->addSeries(band);
    band->attachAxis(xAxis);
    band->attachAxis(yAxis);
  }
  xAxis->setRange(QDateTime::fromMSecsSinceEpoch(ChartMSecs(grid.Start)),
                  QDateTime::fromMSecsSinceEpoch(ChartMSecs(last)));
  const double pad = highest > lowest ? (highest - lowest) * 0.05 : std::max(1.0, std::abs(highest) * 0.05);
  yAxis->setRange(lowest - pad, highest + pad);
  yAxis->applyNiceNumbers();
  FitTicks();
  resetCachedContent();
}

void TPreviewChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || chart()->axes().isEmpty()) return QChartView::mousePressEvent(event);
  FDragFrom = event->position().toPoint().x();
  const QRectF plot = chart()->plotArea();
  FBand->setGeometry(QRect(*FDragFrom, static_cast<int>(plot.top()), 0, static_cast<int>(plot.height())));
  FBand->show();
  event->accept();
}

void TPreviewChart::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragFrom) return QChartView::mouseMoveEvent(event);
  const int x = event->position().toPoint().x();
  const QRectF plot = chart()->plotArea();
  FBand->setGeometry(QRect(std::min(*FDragFrom, x), static_cast<int>(plot.top()), std::abs(x - *FDragFrom),
                           static_cast<int>(plot.height())));
  event->accept();
}

void TPreviewChart::mouseReleaseEvent(QMouseEvent* event) {
  if (!FDragFrom || event->button() != Qt::LeftButton) return QChartView::mouseReleaseEvent(event);
  const int from = *FDragFrom, to = event->position().toPoint().x();
  FDragFrom.reset();
  FBand->hide();
  event->accept();
  if (std::abs(to - from) < kMinDragPixels) return;
  const QRectF plot = chart()->plotArea();
  const auto seconds = [&](int x) {
    const qreal clamped = std::clamp<qreal>(x, plot.left(), plot.right());
    return RecordSeconds(static_cast<qint64>(chart()->mapToValue(QPointF(clamped, plot.center().y())).x()));
  };
  emit RangePicked(seconds(std::min(from, to)), seconds(std::max(from, to)));
}

}  // namespace qel
