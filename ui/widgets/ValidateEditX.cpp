/*
 * Splits the work in two: keyPressEvent drops or rewrites single characters as they are typed, and
 * IsValid judges the whole text, since allowed characters can still add up to no number, such as
 * "--". Enter, leaving the field and the value setters end in IsValid, which parses, lets the
 * handler change text or verdict, and paints the result. The getters parse the text anew on each
 * call, so the line edit's text is the only place the value lives.
 */
#include "ui/widgets/ValidateEditX.h"

#include <QColor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>

#include "notation/FormatSettings.h"

namespace qel {

namespace {

// Read on each call, so a changed setting applies from the next key press.
QString DecimalSeparator() { return QString::fromStdString(FormatSettings.DecimalSeparator); }

}  // namespace

TValidateEditX::TValidateEditX(QWidget* AOwner) : QLineEdit(AOwner) {}

void TValidateEditX::SetMode(TValidateMode Mode) {
  FMode = Mode;
  // Composed input would pass by the key filter; number modes take keys only.
  setAttribute(Qt::WA_InputMethodEnabled, Mode == vmString);
  setInputMethodHints(Mode == vmString ? Qt::ImhNone
                                       : (Mode == vmFloat ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly));
}

int32_t TValidateEditX::IntValue() const {
  int32_t i = 0;
  // Text that does not convert and a typed "0" both give 0; IsValid in a number mode tells them
  // apart.
  return StrToInt32(text().toStdString(), i) ? i : 0;
}

void TValidateEditX::SetIntValue(int32_t Value) {
  setText(QString::number(Value));
  IsValid();
}

double TValidateEditX::FloatValue() const {
  double d = 0;
  return TextToFloat(text().toStdString(), FormatSettings.DecimalSeparator, d) ? d : 0.0;
}

void TValidateEditX::SetFloatValue(double Value) {
  setText(QString::fromStdString(FloatToText(Value, FormatSettings.DecimalSeparator)));
  IsValid();
}

bool TValidateEditX::IsValid() {
  std::string sText = text().toStdString();
  bool bValid = false;
  int32_t i = 0;
  double d = 0;
  switch (FMode) {
    case vmString: bValid = true; break;
    case vmFloat: bValid = TextToFloat(sText, FormatSettings.DecimalSeparator, d); break;
    case vmSigned: bValid = StrToInt32(sText, i); break;
    // The upper limit is that of int32_t, 2147483647, not that of an unsigned type.
    case vmUnsigned: bValid = StrToInt32(sText, i) && i >= 0; break;
  }
  if (FOnValidInput) {
    bool bChange = false;
    // The handler works on a copy of the text. A rewritten text is not parsed again: the verdict
    // it leaves in bValid stands, and setText does not call back into IsValid.
    FOnValidInput(this, sText, bChange, bValid);
    if (bChange) setText(QString::fromStdString(sText));
  }
  SetBackground(bValid ? FColorOk : FColorError);
  return bValid;
}

void TValidateEditX::SetBackground(TColor Color) {
  QPalette p = palette();
  // The lowest byte is red and the third is blue, so 0x0000FF becomes QColor(255, 0, 0).
  p.setColor(QPalette::Base, QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                                    static_cast<int>((Color >> 16) & 0xFF)));
  setPalette(p);
}

void TValidateEditX::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Checks before the base class emits returnPressed, so its receivers see the text as the
    // handler left it.
    IsValid();
    if (FMode == vmString) {
      QLineEdit::keyPressEvent(e);
    } else {
      e->accept();  // swallowed: no returnPressed, nothing for the window's default button
    }
    return;
  }
  // Only typed characters are filtered. Editing commands (Backspace, Delete,
  // cursor keys, the shortcuts for paste, copy, undo...) and keys the window
  // handles (Escape, Tab) pass as they are.
  const QString typed = e->text();
  const bool bCommand = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  if (FMode == vmString || typed.isEmpty() || !typed.at(0).isPrint() || bCommand) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const QString sep = DecimalSeparator();
  QString kept;
  for (const QChar c : typed) {
    const char16_t u = c.unicode();
    const bool bDigit = u >= u'0' && u <= u'9';
    switch (FMode) {
      case vmFloat:
        // Either key gives the separator in force: with "," set, typing "1.5" puts "1,5".
        if (u == u'.' || u == u',' || QString(c) == sep) {
          kept += sep;
        } else if (bDigit || u == u'-' || u == u'E' || u == u'e') {
          kept += c;
        }
        break;
      case vmSigned:
        if (bDigit || u == u'-') kept += c;
        break;
      case vmUnsigned:
        if (bDigit) kept += c;
        break;
      case vmString: break;
    }
  }
  if (kept.isEmpty()) {
    e->accept();
    return;
  }
  if (kept == typed) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  QKeyEvent replaced(e->type(), e->key(), e->modifiers(), kept, e->isAutoRepeat(), static_cast<quint16>(e->count()));
  QLineEdit::keyPressEvent(&replaced);
  e->setAccepted(replaced.isAccepted());
}

void TValidateEditX::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Leaving the field, not the window: another application or a popup menu
  // taking the focus is no exit.
  if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) IsValid();
}

}  // namespace qel
