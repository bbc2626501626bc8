// The family's single-line edit for numbers.
//
// In the number modes the field lets through only the characters that can
// make up a number of its kind, checks the whole text on Enter, on leaving
// the field, after every write of IntValue or FloatValue and whenever
// IsValid is called, and paints its background ColorOk or ColorError by the
// verdict. Typing and setText do not check: the colour shows the most recent
// check, and a text set at construction keeps the normal background until
// the first one. Invalid content is never an error; callers that need a
// range apply it themselves.
//
// Decimal numbers use the DecimalSeparator of the format settings in force
// (notation/FormatSettings.h).
//
// Thread affinity: the user-interface thread only.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "notation/NumberText.h"
#include "ui/widgets/Color.h"

namespace qel {

enum TValidateMode : int {
  vmString = 0,    // any text, never checked
  vmFloat = 1,     // decimal number
  vmSigned = 2,    // whole number, signed 32-bit
  vmUnsigned = 3,  // whole number, signed 32-bit and not below 0
};

class TValidateEditX;

// Consulted by every check with the text and the verdict. It may overrule
// bValid, and may rewrite sText and set bChange to have it written back.
using TValidInputEvent = std::function<void(TValidateEditX* Sender, std::string& sText, bool& bChange, bool& bValid)>;

class TValidateEditX : public QLineEdit {
  Q_OBJECT

 public:
  // vmString, ColorOk white (0xFFFFFF), ColorError red (0x0000FF).
  explicit TValidateEditX(QWidget* AOwner = nullptr);

  TValidateMode Mode() const { return FMode; }
  void SetMode(TValidateMode Mode);

  const TValidInputEvent& OnValidInput() const { return FOnValidInput; }
  void SetOnValidInput(TValidInputEvent Handler) { FOnValidInput = std::move(Handler); }

  // Take effect at the next check.
  TColor ColorOk() const { return FColorOk; }
  void SetColorOk(TColor Color) { FColorOk = Color; }
  TColor ColorError() const { return FColorError; }
  void SetColorError(TColor Color) { FColorError = Color; }

  // The text as a whole number by StrToInt32, whatever the mode; 0 when it
  // does not convert. Writing puts the decimal digits and checks.
  int32_t IntValue() const;
  void SetIntValue(int32_t Value);

  // The text as a decimal number by TextToFloat; 0 when it does not convert.
  // Writing puts FloatToText of the value and checks.
  double FloatValue() const;
  void SetFloatValue(double Value);

  // Checks the current text by the mode, lets OnValidInput take part, paints
  // the background and returns the verdict.
  bool IsValid();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void SetBackground(TColor Color);

  TValidateMode FMode = vmString;
  TValidInputEvent FOnValidInput;
  TColor FColorOk = 0xFFFFFF;
  TColor FColorError = 0x0000FF;
};

}  // namespace qel
