// TRangeRow: the window's time range row (`PanelRange`): the rows a split
// keeps, from `edtFrom` to `edtTo`. Empty until a scan fills in its first
// and its last row's time; a drag across the preview plot fills in its ends.
//
// A field left as the scan filled it, or empty, sets no end (so an untouched
// "to" keeps the last row). A field reads the date notation in force (with or
// without milliseconds), or the console tool's forms ("2024-03-05 14:07:09",
// "+15m" from the first row). A field that reads as neither is marked until
// it is edited again or filled anew.
//
// Thread affinity: GUI thread only.
#pragma once

#include <QWidget>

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
  // A range picked on the preview plot: seconds since 2000-01-01.
  void SetRange(double fromSeconds, double toSeconds);
  // The range the fields ask for; false, with the field marked and focused,
  // when a text reads as no time.
  bool Read(TTimeRange& Range);

 private:
  void Show(const std::string& sFrom, const std::string& sTo);  // the fields unmarked

  QLabel* lblFrom = nullptr;
  QLineEdit* edtFrom = nullptr;
  QLabel* lblTo = nullptr;
  QLineEdit* edtTo = nullptr;
  std::string FFromFilled, FToFilled;  // the fields as the scan filled them
};

}  // namespace qel
