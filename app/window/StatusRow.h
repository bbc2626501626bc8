// TStatusRow: the window's status row (`Panel5`): the caption and the status
// line `Edit1`, which shows the family's texts, and beside it what the
// family's window lacks: the outcome of a pass that failed or whose input
// ended early (an icon and one short line, the details on hover), and the
// progress bar while a worker runs. Hidden, the outcome and the bar take no
// room: the row is as designed.
//
// A worker answers once per block, thousands of times a second; a repaint
// per answer would cost the pass as much time as its own work. So the texts
// and the progress are taken at once (Text() answers the last one) but
// reach the screen at most kRepaintPerSecond times a second, the last ones
// always: a timer shows what is left over, and Flush shows it at once (the
// window calls it at a pass's final answer).
//
// Thread affinity: GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QStyle>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

namespace qel {

class TStatusRow : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusRow(QWidget* parent);

  void LoadLanguageRes();
  // The caption before the status line (the window aligns the captions of its rows).
  QLabel* Caption() const { return Label1; }

  // Visible updates of the status line and the progress bar a second, at most.
  static constexpr int kRepaintPerSecond = 25;

  // The status line (UTF-8); at first "..". SetText shows it now;
  // SetPassText (a worker's answers) within 1/kRepaintPerSecond s.
  void SetText(const std::string& sText);
  void SetPassText(const std::string& sText);
  // Shows the last text and progress now.
  void Flush();
  std::string Text() const;
  // Whether the status line shows anything but its initial "..".
  bool TextShown() const;

  // The outcome beside the status line: sShort elided to the room the status
  // line leaves (at most 60 % of the row beside the caption), sDetail on hover.
  // With sFolder, sShort is a link: a click (or Enter on it) asks for the
  // folder to be opened (OpenFolderAsked).
  void ShowOutcome(QStyle::StandardPixmap icon, const std::string& sShort, const std::string& sDetail,
                   const std::string& sFolder = std::string());
  void HideOutcome();

  // The share of the input consumed (0..1) and, once it can be told, the
  // seconds left; shown like the status text.
  void ShowProgress(double share, std::optional<double> secondsLeft);
  void HideProgress();

 signals:
  // The outcome's link was followed: the folder (UTF-8) of the files written.
  void OpenFolderAsked(const std::string& sFolder);

 private:
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* lblOutcomeIcon = nullptr;
  QLabel* lblOutcome = nullptr;
  std::string FFolder;  // the outcome link's folder
  QWidget* PanelProgress = nullptr;
  QProgressBar* barProgress = nullptr;
  QTimer* FRepaintTimer = nullptr;  // single shot: shows what waits
  QElapsedTimer FLastShown;         // since the last visible update
  std::string FText;                // the status line's text, maybe not yet shown
  bool FTextWaits = false;
  // The progress taken last: the bar's steps and its text, built only when
  // the whole per cent or the whole seconds left change.
  int FProgressValue = -1;
  int FPercent = -1;
  int64_t FSecondsLeft = -2;  // -1: not told yet
  QString FProgressText;
  bool FProgressWaits = false;
  void Update();  // shows now, or arms the timer
};

}  // namespace qel
