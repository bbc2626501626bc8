#include "app/window/ChannelPanel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/window/ChannelModel.h"
#include "app/window/ChannelPreview.h"
#include "app/window/PreviewPlot.h"
#include "app/window/WindowRows.h"
#include "engine/ChannelList.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

constexpr int kTrendWidth = 110;     // design pixels of the sparkline column
constexpr int kPreviewHeight = 220;  // design pixels the preview takes below the list, at most
// The list's width from which the statistics columns are shown: narrower,
// they would squeeze the family's columns (at the design size they are
// hidden, the family's layout as it is).
constexpr int kStatsListWidth = 880;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TChannelPanel::TChannelPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelChannels"));
  // Created in the order of the family's window, which is the focus chain's.
  CreateList();
  CreateFilterRow();
  splChannels = Named(new QSplitter(Qt::Vertical, this), "splChannels");
  splChannels->addWidget(ListView1);
  chtPreview = new TPreviewPlot(splChannels);
  splChannels->addWidget(chtPreview);
  splChannels->setStretchFactor(0, 3);
  splChannels->setStretchFactor(1, 2);
  chtPreview->hide();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(PanelFilter);
  auto* listMargins = new QHBoxLayout;
  const int inset = Px(kListSideMargin);
  listMargins->setContentsMargins(inset, Px(kListTopMargin), inset, Px(kListTopMargin));
  listMargins->addWidget(splChannels);
  column->addLayout(listMargins, 1);

  connect(edtFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
    FModel->SetFilter(text.toStdString());
    ShowRows();
  });
  edtFilter->installEventFilter(this);
  for (QToolButton* b : {btnTickShown, btnUntickShown, btnInvertShown, btnLastSelection, btnPreview}) {
    b->installEventFilter(this);  // Enter presses it
  }
  // The focus chain row by row: the filter and its buttons, then the list.
  setTabOrder(btnPreview, ListView1);
  connect(btnTickShown, &QToolButton::clicked, FModel, [this] { FModel->TickShown(true); });
  connect(btnUntickShown, &QToolButton::clicked, FModel, [this] { FModel->TickShown(false); });
  connect(btnInvertShown, &QToolButton::clicked, FModel, &TChannelModel::InvertShown);
  connect(btnLastSelection, &QToolButton::clicked, this, &TChannelPanel::LastSelectionAsked);
  connect(btnPreview, &QToolButton::toggled, this, &TChannelPanel::PreviewToggled);
  connect(FModel, &TChannelModel::dataChanged, this, &TChannelPanel::ShowCount);
  connect(FModel, &TChannelModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            if (topLeft.column() <= TChannelModel::colTick && TChannelModel::colTick <= bottomRight.column())
              ShowTicked();
          });
  connect(FModel, &TChannelModel::modelReset, this, &TChannelPanel::ShowRows);
  connect(FModel, &TChannelModel::modelReset, this, &TChannelPanel::ShowTicked);
  connect(ListView1, &QTreeView::customContextMenuRequested, this, &TChannelPanel::ListContextMenu);
  connect(chtPreview, &TPreviewPlot::RangePicked, this, &TChannelPanel::RangePicked);
}

int TChannelPanel::Px(int iDesign) const { return DesignPx(this, iDesign); }

