// TPreviewPlot: the window's preview plot below the channel list, drawn by
// this program with QPainter from the scan's envelope (Qt Core, Gui and
// Widgets only).
//
// What it shows: the first kMaxLanes ticked channels in channel order, each
// in a lane of its own with its own value axis (captioned module / sensor
// and unit), stacked over one time axis; more ticked channels than that are
// counted in the line above the lanes, none ticked gives a hint instead.
// Per pixel column of a lane, a light stroke from the lowest to the highest
// value of the column's time and a line through the middles (PlotColumns.h):
// at most two points a column, whatever the rows. The value axes fit the
// values of the time window shown.
//
// Gestures: a left drag picks a time range (RangePicked); the wheel zooms the
// time axis around the cursor's time; a drag with the right or middle button,
// or a left drag with Ctrl held, pans; a double-click, the Home key or the
// Reset button shows the whole recording again. The mouse over the plot
// shows a line with the time and each lane's values at that column. The
// range chosen is shaded (SetBand). Save writes the picture as PNG or SVG.
//
// Zoomed in past the scan's buckets (fewer than one bucket per two pixel
// columns), the plot reads the rows of the window shown again on a thread of
// its own (TDetailRead, PreviewDetail.h) and draws their columns when they
// arrive; until then, and after a failure, the buckets stand.
//
// Thread affinity: GUI thread only. A detail read's result comes back as a
// queued call on this object: dropped when a newer read was started or the
// recording changed, and never delivered after the destructor, which stops
// the read and waits for its thread.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/PlotColumns.h"
#include "app/window/PlotPicture.h"
#include "engine/ChannelStats.h"

class QRubberBand;
class QTimer;
class QToolButton;

namespace qel {

class TChannelList;
class TDetailRead;
struct TDetail;

// A channel the plot shows.
struct TPlotLane {
  int channel = 0;  // its index in the job record and the picker, never a view's row
  std::string sModul, sName, sUnit;
  std::vector<TValueRange> envelope;  // the scan's buckets (TChannelModel::Envelope)
};

class TPreviewPlot : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLanes = 8;

  explicit TPreviewPlot(QWidget* parent = nullptr);
  ~TPreviewPlot() override;

  // Captions, tips and the hint in the language in force.
  void LoadLanguageRes();
  // After a scan: the recording's buckets and row span, and what a detail
  // read needs of the job record (copied; the record is not kept). The whole
  // recording is shown, no lanes yet. Read the record only while no worker
  // runs, or inside an answer.
  void SetSource(const TChannelList& job);
  // No recording: nothing drawn, a detail read stopped.
  void Clear();
  // The channels to show (at most kMaxLanes, in channel order, their
  // envelopes on the grid of SetSource) and how many are ticked. The time
  // window stays.
  void ShowLanes(std::vector<TPlotLane> lanes, int ticked);
  // The range shaded over the lanes (seconds since 2000-01-01); an open end
  // reaches the plot's edge, both open shade nothing.
  void SetBand(std::optional<double> fromSeconds, std::optional<double> toSeconds);
  // The band's left and right edge in the widget's pixels; nothing when none
  // is shaded or it lies outside the window shown.
  std::optional<std::pair<qreal, qreal>> BandEdges() const;

  // The recording from its first to its last row, and the window shown.
  TTimeWindow Whole() const { return FWhole; }
  TTimeWindow View() const { return FView; }
  void ResetView();

  // The picture as PNG (the widget's size) or, for a name ending in .svg, as
  // SVG: written to a hidden file beside the name and moved to it when
  // whole. False with the cause (the name and the system's reason) when it
  // could not be written; the name keeps what it held.
  bool SavePicture(const std::string& sPath, std::string& sCause) const;

  // What is drawn now (for the picture files and the tests): the picture,
  // the pixels of the columns (left to right) and the lanes (top to bottom),
  // the lanes shown and each one's column ranges, one per pixel column (none
  // while the plot is too low for its lanes).
  const TPlotPicture& Picture() const;
  QRect PlotArea() const;
  int LaneCount() const { return static_cast<int>(FLanes.size()); }
  std::vector<int> LaneChannels() const;  // the lanes' channels, in channel order
  const std::vector<TValueRange>& LaneColumns(int lane) const;
  // Whether a detail read runs, and whether its columns are drawn.
  bool DetailReading() const { return FRead != nullptr; }
  bool DetailShown() const;
  // The cursor's readout at a pixel column: the time in the notation in
  // force, then per lane its values there ("12.5 … 13.1 °C", one value when
  // low and high agree, "" without a value). Empty outside the columns.
  std::vector<QString> ReadoutAt(int x) const;

 signals:
  // A drag across the plot: seconds since 2000-01-01, from < to; the right
  // edge gives the last row's time when the whole recording is shown.
  void RangePicked(double fromSeconds, double toSeconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct TBuilt {
    TPlotPicture picture;
    QRect plot;                                     // the columns' pixels, the lanes' top to bottom
    std::vector<QRect> lanes;                       // per lane
    std::vector<std::vector<TValueRange>> columns;  // per lane, plot.width() of them
    bool bDetail = false;                           // some column is a detail read's
  };
  const TBuilt& Built() const;
  TBuilt Build() const;
  void Changed();      // what is drawn is out of date
  void ViewChanged();  // the time window moved
  void SetView(const TTimeWindow& view);
  void ZoomAt(double seconds, double factor);
  double SecondsAt(qreal x) const;  // the time at a pixel, held within the columns
  // The columns of a lane; bDetail set when a detail read's stand among them.
  std::vector<TValueRange> LaneColumnsFor(const TPlotLane& lane, int columns, bool& bDetail) const;
  std::optional<std::pair<qreal, qreal>> BandEdgesIn(const QRect& plot) const;
  TValueRange LaneRange(const TPlotLane& lane) const;
  // The detail read: asked for after the view settles, when the buckets do
  // not suffice and no detail drawn covers the view.
  bool NeedsDetail() const;
  bool DetailCovers() const;
  void ScheduleDetail();
  void StartDetail();
  void StopDetail();
  void TakeDetail(unsigned generation, std::shared_ptr<TDetail> detail);
  void SaveAsked();
  void PlaceButtons();
  int HeaderHeight() const;

  std::unique_ptr<TChannelList> FSource;  // CopyScanned of the scanned record
  TEnvelopeGrid FGrid;
  TTimeWindow FWhole, FView;
  std::vector<TPlotLane> FLanes;
  int FTicked = 0;
  std::optional<double> FBandFrom, FBandTo;

  std::unique_ptr<TDetailRead> FRead;
  std::shared_ptr<const TDetail> FDetail;
  unsigned FGeneration = 0;  // of the read whose result is awaited
  QTimer* FDetailTimer = nullptr;

  mutable std::optional<TBuilt> FBuilt;
  QToolButton* btnPlotReset = nullptr;
  QToolButton* btnPlotSave = nullptr;
  QRubberBand* FBand = nullptr;

  enum class TDrag { None, Pick, Pan };
  TDrag FDrag = TDrag::None;
  int FDragFrom = 0;            // x where the drag began
  TTimeWindow FPanFrom;         // the window when a pan began
  std::optional<int> FCursorX;  // the mouse over the plot
};

}  // namespace qel
