/*
 * Shows the modal file, folder, colour and message dialogs of the program through the methods of
 * TQelDlg. The file wrappers supply a filter and an extension and end in OpenFile or SaveFile,
 * which set up a TFileDialog with Prepare and run it; the folder calls end in BrowseFolder, and
 * the message calls in ShowMsgBox with a TMessageForm. Each of these stores the mouse position
 * first and puts it back on leaving. The position is a single member, so one such call must not
 * run inside another.
 */
#include "ui/widgets/QelDlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Files.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/SettingsRecord.h"
#include "util/FileUtils.h"

namespace qel {

TQelDlg QelDlg;

namespace {

// Both directions take std::string as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Options every family wrapper passes, and the fixed set of every save dialog.
constexpr TOpenOptions kOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing};
// CreateQtpFile passes these to OpenFile, where the absence of ofFileMustExist lets the user enter
// a name that does not exist yet.
constexpr TOpenOptions kWrapperSaveOptions{ofHideReadOnly, ofPathMustExist, ofEnableSizing};
// SaveFile uses this set whatever its caller passes, so Qt's question before replacing a file is
// on in every save dialog.
constexpr TOpenOptions kSaveDialogOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing};

std::string RecordLabel() { return LoadText(rsQelFile); }
std::string TemplateLabel() { return LoadText(rsQelTemplate); }
// Builds one label and pattern pair: Pair("CSV", ".csv") gives "CSV (*.csv)|*.csv". The extension
// has to include its dot.
std::string Pair(const std::string& sLabel, const std::string& sExt) { return sLabel + " (*" + sExt + ")|*" + sExt; }
// The registered extension comes first because Prepare selects the first pair. Both pairs share
// one label and differ only in the pattern shown.
std::string RecordFilter(bool showQShock) {
  std::string s = Pair(RecordLabel(), RegSettings.sRegFileExt);
  if (showQShock) {
    s += '|';
    s += Pair(RecordLabel(), ".qshock");
  }
  return s;
}

// Qt's file dialog with the checks the family's options ask for, which Qt's
// own dialog does not make.
class TFileDialog : public QFileDialog {
 public:
  TFileDialog(QWidget* parent, TOpenOptions oOptions) : QFileDialog(parent), FOptions(oOptions) {
    setObjectName(QStringLiteral("QelFileDlg"));
    // Qt's own widget dialog is needed because BrowseFolder finds parts of it by object name, and
    // a platform dialog has no such child widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setOption(QFileDialog::DontConfirmOverwrite, !oOptions.Contains(ofOverwritePrompt));
    setSizeGripEnabled(oOptions.Contains(ofEnableSizing));
  }

