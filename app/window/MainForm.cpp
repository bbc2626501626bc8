#include "app/window/MainForm.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

#include "app/window/ChannelPanel.h"
#include "app/window/QtAnswerDispatch.h"
#include "app/window/RangeRow.h"
#include "app/window/StatusRow.h"
#include "app/window/WindowRows.h"
#include "engine/ChannelList.h"
#include "engine/OutputSeries.h"
#include "engine/PassReport.h"
#include "engine/Progress.h"
#include "engine/SplitterThread.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/SettingsRecord.h"
#include "settings/StorageChoice.h"
#include "storage/RecordFormat.h"
#include "ui/widgets/QelDlg.h"
#include "ui/widgets/ValidateEditX.h"
#include "util/FileUtils.h"
#include "util/Version.h"

namespace qel {

uint32_t LastAnswer = 0;

namespace {

// The client area's design size (WindowRows.h): the family's, the least the
// interactive window can be made.
constexpr int kClientWidth = 617;
constexpr int kClientHeight = 520;
// The interactive window's size at its first start: the list shows at least
// 12 rows and the statistics columns, the row span and the filter's hint
// are whole. At most kScreenShare per cent of the screen's free room.
constexpr int kRoomyWidth = 1100;
constexpr int kRoomyHeight = 800;
constexpr int kScreenShare = 90;
// The window's size and place between runs: a file of this program's own,
// never the family's settings.
constexpr const char* kPlaceKey = "window/geometry";
// The last split's selection in the same file: its channels' modules and
// sensors (two lists of one length) and its range's ends as typed.
constexpr const char* kLastModulesKey = "last/modules";
constexpr const char* kLastSensorsKey = "last/sensors";
constexpr const char* kLastFromKey = "last/from";
constexpr const char* kLastToKey = "last/to";
constexpr int kExitDelayMs = 1000;
constexpr const char* kAppTitle = "Splitter ";
constexpr const char* kToolName = "qel_splitter";  // in the lines on stderr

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

// A count with its thousands apart ("172 800", a narrow no-break space):
// readable in every language and notation.
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += "\u202f";
    out += digits[i];
  }
  return out;
}

// A name ending in ".csv" (any case) is an export.
bool IsCsvName(const std::string& sFile) {
  return GetFileExt(sFile).size() == 4 && QString::fromStdString(GetFileExt(sFile)).toLower() == ".csv";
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
    // The question about replacing a file names the series' continuation
    // files that lie there too (a CSV file has none).
    return QelDlg.SaveQelOrCsvFile(sStart, true, sFile, [](const std::string& sChosen) {
      return IsCsvName(sChosen) ? std::vector<std::string>() : OtherSeriesFiles(sChosen, {});
    });
  };
  OpenFolder = [](const std::string& sFolder) { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(sFolder))); };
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

int TForm1::Px(int iDesign) const { return DesignPx(this, iDesign); }

// The family's rows top to bottom: buttons, the channel area, Continue
// (after a double gap) the status row, and the tail that takes up a taller
// compact window.
void TForm1::CreateControls() {
  setAcceptDrops(true);
  QHBoxLayout* row = NewRow(this, Panel1, "Panel1", kButtonRowHeight);
  btnStart = AddButton(row, "btnStart");
  row->addStretch(1);
  btnExit = AddButton(row, "btnExit");

  CreateChannelArea();

  row = NewRow(this, Panel4, "Panel4", kButtonRowHeight);
  btnContinue = AddButton(row, "btnContinue");
  btnContinue->setEnabled(false);
  lblNext = Named(new QLabel(Panel4), "lblNext");
  lblNext->setTextFormat(Qt::RichText);
  lblNext->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  lblNext->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long line is cut, whole on hover
  row->addSpacing(Px(kRowSpacing));
  row->addWidget(lblNext, 1);
  connect(lblNext, &QLabel::linkActivated, this, [this] { PanelChannels->ShowEveryChannel(); });

  Panel5 = new TStatusRow(this);

  auto* client = new QVBoxLayout(this);
  FRowSpacing = StackRows(client, {Panel1, Panel6, Panel4, nullptr, Panel5}, Panel6, Px(kRowSpacing));
  FTail = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  client->addSpacerItem(FTail);

  ExitTimer = Named(new QTimer(this), "ExitTimer");
  ExitTimer->setInterval(kExitDelayMs);

  for (QPushButton* b : {btnStart, btnExit, btnContinue}) b->setAutoDefault(true);  // Enter presses the focused one
  connect(Panel5, &TStatusRow::OpenFolderAsked, this, [this](const std::string& sFolder) {
    if (OpenFolder) OpenFolder(sFolder);
  });
  connect(btnStart, &QPushButton::clicked, this, &TForm1::btnStartClick);
  connect(btnContinue, &QPushButton::clicked, this, &TForm1::btnContinueClick);
  connect(btnExit, &QPushButton::clicked, this, &TForm1::btnExitClick);
  connect(ExitTimer, &QTimer::timeout, this, &TForm1::ExitTimerTimer);

  resize(Px(kClientWidth), Px(kClientHeight));
}

