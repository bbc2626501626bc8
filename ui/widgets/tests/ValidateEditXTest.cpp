// The validating edit: number text rules, key filter, checks and colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "notation/FormatSettings.h"
#include "ui/widgets/ValidateEditX.h"

namespace qel::test {
namespace {

constexpr TColor kWhite = 0xFFFFFF;
// A TColor has red in its lowest byte, the reverse of the usual 0xRRGGBB.
constexpr TColor kRed = 0x0000FF;

// Packs the palette's Base colour as a TColor, red in bits 0-7, green in 8-15, blue in 16-23, so
// that it compares directly with the values given to SetColorOk and SetColorError.
TColor Background(const TValidateEditX& edit) {
  const QColor c = edit.palette().color(QPalette::Base);
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

// Types each character as one key press that carries it, as the keyboard
// does (QTest::keyClicks takes ASCII only).
void Type(QWidget* w, const QString& sKeys) {
  // The key code comes from the upper-case character because Qt numbers its letter keys that way;
  // the event text keeps the case typed. sendEvent delivers at once, so the events may live on the
  // stack and the text can be read straight after.
  for (const QChar c : sKeys) {
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

// The decimal separator of the family notation: 1 comma, else point.
void UseDecimalComma(bool bComma) { SetFormatSettings(kFormatFamily, 0, bComma ? 1 : 0); }

// The separator is a program-wide setting, so a test that switches to the comma would change the
// ones after it. TearDown also runs after a failed ASSERT.
class ValidateEditTest : public ::testing::Test {
 protected:
  void TearDown() override { UseDecimalComma(false); }
};

// Leading spaces and a sign are taken, a trailing space or a leading tab is not. Hex does not wrap
// into negative numbers: $80000000 is refused, while -0x80000000 is the smallest int32_t.
TEST(StrToInt32, FollowsTheIntegerRules) {
  const struct {
    const char* sText;
    bool bOk;
    int32_t iValue;
  } cases[] = {
      {"0", true, 0},
      {"100000", true, 100000},
      {"  +42", true, 42},
      {"-0017", true, -17},
      {"$1F", true, 31},
      {"-$10", true, -16},
      {"x7fffffff", true, 2147483647},
      {"0XfF", true, 255},
      {"-0x80000000", true, std::numeric_limits<int32_t>::min()},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$80000000", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"12 ", false, 0},
      {"1.0", false, 0},
      {"--1", false, 0},
      {"0x1G", false, 0},
      {"\t1", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -999, so a call that answers true without writing its result fails the value
    // check.
    int32_t i = -999;
    EXPECT_EQ(StrToInt32(c.sText, i), c.bOk) << '"' << c.sText << '"';
    if (c.bOk) {
      EXPECT_EQ(i, c.iValue) << '"' << c.sText << '"';
    }
  }
}

// Overflow and underflow differ: 1E400 does not convert, 1E-400 converts to 0.
TEST(TextToFloat, ReadsDecimalNumbersWithTheSeparatorInForce) {
  const double kFail = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* sText;
    const char* sSep;
    double dExpected;  // NaN: does not convert
  } cases[] = {
      {"1,5", ",", 1.5},     {"1.5", ",", kFail},
      {"1.5", ".", 1.5},     {"1,5", ".", kFail},
      {"1e3", ".", 1000},    {" -2,5E-2 ", ",", -0.025},
      {"+.5", ".", 0.5},     {"7.", ".", 7},
      {"0.1", ".", 0.1},     {"123456789012345678", ".", 123456789012345678.0},
      {"1E-400", ".", 0},    {"1E400", ".", kFail},
      {"", ".", kFail},      {".", ".", kFail},
      {"1E", ".", kFail},    {"E5", ".", kFail},
      {"1,5,3", ",", kFail}, {"1-2", ".", kFail},
      {"inf", ".", kFail},   {"nan", ".", kFail},
      {"0x10", ".", kFail},
  };
  for (const auto& c : cases) {
    double d = -999;
    const bool bOk = TextToFloat(c.sText, c.sSep, d);
    // NaN equals nothing, itself included, so the marker must be found with isnan; a comparison
    // with kFail would be false for every row.
    EXPECT_EQ(bOk, !std::isnan(c.dExpected)) << '"' << c.sText << "\" sep " << c.sSep;
    if (bOk) {
      EXPECT_EQ(d, c.dExpected) << '"' << c.sText << '"';
    }
  }
}

// Fifteen significant digits are kept, so 0.1 + 0.2, which is 0.30000000000000004, prints as 0.3.
// The exponent form starts at 1e15, with 999999999999999 still plain, and has no plus sign or
// padding zeros. At the small end 0.0001 is plain and 0.00001 is 1E-5.
TEST(FloatToText, WritesTheGeneralNumberFormat) {
  const struct {
    double dValue;
    const char* sSep;
    const char* sExpected;
  } cases[] = {
      {0, ".", "0"},
      {-0.0, ".", "0"},
      {1.5, ",", "1,5"},
      {-1.5, ".", "-1.5"},
      {100000, ".", "100000"},
      {0.0001, ".", "0.0001"},
      {0.00012345, ",", "0,00012345"},
      {0.00001, ".", "1E-5"},
      {-0.000012345, ",", "-1,2345E-5"},
      {1e15, ".", "1E15"},
      {1.5e15, ".", "1.5E15"},
      {999999999999999, ".", "999999999999999"},
      {123456789012345.6, ".", "123456789012346"},
      {0.1 + 0.2, ".", "0.3"},
      {2.0 / 3.0, ".", "0.666666666666667"},
      {1e100, ".", "1E100"},
      {1.7976931348623157e308, ".", "1.79769313486232E308"},
      {5e-324, ".", "4.94065645841247E-324"},
      {std::numeric_limits<double>::infinity(), ".", "INF"},
      {-std::numeric_limits<double>::infinity(), ".", "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), ".", "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.dValue, c.sSep), c.sExpected) << c.dValue;
}

// The filter looks at single characters, not at their place: -1x2-- leaves -12--, which is no
// number and is left to the check. In float mode a typed point or comma becomes the separator in
// force and a plus is dropped, so 1,5E+3 gives 1.5E3.
TEST_F(ValidateEditTest, TypedCharactersAreFilteredByMode) {
  const struct {
    TValidateMode mode;
    bool bComma;
    QString keys;
    QString expected;
  } cases[] = {
      {vmUnsigned, false, "12-a3", "123"},   {vmUnsigned, false, "1 2\u00B2\u20AC", "12"},
      {vmSigned, false, "-1x2--", "-12--"},  {vmFloat, true, "1.5", "1,5"},
      {vmFloat, true, "-2,5e-3", "-2,5e-3"}, {vmFloat, false, "1,5E+3", "1.5E3"},
      {vmFloat, false, "ab1\u20AC2", "12"},  {vmString, false, "a-1,\u20AC ", "a-1,\u20AC "},
  };
  for (const auto& c : cases) {
    UseDecimalComma(c.bComma);
    TValidateEditX edit;
    edit.SetMode(c.mode);
    Type(&edit, c.keys);
    EXPECT_EQ(edit.text(), c.expected) << c.keys.toStdString();
  }
}

TEST_F(ValidateEditTest, EditingKeysPassInNumberModes) {
  TValidateEditX edit;
  edit.SetMode(vmUnsigned);
  QTest::keyClicks(&edit, "1234");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "23");
}

TEST_F(ValidateEditTest, EnterChecksAndIsSwallowedOnlyInNumberModes) {
  for (const TValidateMode mode : {vmUnsigned, vmFloat, vmString}) {
    TValidateEditX edit;
    edit.SetMode(mode);
    // A colour other than the white default shows that Enter ran the check, even if an unchecked
    // field is white too.
    edit.SetColorOk(0x00FF00);
    QSignalSpy returns(&edit, &QLineEdit::returnPressed);
    QTest::keyClicks(&edit, "123");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "123") << mode;
    EXPECT_EQ(Background(edit), 0x00FF00u) << mode;
    EXPECT_EQ(returns.count(), mode == vmString ? 1 : 0) << mode;
  }
}

// IntValue and FloatValue read the text whatever the verdict: -5 is invalid in vmUnsigned and
// still reads as -5. Text that does not convert reads as 0, so 2147483648 gives 0 as an integer
// and its full value as a float.
TEST_F(ValidateEditTest, IsValidByModeAndValuesWhateverTheMode) {
  const struct {
    TValidateMode mode;
    const char* sText;
    bool bValid;
    int32_t iValue;
    double dValue;
  } cases[] = {
      {vmUnsigned, "100000", true, 100000, 100000},
      {vmUnsigned, "-5", false, -5, -5},
      {vmUnsigned, "", false, 0, 0},
      {vmUnsigned, " $1F", true, 31, 0},
      {vmSigned, "2147483648", false, 0, 2147483648.0},
      {vmSigned, "-2147483648", true, std::numeric_limits<int32_t>::min(), -2147483648.0},
      {vmSigned, "12a", false, 0, 0},
      {vmFloat, "1e3", true, 0, 1000},
      {vmFloat, "2.5", true, 0, 2.5},
      {vmFloat, "2,5", false, 0, 0},
      {vmString, "42", true, 42, 42},
      {vmString, "", true, 0, 0},
  };
  for (const auto& c : cases) {
    TValidateEditX edit;
    edit.SetMode(c.mode);
    // setText sends no key events, so the key filter does not see it and text such as 12a reaches
    // the check.
    edit.setText(c.sText);
    EXPECT_EQ(edit.IsValid(), c.bValid) << c.sText;
    EXPECT_EQ(Background(edit), c.bValid ? kWhite : kRed) << c.sText;
    EXPECT_EQ(edit.IntValue(), c.iValue) << c.sText;
    EXPECT_EQ(edit.FloatValue(), c.dValue) << c.sText;
  }
}

TEST_F(ValidateEditTest, OnlyChecksPaintAndTheColoursAreSettable) {
  TValidateEditX edit;
  edit.SetMode(vmUnsigned);
  edit.SetColorOk(0x00FF00);
  edit.SetColorError(0x808080);
  // Read after both colours are set, so the next comparison shows the effect of setText alone.
  const TColor normal = Background(edit);
  edit.setText("abc");
  EXPECT_EQ(Background(edit), normal);  // setText does not check
  EXPECT_FALSE(edit.IsValid());
  EXPECT_EQ(Background(edit), 0x808080u);
  edit.setText("7");
  EXPECT_EQ(Background(edit), 0x808080u);  // the verdict of the last check stays
  EXPECT_TRUE(edit.IsValid());
  EXPECT_EQ(Background(edit), 0x00FF00u);
}

TEST_F(ValidateEditTest, WritingValuesSetsTheTextAndChecks) {
  UseDecimalComma(true);
  TValidateEditX edit;
  edit.SetMode(vmUnsigned);
  // A value the mode forbids is still written; the check then marks it.
  edit.SetIntValue(-3);
  EXPECT_EQ(edit.text(), "-3");
  EXPECT_EQ(Background(edit), kRed);
  edit.SetIntValue(2147483647);
  EXPECT_EQ(edit.text(), "2147483647");
  EXPECT_EQ(Background(edit), kWhite);

  edit.SetMode(vmFloat);
  edit.SetFloatValue(1.5);
  EXPECT_EQ(edit.text(), "1,5");
  EXPECT_EQ(Background(edit), kWhite);
  EXPECT_EQ(edit.FloatValue(), 1.5);
  // FloatToText gives INF for infinity, which is no decimal number, so the check must fail.
  edit.SetFloatValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(Background(edit), kRed);
}

TEST_F(ValidateEditTest, LeavingTheFieldChecks) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new TValidateEditX(&window);
  auto* other = new QLineEdit(&window);
  layout->addWidget(edit);
  layout->addWidget(other);
  edit->SetMode(vmUnsigned);
  window.show();
  window.activateWindow();
  // Widgets get focus only in an active window; without one the edit would have no focus to lose.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  edit->setText("-5");  // pasted: no check yet
  ASSERT_TRUE(edit->hasFocus());
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Background(*edit), kRed);
  EXPECT_EQ(edit->IntValue(), -5);
}

TEST_F(ValidateEditTest, OnValidInputTakesPartInEveryCheck) {
  TValidateEditX edit;
  edit.SetMode(vmUnsigned);
  // bValid comes in with the verdict on the untrimmed text, and the trimmed text is not judged
  // again: "  12  " ends as 12 but invalid because of its trailing spaces, while " 7" was valid
  // from the start.
  edit.SetOnValidInput([](TValidateEditX*, std::string& sText, bool& bChange, bool& bValid) {
    const size_t first = sText.find_first_not_of(' ');
    const size_t last = sText.find_last_not_of(' ');
    sText = first == std::string::npos ? "" : sText.substr(first, last - first + 1);
    bChange = true;
    bValid = bValid || sText == "none";
  });
  const struct {
    const char* sText;
    const char* sAfter;
    bool bValid;
  } cases[] = {{"  12  ", "12", false}, {" none ", "none", true}, {" 7", "7", true}};
  for (const auto& c : cases) {
    edit.setText(c.sText);
    EXPECT_EQ(edit.IsValid(), c.bValid) << c.sText;
    EXPECT_EQ(edit.text(), c.sAfter) << c.sText;
    EXPECT_EQ(Background(edit), c.bValid ? kWhite : kRed) << c.sText;
  }
}

}  // namespace
}  // namespace qel::test
