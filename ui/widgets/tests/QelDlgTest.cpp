// File, folder and colour dialogs of QelDlg, answered by the tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <optional>

#include "settings/OwnText.h"
#include "settings/SettingsRecord.h"
#include "ui/widgets/QelDlg.h"
#include "ui/widgets/tests/DialogDriver.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// What a file dialog showed when it opened.
struct TSeen {
  // Holds copies of the values rather than the dialog, which is destroyed before the operation
  // returns and the test compares.
  QStringList filters;
  QString selectedFilter;
  QString dir;
  QString name;  // the name field
  QString suffix;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  // False until a dialog was inspected, so a test expecting the confirmation cannot pass on an
  // untouched TSeen.
  bool bConfirmOverwrite = false;
};

// Confirms, as the dialog's Open or Save button does.
void Accept(QFileDialog* dlg) { static_cast<QDialog*>(dlg)->accept(); }

// Finds the field by the object name used inside Qt's own dialog; a native dialog has no such
// child.
QLineEdit* NameField(QFileDialog* dlg) { return dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

TSeen Inspect(QFileDialog* dlg) {
  TSeen s;
  s.filters = dlg->nameFilters();
  s.selectedFilter = dlg->selectedNameFilter();
  s.dir = dlg->directory().absolutePath();
  s.name = NameField(dlg)->text();
  s.suffix = dlg->defaultSuffix();
  s.mode = dlg->fileMode();
  // Qt's option is the negative one, so its absence means that Qt asks.
  s.bConfirmOverwrite = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
  return s;
}

// Looks at the next file dialog and cancels it.
void InspectAndCancel(TSeen& seen) {
  // Holds seen by reference: the variable must live until the dialog has been answered.
  WhenShown<QFileDialog>([&seen](QFileDialog* dlg) {
    seen = Inspect(dlg);
    dlg->reject();
  });
}

// Types a name into the next file dialog and confirms it.
void TypeAndAccept(const QString& sName) {
  // Takes the name by value, because this function returns before the dialog opens.
  WhenShown<QFileDialog>([sName](QFileDialog* dlg) {
    NameField(dlg)->setText(sName);
    Accept(dlg);
  });
}

// Gives each test a fresh folder under HOME with a.qel, b.qel, c.qshock and an empty folder sub,
// and removes it afterwards. HOME must be set and writable.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::getenv("HOME")) / "dlg-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's writable buffer; afterwards
    // pattern holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    for (const char* name : {"a.qel", "b.qel", "c.qshock"}) std::ofstream(FDir / name) << "x";
    fs::create_directory(FDir / "sub");
    InitRegSettings();
    UseLanguage(0);
  }
  void TearDown() override {
    EXPECT_EQ(DropPendingAnswers(), 0) << "a dialog the test answers never showed";
    fs::remove_all(FDir);
  }

  // Path("") gives the test folder with a trailing '/', which the dialogs take as the folder
  // itself; QDirPath gives it without one, as QDir reports it.
  std::string Path(const std::string& sName) const { return (FDir / sName).string(); }
  QString QDirPath() const { return QString::fromStdString(FDir.string()); }

  fs::path FDir;
};

