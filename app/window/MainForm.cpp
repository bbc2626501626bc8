#include "app/window/MainForm.h"

#include <QCloseEvent>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/window/ChannelPreview.h"
#include "app/window/QtAnswerDispatch.h"
#include "engine/ChannelList.h"
#include "engine/PassReport.h"
#include "engine/Progress.h"
#include "engine/SplitterThread.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "notation/FloatText.h"
#include "storage/RecordFormat.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/StorageChoice.h"
#include "settings/SettingsRecord.h"
#include "ui/widgets/QelDlg.h"
#include "ui/widgets/ValidateEditX.h"
#include "util/FileUtils.h"
#include "util/Version.h"

namespace qel {

uint32_t LastAnswer = 0;

namespace {

// Design sizes, in pixels at 120 pixels per inch.
constexpr int kDesignDpi = 120;
constexpr int kClientWidth = 617;
constexpr int kClientHeight = 520;
constexpr int kButtonRowHeight = 46;  // button row and continue row
constexpr int kEditRowHeight = 33;    // start-time, limit and status rows
constexpr int kRowSpacing = 10;       // free above and below each row
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 38;
constexpr int kLabelWidth = 137;
constexpr int kOutcomeIconSize = 16;   // the icon beside the status line
constexpr int kOutcomeMaxWidth = 260;  // its short line, elided beyond, and at most
constexpr int kOutcomeMaxShare = 50;   // this percentage of the row beside the status caption
constexpr int kListSideMargin = 8;    // list view, and the rows' contents
constexpr int kListTopMargin = 4;
constexpr int kExitDelayMs = 1000;
constexpr const char* kStatusInitial = "..";
constexpr const char* kAppTitle = "Splitter ";
constexpr const char* kToolName = "qel_splitter";  // in the lines on stderr
// The columns after the family's five: filled cells, min, max, trend.
constexpr int kColFilled = 5, kColMin = 6, kColMax = 7, kColTrend = 8;
constexpr int kTrendWidth = 110;     // design pixels of the sparkline column
constexpr int kPreviewHeight = 220;  // design pixels the window grows by for the preview
constexpr int kProgressWidth = 150;  // design pixels of the progress bar
// The list's width from which the statistics columns are shown: narrower,
// they would squeeze the family's columns (at the design size they are
// hidden, the family's layout as it is).
constexpr int kStatsListWidth = 880;

// The runtime's message for a text that is no whole number, as it stores
// it (doubled quotes around the text).
std::string NotAnIntegerText(const std::string& sText) {
  const char* pattern = iLanguage == 1   ? "''%s'' is not a valid integer value"
                        : iLanguage == 2 ? "''%s'' n\u2019est pas une valeur entière correcte"
                                         : "''%s'' ist kein gültiger Integer-Wert";
  std::string s = pattern;
  s.replace(s.find("%s"), 2, sText);
  return s;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A fixed-height row: contents laid out left to right, inset like the list.
QHBoxLayout* RowLayout(QWidget* row, int height, int inset) {
  row->setFixedHeight(height);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(inset, 0, inset, 0);
  layout->setSpacing(inset);
  return layout;
}

}  // namespace

bool IsScreenless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

TForm1::TForm1(std::vector<std::string> Params, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  FJob.Storage = StorageOptionsFromEnvironment();
  FDispatcher = new TQtAnswerDispatcher(this);
  ChooseInputFile = [](const std::string& sStart, std::string& sFile) {
    return QelDlg.OpenQelFile(sStart, sFile, true);
  };
  ChooseOutputFile = [](const std::string& sStart, std::string& sFile) {
    return QelDlg.SaveQelOrCsvFile(sStart, true, sFile);
  };
  CreateControls();
  QelDlg.SetMainWindow(this);
  FormCreate(Params);
}

TForm1::~TForm1() {
  if (FSplitterThread) FSplitterThread->Terminate();  // still alive: its final answer has not run
  FSplitterThread = nullptr;
  FDispatcher->Close();
  TSplitterThread::WaitForAll();
}

int TForm1::Px(int iDesign) const { return static_cast<int>(std::lround(iDesign * logicalDpiY() / double(kDesignDpi))); }

void TForm1::CreateControls() {
  const int rowGap = Px(kRowSpacing), inset = Px(kListSideMargin);
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  auto button = [&](QWidget* parent, const char* name) {
    auto* b = named(new QPushButton(parent), name);
    b->setFixedSize(Px(kButtonWidth), Px(kButtonHeight));
    return b;
  };
  auto label = [&](QWidget* parent, const char* name) { return named(new QLabel(parent), name); };
  auto readOnlyEdit = [&](QWidget* parent, const char* name, QPalette::ColorRole background) {
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);  // fills the row
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(background));
    e->setPalette(p);
    return e;
  };
  auto spacer = [&](QVBoxLayout* layout) {
    auto* s = new QSpacerItem(0, rowGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addSpacerItem(s);
    return s;
  };

  // Button row.
  Panel1 = named(new QWidget(this), "Panel1");
  QHBoxLayout* row = RowLayout(Panel1, Px(kButtonRowHeight), inset);
  btnStart = button(Panel1, "btnStart");
  btnExit = button(Panel1, "btnExit");
  row->addWidget(btnStart);
  row->addStretch(1);
  row->addWidget(btnExit);

  // Channel area: start-time row, list, limit row.
  Panel6 = named(new QWidget(this), "Panel6");
  auto* area = new QVBoxLayout(Panel6);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  Panel2 = named(new QWidget(Panel6), "Panel2");
  row = RowLayout(Panel2, Px(kEditRowHeight), inset);
  Label4 = label(Panel2, "Label4");
  edtStartTime = readOnlyEdit(Panel2, "edtStartTime", QPalette::Window);
  row->addWidget(Label4);
  row->addWidget(edtStartTime, 2);
  edtRowSpan = readOnlyEdit(Panel2, "edtRowSpan", QPalette::Window);
  row->addWidget(edtRowSpan, 3);

  ListView1 = named(new QTreeWidget(Panel6), "ListView1");
  ListView1->setColumnCount(kColTrend + 1);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
  ListView1->setMinimumSize(Px(kLabelWidth), Px(kEditRowHeight));
  QHeaderView* header = ListView1->header();
  header->setSectionsClickable(false);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::ResizeToContents);  // the check box
  for (int i = 1; i <= 4; ++i) header->setSectionResizeMode(i, QHeaderView::Stretch);
  CreateChannelTools();

