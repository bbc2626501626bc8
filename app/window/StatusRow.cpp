/*
 * Holds the status row's two streams of updates, the line's text and the progress, as pending
 * values that Flush alone puts on the screen. Setters store the newest value and raise a waiting
 * flag; SetText then flushes at once, while SetPassText and ShowProgress go through Update, which
 * flushes or arms the single-shot timer. Both streams share one clock, so a flush caused by either
 * shows what waits of the other. The outcome icon and link bypass this and change immediately.
 */
#include "app/window/StatusRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/window/WindowRows.h"
#include "engine/Progress.h"
#include "notation/TimeText.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

// Also the mark TextShown compares against, so a status text equal to it counts as nothing shown.
constexpr const char* kStatusInitial = "..";
// Design sizes (WindowRows.h).
constexpr int kOutcomeIconSize = 16;   // the icon beside the status line
constexpr int kOutcomeMaxWidth = 420;  // its short line, elided beyond, and at most
constexpr int kOutcomeMaxShare = 60;   // this percentage of the row beside the caption
constexpr int kProgressWidth = 150;    // the progress bar
// Ten steps to a per cent, so the bar can move while its text stays the same.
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
  lblOutcome->setTextFormat(Qt::RichText);
  // The link's target in the markup is a fixed word; the folder is read from FFolder when the link
  // is followed, so it is the one of the latest ShowOutcome.
  connect(lblOutcome, &QLabel::linkActivated, this, [this] { emit OpenFolderAsked(FFolder); });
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
  FText = kStatusInitial;
  FRepaintTimer = new QTimer(this);
  FRepaintTimer->setSingleShot(true);
  connect(FRepaintTimer, &QTimer::timeout, this, &TStatusRow::Flush);
}

void TStatusRow::LoadLanguageRes() {
  Label1->setText(Q(LoadText(rsStatus)));
  Edit1->setToolTip(Q(OwnText(otTipStatus)));
  barProgress->setToolTip(Q(OwnText(otTipProgress)));
}

void TStatusRow::SetText(const std::string& sText) {
  FText = sText;
  FTextWaits = true;
  Flush();
}

void TStatusRow::SetPassText(const std::string& sText) {
  FText = sText;
  FTextWaits = true;
  Update();
}

// With 25 updates a second the interval is 40 ms: a call 15 ms after the last flush arms the timer
// for the remaining 25. While the timer runs, further calls only leave newer values in the fields,
// which Flush reads when it fires.
void TStatusRow::Update() {
  constexpr int kIntervalMs = 1000 / kRepaintPerSecond;
  if (!FLastShown.isValid() || FLastShown.elapsed() >= kIntervalMs) {
    Flush();
  } else if (!FRepaintTimer->isActive()) {
    FRepaintTimer->start(static_cast<int>(kIntervalMs - FLastShown.elapsed()));
  }
}

void TStatusRow::Flush() {
  // A direct flush makes a pending timer needless; the interval starts anew from here.
  FRepaintTimer->stop();
  FLastShown.start();
  if (FTextWaits) {
    FTextWaits = false;
    const QString text = Q(FText);
    Edit1->setText(text);
    // Setting the text leaves the cursor at its end, which would scroll a long text's beginning
    // out of sight.
    Edit1->setCursorPosition(0);
    // A text wider than the line is whole on hover.
    const bool bCut = Edit1->fontMetrics().horizontalAdvance(text) > Edit1->contentsRect().width() - 8;
    Edit1->setToolTip(bCut ? text : Q(OwnText(otTipStatus)));
  }
  if (FProgressWaits) {
    FProgressWaits = false;
    barProgress->setValue(FProgressValue);
    barProgress->setFormat(FProgressText);
    PanelProgress->show();
  }
}

std::string TStatusRow::Text() const { return FText; }

bool TStatusRow::TextShown() const { return FText != kStatusInitial; }

void TStatusRow::ShowOutcome(QStyle::StandardPixmap icon, const std::string& sShort, const std::string& sDetail,
                             const std::string& sFolder) {
  const int side = DesignPx(this, kOutcomeIconSize);
  // The room is the smaller of two limits: a row 600 wide with a caption of 100 gives 500 * 60 /
  // 100 = 300, while one 900 wide would give 480 and is held to the maximum of 420 (unscaled).
  lblOutcomeIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(side, side));
  // The status line keeps most of the row: a long cause is elided, whole on hover.
  const int room = std::min(DesignPx(this, kOutcomeMaxWidth), (width() - Label1->width()) * kOutcomeMaxShare / 100);
  lblOutcome->setMaximumWidth(room);
  // Elided before escaping, so the width is measured on the visible characters and no entity is
  // cut in half; escaped because the label reads rich text.
  const QString shown = lblOutcome->fontMetrics().elidedText(Q(sShort), Qt::ElideRight, room).toHtmlEscaped();
  FFolder = sFolder;
  lblOutcome->setText(sFolder.empty() ? shown : QStringLiteral("<a href=\"folder\">%1</a>").arg(shown));
  lblOutcome->setTextInteractionFlags(sFolder.empty() ? Qt::NoTextInteraction
                                                      : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  const QString detail = sFolder.empty() ? Q(sDetail) : Q(sDetail + "\n" + OwnText(otOpenFolderTip));
  lblOutcomeIcon->setToolTip(detail);
  lblOutcome->setToolTip(detail);
  lblOutcomeIcon->show();
  lblOutcome->show();
}

void TStatusRow::HideOutcome() {
  lblOutcomeIcon->hide();
  lblOutcome->hide();
}

void TStatusRow::ShowProgress(double share, std::optional<double> secondsLeft) {
  // Both cut off rather than round: a share of 0.4567 gives step 456 and 45 per cent, and the full
  // values appear only at a share of 1.
  const int value = static_cast<int>(share * kProgressSteps);
  const int percent = static_cast<int>(share * 100.0);
  const int64_t left = secondsLeft ? static_cast<int64_t>(std::llround(*secondsLeft)) : -1;
  const bool bHidden = PanelProgress->isHidden() && !FProgressWaits;
  if (value == FProgressValue && percent == FPercent && left == FSecondsLeft && !bHidden) return;
  if (percent != FPercent || left != FSecondsLeft) {
    const std::string sPercent = std::to_string(percent);
    FProgressText = left >= 0 ? Q(FormatOwnText(otTimeLeft, {sPercent, DurationText(static_cast<double>(left))}))
                              : Q(sPercent + " %");
  }
  FProgressValue = value;
  FPercent = percent;
  FSecondsLeft = left;
  FProgressWaits = true;
  Update();
}

void TStatusRow::HideProgress() {
  // Drops progress not yet shown, or a timer still armed would bring the bar back; a waiting text
  // stays due.
  FProgressWaits = false;
  FProgressValue = FPercent = -1;
  // Differs even from the -1 of an untold time, so the next ShowProgress builds its text afresh.
  FSecondsLeft = -2;
  PanelProgress->hide();
}

}  // namespace qel
