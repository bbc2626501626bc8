#include "app/window/StatusRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

#include "app/window/WindowRows.h"
#include "engine/Progress.h"
#include "notation/TimeText.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

constexpr const char* kStatusInitial = "..";
// Design sizes (WindowRows.h).
constexpr int kOutcomeIconSize = 16;   // the icon beside the status line
constexpr int kOutcomeMaxWidth = 260;  // its short line, elided beyond, and at most
constexpr int kOutcomeMaxShare = 50;   // this percentage of the row beside the caption
constexpr int kProgressWidth = 150;    // the progress bar
constexpr int kProgressSteps = 1000;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TStatusRow::TStatusRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel5"));
  QHBoxLayout* row = RowLayout(this, kEditRowHeight);
  Label1 = AddLabel(row, "Label1");
  Edit1 = AddReadOnlyEdit(row, "Edit1", QPalette::Button);
  Edit1->setText(QString::fromLatin1(kStatusInitial));
  lblOutcomeIcon = AddLabel(row, "lblOutcomeIcon");
  lblOutcomeIcon->setFixedSize(DesignPx(this, kOutcomeIconSize), DesignPx(this, kOutcomeIconSize));
  lblOutcome = AddLabel(row, "lblOutcome");
  lblOutcome->setMaximumWidth(DesignPx(this, kOutcomeMaxWidth));
  HideOutcome();
  PanelProgress = Named(new QWidget(this), "PanelProgress");
  auto* bar = new QHBoxLayout(PanelProgress);
  bar->setContentsMargins(0, 0, 0, 0);
  barProgress = Named(new QProgressBar(PanelProgress), "barProgress");
  barProgress->setRange(0, kProgressSteps);
  barProgress->setFixedWidth(DesignPx(this, kProgressWidth));
  bar->addWidget(barProgress);
  PanelProgress->hide();
  row->addWidget(PanelProgress);
}

void TStatusRow::LoadLanguageRes() { Label1->setText(Q(LoadText(rsStatus))); }

void TStatusRow::SetText(const std::string& sText) { Edit1->setText(Q(sText)); }

std::string TStatusRow::Text() const { return Edit1->text().toStdString(); }

bool TStatusRow::TextShown() const { return Edit1->text() != QLatin1String(kStatusInitial); }

void TStatusRow::ShowOutcome(QStyle::StandardPixmap icon, const std::string& sShort, const std::string& sDetail) {
  const int side = DesignPx(this, kOutcomeIconSize);
  lblOutcomeIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(side, side));
  // The status line keeps most of the row: a long cause is elided, whole on hover.
  const int room = std::min(DesignPx(this, kOutcomeMaxWidth), (width() - Label1->width()) * kOutcomeMaxShare / 100);
  lblOutcome->setMaximumWidth(room);
  lblOutcome->setText(lblOutcome->fontMetrics().elidedText(Q(sShort), Qt::ElideRight, room));
  lblOutcomeIcon->setToolTip(Q(sDetail));
  lblOutcome->setToolTip(Q(sDetail));
  lblOutcomeIcon->show();
  lblOutcome->show();
}

void TStatusRow::HideOutcome() {
  lblOutcomeIcon->hide();
  lblOutcome->hide();
}

void TStatusRow::ShowProgress(double share, std::optional<double> secondsLeft) {
  barProgress->setValue(static_cast<int>(share * kProgressSteps));
  const std::string percent = std::to_string(static_cast<int>(share * 100.0));
  barProgress->setFormat(secondsLeft ? Q(FormatOwnText(otTimeLeft, {percent, DurationText(*secondsLeft)}))
                                     : Q(percent + " %"));
  PanelProgress->show();
}

void TStatusRow::HideProgress() { PanelProgress->hide(); }

}  // namespace qel
