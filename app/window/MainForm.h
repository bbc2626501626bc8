// TForm1: the program's only window.
//
// Two workflows. Interactive: Start chooses an input file and scans it in a
// worker; the scan's channels are listed, all ticked; Continue chooses the
// output file, copies the ticks and the row limit into the job record and
// splits in a worker. Unattended (2 or 3 command-line parameters: input,
// output, limit): a compact window that splits every channel at once and
// closes itself at the end.
//
// The window owns no file logic: it fills the job record (engine/ChannelList.h)
// while no worker runs, starts one TSplitterThread per operation and reacts to
// its answers, which run on the GUI thread while the worker waits. At most one
// worker uses the job record: Start and Continue do nothing while one runs.
//
// Ending while a worker runs: the destructor asks it to stop, closes the
// answer dispatcher (the worker's remaining answers are dropped, not served
// to a window that is going away) and waits for every worker thread. After
// that the job record may be freed. LastAnswer keeps the code of the last
// answer the window received.
//
// The channel list and its tools are a panel of their own (ChannelPanel.h);
// its model's picker holds the ticks, which Continue copies into the job
// record's bActive flags, the only copy a worker reads. The time range row
// (RangeRow.h) and the status row (StatusRow.h) are widgets of their own
// too; the other rows are built by the helpers of WindowRows.h.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QWidget>

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/ChannelPicker.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSpacerItem;
class QTimer;