// The list as the family's: not editable, rows selected whole; the family's
// columns 1 to 4 share the width, the check box and the figures take what
// they need. Beyond the family's: a click on a heading sorts by its column
// (a third click goes back to the file's order), and the list is in the
// focus chain, so that the keyboard alone can tick channels.
void TChannelPanel::CreateList() {
  FModel = new TChannelModel(this);
  FView = new TChannelView(FModel, this);
  ListView1 = Named(new QTreeView(this), "ListView1");
  ListView1->setModel(FView);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);  // Space toggles every selected row
  ListView1->setFocusPolicy(Qt::StrongFocus);
  ListView1->setMinimumSize(Px(kLabelWidth), Px(kEditRowHeight));
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->installEventFilter(this);
  ListView1->setItemDelegateForColumn(TChannelModel::colTrend, new TSparklineDelegate(ListView1));
  QHeaderView* header = ListView1->header();
  header->setSectionsMovable(false);
  header->setSortIndicatorClearable(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);  // the file's order until a heading is clicked
  ListView1->setSortingEnabled(true);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(TChannelModel::colTick, QHeaderView::ResizeToContents);
  for (int i = TChannelModel::colModule; i <= TChannelModel::colMax; ++i) {
    header->setSectionResizeMode(i,
                                 i <= TChannelModel::colValues ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
  header->setSectionResizeMode(TChannelModel::colTrend, QHeaderView::Fixed);
  header->resizeSection(TChannelModel::colTrend, Px(kTrendWidth));
}

void TChannelPanel::CreateFilterRow() {
  const int inset = Px(kListSideMargin);
  QHBoxLayout* row = NewRow(this, PanelFilter, "PanelFilter", kEditRowHeight);
  row->setContentsMargins(inset, Px(kListTopMargin), inset, 0);
  edtFilter = Named(new QLineEdit(PanelFilter), "edtFilter");
  edtFilter->setClearButtonEnabled(true);
  btnTickShown = Named(new QToolButton(PanelFilter), "btnTickShown");
  btnUntickShown = Named(new QToolButton(PanelFilter), "btnUntickShown");
  btnInvertShown = Named(new QToolButton(PanelFilter), "btnInvertShown");
  btnLastSelection = Named(new QToolButton(PanelFilter), "btnLastSelection");
  btnLastSelection->setEnabled(false);
  btnPreview = Named(new QToolButton(PanelFilter), "btnPreview");
  btnPreview->setCheckable(true);
  edtFilter->setMinimumWidth(Px(kListSideMargin * 10));
  lblTicked = Named(new QLabel(PanelFilter), "lblTicked");
  // The count is never cut, and its width changes only with the list (so
  // the buttons before it stay where they are while ticks change).
  lblTicked->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  row->addWidget(edtFilter, 1);
  for (QToolButton* b : {btnTickShown, btnUntickShown, btnInvertShown, btnLastSelection, btnPreview}) {
    row->addWidget(b);
  }
  row->addWidget(lblTicked);
}

void TChannelPanel::LoadLanguageRes() {
  FModel->SetHeadings({QString(), Q(LoadText(rsModule)), Q(LoadText(rsSensor)), Q(LoadText(rsUnit)),
                       Q(LoadText(rsValues)), Q(OwnText(otFilled)), Q(OwnText(otMin)), Q(OwnText(otMax)),
                       Q(OwnText(otTrend))});
  edtFilter->setPlaceholderText(Q(OwnText(otFilterHint)));
  btnTickShown->setText(Q(OwnText(otTickShown)));
  btnUntickShown->setText(Q(OwnText(otUntickShown)));
  btnInvertShown->setText(Q(OwnText(otInvertShown)));
  btnPreview->setText(Q(OwnText(otPreview)));
  btnLastSelection->setText(Q(OwnText(otLastSelection)));
  edtFilter->setToolTip(Q(OwnText(otTipFilter)));
  btnTickShown->setToolTip(Q(OwnText(otTipTickShown)));
  btnUntickShown->setToolTip(Q(OwnText(otTipUntickShown)));
  btnInvertShown->setToolTip(Q(OwnText(otTipInvertShown)));
  btnLastSelection->setToolTip(Q(OwnText(otLastSelectionTip)));
  btnPreview->setToolTip(Q(OwnText(otTipPreview)));
  chtPreview->LoadLanguageRes();
}

void TChannelPanel::Fill(const TChannelList& job) {
  chtPreview->SetSource(job);
  FModel->Fill(job);  // its reset shows the ticked channels
}

// The Preview button goes up with the plot: a new scan starts without it.
void TChannelPanel::Clear() {
  FModel->Clear();
  chtPreview->Clear();
  btnPreview->setChecked(false);
  OfferLastSelection(false);
}

void TChannelPanel::SetTicks(const std::vector<bool>& ticks) { FModel->SetTicks(ticks); }

void TChannelPanel::OfferLastSelection(bool bOffer) { btnLastSelection->setEnabled(bOffer); }

void TChannelPanel::ShowRange(std::optional<double> fromSeconds, std::optional<double> toSeconds) {
  chtPreview->SetBand(fromSeconds, toSeconds);
}

const TChannelPicker& TChannelPanel::Picker() const { return FModel->Picker(); }

void TChannelPanel::ShowRows() {
  FView->Refilter();
  ShowCount();
}

int TChannelPanel::ChannelOf(const QModelIndex& viewIndex) const {
  const QModelIndex source = FView->mapToSource(viewIndex);
  return source.isValid() ? source.row() : -1;
}

int TChannelPanel::HiddenTickedCount() const {
  const TChannelPicker& picker = FModel->Picker();
  int hidden = 0;
  for (int i = 0; i < picker.Count(); ++i) hidden += picker.Ticked(i) && !picker.Shown(i) ? 1 : 0;
  return hidden;
}

int64_t TChannelPanel::TickedFilled() const {
  const TChannelPicker& picker = FModel->Picker();
  int64_t filled = 0;
  for (int i = 0; i < picker.Count(); ++i) filled += picker.Ticked(i) ? FModel->Filled(i) : 0;
  return filled;
}

void TChannelPanel::ShowEveryChannel() { edtFilter->clear(); }

// "5 of 120 channels", and how many the filter shows while one is in force.
void TChannelPanel::ShowCount() {
  const TChannelPicker& picker = FModel->Picker();
  const int count = picker.Count();
  const auto text = [&](int ticked, int shown, bool bFiltered) {
    if (count == 0) return QString();
    if (!bFiltered) return Q(FormatOwnText(otTickedOf, {std::to_string(ticked), std::to_string(count)}));
    return Q(FormatOwnText(otTickedShownOf, {std::to_string(ticked), std::to_string(count), std::to_string(shown)}));
  };
  // As wide as the widest text this list can give, filtered or not, so
  // that it stays put.
  const QFontMetrics metrics = lblTicked->fontMetrics();
  int width = 0;
  for (const bool bFiltered : {false, true}) {
    const QString widest =
        text(count, count, bFiltered).replace(QRegularExpression(QStringLiteral("\\d")), QStringLiteral("8"));
    width = std::max(width, metrics.horizontalAdvance(widest));
  }
  lblTicked->setFixedWidth(width + lblTicked->margin() * 2 + 2);
  lblTicked->setText(text(picker.TickedCount(), picker.ShownCount(), picker.ShownCount() < count));
  emit TicksChanged();
}

// The row's module: tick or untick every one of its channels.
void TChannelPanel::ListContextMenu(const QPoint& pos) {
  const int channel = ChannelOf(ListView1->indexAt(pos));
  if (channel < 0) return;
  const std::string sModul = FModel->Picker().Channel(channel).sModul;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mnuChannel"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const bool bTick : {true, false}) {
    QAction* action = menu->addAction(Q(FormatOwnText(bTick ? otTickModule : otUntickModule, {sModul})));
    action->setObjectName(bTick ? QStringLiteral("actTickModule") : QStringLiteral("actUntickModule"));
    connect(action, &QAction::triggered, FModel, [this, sModul, bTick] { FModel->TickModule(sModul, bTick); });
  }
  menu->popup(ListView1->viewport()->mapToGlobal(pos));
}

