// The Win32 side of Locale.h. "C" and "POSIX" are the C locale as the C
// standard defines it. Any other locale is the system's (GetLocaleInfoEx),
// its date and time pictures ("dd.MM.yyyy", "h:mm:ss tt") turned into the
// strftime formats Locale.h promises. "" is the locale that LC_ALL, LC_TIME
// or LANG names, as on POSIX, else the user's default locale.
#include "platform/Win32.h"

#include <cstdlib>

#include "platform/Locale.h"

namespace qel::os {
namespace {

void CLocale(TLocaleData& d) {
  d = TLocaleData{};
  d.sDateFmt = "%m/%d/%y";
  d.sTimeFmt = "%H:%M:%S";
  d.sTimeFmtAmPm = "%I:%M:%S %p";
  d.sAm = "AM";
  d.sPm = "PM";
  d.ShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  d.LongMonths = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
  d.ShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  d.LongDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  d.sDecimalPoint = ".";
}

bool IsCName(const std::string& s) { return s == "C" || s == "POSIX" || s.starts_with("C."); }

// "de_DE.UTF-8@euro" as the system names it: "de-DE".
std::wstring SystemName(const std::string& sLocale) {
  std::string name = sLocale.substr(0, sLocale.find_first_of(".@"));
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return Wide(name);
}

std::string Info(const wchar_t* locale, LCTYPE type) {
  wchar_t buf[128];
  const int n = ::GetLocaleInfoEx(locale, type, buf, 128);
  return n > 1 ? Utf8(buf, static_cast<size_t>(n - 1)) : std::string();
}

int Number(const wchar_t* locale, LCTYPE type) {
  DWORD value = 0;
  const int n = ::GetLocaleInfoEx(locale, type | LOCALE_RETURN_NUMBER, reinterpret_cast<wchar_t*>(&value),
                                  sizeof value / sizeof(wchar_t));
  return n > 0 ? static_cast<int>(value) : -1;
}

// A Windows date or time picture as a strftime format: d dd ddd dddd, M MM
// MMM MMMM, y yy yyyy, h hh H HH, m mm, s ss, t tt, and 'quoted' text.
std::string StrftimeOf(const std::string& picture) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const char* conv = "";
    switch (c) {
      case 'd': conv = run == 1 ? "%-d" : run == 2 ? "%d" : run == 3 ? "%a" : "%A"; break;
      case 'M': conv = run == 1 ? "%-m" : run == 2 ? "%m" : run == 3 ? "%b" : "%B"; break;
      case 'y': conv = run <= 2 ? "%y" : "%Y"; break;
      case 'H': conv = "%H"; break;
      case 'h': conv = "%I"; break;
      case 'm': conv = "%M"; break;
      case 's': conv = "%S"; break;
      case 't': conv = "%p"; break;
      case '\'': {
        const size_t close = picture.find('\'', i + 1);
        const size_t end = close == std::string::npos ? picture.size() : close;
        for (size_t k = i + 1; k < end; ++k) out += picture[k] == '%' ? std::string("%%") : std::string(1, picture[k]);
        i = end + 1;
        continue;
      }
      default:
        for (size_t k = 0; k < run; ++k) out += c == '%' ? std::string("%%") : std::string(1, c);
        break;
    }
    out += conv;
    i += run;
  }
  return out;
}

bool SystemLocale(const std::wstring& name, TLocaleData& d) {
  const wchar_t* locale = name.empty() ? LOCALE_NAME_USER_DEFAULT : name.c_str();
  if (!name.empty() && !::IsValidLocaleName(locale)) return false;
  d = TLocaleData{};
  d.sDateFmt = StrftimeOf(Info(locale, LOCALE_SSHORTDATE));
  d.sTimeFmt = StrftimeOf(Info(locale, LOCALE_STIMEFORMAT));
  d.sTimeFmtAmPm = d.sTimeFmt.find("%p") != std::string::npos ? d.sTimeFmt : std::string("%I:%M:%S %p");
  d.sAm = Info(locale, LOCALE_S1159);
  d.sPm = Info(locale, LOCALE_S2359);
  for (LCTYPE i = 0; i < 12; ++i) {
    d.ShortMonths[i] = Info(locale, LOCALE_SABBREVMONTHNAME1 + i);
    d.LongMonths[i] = Info(locale, LOCALE_SMONTHNAME1 + i);
  }
  // The system counts from Monday (…DAYNAME1), Locale.h from Sunday.
  for (LCTYPE i = 0; i < 7; ++i) {
    d.ShortDays[(i + 1) % 7] = Info(locale, LOCALE_SABBREVDAYNAME1 + i);
    d.LongDays[(i + 1) % 7] = Info(locale, LOCALE_SDAYNAME1 + i);
  }
  d.sDecimalPoint = Info(locale, LOCALE_SDECIMAL);
  d.sThousandsSep = Info(locale, LOCALE_STHOUSAND);
  d.sCurrencySymbol = Info(locale, LOCALE_SCURRENCY);
  d.iFracDigits = Number(locale, LOCALE_ICURRDIGITS);
  // LOCALE_ICURRENCY: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  if (const int pos = Number(locale, LOCALE_ICURRENCY); pos >= 0) {
    d.iCsPrecedes = pos == 0 || pos == 2;
    d.iSepBySpace = pos >= 2;
  }
  return true;
}

}  // namespace

bool ReadLocaleData(const std::string& sLocale, TLocaleData& Data) {
  std::string name = sLocale;
  if (name.empty()) {
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* value = std::getenv(var);
      if (value != nullptr && *value != '\0') {
        name = value;
        break;
      }
    }
    if (name.empty()) return SystemLocale(std::wstring(), Data);
    // A locale named there that the system lacks: the C locale, as a POSIX
    // C library falls back.
    if (IsCName(name) || !SystemLocale(SystemName(name), Data)) CLocale(Data);
    return true;
  }
  if (IsCName(name)) {
    CLocale(Data);
    return true;
  }
  if (SystemLocale(SystemName(name), Data)) return true;
  Data = TLocaleData{};
  return false;
}

}  // namespace qel::os