namespace qel {

class TChannelPanel;
class TQtAnswerDispatcher;
class TRangeRow;
class TSplitterThread;
class TStatusRow;
class TValidateEditX;
struct TPassStats;
enum class TSplitMode : uint8_t;

// Code of the last answer any window received; 0 until one arrives. The
// program's exit code (an exit status keeps its low 8 bits only).
extern uint32_t LastAnswer;

// True on Qt's platforms without a screen (offscreen, minimal): nobody sees
// the window there, nor could answer a modal box.
bool IsScreenless();

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Chooses a file: sStart is the start value (last choice or the working
  // folder); true and sFile set when the user confirmed.
  using TFileChoice = std::function<bool(const std::string& sStart, std::string& sFile)>;

  // Params: the command-line parameters without the program itself, as
  // given (UTF-8 paths). With 2 or 3 of them the unattended split starts
  // during construction; its answers run once the event loop turns.
  explicit TForm1(std::vector<std::string> Params, QWidget* parent = nullptr);
  ~TForm1() override;

  // The dialogs of Start and Continue; by default the family's open and save
  // dialogs for record files. Replaceable (tests answer them).
  TFileChoice ChooseInputFile;
  TFileChoice ChooseOutputFile;
  // Opens a folder (UTF-8 path) in the desktop's file manager, when the files
  // a split wrote are clicked. Replaceable (tests see the folder asked for).
  std::function<void(const std::string& sFolder)> OpenFolder;

  bool Unattended() const { return FAutoExit > 0; }
  // The unattended parameters were refused (a limit that is no integer): no
  // worker started, the window closes at once with the reason in the status
  // line. The program then exits with 1.
  bool StartRejected() const { return FStartRejected; }
  // The status line's text (UTF-8).
  std::string StatusText() const;
  // Whether the status line shows anything but its initial "..".
  bool StatusShown() const;
  // After the last final answer: the lines an unattended run prints on
  // stderr (the cause of a failure, a warning about an input that ended
  // early), each ending in '\n'; "" when there is nothing to say.
  const std::string& ProblemLines() const { return FProblemLines; }
  // Which channels are ticked and which the filter shows (the list shows it).
  const TChannelPicker& Picker() const;
  // The job record; read it only while no worker runs, or inside an answer.
  const TChannelList& Job() const { return FJob; }
  // The interactive window's size and place between runs, and the last
  // split's selection: an INI file below the user's configuration folder
  // (XDG_CONFIG_HOME); the place written when the window closes, the
  // selection when a split completes. Unattended windows neither read nor
  // write it.
  static QString PlaceFile();
  // The line beside Next (UTF-8, as shown, without its markup): why Next is
  // off, else what the split will write; "" before a scan.
  std::string NextLine() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateChannelArea();
  void FormCreate(const std::vector<std::string>& Params);
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void btnStartClick();
  void StartScan(const std::string& sFile);
  void btnContinueClick();
  void btnExitClick();
  void ExitTimerTimer();
  void LoadLanguageRes();
  void ShowFullLayout(bool bFull);
  void OpenRoomy();
  void FitToScreen();
  void FillTimeRange();   // the range fields and the row span
  void ClearChannels();   // the list, the row span and the range fields
  void EnableContinue();  // and the line beside it
  std::string NextProblem() const;
  std::string EstimateText() const;
  int32_t LimitUsed() const;  // the field's limit, raised to the least as a split raises it
  void LimitEdited();
  void LoadLastSelection();
  void SaveLastSelection() const;
  std::vector<bool> LastSelectionTicks() const;
  void TakeLastSelection();
  void ShowProgress(const TPassStats* stats);
  void ThreadAnswer(uint32_t Index, const std::string& sText);
  void StartWorker(TSplitMode Mode);
  void ReportError(const std::string& sText);
  void ShowPassOutcome(uint32_t Index, const TPassStats& stats);
  int Px(int iDesign) const;  // a design size (120 dpi) on this screen

  QWidget* Panel1 = nullptr;  // button row
  QPushButton* btnStart = nullptr;
  QPushButton* btnExit = nullptr;
  QWidget* Panel6 = nullptr;  // channel area
  QWidget* Panel2 = nullptr;  // start-time row
  QLabel* Label4 = nullptr;
  QLineEdit* edtStartTime = nullptr;
  QLineEdit* edtRowSpan = nullptr;         // first and last row, duration
  TChannelPanel* PanelChannels = nullptr;  // filter row, ListView1, preview plot
  TRangeRow* PanelRange = nullptr;         // time range row: rows from .. to
  QWidget* Panel3 = nullptr;               // limit row
  QLabel* Label2 = nullptr;
  TValidateEditX* ValidateEditX1 = nullptr;
  QWidget* Panel4 = nullptr;  // continue row
  QPushButton* btnContinue = nullptr;
  QLabel* lblNext = nullptr;     // beside Next: why it is off, or the estimate; hidden ticked channels
  TStatusRow* Panel5 = nullptr;  // status row: Edit1, a pass's outcome, the progress bar
  QTimer* ExitTimer = nullptr;
  // Free space above and below the rows of the client area, and the space
  // below the last row that takes up a taller compact window.
  std::vector<QSpacerItem*> FRowSpacing;
  QSpacerItem* FTail = nullptr;

  int32_t FAutoExit = 0;  // 1 unattended, 0 interactive
  // The window's one job record, handed to each worker it starts (the
  // hand-over rule of engine/ChannelList.h); the destructor waits for the
  // worker before it goes.
  TChannelList FJob;
  TSplitterThread* FSplitterThread = nullptr;  // the running worker; not owned
  std::string FIn;                             // last input file, first the working folder
  std::string FOut;                            // last output file, first the working folder
  bool FShown = false;
  bool FStartRejected = false;
  TQtAnswerDispatcher* FDispatcher = nullptr;  // child; outlives every worker it served
  std::string FProblemLines;
  QElapsedTimer FPassClock;                    // since the running worker started
  bool FChannelsShown = false;                 // a completed scan's channels are listed (Next may run)
  int64_t FScanRows = 0;                       // rows the last scan read
  bool FLimitOk = true;                        // the limit field holds a whole number
  std::string FNextLine;                       // the line beside Next, without markup
  std::optional<double> FRangeFrom, FRangeTo;  // the range row's ends, seconds since 2000-01-01
  // A split's selection, offered again after the next scans (the family's
  // window clears the list after every split): the ticked channels by module
  // and sensor, and the range's ends as typed ("" for an end left open).
  struct TLastSelection {
    std::vector<std::pair<std::string, std::string>> channels;
    std::string sFrom, sTo;
  };
  TLastSelection FSplitting;  // of the split that runs
  TLastSelection FLast;       // of the last split that completed
};

}  // namespace qel