// The channel area: the start time and the row span, the channel panel,
// the time range, the limit.
void TForm1::CreateChannelArea() {
  Panel6 = Named(new QWidget(this), "Panel6");
  QHBoxLayout* row = NewRow(Panel6, Panel2, "Panel2", kEditRowHeight);
  Label4 = AddLabel(row, "Label4");
  edtStartTime = AddReadOnlyEdit(row, "edtStartTime", QPalette::Window, 2);
  edtRowSpan = AddReadOnlyEdit(row, "edtRowSpan", QPalette::Window, 3);

  PanelChannels = new TChannelPanel(Panel6);
  PanelRange = new TRangeRow(Panel6);
  connect(PanelChannels, &TChannelPanel::RangePicked, PanelRange, &TRangeRow::SetRange);
  connect(PanelRange, &TRangeRow::Checked, this, [this](bool, std::optional<double> from, std::optional<double> to) {
    PanelChannels->ShowRange(from, to);
    FRangeFrom = from;
    FRangeTo = to;
    EnableContinue();
  });
  connect(PanelChannels, &TChannelPanel::TicksChanged, this, &TForm1::EnableContinue);
  connect(PanelChannels, &TChannelPanel::LastSelectionAsked, this, &TForm1::TakeLastSelection);

  row = NewRow(Panel6, Panel3, "Panel3", kEditRowHeight);
  Label2 = AddLabel(row, "Label2");
  ValidateEditX1 = AddEdit<TValidateEditX>(row, "ValidateEditX1");
  ValidateEditX1->SetMode(vmUnsigned);
  ValidateEditX1->setText(QString::number(kMinRowLimit));  // the least limit a split takes
  // Checked as typed, as the range's fields are; a limit under the least
  // shows the least a split uses once the field is left.
  connect(ValidateEditX1, &QLineEdit::textChanged, this, &TForm1::LimitEdited);
  connect(ValidateEditX1, &QLineEdit::editingFinished, this, [this] {
    if (ValidateEditX1->IsValid() && ValidateEditX1->IntValue() < kMinRowLimit) {
      ValidateEditX1->SetIntValue(kMinRowLimit);
    }
  });

  StackRows(new QVBoxLayout(Panel6), {Panel2, PanelChannels, PanelRange, Panel3}, PanelChannels, Px(kRowSpacing));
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
    OpenRoomy();
    LoadLastSelection();
    return;
  }
  FAutoExit = 1;
  ShowFullLayout(false);
  PanelChannels->Clear();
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
  Label2->setText(Q(LoadText(rsLimit)));
  Label4->setText(Q(LoadText(rsStartTime)));
  btnStart->setToolTip(Q(OwnText(otTipStart)));
  btnExit->setToolTip(Q(OwnText(otTipExit)));
  btnContinue->setToolTip(Q(OwnText(otTipContinue)));
  edtStartTime->setToolTip(Q(OwnText(otTipStartTime)));
  edtRowSpan->setToolTip(Q(OwnText(otTipRowSpan)));
  // The start time needs no more than its text: the row span beside it
  // takes the rest, so that it stays whole.
  const QString sSample = Q(DateTimeToText(dkDateTime, kDateTimeOf2000 + 9000.5));
  edtStartTime->setMaximumWidth(edtStartTime->fontMetrics().horizontalAdvance(sSample) + Px(24));
  ValidateEditX1->setToolTip(Q(FormatOwnText(otTipLimit, {std::to_string(kMinRowLimit)})));
  Panel5->LoadLanguageRes();
  PanelRange->LoadLanguageRes();
  PanelChannels->LoadLanguageRes();
  // The desktop's font may need more room than the design width: the
  // captions take the widest one's width, so their edits stay aligned.
  const auto captions = {Panel5->Caption(), Label2, Label4, PanelRange->Caption()};
  int labelWidth = Px(kLabelWidth);
  for (QLabel* l : captions) labelWidth = std::max(labelWidth, l->sizeHint().width());
  for (QLabel* l : captions) l->setFixedWidth(labelWidth);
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