  // The time range: empty until a scan fills in the first and the last row.
  PanelRange = named(new QWidget(Panel6), "PanelRange");
  row = RowLayout(PanelRange, Px(kEditRowHeight), inset);
  lblFrom = label(PanelRange, "lblFrom");
  edtFrom = named(new QLineEdit(PanelRange), "edtFrom");
  lblTo = label(PanelRange, "lblTo");
  edtTo = named(new QLineEdit(PanelRange), "edtTo");
  for (QLineEdit* e : {edtFrom, edtTo}) {
    e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(e, &QLineEdit::textEdited, e, [e] { e->setPalette(QPalette()); });  // a new try: no longer marked
  }
  row->addWidget(lblFrom);
  row->addWidget(edtFrom);
  row->addWidget(lblTo);
  row->addWidget(edtTo);

  Panel3 = named(new QWidget(Panel6), "Panel3");
  row = RowLayout(Panel3, Px(kEditRowHeight), inset);
  Label2 = label(Panel3, "Label2");
  ValidateEditX1 = named(new TValidateEditX(Panel3), "ValidateEditX1");
  ValidateEditX1->SetMode(vmUnsigned);
  ValidateEditX1->setText(QString::number(kMinRowLimit));  // the least limit a split takes
  ValidateEditX1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  row->addWidget(Label2);
  row->addWidget(ValidateEditX1);

  spacer(area);
  area->addWidget(Panel2);
  spacer(area);
  area->addWidget(PanelFilter);
  auto* listMargins = new QHBoxLayout;
  listMargins->setContentsMargins(inset, Px(kListTopMargin), inset, Px(kListTopMargin));
  listMargins->addWidget(splChannels);
  area->addLayout(listMargins, 1);
  spacer(area);
  area->addWidget(PanelRange);
  spacer(area);
  area->addWidget(Panel3);
  spacer(area);

  // Continue row.
  Panel4 = named(new QWidget(this), "Panel4");
  row = RowLayout(Panel4, Px(kButtonRowHeight), inset);
  btnContinue = button(Panel4, "btnContinue");
  btnContinue->setEnabled(false);
  row->addWidget(btnContinue);
  row->addStretch(1);

