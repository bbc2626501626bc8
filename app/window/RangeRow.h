// TRangeRow: the window's time range row (`PanelRange`): the rows a split
// keeps, from `edtFrom` to `edtTo`. Empty until a scan fills in its first
// and its last row's time; a drag across the preview plot fills in its ends.
//
// A field left as the scan filled it, or empty, sets no end (so an untouched
// "to" keeps the last row). A field reads the date notation in force (with or
// without milliseconds), or the console tool's forms ("2024-03-05 14:07:09",
// "+15m" from the first row). The fields are checked as they change: a text
// that reads as no time is marked, and so are both fields when the range
// they ask for holds no row of the scan (from at or after to, from after the
// last row, to at or before the first), and Problem() says why. Acceptable()
// tells the window whether Next may run.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace qel {

class TChannelList;
struct TTimeRange;

class TRangeRow : public QWidget {
  Q_OBJECT

 public:
  explicit TRangeRow(QWidget* parent);

  void LoadLanguageRes();
  // The caption before the fields (the window aligns the captions of its rows).
  QLabel* Caption() const { return lblFrom; }

  // The scan's first and last row's time in the date notation in force;
  // false, and both fields empty, when the scan met no row. Read the job
  // record only while no worker runs, or inside an answer.
  bool Fill(const TChannelList& job);
  void Clear();
  // The fields as Fill left them.
  const std::string& FromFilled() const { return FFromFilled; }
  const std::string& ToFilled() const { return FToFilled; }
  // A range picked on the preview plot: seconds since 2000-01-01. An end at
  // or beyond the last row gives the last row's time plus a millisecond (the
  // end is not included), one at or before the first row the first row's.
  void SetRange(double fromSeconds, double toSeconds);
  // Sets the fields' texts (a range carried over from an earlier split).
  void SetTexts(const std::string& sFrom, const std::string& sTo);
  // The fields' texts as they stand, trimmed.
  std::string FromText() const;
  std::string ToText() const;
  // The range the fields ask for; false, with the field marked and focused,
  // when a text reads as no time or the range is empty.
  bool Read(TTimeRange& Range);
  // Whether both fields read and the range is not empty (always true before
  // a scan filled the fields, when there is nothing to check against).
  bool Acceptable() const { return FAcceptable; }
  // Why the fields are not acceptable, in a line ("" when they are); the
  // marked field's tooltip says it too.
  const std::string& Problem() const { return FProblem; }

 signals:
  // The fields were checked anew: Acceptable() and the range as seconds
  // since 2000-01-01 (nothing for an end the fields leave open).
  void Checked(bool bAcceptable, std::optional<double> fromSeconds, std::optional<double> toSeconds);

 private:
  void Show(const std::string& sFrom, const std::string& sTo);
  void Check();  // marks the fields, sets FAcceptable, emits Checked
  // A field's end in ms since 2000-01-01: nothing for an open end; false
  // when the text reads as no time.
  bool End(const QLineEdit* edit, const std::string& sFilled, std::optional<int64_t>& ms) const;
  // Problem() for the fields as End read them.
  std::string ProblemText(bool bFrom, bool bTo, const std::optional<int64_t>& from,
                          const std::optional<int64_t>& to) const;

  QLabel* lblFrom = nullptr;
  QLineEdit* edtFrom = nullptr;
  QLabel* lblTo = nullptr;
  QLineEdit* edtTo = nullptr;
  std::string FFromFilled, FToFilled;  // the fields as the scan filled them
  bool FRows = false;                  // the scan found rows: the two below hold
  int64_t FFirstMs = 0, FLastMs = 0;   // the first and the last row, ms since 2000-01-01
  bool FAcceptable = true;
  std::string FProblem;
  QString FFromTip, FToTip;  // the fields' tooltips while they read
};

}  // namespace qel