// The third row shows both rules at once: the label already ends in its pattern, so no second
// bracket is added, and only the ';' becomes a blank. In the fifth row "dangling" has no pattern
// and disappears.
TEST(FilterToNameFilters, TurnsLabelPatternPairsIntoQtFilters) {
  const struct {
    const char* sFilter;
    std::vector<std::string> expected;
  } cases[] = {
      {"QEL Datei (*.qel)|*.qel|QEL Datei (*.qshock)|*.qshock", {"QEL Datei (*.qel)", "QEL Datei (*.qshock)"}},
      {"Bitmap|*.bmp", {"Bitmap (*.bmp)"}},
      {"Images (*.jpg;*.jpeg)|*.jpg;*.jpeg", {"Images (*.jpg *.jpeg)"}},
      {"Images|*.jpg;*.jpeg|All (*.*)|*.*", {"Images (*.jpg *.jpeg)", "All (*.*)"}},
      {"Text (*.csv)|*.csv|dangling", {"Text (*.csv)"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterToNameFilters(c.sFilter), c.expected) << c.sFilter;
}

TEST_F(FileDialogTest, OpenQelFileOffersRecordFiltersInTheLanguageInForce) {
  const struct {
    int iLanguage;
    bool showQShock;
    QStringList expected;
  } cases[] = {
      {0, true, {"QEL Datei (*.qel)", "QEL Datei (*.qshock)"}},
      {0, false, {"QEL Datei (*.qel)"}},
      {1, true, {"QEL file (*.qel)", "QEL file (*.qshock)"}},
  };
  for (const auto& c : cases) {
    UseLanguage(c.iLanguage);
    TSeen seen;
    InspectAndCancel(seen);
    // A non-empty start value shows that cancelling clears the out argument instead of leaving it
    // alone.
    std::string sOut = "stale";
    EXPECT_FALSE(QelDlg.OpenQelFile(Path("a.qel"), sOut, c.showQShock));
    EXPECT_EQ(sOut, "");
    EXPECT_EQ(seen.filters, c.expected);
    EXPECT_EQ(seen.selectedFilter, c.expected.first());
    EXPECT_EQ(seen.dir, QDirPath());
    EXPECT_EQ(seen.suffix, "qel");
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
  }
}

TEST_F(FileDialogTest, OpenQelFileReturnsTheChosenFileAndPutsTheCursorBack) {
  QCursor::setPos(31, 47);
  WhenShown<QFileDialog>([](QFileDialog* dlg) {
    QCursor::setPos(300, 200);  // the user moves the mouse inside the dialog
    NameField(dlg)->setText("b.qel");
    Accept(dlg);
  });
  std::string sOut;
  EXPECT_TRUE(QelDlg.OpenQelFile(Path("a.qel"), sOut, true));
  // The typed name is relative, so it is completed with the folder the dialog opened in, here that
  // of a.qel.
  EXPECT_EQ(sOut, Path("b.qel"));
  EXPECT_EQ(QCursor::pos(), QPoint(31, 47));
}

TEST_F(FileDialogTest, OpenFileRefusesAMissingFileWhenItMustExist) {
  bool bWarned = false;
  WhenShown<QFileDialog>([&bWarned](QFileDialog* dlg) {
    // Armed before Accept, because Accept does not return until the warning is answered: the
    // warning runs its own event loop inside that call, and the timer fires there.
    WhenShown<QMessageBox>([&bWarned](QMessageBox* box) {
      bWarned = true;
      box->accept();
    });
    NameField(dlg)->setText("missing.qel");
    Accept(dlg);  // refused: the dialog stays open
    EXPECT_TRUE(dlg->isVisible());
    // The refused dialog is still running its loop and has to be closed for OpenQelFile to return.
    dlg->reject();
  });
  std::string sOut;
  EXPECT_FALSE(QelDlg.OpenQelFile(Path(""), sOut, false));
  EXPECT_TRUE(bWarned);
}

TEST_F(FileDialogTest, InitialFolderIsTheFolderPartOfTheGivenName) {
  const struct {
    std::string sIn;
    QString expected;
  } cases[] = {
      {Path("a.qel"), QDirPath()},
      {Path("sub/"), QDirPath() + "/sub"},
      {Path("sub"), QDirPath()},  // a folder without trailing delimiter: its parent
      {"a.qel", "/"},             // no folder part: the root
  };
  // Only the starting folder matters, so each dialog is cancelled and the result is not looked at.
  for (const auto& c : cases) {
    TSeen seen;
    InspectAndCancel(seen);
    std::string sOut;
    QelDlg.OpenFile("", c.sIn, ".qel", "QEL (*.qel)|*.qel", {ofFileMustExist}, sOut);
    EXPECT_EQ(seen.dir, c.expected) << c.sIn;
  }
}

TEST_F(FileDialogTest, SaveDialogNameFieldAndCancelResult) {
  const struct {
    std::string sInFile;
    bool bOnlyDir;
    QString expectedDir;
    // One value serves both checks: after a cancel the out argument holds the proposed name
    // without its folder, "old.qel" and not the full path, or "" where nothing was proposed.
    std::string expectedName;  // in the field, and in sOutFile after a cancel
  } cases[] = {
      {Path("old.qel"), true, QDirPath(), ""},
      {Path("old.qel"), false, QDirPath(), "old.qel"},
      {Path(".qel"), false, QDirPath(), ""},  // only an extension: no name
      {Path("sub/"), false, QDirPath() + "/sub", ""},
  };
  for (const auto& c : cases) {
    TSeen seen;
    InspectAndCancel(seen);
    std::string sOut = "stale";
    EXPECT_FALSE(QelDlg.SaveQelFile(c.sInFile, c.bOnlyDir, sOut));
    EXPECT_EQ(seen.dir, c.expectedDir) << c.sInFile;
    EXPECT_EQ(seen.name.toStdString(), c.expectedName) << c.sInFile;
    EXPECT_EQ(sOut, c.expectedName) << c.sInFile;
    EXPECT_EQ(seen.filters, QStringList{"QEL Datei (*.qel)"});
    EXPECT_TRUE(seen.bConfirmOverwrite);
  }
}

TEST_F(FileDialogTest, TypedNameWithoutExtensionGetsTheDefaultOne) {
  // "out.dat" keeps its own extension, as the default is only added where there is none.
  // "sub/part" shows that a typed folder counts from the folder shown.
  const struct {
    const char* sTyped;
    const char* sExpected;
  } cases[] = {{"out", "out.qel"}, {"out.dat", "out.dat"}, {"sub/part", "sub/part.qel"}};
  for (const auto& c : cases) {
    TypeAndAccept(c.sTyped);
    std::string sOut;
    EXPECT_TRUE(QelDlg.SaveQelFile(Path("a.qel"), true, sOut));
    EXPECT_EQ(sOut, Path(c.sExpected));
  }
}

// The typed "a" becomes "a.qel", which SetUp created, so the question must also take the added
// extension into account. The options are empty, so the question cannot come from
// ofOverwritePrompt.
TEST_F(FileDialogTest, ReplacingAnExistingFileIsConfirmedWhateverTheOptions) {
  for (const bool bReplace : {false, true}) {
    bool bAsked = false;
    WhenShown<QFileDialog>([&bAsked, bReplace](QFileDialog* dlg) {
      WhenShown<QMessageBox>([&bAsked, bReplace](QMessageBox* box) {
        bAsked = true;
        box->button(bReplace ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      NameField(dlg)->setText("a");
      Accept(dlg);
      // After Yes the dialog has already closed itself, and rejecting it then must be avoided.
      if (dlg->isVisible()) dlg->reject();  // "No" keeps the dialog open
    });
    std::string sOut;
    const bool bOk = QelDlg.SaveFile("", Path("x.qel"), ".qel", "QEL (*.qel)|*.qel", {}, true, sOut);
    EXPECT_TRUE(bAsked);
    EXPECT_EQ(bOk, bReplace);
    if (bReplace) {
      EXPECT_EQ(sOut, Path("a.qel"));
    }
  }
}

// Files beside the chosen name (a split's continuation files) are named in
// the question, which is asked also when the name itself is free; for an
// existing name it is the one question. No keeps the dialog open.
TEST_F(FileDialogTest, TheQuestionAboutReplacingNamesTheFilesBeside) {
  // Compares with the full path including the extension, so it answers only if SaveFile hands over
  // the completed name: "new" typed must arrive as Path("new.qel"). The files it names do not
  // exist on disk; the question rests on this list alone.
  const TFilesBeside beside = [this](const std::string& sChosen) {
    return sChosen == Path("new.qel") || sChosen == Path("a.qel")
               ? std::vector<std::string>{Path("new_E001.qel"), Path("new_E002.qel")}
               : std::vector<std::string>{};
  };
  // "new" is a free name, asked about only because of the files beside it; "a" exists as a.qel, so
  // two reasons to ask must still lead to one question.
  const struct {
    const char* sTyped;
    bool bReplace;
  } cases[] = {{"new", false}, {"new", true}, {"a", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sTyped);
    QString asked;
    int questions = 0;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
      WhenShown<QMessageBox>([&](QMessageBox* box) {
        asked = box->text();
        ++questions;
        box->button(c.bReplace ? QMessageBox::Yes : QMessageBox::No)->click();
        // Armed only once the first question is answered, so it cannot take that one. It clicks
        // Yes so that an extra question ends in a wrong count instead of a loop that never
        // returns.
        WhenShown<QMessageBox>([&](QMessageBox* again) {  // a second question, which must not come
          ++questions;
          again->button(QMessageBox::Yes)->click();
        });
      });
      NameField(dlg)->setText(c.sTyped);
      Accept(dlg);
      if (dlg->isVisible()) dlg->reject();
    });
    std::string sOut;
    const bool bOk = QelDlg.SaveQelOrCsvFile(Path("x.qel"), true, sOut, beside);
    // The answer for the second question is normally still waiting. Left alone it could answer the
    // next row's question or fail the check in TearDown.
    DropPendingAnswers();
    EXPECT_EQ(questions, 1);
    // The question shows bare file names without folders, those beside joined by ", ".
    EXPECT_EQ(asked.toStdString(),
              FormatOwnText(otSeriesReplaceAsk, {std::string(c.sTyped) + ".qel", "new_E001.qel, new_E002.qel"}));
    EXPECT_EQ(bOk, c.bReplace);
  }
  // Without files beside, a free name is not asked about.
  TypeAndAccept("free");
  std::string sOut;
  // No answer to a question is armed here; an unexpected one would keep the call from returning.
  EXPECT_TRUE(QelDlg.SaveQelOrCsvFile(Path("x.qel"), true, sOut, beside));
  EXPECT_EQ(sOut, Path("free.qel"));
}

// The folder "nosuch" is neither accepted nor created on the way; the warning leaves the dialog
// open, so the answer closes it itself.
TEST_F(FileDialogTest, SaveRefusesANameInAMissingFolder) {
  bool bWarned = false;
  WhenShown<QFileDialog>([&bWarned](QFileDialog* dlg) {
    WhenShown<QMessageBox>([&bWarned](QMessageBox* box) {
      bWarned = true;
      box->accept();
    });
    NameField(dlg)->setText("nosuch/out");
    Accept(dlg);
    EXPECT_TRUE(dlg->isVisible());
    dlg->reject();
  });
  std::string sOut;
  EXPECT_FALSE(QelDlg.SaveQelFile(Path("a.qel"), true, sOut));
  EXPECT_TRUE(bWarned);
  EXPECT_FALSE(fs::exists(FDir / "nosuch"));
}

TEST_F(FileDialogTest, OpenMultipleQelFileAppendsAndLeavesTheListAloneOnCancel) {
  // The entry already there shows that the chosen files are added behind it. After the cancel the
  // size is still 3: "kept" and the two files of the first call.
  std::vector<std::string> files{"kept"};
  WhenShown<QFileDialog>([](QFileDialog* dlg) {
    EXPECT_EQ(dlg->fileMode(), QFileDialog::ExistingFiles);
    // Several names go into the one field, each in double quotes, which is how Qt's dialog
    // separates them.
    NameField(dlg)->setText("\"a.qel\" \"b.qel\"");
    Accept(dlg);
  });
  EXPECT_TRUE(QelDlg.OpenMultipleQelFile(Path(""), files, false));
  EXPECT_EQ(files, (std::vector<std::string>{"kept", Path("a.qel"), Path("b.qel")}));

  WhenShown<QFileDialog>([](QFileDialog* dlg) { dlg->reject(); });
  EXPECT_FALSE(QelDlg.OpenMultipleQelFile(Path(""), files, true));
  EXPECT_EQ(files.size(), 3u);
}

// The "have" row guards existing content: choosing a file that is there must not truncate it, so
// "template" has to be read back unchanged.
TEST_F(FileDialogTest, CreateQtpFileCreatesOnlyAMissingFile) {
  std::ofstream(FDir / "have.qtp") << "template";
  const struct {
    std::string sTyped;
    std::string sExpected;
    std::string sContent;  // afterwards
  } cases[] = {{"new", Path("new.qtp"), ""}, {"have", Path("have.qtp"), "template"}};
  for (const auto& c : cases) {
    TypeAndAccept(QString::fromStdString(c.sTyped));
    bool bComplained = false;
    // Waits beside the answer for the file dialog in case an error box appears, which would
    // otherwise block the test. The object name is needed because QFileDialog is a QDialog too and
    // would match by type.
    const QPointer<QTimer> complaint = WhenShown<QDialog>(
        [&bComplained](QDialog* box) {
          bComplained = true;
          box->reject();
        },
        "QelMsgDlg");
    std::string sOut;
    EXPECT_TRUE(QelDlg.CreateQtpFile(Path(""), sOut));
    // The box is not expected, so its answer is still pending and must go before TearDown counts.
    // Had it run, the QPointer would be null once the timer is gone, and deleting null does
    // nothing.
    delete complaint.data();
    EXPECT_FALSE(bComplained) << c.sTyped;
    EXPECT_EQ(sOut, c.sExpected);
    std::ifstream in(c.sExpected);
    ASSERT_TRUE(in.good()) << c.sExpected;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.sContent);
  }
}

TEST_F(FileDialogTest, CreateQtpFileReportsAFileThatCannotBeCreated) {
  QString sShown;
  WhenShown<QFileDialog>([&sShown](QFileDialog* dlg) {
    WhenShown<QDialog>(
        [&sShown](QDialog* box) {
          // The text is copied out because the label goes away with the box; if no label is found,
          // sShown stays empty and the comparison fails.
          if (auto* text = box->findChild<QLabel*>(QStringLiteral("Message"))) sShown = text->text();
          box->reject();
        },
        "QelMsgDlg");
    NameField(dlg)->setText("/proc/no-files-here");  // exists, but nobody can create files there
    Accept(dlg);
  });
  std::string sOut;
  EXPECT_FALSE(QelDlg.CreateQtpFile(Path(""), sOut));
  // A false result does not clear the name here, unlike a cancel: the path chosen, with its
  // extension added, is still delivered.
  EXPECT_EQ(sOut, "/proc/no-files-here.qtp");
  EXPECT_EQ(sShown, "Kann Datei [/proc/no-files-here.qtp] nicht öffnen !");
}

// "sub" and the empty name, which stands for the start folder itself, are confirmed and come back
// with a trailing '/'. "/tmp" and ".." lie outside the start folder, so the dialog stays open
// until the answer rejects it and the result is "".
TEST_F(FileDialogTest, SelectDirectoryKeepsToTheStartFolderAndCentresOnTheScreen) {
  const struct {
    const char* sTyped;
    bool bOk;
    std::string sExpected;
  } cases[] = {{"sub", true, Path("sub/")}, {"", true, Path("")}, {"/tmp", false, ""}, {"..", false, ""}};
  // The main window off the screen's centre: the folder dialog still centres
  // on the screen.
  QWidget window;
  window.setGeometry(0, 0, 200, 150);
  window.show();
  QelDlg.SetMainWindow(&window);
  for (const auto& c : cases) {
    // Empty until the answer runs, so an offset of zero is not mistaken for a dialog that was
    // never seen.
    std::optional<QPoint> centreOffset;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
      centreOffset = dlg->frameGeometry().center() - dlg->screen()->geometry().center();
      NameField(dlg)->setText(c.sTyped);
      Accept(dlg);
      if (dlg->isVisible()) dlg->reject();  // refused
    });
    std::string sOut = "stale";
    EXPECT_EQ(QelDlg.SelectDirectory("ignored", "Pick", "", Path(""), sOut, true, false, true), c.bOk) << c.sTyped;
    EXPECT_EQ(sOut, c.sExpected) << c.sTyped;
    ASSERT_TRUE(centreOffset.has_value());
    EXPECT_LE(centreOffset->manhattanLength(), 2);
  }
  QelDlg.SetMainWindow(nullptr);
}

