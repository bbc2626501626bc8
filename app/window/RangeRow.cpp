/*
 * Keeps two text fields that give a half-open time range, from <= t < to, over the recording's
 * rows. Texts set by the program and edits by the user both end in one check, which turns each
 * field into milliseconds or an open end, marks wrong fields, builds their tooltips and emits the
 * result. The texts filled in from a scan are remembered, because a field still showing its filled
 * text counts as open. Reading the range for use repeats the check first.
 */
#include "app/window/RangeRow.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <cmath>

#include "app/window/WindowRows.h"
#include "engine/ChannelList.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "settings/OwnText.h"
#include "storage/RecordFormat.h"

namespace qel {
namespace {

// Seconds since 2000-01-01 in the date notation in force, with or without
// milliseconds.
std::string SecondsText(double seconds, bool bMs = false) {
  // The date value counts days, so seconds are divided by 86400: 43200 s adds 0.5, noon of the
  // first day.
  return DateTimeToText(bMs ? dkDateTimeMs : dkDateTime, kDateTimeOf2000 + seconds / 86400.0);
}

void Mark(QLineEdit* edit, bool bMarked) {
  QPalette palette;
  if (bMarked) palette.setColor(QPalette::Base, QColor(255, 200, 200));
  // An unmarked field gets a default palette, which drops the earlier colour; Read later tells a
  // marked field by this difference.
  edit->setPalette(palette);
}

}  // namespace

TRangeRow::TRangeRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelRange"));
  QHBoxLayout* row = RowLayout(this, kEditRowHeight);
  lblFrom = AddLabel(row, "lblFrom");
  edtFrom = AddEdit(row, "edtFrom");
  lblTo = AddLabel(row, "lblTo");
  edtTo = AddEdit(row, "edtTo");
  for (QLineEdit* e : {edtFrom, edtTo}) connect(e, &QLineEdit::textChanged, this, &TRangeRow::Check);
}

void TRangeRow::LoadLanguageRes() {
  lblFrom->setText(QString::fromStdString(OwnText(otRangeFrom)));
  lblTo->setText(QString::fromStdString(OwnText(otRangeTo)));
  // The forms a field takes: the notation in force, as the fields show it.
  const std::string sNow = DateTimeToText(dkDateTime, kDateTimeOf2000 + 8830.5);
  const QString tip = QString::fromStdString(FormatOwnText(otTimeForms, {sNow}));
  FFromTip = tip + QString::fromStdString("\n" + OwnText(otFromOpen));
  FToTip = tip + QString::fromStdString("\n" + OwnText(otToOpen));
  // Must come after both tips are built, since Check composes the tooltips from them.
  Check();  // the tooltips, and a problem in the language in force
  edtFrom->setPlaceholderText(QString::fromStdString(OwnText(otFromHint)));
  edtTo->setPlaceholderText(QString::fromStdString(OwnText(otToHint)));
}

bool TRangeRow::Fill(const TChannelList& job) {
  bool bRows = false;
  for (int i = 0; i < job.Count() && !bRows; ++i) bRows = job.GetItem(i).Amount > 0;
  FRows = bRows;
  FFirstMs = std::llround(job.FirstTime * 1000.0);
  FLastMs = std::llround(job.LastTime * 1000.0);
  FFromFilled = bRows ? SecondsText(job.FirstTime) : std::string();
  FToFilled = bRows ? SecondsText(job.LastTime) : std::string();
  // The row flag, limits and filled texts must be set before this, because Check compares the new
  // texts with them.
  Show(FFromFilled, FToFilled);
  return bRows;
}

void TRangeRow::Clear() {
  FRows = false;
  FFromFilled.clear();
  FToFilled.clear();
  Show(std::string(), std::string());
}

void TRangeRow::SetRange(double fromSeconds, double toSeconds) {
  const double first = static_cast<double>(FFirstMs) / 1000.0, last = static_cast<double>(FLastMs) / 1000.0;
  constexpr double kHalfMs = 0.0005;  // a plot's pixel maps back to its ms within this
  const std::string sFrom = FRows && fromSeconds <= first + kHalfMs ? FFromFilled : SecondsText(fromSeconds);
  // The end is exclusive, so reaching the last row needs one millisecond more: with the last row
  // at 8830.5 s, a drag to 8830.4996 s is within the half millisecond and gives the text for
  // 8830.501 s.
  const std::string sTo =
      FRows && toSeconds >= last - kHalfMs ? SecondsText(last + 0.001, true) : SecondsText(toSeconds);
  Show(sFrom, sTo);
}

void TRangeRow::SetTexts(const std::string& sFrom, const std::string& sTo) { Show(sFrom, sTo); }

std::string TRangeRow::FromText() const { return edtFrom->text().trimmed().toStdString(); }
std::string TRangeRow::ToText() const { return edtTo->text().trimmed().toStdString(); }