// Space: the selected rows the filter shows, else the current row.
void TChannelPanel::ToggleSelectedRows() {
  std::vector<int> rows;
  for (const QModelIndex& index : ListView1->selectionModel()->selectedIndexes()) rows.push_back(ChannelOf(index));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());  // a row selected in several columns
  if (rows.empty() && ListView1->currentIndex().isValid()) rows.push_back(ChannelOf(ListView1->currentIndex()));
  FModel->ToggleRows(rows);
}

// The first ticked channels in channel order, by their index in the
// picker (the list's rows may be shown in another order).
void TChannelPanel::ShowTicked() {
  const TChannelPicker& picker = FModel->Picker();
  std::vector<TPlotLane> lanes;
  for (int i = 0; i < picker.Count() && lanes.size() < TPreviewPlot::kMaxLanes; ++i) {
    if (!picker.Ticked(i)) continue;
    const TChannelPicker::TChannel& c = picker.Channel(i);
    lanes.push_back({i, c.sModul, c.sName, c.sUnit, FModel->Envelope(i)});
  }
  chtPreview->ShowLanes(std::move(lanes), picker.TickedCount());
}

// The preview plot below the list takes its room inside the window, by the
// splitter between them: the window keeps its size, so that it never grows
// past the screen's edge however often the plot is shown. The plot gets
// kPreviewHeight, or half the room where that is less; the splitter moves it.
void TChannelPanel::PreviewToggled(bool bOn) {
  chtPreview->setVisible(bOn);
  if (!bOn) return;
  const int room = splChannels->height();
  const int plot = std::min(Px(kPreviewHeight), room / 2);
  splChannels->setSizes({room - plot, plot});
}

bool TChannelPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::Resize) {
    const bool bRoom = ListView1->width() >= Px(kStatsListWidth);
    for (int col = TChannelModel::colFilled; col <= TChannelModel::colTrend; ++col) {
      ListView1->setColumnHidden(col, !bRoom);
    }
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (watched == ListView1 && key == Qt::Key_Space) {
    ToggleSelectedRows();
    return true;
  }
  // Down from the filter goes on in the list, at its first row when none is current.
  if (watched == edtFilter && key == Qt::Key_Down && FView->rowCount() > 0) {
    ListView1->setFocus(Qt::TabFocusReason);
    if (!ListView1->currentIndex().isValid()) ListView1->setCurrentIndex(FView->index(0, TChannelModel::colModule));
    return true;
  }
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button && (key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled()) {
    button->click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qel
