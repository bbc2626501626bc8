// What the list shows of a channel's values: a sparkline per row, from the
// envelope the scan collected (engine/ChannelStats.h). The preview plot below
// the list is PreviewPlot.h.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QStyledItemDelegate>

#include <vector>

#include "engine/ChannelStats.h"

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

}  // namespace qel