  // Status row.
  Panel5 = named(new QWidget(this), "Panel5");
  row = RowLayout(Panel5, Px(kEditRowHeight), inset);
  Label1 = label(Panel5, "Label1");
  Edit1 = readOnlyEdit(Panel5, "Edit1", QPalette::Button);
  Edit1->setText(QString::fromLatin1(kStatusInitial));
  row->addWidget(Label1);
  row->addWidget(Edit1);
  lblOutcomeIcon = label(Panel5, "lblOutcomeIcon");
  lblOutcomeIcon->setFixedSize(Px(kOutcomeIconSize), Px(kOutcomeIconSize));
  lblOutcome = label(Panel5, "lblOutcome");
  lblOutcome->setMaximumWidth(Px(kOutcomeMaxWidth));
  lblOutcomeIcon->hide();  // hidden, they take no room: the row is as designed
  lblOutcome->hide();
  row->addWidget(lblOutcomeIcon);
  row->addWidget(lblOutcome);
  row->addWidget(PanelProgress);

  auto* client = new QVBoxLayout(this);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);
  FRowSpacing.push_back(spacer(client));
  client->addWidget(Panel1);
  FRowSpacing.push_back(spacer(client));
  client->addWidget(Panel6, 1);
  FRowSpacing.push_back(spacer(client));
  client->addWidget(Panel4);
  FRowSpacing.push_back(spacer(client));
  FRowSpacing.push_back(spacer(client));
  client->addWidget(Panel5);
  FRowSpacing.push_back(spacer(client));
  FTail = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  client->addSpacerItem(FTail);

  ExitTimer = named(new QTimer(this), "ExitTimer");
  ExitTimer->setInterval(kExitDelayMs);

  connect(btnStart, &QPushButton::clicked, this, &TForm1::btnStartClick);
  connect(btnContinue, &QPushButton::clicked, this, &TForm1::btnContinueClick);
  connect(btnExit, &QPushButton::clicked, this, &TForm1::btnExitClick);
  connect(ExitTimer, &QTimer::timeout, this, &TForm1::ExitTimerTimer);

  resize(Px(kClientWidth), Px(kClientHeight));
}

void TForm1::FormCreate(const std::vector<std::string>& Params) {
  LoadLanguageRes();
  const char* bits = sizeof(void*) == 8 ? " [64]" : " [32]";
  setWindowTitle(Q(LoadText(rsQel) + " " + kAppTitle + LoadText(rsV) + GetFileVersionText(GetExeName()) + bits));
  FIn = GetFileDir(RegSettings.sRegFileDir);
  FOut = FIn;

  if (Params.size() != 2 && Params.size() != 3) {
    FAutoExit = 0;
    ShowFullLayout(true);
    return;
  }
  FAutoExit = 1;
  ShowFullLayout(false);
  ListView1->clear();
  TChannelList& job = FJob;
  job.Clear();
  job.sInpFile = Params[0];
  job.sOutFile = Params[1];
  job.MaxFileAmount = kDefaultRowLimit;
  if (Params.size() == 3 && !StrToInt32(Params[2], job.MaxFileAmount)) {
    // Nobody is asked for a better limit: refuse, say why, and close.
    FStartRejected = true;
    const std::string sError = NotAnIntegerText(Params[2]);
    QTimer::singleShot(0, this, [this, sError] {
      ReportError(sError);
      close();
    });
    return;
  }
  StartWorker(TSplitMode::smAutoSplit);
}