// The family's window cannot shrink below the size it first appeared at.
// The interactive window opens larger than the family's (OpenRoomy), and
// may be made as small as the family's design size again.
void TForm1::FormShow() {
  if (FAutoExit > 0) setMinimumSize(size());
  else setMinimumSize(Px(kClientWidth), Px(kClientHeight));
  if (FAutoExit == 0) FitToScreen();  // again, now that the frame's edges are known
}

QString TForm1::PlaceFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/qel/qel_splitter-window.ini");
}

// The interactive window: at the place and size it had when it was last
// closed, else roomy on the screen it opens on.
void TForm1::OpenRoomy() {
  const QSettings place(PlaceFile(), QSettings::IniFormat);
  if (restoreGeometry(place.value(QLatin1String(kPlaceKey)).toByteArray())) {
    FitToScreen();
    return;
  }
  QSize roomy(Px(kRoomyWidth), Px(kRoomyHeight));
  if (const QScreen* s = screen()) roomy = roomy.boundedTo(s->availableGeometry().size() * kScreenShare / 100);
  resize(roomy.expandedTo(size()));
}

// A restored place may lie off the screen the window opens on, or be larger
// than it (another monitor, another resolution): the window is made to fit
// the screen's available room and moved inside it, frame included, so that
// Next, the status line and the progress bar stay in sight.
void TForm1::FitToScreen() {
  const QScreen* s = screen();
  if (s == nullptr) return;
  const QRect avail = s->availableGeometry();
  const QRect frame = frameGeometry();
  const QSize margins = frame.size() - geometry().size();  // the frame's edges, where known
  const QSize room = (avail.size() - margins).expandedTo(minimumSize());
  if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
  const QSize outer = size() + margins;
  const int x =
      std::clamp(frame.x(), avail.left(), std::max(avail.left(), avail.left() + avail.width() - outer.width()));
  const int y =
      std::clamp(frame.y(), avail.top(), std::max(avail.top(), avail.top() + avail.height() - outer.height()));
  if (x != frame.x() || y != frame.y()) move(x, y);
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool CanClose = true;
  FormCloseQuery(CanClose);
  event->setAccepted(CanClose);
  if (CanClose && FAutoExit == 0) {
    QSettings place(PlaceFile(), QSettings::IniFormat);
    place.setValue(QLatin1String(kPlaceKey), saveGeometry());
  }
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
  ClearChannels();
  btnStart->setEnabled(false);
  FChannelsShown = false;
  EnableContinue();
  TChannelList& job = FJob;
  job.Clear();
  job.sInpFile = sFile;
  StartWorker(TSplitMode::smRead);
}

void TForm1::btnContinueClick() {
  if (FSplitterThread || !FChannelsShown) return;
  TTimeRange range;
  if (!PanelRange->Read(range)) return;  // the field in question is marked
  // A limit that is no whole number would be read as 0 and raised to the
  // least without a word: Next is off then, and this refuses it too.
  if (!ValidateEditX1->IsValid() || Picker().TickedCount() == 0) return;
  std::string sFile;
  if (!ChooseOutputFile(FOut, sFile)) return;
  FOut = sFile;
  TChannelList& job = FJob;
  job.sOutFile = sFile;
  job.Range = range;
  // A CSV file is an export, in the decimal notation in force (then with ';'
  // between the fields where the decimal separator is ',').
  const bool bCsv = IsCsvName(sFile);
  job.OutFormat = bCsv ? TOutputFormat::Csv : TOutputFormat::Record;
  job.Csv.cDecimal = FormatSettings.DecimalSeparator == "," ? ',' : '.';
  job.Csv.cDelimiter = job.Csv.cDecimal == ',' ? ';' : ',';
  const TChannelPicker& picker = Picker();  // the ticks' one copy until the worker's
  for (int i = 0; i < picker.Count() && i < job.Count(); ++i) job.GetItem(i).bActive = picker.Ticked(i);
  job.MaxFileAmount = ValidateEditX1->IntValue();
  // The split raises a smaller limit to the least: the field shows the limit used.
  if (job.MaxFileAmount < kMinRowLimit) ValidateEditX1->SetIntValue(kMinRowLimit);
  FSplitting = TLastSelection{};
  for (int i = 0; i < picker.Count(); ++i) {
    if (picker.Ticked(i)) FSplitting.channels.push_back({picker.Channel(i).sModul, picker.Channel(i).sName});
  }
  FSplitting.sFrom = range.from ? PanelRange->FromText() : std::string();
  FSplitting.sTo = range.to ? PanelRange->ToText() : std::string();
  btnStart->setEnabled(false);
  FChannelsShown = false;
  EnableContinue();
  StartWorker(TSplitMode::smSplit);
}