  // Only this folder and the folders below it can be chosen or entered.
  void RestrictTo(const QString& sRoot) {
    // Made absolute and clean, the same form InsideRoot gives the paths it compares. An empty
    // FRoot means no restriction.
    FRoot = QDir::cleanPath(QFileInfo(sRoot).absoluteFilePath());
    setSidebarUrls({QUrl::fromLocalFile(FRoot)});
    // Catches navigation: entering a folder outside the root leads back to the root. Names typed
    // into the edit are checked in accept.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& sDir) {
      if (!InsideRoot(sDir)) setDirectory(FRoot);
    });
  }
  void CenterOnScreen() { FCenterOnScreen = true; }
  void AskAlsoFor(TFilesBeside beside) { FBeside = std::move(beside); }

  // Runs the checks in order: folder exists, path inside the root, question about files beside the
  // chosen one. Returning early keeps the dialog open so the user can correct the choice; only
  // QFileDialog::accept can close it, after its own checks.
  void accept() override {
    const QStringList files = selectedFiles();
    if (FOptions.Contains(ofPathMustExist)) {
      for (const QString& f : files) {
        // Tests the folder that holds the file, not the file itself, so a new name in an existing
        // folder passes.
        if (!QFileInfo(QFileInfo(f).absolutePath()).isDir()) {
          QMessageBox::warning(this, windowTitle(),
                               QCoreApplication::translate("QFileDialog",
                                                           "%1\nDirectory not found.\nPlease verify the "
                                                           "correct directory name was given.")
                                   .arg(QFileInfo(f).absolutePath()));
          return;
        }
      }
    }
    if (!FRoot.isEmpty()) {
      for (const QString& f : files) {
        if (!InsideRoot(f)) return;
      }
    }
    // FBeside may be an empty function; then only Qt's own question about replacing a file is
    // asked.
    if (FBeside && acceptMode() == QFileDialog::AcceptSave && files.size() == 1) {
      const std::vector<std::string> beside = FBeside(S(files.first()));
      if (!beside.empty()) {
        // One question for the name and the files beside it, in place of Qt's.
        std::string names;
        // Lists at most five names; beyond that the total follows. With 7 files the text ends in
        // ", … (7)" after the fifth name.
        for (size_t i = 0; i < beside.size() && i < 5; ++i) names += (i == 0 ? "" : ", ") + GetFileName(beside[i]);
        if (beside.size() > 5) names += ", … (" + std::to_string(beside.size()) + ")";
        const QString question = Q(FormatOwnText(otSeriesReplaceAsk, {GetFileName(S(files.first())), names}));
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
            QMessageBox::Yes) {
          return;
        }
        // Qt's question is switched off for this one call, since the user has just agreed. The
        // setting is put back afterwards because the base accept can return with the dialog still
        // open, and the next attempt must ask again.
        const bool bAsking = !testOption(QFileDialog::DontConfirmOverwrite);
        setOption(QFileDialog::DontConfirmOverwrite, true);
        QFileDialog::accept();
        setOption(QFileDialog::DontConfirmOverwrite, !bAsking);
        return;
      }
    }
    QFileDialog::accept();
  }

 protected:
  void showEvent(QShowEvent* e) override {
    QFileDialog::showEvent(e);
    // Only after the base class has handled the event does the dialog have its final size to be
    // fixed at.
    if (!FOptions.Contains(ofEnableSizing)) setFixedSize(size());
    if (FCenterOnScreen && screen() != nullptr) {
      // Uses the whole screen including its offset: a frame 800 wide on a screen 1920 wide that
      // starts at x = 1920 goes to 1920 + 560 = 2480.
      const QRect s = screen()->geometry();
      const QRect f = frameGeometry();
      move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
    }
  }

 private:
  bool InsideRoot(const QString& sPath) const {
    const QString p = QDir::cleanPath(QFileInfo(sPath).absoluteFilePath());
    if (p == FRoot) return true;
    // The slash at the end keeps siblings out: with the root /a/b, the path /a/bc must not match.
    // A root such as "/" already ends in one and gets no second.
    const QString prefix = FRoot.endsWith(u'/') ? FRoot : FRoot + u'/';
    return p.startsWith(prefix);
  }

  TOpenOptions FOptions;
  TFilesBeside FBeside;
  QString FRoot;
  bool FCenterOnScreen = false;
};

