#include "app/window/RangeRow.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <optional>

#include "app/window/WindowRows.h"
#include "engine/ChannelList.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "settings/OwnText.h"
#include "storage/RecordFormat.h"

namespace qel {
namespace {

// Seconds since 2000-01-01 in the date notation in force.
std::string SecondsText(double seconds) { return DateTimeToText(dkDateTime, kDateTimeOf2000 + seconds / 86400.0); }

}  // namespace

TRangeRow::TRangeRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelRange"));
  QHBoxLayout* row = RowLayout(this, kEditRowHeight);
  lblFrom = AddLabel(row, "lblFrom");
  edtFrom = AddEdit(row, "edtFrom");
  lblTo = AddLabel(row, "lblTo");
  edtTo = AddEdit(row, "edtTo");
  for (QLineEdit* e : {edtFrom, edtTo}) {
    connect(e, &QLineEdit::textEdited, e, [e] { e->setPalette(QPalette()); });  // a new try: no longer marked
  }
}

void TRangeRow::LoadLanguageRes() {
  lblFrom->setText(QString::fromStdString(OwnText(otRangeFrom)));
  lblTo->setText(QString::fromStdString(OwnText(otRangeTo)));
}

bool TRangeRow::Fill(const TChannelList& job) {
  bool bRows = false;
  for (int i = 0; i < job.Count() && !bRows; ++i) bRows = job.GetItem(i).Amount > 0;
  FFromFilled = bRows ? SecondsText(job.FirstTime) : std::string();
  FToFilled = bRows ? SecondsText(job.LastTime) : std::string();
  Show(FFromFilled, FToFilled);
  return bRows;
}

void TRangeRow::Clear() {
  edtFrom->clear();
  edtTo->clear();
}

void TRangeRow::SetRange(double fromSeconds, double toSeconds) {
  Show(SecondsText(fromSeconds), SecondsText(toSeconds));
}

void TRangeRow::Show(const std::string& sFrom, const std::string& sTo) {
  edtFrom->setText(QString::fromStdString(sFrom));
  edtTo->setText(QString::fromStdString(sTo));
  for (QLineEdit* e : {edtFrom, edtTo}) e->setPalette(QPalette());
}

bool TRangeRow::Read(TTimeRange& Range) {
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

}  // namespace qel