void TForm1::btnExitClick() { close(); }

void TForm1::ExitTimerTimer() { close(); }

void TForm1::StartWorker(TSplitMode Mode) {
  Panel5->HideOutcome();
  FProblemLines.clear();
  try {
    FSplitterThread = TSplitterThread::Create(
        Mode, FJob, [this](uint32_t Index, const std::string& sText) { ThreadAnswer(Index, sText); }, *FDispatcher);
    FPassClock.start();
    const TPassStats none;
    ShowProgress(&none);                  // the worker runs: its own figures wait for its first answer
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
    Panel5->SetPassText(sText);  // on screen a few dozen times a second, the last one always
    if (FSplitterThread) ShowProgress(&FSplitterThread->Stats());
    return;
  }
  btnStart->setEnabled(true);
  Panel5->Flush();
  if (FSplitterThread) ShowPassOutcome(Index, FSplitterThread->Stats());  // valid while it waits here
  if (FSplitterThread && Index == rcScanDone) FScanRows = FSplitterThread->Stats().RowsRead;
  FSplitterThread = nullptr;  // it frees itself after this answer
  ShowProgress(nullptr);
  if (Index == rcScanDone) {
    PanelChannels->Fill(FJob);
    FillTimeRange();
    edtStartTime->setText(Q(StartTimeText(FJob.StartTime, dkDateTime)));
    FChannelsShown = true;
    EnableContinue();
    const std::vector<bool> last = LastSelectionTicks();
    PanelChannels->OfferLastSelection(std::find(last.begin(), last.end(), true) != last.end());
    return;
  }
  if (Index == rcSplitDone && FAutoExit == 0) {
    FLast = FSplitting;
    SaveLastSelection();
  }
  FChannelsShown = false;
  EnableContinue();
  edtStartTime->clear();
  ClearChannels();
  if (FAutoExit > 0) close();
}

// The range fields as the scan found its rows, and the row span beside the
// start time.
void TForm1::FillTimeRange() {
  const TChannelList& job = FJob;
  const bool bRows = PanelRange->Fill(job);
  const std::string sSpan = DurationText(job.LastTime - job.FirstTime);
  edtRowSpan->setText(bRows ? Q(FormatOwnText(otRowSpan, {PanelRange->FromFilled(), PanelRange->ToFilled(), sSpan}))
                            : QString());
  edtRowSpan->setCursorPosition(0);  // a narrow window shows the text's start
  edtRowSpan->setToolTip(edtRowSpan->text());
}

// Next runs on listed channels, some of them ticked, a range that holds rows
// and a limit that is a whole number. The line beside it says why it is off,
// else what the split will write; and, with a click to show them, how many
// ticked channels the filter hides (they are written too).
void TForm1::EnableContinue() {
  const std::string sProblem = NextProblem();
  btnContinue->setEnabled(FChannelsShown && sProblem.empty());
  btnContinue->setToolTip(Q(sProblem.empty() ? OwnText(otTipContinue) : sProblem));
  FNextLine.clear();
  if (!FChannelsShown) {
    lblNext->clear();
    lblNext->setToolTip(QString());
    return;
  }
  FNextLine = sProblem.empty() ? EstimateText() : sProblem;
  QString html = Q(FNextLine).toHtmlEscaped();
  if (!sProblem.empty()) html = QStringLiteral("<span style=\"color:#b00000\">%1</span>").arg(html);
  std::string sTip = sProblem.empty() ? FormatOwnText(otEstimateTip, {Grouped(LimitUsed())}) : sProblem;
  if (const int hidden = PanelChannels->HiddenTickedCount(); hidden > 0) {
    const std::string sHidden = FormatOwnText(otHiddenTicked, {Grouped(hidden)});
    FNextLine += " \u00b7 " + sHidden;
    html += QStringLiteral(" \u00b7 <a href=\"show\">%1</a>").arg(Q(sHidden).toHtmlEscaped());
    sTip += "\n" + OwnText(otShowHiddenTip);
  }
  lblNext->setText(html);
  lblNext->setToolTip(Q(sTip));
}

