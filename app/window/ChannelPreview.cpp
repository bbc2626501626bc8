/*
 * Turns a channel's per-bucket value ranges into a small trend plot inside a list cell.
 * SparklineData scales the ranges to 0..1 and packs them into a QVariant; the delegate reads that
 * list back through kSparklineRole and maps it to pixels at paint time, so a resized cell needs no
 * new data. Both sides rely on NaN points to keep empty buckets in their place along the time
 * axis.
 */
#include "app/window/ChannelPreview.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/window/PlotColumns.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
  // Without a finite bucket lo stays above hi; the span of 1 is then unused, as every point
  // becomes NaN.
  const double span = hi > lo ? hi - lo : 1.0;
  const double offset = hi > lo ? 0.0 : 0.5;  // a constant channel: a line in the middle
  for (const TValueRange& r : envelope) {
    double a = 0.0, b = 0.0;
    // With lo 2 and hi 10, a bucket from 4 to 6 becomes (0.25, 0.5).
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
  // Strokes are one bucket wide, so neighbours touch; with more buckets than pixels they overlap
  // at 1 pixel.
  painter->setPen(QPen(light, std::max(1.0, step)));
  for (qsizetype b = 0; b < points.size(); ++b) {
    const QPointF& p = points[b];
    if (std::isnan(p.x())) continue;
    // Pixel y grows downwards, so min keeps a bucket with equal ends at least half a pixel tall.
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
      // Ends the run here, so that no line bridges the gap.
      drawLine();
      continue;
    }
    line.push_back(QPointF(x(b), y((p.x() + p.y()) / 2.0)));
  }
  // The last run has no gap after it to draw it.
  drawLine();
  painter->restore();
}

QSize TSparklineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setWidth(std::max(size.width(), 80));
  return size;
}

}  // namespace qel
