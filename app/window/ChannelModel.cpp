/*
 * Serves a Qt list of scanned channels from two parallel stores: the picker holds names, units,
 * ticks and the filter, while FRows holds each channel's figures, already turned into text. Fill
 * and Clear replace both inside one model reset, so row i stands for the same channel in each
 * whenever a view asks. Between resets a tick change is announced through dataChanged, but a
 * filter change is not, and the caller must then call Refilter on TChannelView. That proxy asks
 * the picker which rows to show and sorts by the values under kSortRole instead of the displayed
 * text.
 */
#include "app/window/ChannelModel.h"

#include "app/window/ChannelPreview.h"
#include "engine/ChannelList.h"
#include "notation/FloatText.h"
#include "notation/FormatSettings.h"

namespace qel {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TChannelModel::TChannelModel(QObject* parent) : QAbstractTableModel(parent) {}

void TChannelModel::Fill(const TChannelList& job) {
  beginResetModel();
  const std::string sFilter = FPicker.Filter();  // a new file: all ticked, the filter stays
  FPicker.Reset(job);
  FPicker.SetFilter(sFilter);
  // Any separator other than exactly "," gives a point. The cells keep the finished text, so a
  // later change of notation shows only after the next Fill.
  const char cDecimal = FormatSettings.DecimalSeparator == "," ? ',' : '.';  // the notation in force now
  const auto number = [cDecimal](float value) {
    std::string text;
    AppendFloatText(text, value, cDecimal);
    return QVariant(Q(text));
  };
  FRows.clear();
  FRows.reserve(static_cast<size_t>(job.Count()));
  for (int i = 0; i < job.Count(); ++i) {
    const TChannelStats& s = job.GetItem(i).Stats;
    TRow& row = FRows.emplace_back();
    row.nValues = job.GetItem(i).Amount;
    row.nFilled = s.Filled;
    row.range = s.Range;
    row.values = QString::number(row.nValues);
    row.filled = QString::number(s.Filled);
    // With an empty range, min and max stay invalid QVariants: the cells are blank, and data()
    // takes the same invalidity as the sign to give no sort key.
    if (!s.Range.Empty()) {
      row.min = number(s.Range.Min);
      row.max = number(s.Range.Max);
    }
    row.sparkline = SparklineData(s.Envelope);
    row.envelope = s.Envelope;
  }
  FGrid = job.Grid;
  // Slots on modelReset run inside this call, and the panel's read the picker and the envelopes,
  // so the rows and the grid must be complete before it.
  endResetModel();
}

void TChannelModel::Clear() {
  beginResetModel();
  const std::string sFilter = FPicker.Filter();
  FPicker.Reset(std::vector<TChannelPicker::TChannel>{});
  FPicker.SetFilter(sFilter);
  FRows.clear();
  FGrid = TEnvelopeGrid{};
  endResetModel();
}

void TChannelModel::SetHeadings(const QStringList& headings) {
  FHeadings = headings;
  emit headerDataChanged(Qt::Horizontal, 0, colCount - 1);
}

void TChannelModel::SetFilter(const std::string& sText) { FPicker.SetFilter(sText); }

void TChannelModel::SetTicked(int row, bool bTicked) {
  FPicker.SetTicked(row, bTicked);
  emit dataChanged(index(row, colTick), index(row, colTick), {Qt::CheckStateRole});
}

void TChannelModel::TickShown(bool bTicked) {
  FPicker.TickShown(bTicked);
  TicksChanged();
}

void TChannelModel::InvertShown() {
  FPicker.InvertShown();
  TicksChanged();
}

void TChannelModel::TickModule(const std::string& sModul, bool bTicked) {
  FPicker.TickModule(sModul, bTicked);
  TicksChanged();
}

void TChannelModel::ToggleRows(const std::vector<int>& rows) {
  FPicker.ToggleRows(rows);
  TicksChanged();
}

// Writes to the picker directly, so that the whole set costs one signal and not one per channel.
// With ticks {true, false} and three channels, the third ends unticked; surplus entries are
// ignored.
void TChannelModel::SetTicks(const std::vector<bool>& ticks) {
  for (int i = 0; i < FPicker.Count(); ++i) FPicker.SetTicked(i, i < static_cast<int>(ticks.size()) && ticks[i]);
  TicksChanged();
}

void TChannelModel::TicksChanged() {
  // Without rows the last index would be row -1, which is no valid index to announce.
  if (FPicker.Count() == 0) return;
  emit dataChanged(index(0, colTick), index(FPicker.Count() - 1, colTick), {Qt::CheckStateRole});
}

int TChannelModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FPicker.Count(); }

int TChannelModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TChannelModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FPicker.Count()) return {};
  const int i = index.row();
  // The check above is against the picker's count, so this access relies on FRows having exactly
  // one entry per channel.
  const TRow& row = FRows[static_cast<size_t>(i)];
  const TChannelPicker::TChannel& c = FPicker.Channel(i);
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case colTick: return QString();  // the check box only, as in the family's list
        case colModule: return Q(c.sModul);
        case colSensor: return Q(c.sName);
        case colUnit: return Q(c.sUnit);
        case colValues: return row.values;
        case colFilled: return row.filled;
        case colMin: return row.min;
        case colMax: return row.max;
        default: return {};
      }
    case Qt::ToolTipRole:  // a text the column cuts, whole on hover
      switch (index.column()) {
        case colModule: return Q(c.sModul);
        case colSensor: return Q(c.sName);
        case colUnit: return Q(c.sUnit);
        default: return {};
      }
    case Qt::CheckStateRole:
      if (index.column() == colTick) return static_cast<int>(FPicker.Ticked(i) ? Qt::Checked : Qt::Unchecked);
      return {};
    case Qt::TextAlignmentRole:
      // Columns 5 to 7 stand right; colValues, column 4, does not. headerData tests the same
      // range, and the two must change together to keep headings over their figures.
      if (index.column() < colFilled || index.column() > colMax) return {};
      return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    case kSparklineRole:
      if (index.column() == colTrend) return row.sparkline;
      return {};
    case kSortRole:
      switch (index.column()) {
        case colTick: return FPicker.Ticked(i) ? 1 : 0;
        case colModule: return Q(c.sModul);
        case colSensor: return Q(c.sName);
        case colUnit: return Q(c.sUnit);
        // A number and not row.values: as text, "10" would sort before "9".
        case colValues: return static_cast<qlonglong>(row.nValues);
        case colFilled: return static_cast<qlonglong>(row.nFilled);
        case colMin: return row.min.isValid() ? QVariant(row.range.Min) : QVariant();
        case colMax: return row.max.isValid() ? QVariant(row.range.Max) : QVariant();
        default: return {};
      }
    default: return {};
  }
}

// A click on a check box (the delegate's toggle) reaches the picker.
bool TChannelModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != colTick || index.row() >= FPicker.Count()) {
    return false;
  }
  // Only Checked ticks the channel; a partial state counts as unticked. SetTicked emits the
  // dataChanged that Qt expects before setData returns true.
  SetTicked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
  return true;
}

Qt::ItemFlags TChannelModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == colTick) f |= Qt::ItemIsUserCheckable;
  return f;
}

// The headings of the figures stand right, over their numbers; a heading
// the column cuts is whole on hover.
QVariant TChannelModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Bounded by the headings held, not by colCount, since the list is empty until SetHeadings is
  // called.
  if (orientation != Qt::Horizontal || section < 0 || section >= FHeadings.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return FHeadings[section];
    case Qt::TextAlignmentRole:
      if (section < colFilled || section > colMax) return {};
      return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
  }
}

TChannelView::TChannelView(TChannelModel* model, QObject* parent) : QSortFilterProxyModel(parent), FModel(model) {
  setSourceModel(model);
  setSortRole(kSortRole);
  setSortCaseSensitivity(Qt::CaseInsensitive);
  setSortLocaleAware(true);
  setDynamicSortFilter(true);  // a tick changes the order while the list is sorted by it
}

bool TChannelView::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // A source row is the picker's channel index, so no mapping is needed. The count is tested first
  // to keep Shown from getting an index past the end.
  return !sourceParent.isValid() && sourceRow < FModel->Picker().Count() && FModel->Picker().Shown(sourceRow);
}

}  // namespace qel