std::string TForm1::NextLine() const { return FNextLine; }

std::string TForm1::NextProblem() const {
  if (!FChannelsShown) return std::string();
  if (Picker().TickedCount() == 0) return OwnText(otNoChannelTicked);
  if (!PanelRange->Acceptable()) return PanelRange->Problem();
  if (!FLimitOk) return FormatOwnText(otLimitNotNumber, {ValidateEditX1->text().toStdString()});
  return std::string();
}

int32_t TForm1::LimitUsed() const { return std::max(ValidateEditX1->IntValue(), kMinRowLimit); }

// What the scan lets be told of the split: the rows with a value of a ticked
// channel (at most the rows read, at most the ticked channels' filled cells
// together) within the range, taken as spread evenly over the time between
// the first and the last row; and the files of the limit they fill.
std::string TForm1::EstimateText() const {
  const int64_t filled = std::min(FScanRows, PanelChannels->TickedFilled());
  double share = 1.0;
  const double first = FJob.FirstTime, last = FJob.LastTime;
  if (last > first) {
    const double lo = std::max(FRangeFrom.value_or(first), first), hi = std::min(FRangeTo.value_or(last), last);
    share = std::clamp((hi - lo) / (last - first), 0.0, 1.0);
  }
  int64_t rows = std::llround(static_cast<double>(filled) * share);
  if (filled > 0) rows = std::max<int64_t>(rows, 1);  // the range holds a row: Next checked it
  const int64_t files = std::max<int64_t>(1, (rows + LimitUsed() - 1) / LimitUsed());
  return FormatOwnText(otEstimate, {Grouped(rows), Grouped(files)});
}

void TForm1::LimitEdited() {
  FLimitOk = ValidateEditX1->IsValid();  // paints the field as it is typed
  EnableContinue();
}

// The last split's selection as the window kept it when it completed.
void TForm1::LoadLastSelection() {
  const QSettings place(PlaceFile(), QSettings::IniFormat);
  const QStringList modules = place.value(QLatin1String(kLastModulesKey)).toStringList();
  const QStringList sensors = place.value(QLatin1String(kLastSensorsKey)).toStringList();
  if (modules.size() != sensors.size()) return;  // not written by this window: nothing taken
  FLast = TLastSelection{};
  for (qsizetype i = 0; i < modules.size(); ++i)
    FLast.channels.push_back({modules[i].toStdString(), sensors[i].toStdString()});
  FLast.sFrom = place.value(QLatin1String(kLastFromKey)).toString().toStdString();
  FLast.sTo = place.value(QLatin1String(kLastToKey)).toString().toStdString();
}

void TForm1::SaveLastSelection() const {
  QSettings place(PlaceFile(), QSettings::IniFormat);
  QStringList modules, sensors;
  for (const auto& [sModul, sName] : FLast.channels) {
    modules << Q(sModul);
    sensors << Q(sName);
  }
  place.setValue(QLatin1String(kLastModulesKey), modules);
  place.setValue(QLatin1String(kLastSensorsKey), sensors);
  place.setValue(QLatin1String(kLastFromKey), Q(FLast.sFrom));
  place.setValue(QLatin1String(kLastToKey), Q(FLast.sTo));
}

// Per channel listed now: whether the last split kept a channel of its
// module and sensor.
std::vector<bool> TForm1::LastSelectionTicks() const {
  const TChannelPicker& picker = Picker();
  std::vector<bool> ticks;
  for (int i = 0; i < picker.Count(); ++i) {
    const TChannelPicker::TChannel& c = picker.Channel(i);
    ticks.push_back(std::find(FLast.channels.begin(), FLast.channels.end(), std::pair(c.sModul, c.sName)) !=
                    FLast.channels.end());
  }
  return ticks;
}

