#include "notation/FormatSettings.h"

#include <string_view>
#include <vector>

namespace qel {
namespace {

TFormatSettings gFormatSettings;

struct TDateFormat {
  const char* sFormat;
  const char* sSeparator;
};
constexpr TDateFormat kDateFormats[] = {
    {"yyyy-MM-dd", "-"}, {"dd/MM/yyyy", "/"},  {"MM/dd/yyyy", "/"},
    {"dd.MM.yyyy", "."}, {"dd-MMM-yyyy", "-"}, {"yyyy-MMM-dd", "-"},
};
constexpr int kDateFormatCount = static_cast<int>(sizeof kDateFormats / sizeof kDateFormats[0]);

// ---- strftime formats ----------------------------------------------------------

struct TFmtToken {
  bool bConv = false;
  char cFlag = 0;  // '-', '_', '0', '^', '#' or 0
  char cConv = 0;
  std::string sText;  // literal text
};

// Splits a strftime format into literal text and conversions; the composite
// conversions %D %F %T %R and %r (the locale's 12-hour time) are expanded.
void Tokenize(std::string_view fmt, std::string_view ampm, int depth, std::vector<TFmtToken>& out) {
  auto literal = [&](std::string_view s) {
    if (out.empty() || out.back().bConv) out.push_back({});
    out.back().sText += s;
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      literal(fmt.substr(i, 1));
      continue;
    }
    size_t k = i + 1;
    char flag = 0;
    while (k < fmt.size() && std::string_view("-_0^#").find(fmt[k]) != std::string_view::npos) flag = fmt[k++];
    while (k < fmt.size() && fmt[k] >= '0' && fmt[k] <= '9') ++k;
    if (k < fmt.size() && (fmt[k] == 'E' || fmt[k] == 'O')) ++k;
    if (k >= fmt.size()) break;
    const char conv = fmt[k];
    i = k;
    switch (conv) {
      case '%': literal("%"); break;
      case 'n':
      case 't': literal(" "); break;
      case 'D': Tokenize("%m/%d/%y", ampm, depth, out); break;
      case 'F': Tokenize("%Y-%m-%d", ampm, depth, out); break;
      case 'T': Tokenize("%H:%M:%S", ampm, depth, out); break;
      case 'R': Tokenize("%H:%M", ampm, depth, out); break;
      case 'r':
        if (depth < 2) Tokenize(ampm.empty() ? "%I:%M:%S %p" : ampm, ampm, depth + 1, out);
        break;
      default: out.push_back({true, flag, conv, {}}); break;
    }
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// First character (UTF-8) of a text that is not a blank; "" when none.
std::string FirstChar(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == ' ' || b == '\t') continue;
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    if (i + len > s.size()) len = s.size() - i;
    return std::string(s.substr(i, len));
  }
  return "";
}

// A strftime date format in the family's tokens; letters of literal text are
// quoted. Conversions without a token (eras, week numbers) are dropped.
std::string ConvertDateFormat(const std::vector<TFmtToken>& tokens) {
  std::string out;
  for (const TFmtToken& t : tokens) {
    if (!t.bConv) {
      std::string quoted;
      for (char c : t.sText) {
        if (IsAsciiLetter(c)) {
          quoted += c;
          continue;
        }
        if (!quoted.empty()) out += '"' + quoted + '"', quoted.clear();
        if (c == '"') {
          out += "'\"'";
        } else if (c == '\'') {
          out += "\"'\"";
        } else {
          out += c;
        }
      }
      if (!quoted.empty()) out += '"' + quoted + '"';
      continue;
    }
    const bool bNoPad = t.cFlag == '-';
    switch (t.cConv) {
      case 'd': out += bNoPad ? "d" : "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += bNoPad ? "M" : "MM"; break;
      case 'Y':
      case 'G': out += "yyyy"; break;
      case 'y':
      case 'g': out += "yy"; break;
      case 'b':
      case 'h': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      default: break;
    }
  }
  return out;
}

// The separator that follows the first of the given conversions: a
// punctuation character. "" when there is none, or when a word follows
// (as in "%H시 %M분"), since the composed formats put the separator between
// every two fields.
std::string SeparatorAfter(const std::vector<TFmtToken>& tokens, std::string_view convs) {
  bool bSeen = false;
  for (const TFmtToken& t : tokens) {
    if (t.bConv) {
      if (bSeen) return "";
      bSeen = convs.find(t.cConv) != std::string_view::npos;
    } else if (bSeen) {
      const std::string sep = FirstChar(t.sText);
      const bool bPunct = sep.size() == 1 && sep[0] > ' ' && sep[0] < 0x7F && !IsAsciiLetter(sep[0]) &&
                          !(sep[0] >= '0' && sep[0] <= '9');
      return bPunct ? sep : "";
    }
  }
  return "";
}

// Windows numbering of negative amounts by symbol position, space and sign
// position (parentheses, before all, after all, before symbol, after symbol).
constexpr uint8_t kNegCurr[2][2][5] = {
    {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},  // symbol after the amount
    {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},   // symbol before the amount
};

void LoadNames(const TLocaleData& d, TFormatSettings& fs) {
  for (size_t i = 0; i < 12; ++i) {
    if (!d.ShortMonths[i].empty()) fs.ShortMonthNames[i] = d.ShortMonths[i];
    if (!d.LongMonths[i].empty()) fs.LongMonthNames[i] = d.LongMonths[i];
  }
  for (size_t i = 0; i < 7; ++i) {
    if (!d.ShortDays[i].empty()) fs.ShortDayNames[i] = d.ShortDays[i];
    if (!d.LongDays[i].empty()) fs.LongDayNames[i] = d.LongDays[i];
  }
}

std::string Or(const std::string& s, const char* sDefault) { return s.empty() ? sDefault : s; }

// Everything from the user's locale: names, marks, separators, currency and
// formats.
void ResetFromUserLocale() {
  TLocaleData d;
  ReadLocaleData("", d);
  gFormatSettings = TFormatSettings{};
  LoadNames(d, gFormatSettings);
  LoadLocaleFormats(d);
  gFormatSettings.LongDateFormat = gFormatSettings.ShortDateFormat;
}

}  // namespace