void TForm1::LoadLanguageRes() {
  btnStart->setText(Q(LoadText(rsStart)));
  btnExit->setText(Q(LoadText(rsExit)));
  btnContinue->setText(Q(LoadText(rsNext)));
  Label1->setText(Q(LoadText(rsStatus)));
  Label2->setText(Q(LoadText(rsLimit)));
  Label4->setText(Q(LoadText(rsStartTime)));
  lblFrom->setText(Q(OwnText(otRangeFrom)));
  lblTo->setText(Q(OwnText(otRangeTo)));
  ListView1->setHeaderLabels({QString(), Q(LoadText(rsModule)), Q(LoadText(rsSensor)), Q(LoadText(rsUnit)),
                              Q(LoadText(rsValues)), Q(OwnText(otFilled)), Q(OwnText(otMin)), Q(OwnText(otMax)),
                              Q(OwnText(otTrend))});
  edtFilter->setPlaceholderText(Q(OwnText(otFilterHint)));
  btnTickShown->setText(Q(OwnText(otTickShown)));
  btnUntickShown->setText(Q(OwnText(otUntickShown)));
  btnInvertShown->setText(Q(OwnText(otInvertShown)));
  btnPreview->setText(Q(OwnText(otPreview)));
  // The desktop's font may need more room than the design width: the three
  // labels take the widest caption's width, so their edits stay aligned.
  int labelWidth = Px(kLabelWidth);
  for (QLabel* l : {Label1, Label2, Label4, lblFrom}) labelWidth = std::max(labelWidth, l->sizeHint().width());
  for (QLabel* l : {Label1, Label2, Label4, lblFrom}) l->setFixedWidth(labelWidth);
}

// The compact layout: the button row at the top and the status row right
// below it, nothing else. The designed layout is the full one.
void TForm1::ShowFullLayout(bool bFull) {
  if (bFull) return;
  Panel6->hide();
  Panel4->hide();
  for (QSpacerItem* s : FRowSpacing) s->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  FTail->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
  layout()->invalidate();
  resize(width(), Panel1->height() + Panel5->height());
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FShown && !event->spontaneous()) {
    FShown = true;
    FormShow();
  }
}

void TForm1::FormShow() { setMinimumSize(size()); }

void TForm1::closeEvent(QCloseEvent* event) {
  bool CanClose = true;
  FormCloseQuery(CanClose);
  event->setAccepted(CanClose);
}

// A close request while a worker runs asks it to stop and closes one timer
// tick later (or at a second request), so the worker's "stopped" answer can
// still arrive.
void TForm1::FormCloseQuery(bool& CanClose) {
  if (FSplitterThread && !ExitTimer->isActive()) {
    FSplitterThread->Terminate();
    ExitTimer->start();
    CanClose = false;
    return;
  }
  ExitTimer->stop();
  CanClose = true;
}

void TForm1::btnStartClick() {
  if (FSplitterThread) return;  // one worker at a time on the job record
  std::string sFile;
  if (!ChooseInputFile(FIn, sFile)) return;
  StartScan(sFile);
}

// Scans sFile: what Start does once a file is chosen (also a dropped file).
void TForm1::StartScan(const std::string& sFile) {
  FIn = sFile;
  ListView1->clear();
  ClearChannelTools();
  edtFrom->clear();
  edtTo->clear();
  btnStart->setEnabled(false);
  btnContinue->setEnabled(false);
  TChannelList& job = FJob;
  job.Clear();
  job.sInpFile = sFile;
  StartWorker(TSplitMode::smRead);
}

void TForm1::btnContinueClick() {
  if (FSplitterThread) return;
  TTimeRange range;
  if (!ReadTimeRange(range)) return;  // the field in question is marked
  std::string sFile;
  if (!ChooseOutputFile(FOut, sFile)) return;
  FOut = sFile;
  TChannelList& job = FJob;
  job.sOutFile = sFile;
  job.Range = range;
  // A CSV file is an export, in the decimal notation in force (then with ';'
  // between the fields where the decimal separator is ',').
  const bool bCsv = GetFileExt(sFile).size() == 4 && QString::fromStdString(GetFileExt(sFile)).toLower() == ".csv";
  job.OutFormat = bCsv ? TOutputFormat::Csv : TOutputFormat::Record;
  job.Csv.cDecimal = FormatSettings.DecimalSeparator == "," ? ',' : '.';
  job.Csv.cDelimiter = job.Csv.cDecimal == ',' ? ';' : ',';
  for (int i = 0; i < ListView1->topLevelItemCount() && i < job.Count(); ++i) {
    job.GetItem(i).bActive = ListView1->topLevelItem(i)->checkState(0) == Qt::Checked;
  }
  job.MaxFileAmount = ValidateEditX1->IntValue();
  btnStart->setEnabled(false);
  btnContinue->setEnabled(false);
  StartWorker(TSplitMode::smSplit);
}

void TForm1::btnExitClick() { close(); }

void TForm1::ExitTimerTimer() { close(); }