TEST_F(FileDialogTest, SelectDirHasNoNameFieldAndReturnsNothingOnCancel) {
  bool bNameField = true;
  WhenShown<QFileDialog>([&bNameField](QFileDialog* dlg) {
    // The field still exists as a child, so its visibility is asked, not its presence. This only
    // works while the dialog is shown, since children of a hidden window count as invisible.
    bNameField = NameField(dlg)->isVisible();
    dlg->reject();
  });
  std::string sOut = "stale";
  EXPECT_FALSE(QelDlg.SelectDir(Path("sub"), sOut));
  EXPECT_EQ(sOut, "");
  EXPECT_FALSE(bNameField);
}

// TColor keeps red in its lowest byte, so 0x0000FF must appear as QColor(255, 0, 0). On the way
// back QColor(0, 128, 255) becomes 0xFF8000: blue 0xFF, green 0x80, red 0x00.
TEST_F(FileDialogTest, SelectColorOffersTheColourAndKeepsItOnCancel) {
  constexpr TColor kRed = 0x0000FF;
  for (const bool bAccept : {true, false}) {
    QColor custom;
    WhenShown<QColorDialog>([&custom, bAccept](QColorDialog* dlg) {
      // Custom colours belong to QColorDialog as a whole, not to one dialog, hence the static
      // call; it is made while the dialog is open.
      custom = QColorDialog::customColor(0);
      // Changes the colour in both rounds, so the cancelled one shows that the user's pick is
      // dropped and InColor is returned.
      dlg->setCurrentColor(QColor(0, 128, 255));
      bAccept ? dlg->accept() : dlg->reject();
    });
    TColor out = 0;
    EXPECT_EQ(QelDlg.SelectColor(kRed, out), bAccept);
    EXPECT_EQ(custom, QColor(255, 0, 0));
    EXPECT_EQ(out, bAccept ? 0xFF8000u : kRed);
  }
}

}  // namespace
}  // namespace qel::test
