// TChannelPanel: the window's channel list with its tools, between the
// start-time row and the range row: the filter row (filter, All, None,
// Invert, Last selection, Preview and the count of ticked channels) and
// below it the list
// `ListView1` in a splitter above the preview plot (TPreviewPlot), which is
// hidden until Preview is on. The plot shows the ticked channels and follows
// the ticks as they change.
//
// The list shows a TChannelModel; its picker holds the one copy of the ticks
// and the filter. The list's rows follow the picker: a click on a check box,
// Space on the selected rows, All, None, Invert and the module ticks of a
// row's context menu change the picker, and the filter hides the rows the
// picker does not show. The columns after the family's five (filled, min,
// max, trend) are shown only where the list is wide enough for them.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QModelIndex;
class QLineEdit;
class QSplitter;
class QToolButton;
class QTreeView;

namespace qel {

class TChannelList;
class TChannelModel;
class TChannelView;
class TChannelPicker;
class TPreviewPlot;

class TChannelPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TChannelPanel(QWidget* parent);

  // Captions and headings in the language in force.
  void LoadLanguageRes();
  // After a scan: the job's channels, every one ticked; the filter stays.
  // Read the job record only while no worker runs, or inside an answer.
  void Fill(const TChannelList& job);
  // No channels and no preview; the filter stays.
  void Clear();
  // Which channels are ticked and which the filter shows.
  const TChannelPicker& Picker() const;
  // Every channel's tick at once (see TChannelModel::SetTicks).
  void SetTicks(const std::vector<bool>& ticks);
  // Whether Last selection is offered (after a scan: some channel of the
  // last split is listed); Clear withdraws it.
  void OfferLastSelection(bool bOffer);
  // The time range chosen, shown on the preview plot: seconds since
  // 2000-01-01, nothing for an end left open.
  void ShowRange(std::optional<double> fromSeconds, std::optional<double> toSeconds);
  // Ticked channels the filter hides.
  int HiddenTickedCount() const;
  // The filled cells of the ticked channels, summed.
  int64_t TickedFilled() const;
  // Clears the filter: every channel is shown.
  void ShowEveryChannel();

 signals:
  // A drag across the preview plot: seconds since 2000-01-01, from < to.
  void RangePicked(double fromSeconds, double toSeconds);
  // Last selection was pressed.
  void LastSelectionAsked();
  // The ticks or the channels shown changed (also after Fill and Clear).
  void TicksChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateFilterRow();
  void CreateList();
  void ShowRows();  // rows the filter hides, and the count
  // The channel (the model's row) of a row of the list; -1 for none.
  int ChannelOf(const QModelIndex& viewIndex) const;
  void ShowCount();
  void ListContextMenu(const QPoint& pos);
  void ToggleSelectedRows();
  void ShowTicked();  // the first ticked channels on the plot
  void PreviewToggled(bool bOn);
  int Px(int iDesign) const;

  TChannelModel* FModel = nullptr;
  TChannelView* FView = nullptr;   // the list's rows: shown by the filter, maybe sorted
  QWidget* PanelFilter = nullptr;  // filter row above the list
  QLineEdit* edtFilter = nullptr;
  QToolButton* btnTickShown = nullptr;
  QToolButton* btnUntickShown = nullptr;
  QToolButton* btnInvertShown = nullptr;
  QToolButton* btnLastSelection = nullptr;
  QToolButton* btnPreview = nullptr;  // checkable: shows the preview plot
  QLabel* lblTicked = nullptr;        // "5 of 120 channels"
  QSplitter* splChannels = nullptr;   // the list above the preview plot
  QTreeView* ListView1 = nullptr;
  TPreviewPlot* chtPreview = nullptr;
};

}  // namespace qel
