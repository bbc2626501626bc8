// The family's file, folder and colour dialogs and its message boxes.
//
// Everything that asks the user something through a standard dialog goes
// through the one object QelDlg. Every operation creates its dialog, shows it
// modally (exec), and destroys it before it returns; nothing is remembered
// between calls, so callers pass the last chosen name back in. Each operation
// puts the mouse cursor back where it stood when the operation began.
//
// Texts and paths are UTF-8 at this interface. Operations that choose a file
// return true when the user confirmed and deliver the choice in their out
// argument.
//
// Thread affinity: the user-interface thread only (they run modal loops);
// a QApplication must exist.
//
// Dialog parent: the window registered with SetMainWindow, else the active
// window, else none. Widgets that tests drive carry object names: message
// boxes "QelMsgDlg" with the buttons named "Yes", "No", "OK", ...; file and
// folder dialogs "QelFileDlg" (Qt's own, non-native); colour "QelColorDlg".
#pragma once

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/widgets/Color.h"

class QWidget;

namespace qel {

// A small set of enumerators (values 0..31), passed by value.
template <typename E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TEnumSet& operator+=(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TEnumSet& operator-=(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  static constexpr uint32_t Bit(E e) { return uint32_t{1} << static_cast<unsigned>(e); }
  uint32_t FBits = 0;
};

enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn : int {
  mbYes = 0,
  mbNo = 1,
  mbOK = 2,
  mbCancel = 3,
  mbAbort = 4,
  mbRetry = 5,
  mbIgnore = 6,
  mbAll = 7,
  mbNoToAll = 8,
  mbYesToAll = 9,
  mbHelp = 10,
  mbClose = 11,
};
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn>;

// Result numbers of ShowMsgBox, one per button (mbHelp closes nothing and so
// has none).
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};

// File-dialog options.
enum TOpenOption : int {
  ofOverwritePrompt,   // ask before an existing file is replaced
  ofHideReadOnly,      // no "open read-only" choice (Qt's dialog never offers one)
  ofAllowMultiSelect,  // several existing files may be chosen
  ofPathMustExist,     // the folder of a typed name must exist
  ofFileMustExist,     // the chosen file must exist
  ofEnableSizing,      // the dialog can be resized
};
using TOpenOptions = TEnumSet<TOpenOption>;

// The family's "label|pattern|label|pattern" filter as Qt name filters, one
// "label (patterns)" per pair in the same order. A label that already ends in
// its pattern in brackets is kept as it is; ';' between patterns becomes ' '.
// A trailing label without pattern is dropped.
std::vector<std::string> FilterToNameFilters(const std::string& sFilter);

// The files beside a chosen name that saving under it may replace as well
// (a split's continuation files that lie there), by their paths.
using TFilesBeside = std::function<std::vector<std::string>(const std::string& sChosen)>;

class TQelDlg {
 public:
  // The window that owns every dialog and over which message boxes are
  // centred. Not owned; forgotten when it is destroyed.
  void SetMainWindow(QWidget* Window);

  // --- Generic file dialogs
  // Opens in the folder part of sInDir (GetFileDir: a bare name gives "/",
  // a folder without trailing '/' gives its parent). The extension of
  // sDefExt (".qel" gives "qel") is appended to a typed name without one.
  // sFile receives the full path when confirmed, else "".
  bool OpenFile(const std::string& sTitle, const std::string& sInDir, const std::string& sDefExt,
                const std::string& sFilter, TOpenOptions oOptions, std::string& sFile);
  // Opens in the folder part of sInFile; the name field proposes its name
  // part unless bOnlyDir (or the name is only an extension). Whatever
  // oOptions holds, an existing file is confirmed before it is replaced.
  // When `beside` names files for the chosen name, the question names them
  // too (up to five, then "…") and is asked also when the name itself is
  // free; No keeps the dialog open, as for the name alone.
  // sFile receives the full path when confirmed, else the proposed name.
  bool SaveFile(const std::string& sTitle, const std::string& sInFile, const std::string& sDefExt,
                const std::string& sFilter, TOpenOptions oOptions, bool bOnlyDir, std::string& sFile,
                const TFilesBeside& beside = {});

  // --- The family's file kinds (labels in the language in force)
  bool OpenQelFile(const std::string& sInDir, std::string& sOutFile, bool showQShock);
  bool OpenQtpFile(const std::string& sInDir, std::string& sOutFile);
  // As OpenQtpFile, but a new name may be typed; a file of that name is then
  // created empty. When that fails the user is told and the result is false.
  bool CreateQtpFile(const std::string& sInDir, std::string& sOutFile);
  // Appends the chosen files to sOutFile (not cleared); nothing on cancel.
  bool OpenMultipleQelFile(const std::string& sInDir, std::vector<std::string>& sOutFile, bool showQShock);
  bool SaveQelFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  // A record file or, as the second kind to choose, a CSV file ("CSV (*.csv)").
  bool SaveQelOrCsvFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile,
                        const TFilesBeside& beside = {});
  bool SaveQShockFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  bool SaveQtpFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  bool SaveMatlabFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  bool SaveBinaryFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  bool SaveBmpFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  bool SaveJpgFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);
  bool SaveCsvFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);

  // --- Folders
  // A folder dialog centred on the screen, opened at sIn. With sIn given
  // only sIn and folders below it can be confirmed. Caption is the window
  // title; sTitle and Root change nothing. sOut receives the folder with a
  // trailing '/', or "" on cancel.
  bool SelectDirectory(const std::string& sTitle, const std::string& Caption, const std::string& Root,
                       const std::string& sIn, std::string& sOut, bool EditBox, bool ShowFiles, bool AllowCreateDirs);
  // Any folder, opened at sIn; no name field, no new-folder button.
  bool SelectDir(const std::string& sIn, std::string& sOut);
  // SelectDirectory("Verzeichnis wählen", sCaption, "", sIn, sOut, false, false, true).
  bool SelectDir(const std::string& sCaption, const std::string& sIn, std::string& sOut);

  // --- Colour: InColor preselected and as the only custom colour. OutColor
  // is the chosen colour, or InColor after a cancel.
  bool SelectColor(TColor InColor, TColor& OutColor);

  // --- Message boxes
  // Caption and icon by type, one button per member of Buttons in the order
  // of TMsgDlgBtn, captions in the language in force. Escape presses Cancel,
  // else No, else OK when present. DefaultButton, when among Buttons, gets
  // the focus and Enter; otherwise the focus rests on OK, else Yes, else
  // Retry. Help does not close the box. Returns the TModalResult of the
  // pressed button; closing the window gives mrCancel.
  int ShowMsgBox(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton);
  void ShowMsg(const std::string& Msg, TMsgDlgType DlgType);
  void ShowErrMsg(const std::string& Msg);

  // Where the cursor stood when the most recent dialog opened.
  QPoint MousePos;

 private:
  void StoreMousePos();
  void RestoreMousePos();
  QWidget* OwnerWindow() const;
  bool BrowseFolder(const std::string& sCaption, const std::string& sRoot, const std::string& sIn, std::string& sOut,
                    bool EditBox, bool ShowFiles, bool AllowCreateDirs);

  QPointer<QWidget> FMainWindow;
};

// The one instance; every caller uses it.
extern TQelDlg QelDlg;

}  // namespace qel