// The last split's selection on the channels listed now: those of its
// module and sensor ticked, every other one unticked; its range ends as it
// gave them (an end it left open stays as the scan filled it).
void TForm1::TakeLastSelection() {
  if (!FChannelsShown) return;
  PanelChannels->SetTicks(LastSelectionTicks());
  PanelRange->SetTexts(FLast.sFrom.empty() ? PanelRange->FromFilled() : FLast.sFrom,
                       FLast.sTo.empty() ? PanelRange->ToFilled() : FLast.sTo);
}

void TForm1::ClearChannels() {
  PanelChannels->Clear();
  edtRowSpan->clear();
  PanelRange->Clear();
}

// The progress bar beside the status line while a worker runs (stats not
// null): the share of the input consumed, and the time left once it can be
// told. A worker's figures may be read only inside its answers, while it
// waits.
void TForm1::ShowProgress(const TPassStats* stats) {
  if (!stats) {
    Panel5->HideProgress();
    return;
  }
  const double share = ConsumedShare(stats->InputConsumed, stats->InputSize);
  Panel5->ShowProgress(share, SecondsLeft(share, static_cast<double>(FPassClock.elapsed()) / 1000.0));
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
    Panel5->SetText(OwnText(otDropRefused));
    return;
  }
  event->acceptProposedAction();
  StartScan(file.absoluteFilePath().toStdString());
}

// An error outside the worker's answers: into the status line, and into a
// message box when somebody can answer it.
void TForm1::ReportError(const std::string& sText) {
  Panel5->SetText(sText);
  if (!IsScreenless()) QelDlg.ShowErrMsg(sText);
}

// Beside the status line, which keeps the family's text: the cause of a
// failure (the file's path and the cause on hover), else a warning
// about an input that ended early (a few words; the offset, block and rows
// on hover). Hidden when there is neither.
void TForm1::ShowPassOutcome(uint32_t Index, const TPassStats& stats) {
  FProblemLines = PassProblemLines(kToolName, Index, stats, FJob.sInpFile);
  std::string sShort, sDetail, sFolder;
  QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
  if (!stats.sError.empty()) {
    sShort = stats.sError;
    sDetail = ToolLine(std::string(), stats.sErrorFile, stats.sError);
    icon = QStyle::SP_MessageBoxCritical;
  } else if (EndedEarly(stats.InputEnd)) {
    sShort = InputEndShort(stats);
    sDetail = ToolLine(std::string(), FJob.sInpFile, InputEndDetail(stats));
  } else if (!stats.ReplacedFiles.empty()) {
    sShort = OwnText(otShortReplaced);
    sDetail = ToolLine(std::string(), stats.OutFiles.front(), ReplacedFilesText(stats));
    if (!stats.OtherSeriesFiles.empty())
      sDetail += "\n" + ToolLine(std::string(), stats.OutFiles.front(), OtherSeriesText(stats));
  } else if (!stats.OtherSeriesFiles.empty()) {
    sShort = OwnText(otShortOtherSeries);
    sDetail = ToolLine(std::string(), stats.OutFiles.front(), OtherSeriesText(stats));
  } else if (Index == rcSplitDone && !stats.OutFiles.empty()) {
    // Which files the split wrote: the first and the last, their number;
    // every path on hover.
    const auto& files = stats.OutFiles;
    sShort = files.size() == 1 ? FormatOwnText(otFileWritten, {GetFileName(files.front())})
                               : FormatOwnText(otFilesWritten, {std::to_string(files.size()),
                                                                GetFileName(files.front()), GetFileName(files.back())});
    for (const std::string& f : files) sDetail += (sDetail.empty() ? "" : "\n") + f;
    icon = QStyle::SP_MessageBoxInformation;
    sFolder = QFileInfo(Q(files.front())).absolutePath().toStdString();  // a click opens it
  }
  if (sShort.empty()) Panel5->HideOutcome();
  else Panel5->ShowOutcome(icon, sShort, sDetail, sFolder);
}

const TChannelPicker& TForm1::Picker() const { return PanelChannels->Picker(); }

std::string TForm1::StatusText() const { return Panel5->Text(); }

bool TForm1::StatusShown() const { return Panel5->TextShown(); }

}  // namespace qel