void TForm1::StartWorker(TSplitMode Mode) {
  lblOutcomeIcon->hide();
  lblOutcome->hide();
  FProblemLines.clear();
  try {
    FSplitterThread = TSplitterThread::Create(
        Mode, FJob, [this](uint32_t Index, const std::string& sText) { ThreadAnswer(Index, sText); }, *FDispatcher);
    FPassClock.start();
    const TPassStats none;
    ShowProgress(&none);  // the worker runs: its own figures wait for its first answer
  } catch (const std::system_error& e) {  // no thread could be started
    FSplitterThread = nullptr;
    btnStart->setEnabled(true);
    ReportError(e.what());
    if (FAutoExit > 0) {
      FStartRejected = true;
      QTimer::singleShot(0, this, &TForm1::close);
    }
  }
}

// Every answer of the running worker, on the GUI thread while it waits.
void TForm1::ThreadAnswer(uint32_t Index, const std::string& sText) {
  LastAnswer = Index;
  if (Index == 0) {
    Edit1->setText(Q(sText));
    if (FSplitterThread) ShowProgress(&FSplitterThread->Stats());
    return;
  }
  btnStart->setEnabled(true);
  if (FSplitterThread) ShowPassOutcome(Index, FSplitterThread->Stats());  // valid while it waits here
  FSplitterThread = nullptr;  // it frees itself after this answer
  ShowProgress(nullptr);
  if (Index == rcScanDone) {
    FillChannelList();
    FillTimeRange();
    edtStartTime->setText(Q(DateTimeToText(dkDateTime, FJob.StartTime)));
    btnContinue->setEnabled(true);
    return;
  }
  edtStartTime->clear();
  ListView1->clear();
  ClearChannelTools();
  edtFrom->clear();
  edtTo->clear();
  if (FAutoExit > 0) close();
}

void TForm1::FillChannelList() {
  ListView1->clear();
  const TChannelList& job = FJob;
  QList<QTreeWidgetItem*> rows;
  rows.reserve(job.Count());
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    auto* item = new QTreeWidgetItem({QString(), Q(c.sModul), Q(c.sName), Q(c.sUnit), QString::number(c.Amount)});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
    item->setCheckState(0, Qt::Checked);
    // What the scan found in the values.
    item->setData(0, Qt::UserRole, i);
    item->setText(kColFilled, QString::number(c.Stats.Filled));
    const char cDecimal = FormatSettings.DecimalSeparator == "," ? ',' : '.';
    for (const int col : {kColMin, kColMax}) {
      if (c.Stats.Range.Empty()) continue;
      std::string text;
      AppendFloatText(text, col == kColMin ? c.Stats.Range.Min : c.Stats.Range.Max, cDecimal);
      item->setText(col, Q(text));
    }
    for (const int col : {kColFilled, kColMin, kColMax}) item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(kColTrend, kSparklineRole, SparklineData(c.Stats.Envelope));
    rows.push_back(item);
  }
  ListView1->addTopLevelItems(rows);
  FEnvelopes.clear();
  for (int i = 0; i < job.Count(); ++i) FEnvelopes.push_back(job.GetItem(i).Stats.Envelope);
  FGrid = job.Grid;
  const std::string sFilter = FPicker.Filter();  // a new file: all ticked, the filter stays
  FPicker.Reset(job);
  FPicker.SetFilter(sFilter);
  ShowPicker();
}

// The first and the last row's time in the date notation in force, when the
// scan met rows.
void TForm1::FillTimeRange() {
  const TChannelList& job = FJob;
  bool bRows = false;
  for (int i = 0; i < job.Count() && !bRows; ++i) bRows = job.GetItem(i).Amount > 0;
  FFromFilled = bRows ? DateTimeToText(dkDateTime, kDateTimeOf2000 + job.FirstTime / 86400.0) : std::string();
  FToFilled = bRows ? DateTimeToText(dkDateTime, kDateTimeOf2000 + job.LastTime / 86400.0) : std::string();
  edtFrom->setText(Q(FFromFilled));
  edtTo->setText(Q(FToFilled));
  for (QLineEdit* e : {edtFrom, edtTo}) e->setPalette(QPalette());
  edtRowSpan->setText(bRows ? Q(FormatOwnText(otRowSpan, {FFromFilled, FToFilled, DurationText(job.LastTime - job.FirstTime)}))
                            : QString());
  edtRowSpan->setCursorPosition(0);  // a narrow window shows the text's start
  edtRowSpan->setToolTip(edtRowSpan->text());
}

