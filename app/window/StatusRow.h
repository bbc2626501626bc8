// TStatusRow: the window's status row (`Panel5`): the caption and the status
// line `Edit1`, which shows the family's texts, and beside it what the
// family's window lacks: the outcome of a pass that failed or whose input
// ended early (an icon and one short line, the details on hover), and the
// progress bar while a worker runs. Hidden, the outcome and the bar take no
// room: the row is as designed.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QStyle>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace qel {

class TStatusRow : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusRow(QWidget* parent);

  void LoadLanguageRes();
  // The caption before the status line (the window aligns the captions of its rows).
  QLabel* Caption() const { return Label1; }

  // The status line (UTF-8); at first "..".
  void SetText(const std::string& sText);
  std::string Text() const;
  // Whether the status line shows anything but its initial "..".
  bool TextShown() const;

  // The outcome beside the status line: sShort elided to the room the status
  // line leaves (at most half the row beside the caption), sDetail on hover.
  void ShowOutcome(QStyle::StandardPixmap icon, const std::string& sShort, const std::string& sDetail);
  void HideOutcome();

  // The share of the input consumed (0..1) and, once it can be told, the
  // seconds left.
  void ShowProgress(double share, std::optional<double> secondsLeft);
  void HideProgress();

 private:
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* lblOutcomeIcon = nullptr;
  QLabel* lblOutcome = nullptr;
  QWidget* PanelProgress = nullptr;
  QProgressBar* barProgress = nullptr;
};

}  // namespace qel
