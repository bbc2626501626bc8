#include "app/window/ChannelPreview.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "notation/FormatSettings.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMaxBands = 64;      // runs of buckets drawn as bands of their own
constexpr int kMinDragPixels = 4;  // a shorter drag is a click

// The finite part of a bucket: an infinite end takes the other end's value;
// false when nothing finite is left.
bool FiniteBucket(const TValueRange& r, double& lo, double& hi) {
  if (r.Empty()) return false;
  lo = r.Min;
  hi = r.Max;
  if (!std::isfinite(lo) && !std::isfinite(hi)) return false;
  if (!std::isfinite(lo)) lo = hi;
  if (!std::isfinite(hi)) hi = lo;
  return true;
}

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
  painter->setPen(QPen(option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Highlight), 1));
  const double step = area.width() / static_cast<double>(points.size());
  for (qsizetype b = 0; b < points.size(); ++b) {
    const QPointF& p = points[b];
    if (std::isnan(p.x())) continue;
    const double x = area.left() + (static_cast<double>(b) + 0.5) * step;
    const double y1 = area.bottom() - p.x() * area.height(), y2 = area.bottom() - p.y() * area.height();
    painter->drawLine(QPointF(x, y1), QPointF(x, std::min(y2, y1 - 0.5)));
  }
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
        const qreal x = static_cast<qreal>(ChartMSecs(grid.Start + (b + edge) * grid.Width));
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
  xAxis->setRange(
      QDateTime::fromMSecsSinceEpoch(ChartMSecs(grid.Start)),
      QDateTime::fromMSecsSinceEpoch(ChartMSecs(grid.Start + grid.Width * static_cast<double>(envelope.size()))));
  const double pad = highest > lowest ? (highest - lowest) * 0.05 : std::max(1.0, std::abs(highest) * 0.05);
  yAxis->setRange(lowest - pad, highest + pad);
  yAxis->applyNiceNumbers();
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