// The range the fields ask for: a field left as the scan filled it, or
// empty, sets no end (so an untouched "to" keeps the last row). A field reads
// the date notation in force (with or without milliseconds), or the console
// tool's forms ("2024-03-05 14:07:09", "+15m" from the first row). False,
// with the field marked, when a text is neither.
bool TForm1::ReadTimeRange(TTimeRange& Range) {
  const auto read = [](QLineEdit* edit, const std::string& sFilled, std::optional<TTimeBound>& bound) {
    const std::string text = edit->text().trimmed().toStdString();
    if (text.empty() || text == sFilled) return true;
    bound = ReadTimeBound(text);
    if (bound) return true;
    QPalette marked = edit->palette();
    marked.setColor(QPalette::Base, QColor(255, 200, 200));
    edit->setPalette(marked);
    edit->setFocus();
    return false;
  };
  return read(edtFrom, FFromFilled, Range.from) && read(edtTo, FToFilled, Range.to);
}

// The controls of channel finding, statistics, preview and progress, around
// the family's: the filter row above the list, the list in a splitter above
// the preview plot (hidden until asked for), the row span beside the start
// time, and the progress bar beside the status line. Called once from
// CreateControls, after ListView1 exists.
void TForm1::CreateChannelTools() {
  const int inset = Px(kListSideMargin);
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  setAcceptDrops(true);

  PanelFilter = named(new QWidget(Panel6), "PanelFilter");
  QHBoxLayout* row = RowLayout(PanelFilter, Px(kEditRowHeight), inset);
  row->setContentsMargins(inset, Px(kListTopMargin), inset, 0);
  edtFilter = named(new QLineEdit(PanelFilter), "edtFilter");
  edtFilter->setClearButtonEnabled(true);
  btnTickShown = named(new QToolButton(PanelFilter), "btnTickShown");
  btnUntickShown = named(new QToolButton(PanelFilter), "btnUntickShown");
  btnInvertShown = named(new QToolButton(PanelFilter), "btnInvertShown");
  btnPreview = named(new QToolButton(PanelFilter), "btnPreview");
  btnPreview->setCheckable(true);
  edtFilter->setMinimumWidth(Px(kListSideMargin * 10));
  lblTicked = named(new QLabel(PanelFilter), "lblTicked");
  lblTicked->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);  // the count is never cut
  row->addWidget(edtFilter, 1);
  for (QToolButton* b : {btnTickShown, btnUntickShown, btnInvertShown, btnPreview}) row->addWidget(b);
  row->addWidget(lblTicked);

  splChannels = named(new QSplitter(Qt::Vertical, Panel6), "splChannels");
  splChannels->addWidget(ListView1);
  chtPreview = new TPreviewChart(splChannels);
  splChannels->addWidget(chtPreview);
  splChannels->setStretchFactor(0, 3);
  splChannels->setStretchFactor(1, 2);
  chtPreview->hide();

  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);  // Space toggles every selected row
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->installEventFilter(this);
  ListView1->setItemDelegateForColumn(kColTrend, new TSparklineDelegate(ListView1));
  QHeaderView* header = ListView1->header();
  for (int i = kColFilled; i <= kColMax; ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kColTrend, QHeaderView::Fixed);
  header->resizeSection(kColTrend, Px(kTrendWidth));

  PanelProgress = named(new QWidget, "PanelProgress");
  auto* bar = new QHBoxLayout(PanelProgress);
  bar->setContentsMargins(0, 0, 0, 0);
  barProgress = named(new QProgressBar(PanelProgress), "barProgress");
  barProgress->setRange(0, 1000);
  barProgress->setFixedWidth(Px(kProgressWidth));
  bar->addWidget(barProgress);
  PanelProgress->hide();

  connect(edtFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
    FPicker.SetFilter(text.toStdString());
    ShowPicker();
  });
  connect(btnTickShown, &QToolButton::clicked, this, [this] {
    FPicker.TickShown(true);
    ShowPicker();
  });
  connect(btnUntickShown, &QToolButton::clicked, this, [this] {
    FPicker.TickShown(false);
    ShowPicker();
  });
  connect(btnInvertShown, &QToolButton::clicked, this, [this] {
    FPicker.InvertShown();
    ShowPicker();
  });
  connect(btnPreview, &QToolButton::toggled, this, &TForm1::PreviewToggled);
  connect(ListView1, &QTreeWidget::itemChanged, this, &TForm1::ListItemChanged);
  connect(ListView1, &QTreeWidget::customContextMenuRequested, this, &TForm1::ListContextMenu);
  connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    ShowPreview(item ? item->data(0, Qt::UserRole).toInt() : -1);
  });
  connect(chtPreview, &TPreviewChart::RangePicked, this, &TForm1::RangePicked);
}

