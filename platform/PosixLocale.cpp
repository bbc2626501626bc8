/*
 * Fills TLocaleData from the C library's data for one locale. ReadLocaleData opens the locale,
 * takes texts and formats from nl_langinfo_l and the monetary fields from localeconv, and passes
 * the texts through ToUtf8 with the codeset that locale names. The locale object is freed before
 * the successful return, so nothing in Data points into it.
 */
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/Locale.h"

namespace qel::os {
namespace {

// Text in the locale's character set to UTF-8; bytes that do not convert
// become '?'.
std::string ToUtf8(const char* sText, const std::string& sCodeset) {
  std::string in = sText ? sText : "";
  if (in.empty() || sCodeset == "UTF-8") return in;
  iconv_t cd = iconv_open("UTF-8", sCodeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without a converter ASCII stays and each other byte turns into '?', so a two-byte character
    // gives two.
    for (char& c : in) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return in;
  }
  std::string out;
  std::vector<char> buf(in.size() * 4 + 8);
  char* src = in.data();
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    // A full buffer (E2BIG) just needs another round, since src has moved on. Any other error
    // drops one byte for a '?': the bytes 61 FF 62 in US-ASCII give "a?b".
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';
      ++src;
      --srcLeft;
    }
  }
  iconv_close(cd);
  return out;
}

// The user's locale, category by category: one that is not installed stays "C".
locale_t OpenUserLocale() {
  locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  if (loc == nullptr) return nullptr;
  for (int mask : {LC_CTYPE_MASK, LC_NUMERIC_MASK, LC_TIME_MASK, LC_MONETARY_MASK}) {
    // A successful newlocale takes over loc, so the old handle must then be neither used nor
    // freed.
    if (locale_t next = newlocale(mask, "", loc)) loc = next;  // on failure loc stays valid
  }
  return loc;
}

// CHAR_MAX is lconv's mark for no entry; a 2 stays 2.
int LconvNumber(char c) { return c == CHAR_MAX ? -1 : static_cast<int>(c); }

}  // namespace

bool ReadLocaleData(const std::string& sLocale, TLocaleData& Data) {
  // Reset first, so that a false return leaves empty texts and -1, not an earlier locale's values.
  Data = TLocaleData{};
  locale_t loc = sLocale.empty() ? OpenUserLocale() : newlocale(LC_ALL_MASK, sLocale.c_str(), nullptr);
  if (loc == nullptr) return false;

  const std::string codeset = nl_langinfo_l(CODESET, loc);
  auto item = [&](nl_item it) { return ToUtf8(nl_langinfo_l(it, loc), codeset); };
  static constexpr nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                         ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static constexpr nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                       MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  static constexpr nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};

  Data.sDateFmt = item(D_FMT);
  Data.sTimeFmt = item(T_FMT);
  Data.sTimeFmtAmPm = item(T_FMT_AMPM);
  Data.sAm = item(AM_STR);
  Data.sPm = item(PM_STR);
  for (size_t i = 0; i < 12; ++i) {
    Data.ShortMonths[i] = item(kAbMon[i]);
    Data.LongMonths[i] = item(kMon[i]);
  }
  for (size_t i = 0; i < 7; ++i) {
    Data.ShortDays[i] = item(kAbDay[i]);
    Data.LongDays[i] = item(kDay[i]);
  }
  Data.sDecimalPoint = item(RADIXCHAR);
  Data.sThousandsSep = item(THOUSEP);

  // The monetary fields have no nl_langinfo items in POSIX: localeconv of this
  // thread's locale, switched for the moment (the global locale stays as is).
  const locale_t previous = uselocale(loc);
  if (const lconv* lc = localeconv()) {
    Data.sCurrencySymbol = ToUtf8(lc->currency_symbol, codeset);
    Data.iFracDigits = LconvNumber(lc->frac_digits);
    Data.iCsPrecedes = LconvNumber(lc->p_cs_precedes);
    Data.iSepBySpace = LconvNumber(lc->p_sep_by_space);
    Data.iNegCsPrecedes = LconvNumber(lc->n_cs_precedes);
    Data.iNegSepBySpace = LconvNumber(lc->n_sep_by_space);
    Data.iNegSignPosn = LconvNumber(lc->n_sign_posn);
  }
  // The thread must leave loc before freelocale, which may not be given a locale in use.
  uselocale(previous);
  freelocale(loc);
  return true;
}

}  // namespace qel::os
