// Message boxes of QelDlg: captions, buttons, results, keyboard rules,
// position and cursor.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/widgets/QelDlg.h"
#include "ui/widgets/tests/DialogDriver.h"

namespace qel::test {
namespace {

// Being a set, it holds no order; the box decides the order in which the buttons appear.
constexpr TMsgDlgButtons kAllButtons{mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                     mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};

// The message box's buttons, left to right.
std::vector<QPushButton*> ButtonsOf(QDialog* box) {
  // Sorted by position because findChildren follows the object tree, not the layout. The x values
  // mean something only once the box is laid out, so call this while it is shown.
  std::vector<QPushButton*> buttons;
  for (QPushButton* b : box->findChildren<QPushButton*>()) buttons.push_back(b);
  std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  return buttons;
}

// Gives null when the box has no button of that name, so callers ask only for buttons they passed
// in.
QPushButton* Button(QDialog* box, const char* sName) { return box->findChild<QPushButton*>(QLatin1String(sName)); }

// Runs the answer on the next message box.
void WhenBox(std::function<void(QDialog*)> answer) { WhenShown<QDialog>(std::move(answer), "QelMsgDlg"); }

// Starts each test in German, since tests may leave another language behind, and fails a test
// whose armed answer was never used.
class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { UseLanguage(0); }
  void TearDown() override { EXPECT_EQ(DropPendingAnswers(), 0) << "a message box the test answers never showed"; }
};

// Each row copies what the box shows into locals while it is open and compares after ShowMsgBox
// has returned, when the box no longer exists. Several rows list the buttons in another order than
// expected on screen, e.g. Cancel, No, Yes for Yes, No, Cancel, which shows that the caller's
// order has no influence.
TEST_F(MsgBoxTest, CaptionsIconsAndButtonsFollowTheLanguage) {
  // The mtCustom row expects this name as its title, trailing blank included.
  QGuiApplication::setApplicationDisplayName("Splitter ");
  const struct {
    int iLanguage;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    QString title;
    bool bIcon;
    QStringList captions;  // left to right
    QStringList names;
  } cases[] = {
      {0, mtWarning, {mbCancel, mbNo, mbYes}, "Warnung", true, {"&Ja", "&Nein", "Abbrechen"}, {"Yes", "No", "Cancel"}},
      {1, mtWarning, {mbCancel, mbNo, mbYes}, "Warning", true, {"&Yes", "&No", "Cancel"}, {"Yes", "No", "Cancel"}},
      {0, mtError, {mbOK}, "Fehler", true, {"OK"}, {"OK"}},
      {1, mtError, {mbOK}, "Error", true, {"OK"}, {"OK"}},
      {0,
       mtInformation,
       {mbAbort, mbRetry, mbIgnore},
       "Informationen",
       true,
       {"&Abbrechen", "&Wiederholen", "&Ignorieren"},
       {"Abort", "Retry", "Ignore"}},
      {1,
       mtConfirmation,
       kAllButtons,
       "Confirm",
       true,
       {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help",
        "S&chließen"},
       {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help", "Close"}},
      {0,
       mtConfirmation,
       {mbNoToAll, mbYesToAll, mbAll, mbHelp},
       "Bestätigung",
       true,
       {"&Alle", "&Alle Nein", "A&lle Ja", "&Hilfe"},
       {"All", "NoToAll", "YesToAll", "Help"}},
      {0, mtCustom, {mbOK}, "Splitter ", false, {"OK"}, {"OK"}},
  };
  for (const auto& c : cases) {
    UseLanguage(c.iLanguage);
    QString title;
    QString message;
    bool bIcon = false;
    QStringList captions;
    QStringList names;
    WhenBox([&](QDialog* box) {
      title = box->windowTitle();
      message = box->findChild<QLabel*>("Message")->text();
      bIcon = box->findChild<QLabel*>("Image") != nullptr;
      for (QPushButton* b : ButtonsOf(box)) {
        captions << b->text();
        names << b->objectName();
      }
      // Ends the box whatever buttons the row has; the result number is not looked at here.
      box->reject();
    });
    QelDlg.ShowMsgBox("Ein <b>Text</b>", c.type, c.buttons, mbOK);
    EXPECT_EQ(title, c.title) << c.title.toStdString();
    EXPECT_EQ(message, "Ein <b>Text</b>");
    EXPECT_EQ(bIcon, c.bIcon) << c.title.toStdString();
    EXPECT_EQ(captions, c.captions) << c.title.toStdString();
    EXPECT_EQ(names, c.names) << c.title.toStdString();
  }
}

// The expected results are written as plain numbers, so a changed value in TModalResult makes the
// test fail. Help has no row because it would leave the box open and the call would not return.
TEST_F(MsgBoxTest, EachButtonGivesItsResultNumber) {
  const struct {
    const char* sName;
    int iResult;
  } cases[] = {{"Yes", 6},    {"No", 7},   {"OK", 1},       {"Cancel", 2},    {"Abort", 3}, {"Retry", 4},
               {"Ignore", 5}, {"All", 12}, {"NoToAll", 13}, {"YesToAll", 14}, {"Close", 8}};
  for (const auto& c : cases) {
    WhenBox([&c](QDialog* box) { Button(box, c.sName)->click(); });
    EXPECT_EQ(QelDlg.ShowMsgBox("?", mtConfirmation, kAllButtons, mbOK), c.iResult) << c.sName;
  }
}

TEST_F(MsgBoxTest, HelpKeepsTheBoxOpen) {
  bool bOpenAfterHelp = false;
  WhenBox([&bOpenAfterHelp](QDialog* box) {
    Button(box, "Help")->click();
    // Read between the two clicks: only here can it be seen that Help left the box open. The OK
    // click then ends the modal loop, and mrOk shows that Help left no result behind.
    bOpenAfterHelp = box->isVisible();
    Button(box, "OK")->click();
  });
  EXPECT_EQ(QelDlg.ShowMsgBox("?", mtInformation, {mbOK, mbHelp}, mbHelp), mrOk);
  EXPECT_TRUE(bOpenAfterHelp);
}

// Rows whose default button is not among the buttons test the fallback: with Yes and No shown and
// OK as default, the focus rests on Yes and Return gives mrYes. With Abort, Retry and Ignore,
// Escape finds no Cancel, No or OK and does nothing.
TEST_F(MsgBoxTest, FocusDefaultButtonEnterAndEscape) {
  const struct {
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton;
    Qt::Key key;
    const char* sFocus;  // where the focus rests when the box opens
    int iResult;         // -1: the key closes nothing (then Retry is clicked)
  } cases[] = {
      {{mbYes, mbNo}, mbNo, Qt::Key_Return, "No", mrNo},
      {{mbYes, mbNo}, mbNo, Qt::Key_Escape, "No", mrNo},
      {{mbYes, mbNo}, mbOK, Qt::Key_Return, "Yes", mrYes},
      {{mbOK, mbCancel}, mbYes, Qt::Key_Return, "OK", mrOk},
      {{mbOK, mbCancel}, mbYes, Qt::Key_Escape, "OK", mrCancel},
      {{mbYes, mbNo, mbCancel}, mbYes, Qt::Key_Escape, "Yes", mrCancel},
      {{mbOK}, mbOK, Qt::Key_Escape, "OK", mrOk},
      {{mbAbort, mbRetry, mbIgnore}, mbIgnore, Qt::Key_Return, "Ignore", mrIgnore},
      {{mbAbort, mbRetry, mbIgnore}, mbOK, Qt::Key_Escape, "Retry", -1},
  };
  for (const auto& c : cases) {
    QString focus;
    bool bStillOpen = false;
    WhenBox([&](QDialog* box) {
      QWidget* w = box->focusWidget();
      focus = w ? w->objectName() : QString();
      // Sent to the focused widget, as a real key would be, so that a key the button leaves alone
      // goes on to the dialog.
      QTest::keyClick(w ? w : static_cast<QWidget*>(box), c.key);
      bStillOpen = box->isVisible();
      // A box that ignored the key must still be closed, or ShowMsgBox would not return. Retry
      // exists in the one row that expects this.
      if (bStillOpen) Button(box, "Retry")->click();
    });
    const int iResult = QelDlg.ShowMsgBox("?", mtConfirmation, c.buttons, c.defaultButton);
    const std::string sCase = std::string(c.sFocus) + " key " + std::to_string(c.key);
    EXPECT_EQ(focus, c.sFocus) << sCase;
    EXPECT_EQ(bStillOpen, c.iResult < 0) << sCase;
    // For a -1 row the result comes from the closing click on Retry, hence mrRetry.
    EXPECT_EQ(iResult, c.iResult < 0 ? mrRetry : c.iResult) << sCase;
  }
}

TEST_F(MsgBoxTest, ShowErrMsgIsOneOkButtonTitledError) {
  UseLanguage(1);
  QString title;
  std::vector<QPushButton*> buttons;
  WhenBox([&](QDialog* box) {
    title = box->windowTitle();
    // The pointers are good only while the box exists; after ShowErrMsg only their number is used.
    buttons = ButtonsOf(box);
    QTest::keyClick(box->focusWidget(), Qt::Key_Escape);
  });
  QelDlg.ShowErrMsg("Cannot open file [x] !");
  EXPECT_EQ(title, "Error");
  ASSERT_EQ(buttons.size(), 1u);
}

TEST_F(MsgBoxTest, CentredOverTheMainWindowAndCursorPutBack) {
  QWidget window;
  window.setGeometry(150, 120, 640, 480);
  window.show();
  QelDlg.SetMainWindow(&window);
  QCursor::setPos(12, 34);
  // Starts far outside the tolerance of 2, so the check cannot pass if the answer never ran.
  QPoint offset(1000, 1000);
  QWidget* parent = nullptr;
  WhenBox([&](QDialog* box) {
    parent = box->parentWidget();
    offset = box->frameGeometry().center() - window.frameGeometry().center();
    // Moves the cursor away from (12, 34); without this the cursor check below would pass even if
    // nothing were put back.
    QCursor::setPos(500, 400);
    box->accept();
  });
  QelDlg.ShowMsg("Sie verlassen den validierten Bereich !", mtWarning);
  // QelDlg outlives the local window and is shared by the tests, so the registration is taken back
  // here.
  QelDlg.SetMainWindow(nullptr);
  EXPECT_EQ(parent, &window);
  // Allows a pixel per axis for the rounding of centres when sizes are odd or even.
  EXPECT_LE(offset.manhattanLength(), 2);
  EXPECT_EQ(QCursor::pos(), QPoint(12, 34));
  EXPECT_EQ(QelDlg.MousePos, QPoint(12, 34));
}

}  // namespace
}  // namespace qel::test