const TFormatSettings& FormatSettings = gFormatSettings;

std::string GetDateFormatText(int iIndex) {
  if (iIndex < 0 || iIndex >= kDateFormatCount) return "";
  return kDateFormats[iIndex].sFormat;
}

void SetEnglishMonthNames() {
  gFormatSettings.ShortMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
}

void SetFormatSettings(uint8_t iMode, int iLocDate, int iLocDecimalSeparator) {
  ResetFromUserLocale();
  TFormatSettings& fs = gFormatSettings;
  if (iMode <= 1) {
    const int index = GetDateFormatText(iLocDate).empty() ? 0 : iLocDate;
    fs.ShortDateFormat = kDateFormats[index].sFormat;
    fs.DateSeparator = kDateFormats[index].sSeparator;
    fs.LongDateFormat = fs.ShortDateFormat;
    fs.LongTimeFormat = "HH:mm:ss";
    fs.ShortTimeFormat = "HH:mm";
    fs.TimeSeparator = std::string(":");
    fs.DecimalSeparator = std::string(iLocDecimalSeparator == 1 ? "," : ".");
  } else if (iMode == kFormatEnglish) {
    SetEnglishMonthNames();
    fs.ShortDateFormat = "dd-MMM-yyyy";
    fs.LongDateFormat = fs.ShortDateFormat;
    fs.LongTimeFormat = "HH:mm:ss";
    fs.ShortTimeFormat = "HH:mm";
    fs.DateSeparator = std::string("-");
    fs.TimeSeparator = std::string(":");
    fs.DecimalSeparator = std::string(".");
  } else {
    LoadLocaleFormats(std::string());
  }
}