// The list as the picker says: ticks, rows the filter hides, the count.
void TForm1::ShowPicker() {
  FShowingPicker = true;
  for (int i = 0; i < ListView1->topLevelItemCount() && i < FPicker.Count(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    item->setCheckState(0, FPicker.Ticked(i) ? Qt::Checked : Qt::Unchecked);
    item->setHidden(!FPicker.Shown(i));
  }
  FShowingPicker = false;
  lblTicked->setText(FPicker.Count() > 0 ? Q(FPicker.CountText()) : QString());
}

// A tick set in the list (click, or the family's own handling) goes to the picker.
void TForm1::ListItemChanged(QTreeWidgetItem* item, int column) {
  if (FShowingPicker || column != 0) return;
  const int i = item->data(0, Qt::UserRole).toInt();
  if (i < 0 || i >= FPicker.Count()) return;
  FPicker.SetTicked(i, item->checkState(0) == Qt::Checked);
  lblTicked->setText(Q(FPicker.CountText()));
}

// The row's module: tick or untick every one of its channels.
void TForm1::ListContextMenu(const QPoint& pos) {
  QTreeWidgetItem* item = ListView1->itemAt(pos);
  if (!item) return;
  const int i = item->data(0, Qt::UserRole).toInt();
  if (i < 0 || i >= FPicker.Count()) return;
  const std::string sModul = FPicker.Channel(i).sModul;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mnuChannel"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const bool bTick : {true, false}) {
    QAction* action = menu->addAction(Q(FormatOwnText(bTick ? otTickModule : otUntickModule, {sModul})));
    action->setObjectName(bTick ? QStringLiteral("actTickModule") : QStringLiteral("actUntickModule"));
    connect(action, &QAction::triggered, this, [this, sModul, bTick] {
      FPicker.TickModule(sModul, bTick);
      ShowPicker();
    });
  }
  menu->popup(ListView1->viewport()->mapToGlobal(pos));
}

void TForm1::ShowPreview(int channel) {
  if (channel < 0 || channel >= FPicker.Count() || channel >= static_cast<int>(FEnvelopes.size())) {
    chtPreview->Clear();
    return;
  }
  const TChannelPicker::TChannel& c = FPicker.Channel(channel);
  chtPreview->ShowChannel(c.sModul + " / " + c.sName, c.sUnit, FGrid, FEnvelopes[static_cast<size_t>(channel)]);
}

// The preview plot below the list; the window grows by its height when it
// is not maximised, so that the list keeps its room.
void TForm1::PreviewToggled(bool bOn) {
  chtPreview->setVisible(bOn);
  if (!bOn || isMaximized() || isFullScreen()) return;
  const int listHeight = ListView1->height();
  resize(width(), height() + Px(kPreviewHeight));
  splChannels->setSizes({listHeight, Px(kPreviewHeight)});
}

// A drag across the plot: its ends into the range fields, in the date
// notation in force.
void TForm1::RangePicked(double fromSeconds, double toSeconds) {
  edtFrom->setText(Q(DateTimeToText(dkDateTime, kDateTimeOf2000 + fromSeconds / 86400.0)));
  edtTo->setText(Q(DateTimeToText(dkDateTime, kDateTimeOf2000 + toSeconds / 86400.0)));
  for (QLineEdit* e : {edtFrom, edtTo}) e->setPalette(QPalette());
}

void TForm1::ClearChannelTools() {
  FPicker.Reset(std::vector<TChannelPicker::TChannel>{});
  FPicker.SetFilter(edtFilter->text().toStdString());
  FEnvelopes.clear();
  lblTicked->clear();
  edtRowSpan->clear();
  chtPreview->Clear();
}

