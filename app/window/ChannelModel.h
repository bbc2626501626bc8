// TChannelModel: the channels of the last scan as the window's list shows
// them, a row per channel in the job record's order.
//
// The ticks and the filter live in the model's TChannelPicker
// (engine/ChannelPicker.h) and nowhere else: the check box column reads
// Ticked(), a click on it writes SetTicked() through setData, and every tick
// action changes the picker and then tells the views (dataChanged on the
// check box column). The filter hides no row of the model: a view hides the
// rows the picker does not show (Shown()).
//
// The other columns are the scan's figures, copied from the job record by
// Fill: the family's five (check box, module, sensor, unit, values), then
// filled cells, min, max, and the trend (kSparklineRole, ChannelPreview.h).
//
// Thread affinity: GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <string>
#include <vector>

#include "engine/ChannelPicker.h"
#include "engine/ChannelStats.h"

namespace qel {

class TChannelList;

// Item data role of every column: what the column sorts by (the tick, the
// names as text, the counts and the values as numbers; nothing where a
// channel has no value).
inline constexpr int kSortRole = Qt::UserRole + 2;

class TChannelModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn : int {
    colTick,
    colModule,
    colSensor,
    colUnit,
    colValues,  // the family's
    colFilled,
    colMin,
    colMax,
    colTrend,  // what the scan found in the values
    colCount
  };

  explicit TChannelModel(QObject* parent = nullptr);

  const TChannelPicker& Picker() const { return FPicker; }

  // The job's channels, every one ticked; the filter stays. A model reset.
  // Read the job record only while no worker runs, or inside an answer.
  void Fill(const TChannelList& job);
  // No channels; the filter stays. A model reset.
  void Clear();
  // The column headings, colCount of them, in the language in force.
  void SetHeadings(const QStringList& headings);

  // The filter's text (see TChannelPicker); no tick changes. The views hide
  // rows by Picker().Shown() afterwards.
  void SetFilter(const std::string& sText);
  // The picker's tick actions; rows are channel indices.
  void SetTicked(int row, bool bTicked);
  void TickShown(bool bTicked);
  void InvertShown();
  void TickModule(const std::string& sModul, bool bTicked);
  void ToggleRows(const std::vector<int>& rows);
  // Every channel's tick at once (ticks[i] for row i; rows beyond it unticked).
  void SetTicks(const std::vector<bool>& ticks);

  // The channel's envelope and the grid of every envelope, as the scan left them.
  const std::vector<TValueRange>& Envelope(int row) const { return FRows[static_cast<size_t>(row)].envelope; }
  const TEnvelopeGrid& Grid() const { return FGrid; }
  // The channel's filled cells, as the scan counted them.
  int64_t Filled(int row) const { return FRows[static_cast<size_t>(row)].nFilled; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  // The views' check boxes may be out of date: every row's is.
  void TicksChanged();

  struct TRow {
    QString values, filled;
    QVariant min, max;  // invalid when the channel has no ordered value
    QVariant sparkline;
    std::vector<TValueRange> envelope;
    int64_t nValues = 0, nFilled = 0;
    TValueRange range;
  };
  TChannelPicker FPicker;
  std::vector<TRow> FRows;  // one per channel of the picker
  TEnvelopeGrid FGrid;
  QStringList FHeadings;
};

// The list's view of a TChannelModel: the rows its picker shows (Refilter
// after the filter changed), sorted by a column's kSortRole when a heading
// was clicked, else in the model's (file) order. Rows of equal keys keep
// their file order.
class TChannelView : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TChannelView(TChannelModel* model, QObject* parent = nullptr);
  void Refilter() { invalidateRowsFilter(); }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  TChannelModel* FModel;
};

}  // namespace qel
