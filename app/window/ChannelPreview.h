// What the window shows of a channel's values: a sparkline per list row and
// a preview plot of the selected channel over time (Qt Charts), from the
// envelope the scan collected (engine/ChannelStats.h).
//
// Thread affinity: GUI thread only.
#pragma once

#include <QChartView>
#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ChannelStats.h"

class QRubberBand;

namespace qel {

// Item data role of the list's trend column: the envelope scaled to the
// channel's own range, QList<QPointF> with x = low and y = high in 0..1, NaN
// for a bucket without an ordered value.
inline constexpr int kSparklineRole = Qt::UserRole + 1;

// The envelope for kSparklineRole. Infinite ends are left out (a bucket of
// infinities only counts as empty), so the finite values keep their scale.
QVariant SparklineData(const std::vector<TValueRange>& envelope);

// Draws kSparklineRole: per bucket a light vertical stroke from low to high,
// and over them a line through the buckets' middles, so that a noisy channel
// still shows its shape (the scan keeps no mean: the middle of low and high
// stands in for it).
class TSparklineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A record time (seconds since 2000-01-01, the recording's wall clock) as
// the chart's x value, and back. The date axis shows the same wall clock.
qint64 ChartMSecs(double seconds);
double RecordSeconds(qint64 msecs);

// The preview plot: the selected channel's envelope as a band (low to high)
// over a date axis from the first to the last row and a value axis.
// Dragging across it picks a time range (RangePicked, seconds since
// 2000-01-01, from < to; the right edge gives the last row's time); the
// range chosen is shaded over the plot (SetBand). The date axis has as
// many labels as its width holds whole.
class TPreviewChart : public QChartView {
  Q_OBJECT

 public:
  explicit TPreviewChart(QWidget* parent = nullptr);

  // Shows one channel; an empty envelope shows the title only.
  void ShowChannel(const std::string& sTitle, const std::string& sUnit, const TEnvelopeGrid& grid,
                   const std::vector<TValueRange>& envelope);
  void Clear();
  // The recording's first and last row (seconds since 2000-01-01): where
  // the date axis begins and ends. Before a ShowChannel.
  void SetRowSpan(double firstSeconds, double lastSeconds);
  // The range shaded over the plot; an open end reaches the plot's edge,
  // both open shade nothing.
  void SetBand(std::optional<double> fromSeconds, std::optional<double> toSeconds);
  // The band's left and right edge in the view's pixels; nothing when none is shaded.
  std::optional<std::pair<qreal, qreal>> BandEdges() const;
  // Points of the bands shown (for tests): pairs of low and high.
  int PointCount() const { return FPoints; }
  // The date axis's format: the time of day for a recording within a day,
  // else the date too, in the date notation in force.
  static QString AxisFormat(double spanSeconds);

 signals:
  void RangePicked(double fromSeconds, double toSeconds);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  void FitTicks();
  std::optional<std::pair<qreal, qreal>> BandScene() const;
  std::optional<double> FFirst, FLast;  // the row span, seconds since 2000-01-01
  std::optional<double> FBandFrom, FBandTo;
  QRubberBand* FBand = nullptr;
  std::optional<int> FDragFrom;  // x in the view, while a drag runs
  int FPoints = 0;
};

}  // namespace qel