// The progress bar beside the status line while a worker runs (stats not
// null): the share of the input consumed, and the time left once it can be
// told. A worker's figures may be read only inside its answers, while it
// waits.
void TForm1::ShowProgress(const TPassStats* stats) {
  if (!stats) {
    PanelProgress->hide();
    return;
  }
  const double share = ConsumedShare(stats->InputConsumed, stats->InputSize);
  barProgress->setValue(static_cast<int>(share * 1000.0));
  const std::string percent = std::to_string(static_cast<int>(share * 100.0));
  const std::optional<double> left = SecondsLeft(share, static_cast<double>(FPassClock.elapsed()) / 1000.0);
  barProgress->setFormat(left ? Q(FormatOwnText(otTimeLeft, {percent, DurationText(*left)})) : Q(percent + " %"));
  PanelProgress->show();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::Resize) {
    const bool bRoom = ListView1->width() >= Px(kStatsListWidth);
    for (int col = kColFilled; col <= kColTrend; ++col) ListView1->setColumnHidden(col, !bRoom);
  }
  if (watched == ListView1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    std::vector<int> rows;
    for (const QTreeWidgetItem* item : ListView1->selectedItems()) rows.push_back(item->data(0, Qt::UserRole).toInt());
    if (rows.empty() && ListView1->currentItem()) rows.push_back(ListView1->currentItem()->data(0, Qt::UserRole).toInt());
    FPicker.ToggleRows(rows);
    ShowPicker();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A record file dropped on the window is scanned as if chosen after Start;
// nothing is dropped while a worker runs or in the unattended window.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!FSplitterThread && FAutoExit == 0 && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  if (FSplitterThread || FAutoExit > 0) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  const QFileInfo file(urls.size() == 1 && urls[0].isLocalFile() ? urls[0].toLocalFile() : QString());
  if (!file.isFile() || file.suffix().compare(QLatin1String("qel"), Qt::CaseInsensitive) != 0) {
    Edit1->setText(Q(OwnText(otDropRefused)));
    return;
  }
  event->acceptProposedAction();
  StartScan(file.absoluteFilePath().toStdString());
}

// An error outside the worker's answers: into the status line, and into a
// message box when somebody can answer it.
void TForm1::ReportError(const std::string& sText) {
  Edit1->setText(Q(sText));
  if (!IsScreenless()) QelDlg.ShowErrMsg(sText);
}

// Beside the status line, which keeps the family's text: the cause of a
// failure (the file's path and the cause on hover), else a warning
// about an input that ended early (a few words; the offset, block and rows
// on hover). Hidden when there is neither.
void TForm1::ShowPassOutcome(uint32_t Index, const TPassStats& stats) {
  FProblemLines = PassProblemLines(kToolName, Index, stats, FJob.sInpFile);
  std::string sShort, sDetail;
  QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
  if (!stats.sError.empty()) {
    sShort = stats.sError;
    sDetail = ToolLine(std::string(), stats.sErrorFile, stats.sError);
    icon = QStyle::SP_MessageBoxCritical;
  } else if (EndedEarly(stats.InputEnd)) {
    sShort = InputEndShort(stats);
    sDetail = ToolLine(std::string(), FJob.sInpFile, InputEndDetail(stats));
  } else if (!stats.OtherSeriesFiles.empty()) {
    sShort = OwnText(otShortOtherSeries);
    sDetail = ToolLine(std::string(), stats.OutFiles.front(), OtherSeriesText(stats));
  }
  if (sShort.empty()) {
    lblOutcomeIcon->hide();
    lblOutcome->hide();
    return;
  }
  const int side = Px(kOutcomeIconSize);
  lblOutcomeIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(side, side));
  // The status line keeps most of the row: a long cause is elided, whole on hover.
  const int room = std::min(Px(kOutcomeMaxWidth), (Panel5->width() - Label1->width()) * kOutcomeMaxShare / 100);
  lblOutcome->setMaximumWidth(room);
  lblOutcome->setText(lblOutcome->fontMetrics().elidedText(Q(sShort), Qt::ElideRight, room));
  lblOutcomeIcon->setToolTip(Q(sDetail));
  lblOutcome->setToolTip(Q(sDetail));
  lblOutcomeIcon->show();
  lblOutcome->show();
}

std::string TForm1::StatusText() const { return Edit1->text().toStdString(); }

bool TForm1::StatusShown() const { return Edit1->text() != QLatin1String(kStatusInitial); }

}  // namespace qel