// Applies the common settings of the file dialogs: filter (first pair
// selected), default extension, initial folder, file mode by options.
void Prepare(TFileDialog& dlg, const std::string& sTitle, const std::string& sPath, const std::string& sDefExt,
             const std::string& sFilter, TOpenOptions oOptions) {
  if (!sTitle.empty()) dlg.setWindowTitle(Q(sTitle));
  // Qt adds this extension to a name typed without one.
  dlg.setDefaultSuffix(Q(GetFileExtNoDot(sDefExt)));
  QStringList filters;
  for (const std::string& f : FilterToNameFilters(sFilter)) filters << Q(f);
  if (!filters.isEmpty()) {
    // With an empty filter Qt's default filter stays, and the dialog shows all files.
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.first());
  }
  dlg.setDirectory(Q(GetFileDir(sPath)));
  if (oOptions.Contains(ofAllowMultiSelect)) {
    // This mode also demands existing files, so ofFileMustExist makes no difference once several
    // files can be chosen.
    dlg.setFileMode(QFileDialog::ExistingFiles);
  } else {
    // ExistingFile makes Qt refuse a name that does not exist; AnyFile accepts it, as saving and
    // creating need.
    dlg.setFileMode(oOptions.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
}

// --- Message box

struct TButtonInfo {
  const char* sName;  // the button's internal name (object name)
  uint32_t iText;     // caption text, 0 for the fixed caption of mbClose
  int iResult;
};
// Indexed by the value of TMsgDlgBtn, so the entries must stay in the order of that enumeration. A
// button added there needs its entry at the same position here.
constexpr std::array<TButtonInfo, 12> kButtons{{
    {"Yes", tkMsgYes, mrYes},
    {"No", tkMsgNo, mrNo},
    {"OK", tkMsgOK, mrOk},
    {"Cancel", tkMsgCancel, mrCancel},
    {"Abort", tkMsgAbort, mrAbort},
    {"Retry", tkMsgRetry, mrRetry},
    {"Ignore", tkMsgIgnore, mrIgnore},
    {"All", tkMsgAll, mrAll},
    {"NoToAll", tkMsgNoToAll, mrNoToAll},
    {"YesToAll", tkMsgYesToAll, mrYesToAll},
    {"Help", tkMsgHelp, mrNone},
    {"Close", 0, mrClose},
}};
constexpr const char* kCloseCaption = "S&chließen";  // not translated

// A message box with a fixed set of buttons. exec returns the iResult of the button clicked, or
// mrCancel when the window is closed.
class TMessageForm : public QDialog {
 public:
  TMessageForm(QWidget* parent, const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
               TMsgDlgBtn DefaultButton)
      : QDialog(parent) {
    setObjectName(QStringLiteral("QelMsgDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // SP_CustomBase stands for no icon here; mtCustom leaves it unchanged and so gets no image.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (DlgType) {
      case mtWarning:
        setWindowTitle(Q(LoadText(tkMsgWarning)));
        icon = QStyle::SP_MessageBoxWarning;
        break;
      case mtError:
        setWindowTitle(Q(LoadText(tkMsgError)));
        icon = QStyle::SP_MessageBoxCritical;
        break;
      case mtInformation:
        setWindowTitle(Q(LoadText(tkMsgInformation)));
        icon = QStyle::SP_MessageBoxInformation;
        break;
      case mtConfirmation:
        setWindowTitle(Q(LoadText(tkMsgConfirm)));
        icon = QStyle::SP_MessageBoxQuestion;
        break;
      case mtCustom: setWindowTitle(QGuiApplication::applicationDisplayName()); break;
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    if (icon != QStyle::SP_CustomBase) {
      auto* image = new QLabel(this);
      image->setObjectName(QStringLiteral("Image"));
      const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
      image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
      image->setAlignment(Qt::AlignTop);
      row->addWidget(image);
    }
    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("Message"));
    message->setTextFormat(Qt::PlainText);  // a file name must never be taken as markup
    message->setText(Q(Msg));
    // Lines up to about 60 characters stay whole; longer ones wrap at that width.
    const QFontMetrics metrics(message->font());
    // With an average character width of 7 pixels the limit is 420: a message whose longest line
    // takes 400 stays as it is, one with a line of 500 is wrapped.
    const int maxWidth = metrics.averageCharWidth() * 60;
    int widest = 0;
    for (const QString& line : Q(Msg).split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest > maxWidth) {
      message->setWordWrap(true);
      message->setMinimumWidth(maxWidth);
    }
    row->addWidget(message, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    // Goes through the table and not the set, so buttons appear in table order however the caller
    // listed them.
    for (size_t i = 0; i < kButtons.size(); ++i) {
      const TMsgDlgBtn b = static_cast<TMsgDlgBtn>(i);
      if (!Buttons.Contains(b)) continue;
      const TButtonInfo& info = kButtons[i];
      auto* button =
          new QPushButton(info.iText != 0 ? Q(LoadText(info.iText)) : QString::fromUtf8(kCloseCaption), this);
      button->setObjectName(QString::fromLatin1(info.sName));
      // Lets Enter press the button that has the focus.
      button->setAutoDefault(true);
      buttonRow->addWidget(button);
      FButtons[i] = button;
      if (b == mbHelp) continue;  // this platform has no help file; Help keeps the box open
      const int iResult = info.iResult;
      connect(button, &QPushButton::clicked, this, [this, iResult] { done(iResult); });
    }
    buttonRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttonRow);
    // The window takes the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Escape clicks the first of Cancel, No and OK that is present: in a Yes/No box it answers No.
    // If none of them exists, FEscape stays null and Escape does nothing.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK}) {
      if (FButtons[b] != nullptr) {
        FEscape = FButtons[b];
        break;
      }
    }
    // First choice of focus, which stands only if DefaultButton is not among the buttons;
    // otherwise the loop below moves it.
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry}) {
      if (FButtons[b] != nullptr) {
        FButtons[b]->setFocus();
        break;
      }
    }
    for (QPushButton* button : FButtons) {
      if (button == nullptr) continue;
      // With Yes and No shown and mbNo as default, the focus set on Yes above moves to No, and
      // Enter then answers No.
      const bool bDefault = button->objectName() == QLatin1String(kButtons[DefaultButton].sName);
      button->setDefault(bDefault);
      if (bDefault) button->setFocus();
    }
  }

  // Closing the window counts as Cancel, whatever the buttons.
  void reject() override { done(mrCancel); }

 protected:
  // Takes plain Escape before QDialog sees it, since QDialog would call reject and return mrCancel
  // even from a box without a Cancel button.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
      if (FEscape != nullptr) FEscape->click();
      e->accept();
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  // Indexed like kButtons, with null for each button not shown. The buttons are children of the
  // dialog, which deletes them.
  std::array<QPushButton*, kButtons.size()> FButtons{};
  QPushButton* FEscape = nullptr;
};

}  // namespace