void TRangeRow::Show(const std::string& sFrom, const std::string& sTo) {
  {
    const QSignalBlocker quiet(edtFrom);  // one check for both
    edtFrom->setText(QString::fromStdString(sFrom));
  }
  edtTo->setText(QString::fromStdString(sTo));
  // Needed even after setText, which signals only when the text differs; the first field's change
  // was silenced and the limits may be new.
  Check();
}

// Returns false only for unreadable text. True with ms empty means an open end: the field is blank
// or still holds its filled text, whose notation has no milliseconds and so could miss the exact
// row time.
bool TRangeRow::End(const QLineEdit* edit, const std::string& sFilled, std::optional<int64_t>& ms) const {
  const std::string text = edit->text().trimmed().toStdString();
  ms.reset();
  if (text.empty() || text == sFilled) return true;
  const std::optional<TTimeBound> bound = ReadTimeBound(text);
  if (!bound) return false;
  ms = BoundTimeMs(*bound, FFirstMs);
  return true;
}

std::string TRangeRow::ProblemText(bool bFrom, bool bTo, const std::optional<int64_t>& from,
                                   const std::optional<int64_t>& to) const {
  const std::string sSample = DateTimeToText(dkDateTime, kDateTimeOf2000 + 8830.5);
  if (!bFrom) return FormatOwnText(otRangeNotATime, {OwnText(otRangeFrom), FromText(), sSample});
  if (!bTo) return FormatOwnText(otRangeNotATime, {OwnText(otRangeTo), ToText(), sSample});
  // Without rows there are no limits to compare with, so only unreadable text is a problem.
  if (!FRows) return std::string();
  const auto text = [](int64_t ms) { return SecondsText(static_cast<double>(ms) / 1000.0); };
  if (from && to && *from >= *to) return FormatOwnText(otRangeOrder, {FromText(), ToText()});
  if (from && *from > FLastMs) return FormatOwnText(otRangeAfterLast, {FromText(), text(FLastMs)});
  if (to && *to <= FFirstMs) return FormatOwnText(otRangeBeforeFirst, {ToText(), text(FFirstMs)});
  return std::string();
}

void TRangeRow::Check() {
  std::optional<int64_t> from, to;
  const bool bFrom = End(edtFrom, FFromFilled, from);
  const bool bTo = End(edtTo, FToFilled, to);
  // Empty: nothing lies in from <= t < to among the scan's rows.
  bool bEmpty = false;
  if (bFrom && bTo && FRows) {
    // An open end takes the row limit, with 1 ms added at the top to keep the last row in: for a
    // last row at 8830500, hi is 8830501, so from = 8830500 still passes and 8830501 is empty.
    const int64_t lo = from.value_or(FFirstMs), hi = to.value_or(FLastMs + 1);
    bEmpty = lo >= hi || lo > FLastMs || hi <= FFirstMs;
  }
  // In an empty range only an end that was typed is marked, not an open one.
  const bool bMarkFrom = !bFrom || (bEmpty && from);
  const bool bMarkTo = !bTo || (bEmpty && to);
  Mark(edtFrom, bMarkFrom);
  Mark(edtTo, bMarkTo);
  FAcceptable = bFrom && bTo && !bEmpty;
  FProblem = ProblemText(bFrom, bTo, from, to);
  edtFrom->setToolTip(bMarkFrom ? QString::fromStdString(FProblem + "\n\n") + FFromTip : FFromTip);
  edtTo->setToolTip(bMarkTo ? QString::fromStdString(FProblem + "\n\n") + FToTip : FToTip);
  const auto seconds = [](const std::optional<int64_t>& ms) -> std::optional<double> {
    if (!ms) return std::nullopt;
    return static_cast<double>(*ms) / 1000.0;
  };
  // An unreadable end is sent as no value, just like an open one; the first argument tells them
  // apart.
  emit Checked(FAcceptable, seconds(from), seconds(to));
}

// Hands over the bounds as parsed, not as milliseconds. An open end leaves its member of Range as
// the caller passed it, and a failed check leaves both untouched.
bool TRangeRow::Read(TTimeRange& Range) {
  Check();
  const auto read = [](QLineEdit* edit, const std::string& sFilled, std::optional<TTimeBound>& bound) {
    const std::string text = edit->text().trimmed().toStdString();
    if (text.empty() || text == sFilled) return true;
    bound = ReadTimeBound(text);
    return bound.has_value();
  };
  if (!FAcceptable || !read(edtFrom, FFromFilled, Range.from) || !read(edtTo, FToFilled, Range.to)) {
    // With both fields marked, the focus goes to the second.
    QLineEdit* wrong = edtTo->palette().color(QPalette::Base) != QPalette().color(QPalette::Base) ? edtTo : edtFrom;
    wrong->setFocus();
    return false;
  }
  return true;
}

}  // namespace qel