void LoadLocaleFormats(const TLocaleData& Data) {
  TFormatSettings& fs = gFormatSettings;

  fs.CurrencyString = Data.sCurrencySymbol;
  fs.CurrencyFormat = 0;
  if (Data.iCsPrecedes >= 0 && Data.iSepBySpace >= 0) {
    const bool bBefore = Data.iCsPrecedes != 0;
    const bool bSpace = Data.iSepBySpace != 0;
    fs.CurrencyFormat = static_cast<uint8_t>(bBefore ? (bSpace ? 2 : 0) : (bSpace ? 3 : 1));
  }
  fs.NegCurrFormat = 0;
  if (Data.iNegCsPrecedes >= 0 && Data.iNegSepBySpace >= 0 && Data.iNegSignPosn >= 0 && Data.iNegSignPosn <= 4) {
    fs.NegCurrFormat = kNegCurr[Data.iNegCsPrecedes != 0][Data.iNegSepBySpace != 0][Data.iNegSignPosn];
  }
  fs.CurrencyDecimals = static_cast<uint8_t>(Data.iFracDigits > 0 && Data.iFracDigits < 256 ? Data.iFracDigits : 0);
  fs.ThousandSeparator = Or(FirstChar(Data.sThousandsSep), ",");
  fs.DecimalSeparator = Or(FirstChar(Data.sDecimalPoint), ".");
  fs.ListSeparator = std::string(",");  // the C library keeps no list separator

  std::vector<TFmtToken> date;
  Tokenize(Data.sDateFmt, Data.sTimeFmtAmPm, 0, date);
  fs.DateSeparator = Or(SeparatorAfter(date, "dembhBYyGgaA"), "/");
  if (const std::string converted = ConvertDateFormat(date); !converted.empty()) fs.ShortDateFormat = converted;
  // No long date format in the C library: LongDateFormat keeps its value.

  std::vector<TFmtToken> time;
  Tokenize(Data.sTimeFmt, Data.sTimeFmtAmPm, 0, time);
  fs.TimeSeparator = Or(SeparatorAfter(time, "HkIl"), ":");
  fs.TimeAMString = Or(Data.sAm, "am");
  fs.TimePMString = Or(Data.sPm, "pm");

  // The clock as the locale's time format shows it: which hour conversion,
  // with or without a leading zero, and where the AM/PM mark stands. A format
  // without an hour counts as a 12-hour clock without leading zero.
  int hourAt = -1;
  int markAt = -1;
  bool bLeadingZero = false;
  bool b24 = false;
  for (size_t i = 0; i < time.size(); ++i) {
    const TFmtToken& t = time[i];
    if (!t.bConv) continue;
    if (hourAt < 0 && std::string_view("HkIl").find(t.cConv) != std::string_view::npos) {
      hourAt = static_cast<int>(i);
      b24 = t.cConv == 'H' || t.cConv == 'k';
      const bool bZeroByDefault = t.cConv == 'H' || t.cConv == 'I';
      bLeadingZero = bZeroByDefault ? (t.cFlag != '-' && t.cFlag != '_') : t.cFlag == '0';
    } else if (markAt < 0 && (t.cConv == 'p' || t.cConv == 'P')) {
      markAt = static_cast<int>(i);
    }
  }
  const std::string hour = bLeadingZero ? "HH" : "h";
  std::string prefix;
  std::string suffix;
  if (!b24) {
    if (markAt >= 0 && markAt < hourAt) {
      prefix = "AMPM ";
    } else {
      suffix = " AMPM";
    }
  }
  fs.ShortTimeFormat = prefix + hour + ":mm" + suffix;
  fs.LongTimeFormat = prefix + hour + ":mm:ss" + suffix;
  fs.TwoDigitYearCenturyWindow = 50;
}

void LoadLocaleFormats(const std::string& sLocale) {
  TLocaleData d;
  ReadLocaleData(sLocale, d);  // a locale that is not installed lacks every entry
  LoadLocaleFormats(d);
}

}  // namespace qel