// Turns "label|pattern|label|pattern" into Qt's name filters: "Pics (*.bmp;*.jpg)|*.bmp;*.jpg"
// becomes "Pics (*.bmp *.jpg)". An empty text gives an empty list.
std::vector<std::string> FilterToNameFilters(const std::string& sFilter) {
  std::vector<std::string> parts;
  if (sFilter.empty()) return {};
  size_t start = 0;
  for (;;) {
    const size_t bar = sFilter.find('|', start);
    parts.push_back(sFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::string> result;
  // Takes the parts two by two; a last label without a pattern is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string sLabel = parts[i];
    const std::string& sPattern = parts[i + 1];
    std::string sQtPattern = sPattern;
    for (char& c : sQtPattern) {
      if (c == ';') c = ' ';
    }
    // A label that shows its own patterns keeps them, in Qt's spelling.
    for (const std::string& sShown : {"(" + sPattern + ")", "(" + sQtPattern + ")"}) {
      if (sLabel.size() >= sShown.size() && sLabel.compare(sLabel.size() - sShown.size(), sShown.size(), sShown) == 0) {
        // Without this the patterns would show twice, as in "CSV (*.csv) (*.csv)". The spaces left
        // before the bracket go too, as one is added again below.
        sLabel.erase(sLabel.size() - sShown.size());
        while (!sLabel.empty() && sLabel.back() == ' ') sLabel.pop_back();
        break;
      }
    }
    result.push_back(sLabel + " (" + sQtPattern + ")");
  }
  return result;
}

void TQelDlg::SetMainWindow(QWidget* Window) { FMainWindow = Window; }

// The main window, once set, owns every dialog. Before that it is the active window, which may be
// null; the dialog then has no parent.
QWidget* TQelDlg::OwnerWindow() const {
  if (FMainWindow != nullptr) return FMainWindow;
  return QApplication::activeWindow();
}

void TQelDlg::StoreMousePos() { MousePos = QCursor::pos(); }
void TQelDlg::RestoreMousePos() { QCursor::setPos(MousePos); }

namespace {
// Runs a function when the scope is left, on every way out.
template <typename F>
class TOnExit {
 public:
  explicit TOnExit(F f) : FFunc(std::move(f)) {}
  ~TOnExit() { FFunc(); }
  // Not copyable, because a copy would run the function a second time.
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  F FFunc;
};
}  // namespace

bool TQelDlg::OpenFile(const std::string& sTitle, const std::string& sInDir, const std::string& sDefExt,
                       const std::string& sFilter, TOpenOptions oOptions, std::string& sFile) {
  StoreMousePos();
  // Declared before the dialog, so it is destroyed after it: the mouse goes back once the dialog
  // is gone, on every return and on an exception. The other dialog calls keep the same order.
  const TOnExit restore([this] { RestoreMousePos(); });
  TFileDialog dlg(OwnerWindow(), oOptions);
  Prepare(dlg, sTitle, sInDir, sDefExt, sFilter, oOptions);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  const bool bOk = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  // Cancelling empties sFile, so an earlier value of the caller is not kept.
  sFile = bOk ? S(dlg.selectedFiles().first()) : std::string();
  return bOk;
}

// Common path of the save wrappers. Returns true with the chosen path in sFile. The beside
// function, if set, names further files that saving would replace, and the dialog then asks about
// all of them at once.
bool TQelDlg::SaveFile(const std::string& sTitle, const std::string& sInFile, const std::string& sDefExt,
                       const std::string& sFilter, TOpenOptions /*oOptions*/, bool bOnlyDir, std::string& sFile,
                       const TFilesBeside& beside) {
  StoreMousePos();
  const TOnExit restore([this] { RestoreMousePos(); });
  TFileDialog dlg(OwnerWindow(), kSaveDialogOptions);
  dlg.AskAlsoFor(beside);
  Prepare(dlg, sTitle, sInFile, sDefExt, sFilter, kSaveDialogOptions);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // With several kinds to choose from, a name typed without an extension gets
  // the one of the kind chosen ("CSV (*.csv)" -> ".csv").
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& filter) {
    const qsizetype at = filter.lastIndexOf(QStringLiteral("*."));
    // Takes the last pattern of the filter: "(*.a *.b)" sets "b". A filter without "*." leaves the
    // suffix as it was.
    if (at >= 0) dlg.setDefaultSuffix(filter.mid(at + 2).remove(QLatin1Char(')')).section(QLatin1Char(' '), 0, 0));
  });
  std::string sName;
  if (!bOnlyDir) {
    sName = GetFileName(sInFile);
    // A name that is nothing but an extension is no useful suggestion, so the name field starts
    // empty.
    if (sName == GetFileExt(sInFile)) sName.clear();
  }
  if (!sName.empty()) dlg.selectFile(Q(sName));
  const bool bOk = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  // On cancel sFile gets the suggested name, or an empty text if there was none; callers have to
  // go by the return value.
  sFile = bOk ? S(dlg.selectedFiles().first()) : sName;
  return bOk;
}

bool TQelDlg::OpenQelFile(const std::string& sInDir, std::string& sOutFile, bool showQShock) {
  return OpenFile("", sInDir, RegSettings.sRegFileExt, RecordFilter(showQShock), kOpenOptions, sOutFile);
}

bool TQelDlg::OpenQtpFile(const std::string& sInDir, std::string& sOutFile) {
  const std::string& ext = RegSettings.sRegTemplateExt;
  return OpenFile("", sInDir, ext, Pair(TemplateLabel(), ext), kOpenOptions, sOutFile);
}

// Lets the user pick an existing template or enter a new name, and makes sure that the file exists
// before returning true. A cancelled dialog returns false with no message, a file that cannot be
// created returns false after an error box.
bool TQelDlg::CreateQtpFile(const std::string& sInDir, std::string& sOutFile) {
  const std::string& ext = RegSettings.sRegTemplateExt;
  if (!OpenFile("", sInDir, ext, Pair(TemplateLabel(), ext), kWrapperSaveOptions, sOutFile)) return false;
  // Created only when missing, in one step: an existing file (or a link of
  // that name) is never truncated or followed.
  os::TFileHandle file = os::kNoFile;
  const int err = os::CreateNewFile(sOutFile, file);
  if (err == 0) {
    // Only the existence of the file matters here, so the handle is closed at once and the caller
    // gets just the path.
    os::CloseFile(file);
    return true;
  }
  // Picking a file that is already there is a normal choice and counts as success.
  if (os::IsAlreadyThere(err)) return true;
  ShowErrMsg(FormatText(rsCannotOpenFile, sOutFile));
  return false;
}

// Appends the chosen files to sOutFile without clearing it, so entries already in the list stay.
// On cancel the list is unchanged.
bool TQelDlg::OpenMultipleQelFile(const std::string& sInDir, std::vector<std::string>& sOutFile, bool showQShock) {
  StoreMousePos();
  const TOnExit restore([this] { RestoreMousePos(); });
  const TOpenOptions options{ofHideReadOnly, ofAllowMultiSelect, ofPathMustExist, ofFileMustExist, ofEnableSizing};
  TFileDialog dlg(OwnerWindow(), options);
  Prepare(dlg, "", sInDir, RegSettings.sRegFileExt, RecordFilter(showQShock), options);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  if (dlg.exec() != QDialog::Accepted) return false;
  const QStringList files = dlg.selectedFiles();
  for (const QString& f : files) sOutFile.push_back(S(f));
  return !files.isEmpty();
}

bool TQelDlg::SaveQelFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  const std::string& ext = RegSettings.sRegFileExt;
  return SaveFile("", sInFile, ext, Pair(RecordLabel(), ext), kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveQelOrCsvFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile,
                               const TFilesBeside& beside) {
  const std::string& ext = RegSettings.sRegFileExt;
  // The joined filter offers two kinds of file, the record first and therefore preselected.
  // Choosing CSV changes the default extension through the filterSelected handler in SaveFile.
  return SaveFile("", sInFile, ext, Pair(RecordLabel(), ext) + "|" + Pair("CSV", ".csv"), kWrapperSaveOptions, bOnlyDir,
                  sOutFile, beside);
}

bool TQelDlg::SaveQShockFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  return SaveFile("", sInFile, ".qshock", Pair(RecordLabel(), ".qshock"), kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveQtpFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  const std::string& ext = RegSettings.sRegTemplateExt;
  return SaveFile("", sInFile, ext, Pair(TemplateLabel(), ext), kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveMatlabFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  return SaveFile("", sInFile, ".mat", "MATLAB (*.mat)|*.mat", kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveBinaryFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  return SaveFile("", sInFile, ".bin", "QEL Binary file (*.bin)|*.bin", kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveBmpFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  return SaveFile("", sInFile, ".bmp", "Bitmap (*.bmp)|*.bmp", kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveJpgFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  return SaveFile("", sInFile, ".jpg", "JEPG (*.jpg)|*.jpg", kWrapperSaveOptions, bOnlyDir, sOutFile);
}

bool TQelDlg::SaveCsvFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
  return SaveFile("", sInFile, ".csv", "Text (*.csv)|*.csv", kWrapperSaveOptions, bOnlyDir, sOutFile);
}

// Common path of the folder dialogs. A non-empty sRoot confines the choice to that folder and
// those below it. sOut is cleared first, so it is empty whenever the result is false.
bool TQelDlg::BrowseFolder(const std::string& sCaption, const std::string& sRoot, const std::string& sIn,
                           std::string& sOut, bool EditBox, bool ShowFiles, bool AllowCreateDirs) {
  StoreMousePos();
  const TOnExit restore([this] { RestoreMousePos(); });
  sOut.clear();
  // Leaves out ofPathMustExist, so the check in TFileDialog::accept for the folder above the
  // choice is not made.
  TFileDialog dlg(OwnerWindow(), TOpenOptions{ofEnableSizing});
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, !ShowFiles);
  dlg.setOption(QFileDialog::ReadOnly, !AllowCreateDirs);  // no new folders
  if (!sCaption.empty()) dlg.setWindowTitle(Q(sCaption));
  if (!sIn.empty()) dlg.setDirectory(Q(sIn));
  if (!sRoot.empty()) dlg.RestrictTo(Q(sRoot));
  dlg.CenterOnScreen();
  if (!EditBox) {
    // These are object names inside Qt's own dialog. If one is not found, that part simply stays
    // visible.
    for (const char* name : {"fileNameEdit", "fileNameLabel"}) {
      if (QWidget* w = dlg.findChild<QWidget*>(QLatin1String(name))) w->hide();
    }
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  // The result carries a path delimiter at its end, so callers can append a file name directly.
  sOut = AddPathDelim(S(dlg.selectedFiles().first()));
  return true;
}

bool TQelDlg::SelectDirectory(const std::string& /*sTitle*/, const std::string& Caption, const std::string& /*Root*/,
                              const std::string& sIn, std::string& sOut, bool EditBox, bool ShowFiles,
                              bool AllowCreateDirs) {
  // The same folder is both start and root, so the user can go down from sIn but not above it. If
  // it is empty, BrowseFolder sets neither.
  const std::string sStart = RemovePathDelim(sIn);
  return BrowseFolder(Caption, sStart, sStart, sOut, EditBox, ShowFiles, AllowCreateDirs);
}

// Free choice starting at sIn: no root, no name field, and no new folders.
bool TQelDlg::SelectDir(const std::string& sIn, std::string& sOut) {
  return BrowseFolder("", "", RemovePathDelim(sIn), sOut, false, false, false);
}

// Unlike the overload without a caption, this one stays within sIn and lets the user create
// folders.
bool TQelDlg::SelectDir(const std::string& sCaption, const std::string& sIn, std::string& sOut) {
  return SelectDirectory("Verzeichnis wählen", sCaption, "", sIn, sOut, false, false, true);
}

bool TQelDlg::SelectColor(TColor InColor, TColor& OutColor) {
  StoreMousePos();
  const TOnExit restore([this] { RestoreMousePos(); });
  // Takes the channels out of 0x00BBGGRR: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  const QColor in(static_cast<int>(InColor & 0xFF), static_cast<int>((InColor >> 8) & 0xFF),
                  static_cast<int>((InColor >> 16) & 0xFF));
  // Qt shares the custom colours between all its colour dialogs, so they are set again on each
  // call: the current colour first, white in the rest.
  QColorDialog::setCustomColor(0, in);
  for (int i = 1; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
  QColorDialog dlg(in, OwnerWindow());
  dlg.setObjectName(QStringLiteral("QelColorDlg"));
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  dlg.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  const bool bOk = dlg.exec() == QDialog::Accepted;
  if (bOk) {
    const QColor c = dlg.selectedColor();
    // The reverse of the unpacking above; the top byte stays zero, and any alpha value is dropped.
    OutColor = static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
  } else {
    // OutColor is set on cancel too, so a caller can use it without looking at the result.
    OutColor = InColor;
  }
  return bOk;
}

// Blocks until the box is closed and returns the mr value of the button. Closing the window gives
// mrCancel even if no Cancel button was offered, so callers with Yes and No have to expect a third
// result.
int TQelDlg::ShowMsgBox(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton) {
  StoreMousePos();
  const TOnExit restore([this] { RestoreMousePos(); });
  TMessageForm form(OwnerWindow(), Msg, DlgType, Buttons, DefaultButton);
  return form.exec();
}

// With OK as the only button there is nothing to decide, so the result is dropped.
void TQelDlg::ShowMsg(const std::string& Msg, TMsgDlgType DlgType) { ShowMsgBox(Msg, DlgType, {mbOK}, mbOK); }

void TQelDlg::ShowErrMsg(const std::string& Msg) { ShowMsg(Msg, mtError); }

}  // namespace qel
