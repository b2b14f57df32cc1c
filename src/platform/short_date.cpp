#include "platform/short_date.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace tarvik {

std::string LocalShortDate(Date date) {
  char text[64];
#ifdef _WIN32
  // The short date format of the user's regional settings.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(date.Year);
  st.wMonth = static_cast<WORD>(date.Month);
  st.wDay = static_cast<WORD>(date.Day);
  wchar_t wide[64];
  int n = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, wide,
                            static_cast<int>(sizeof wide / sizeof wide[0]), nullptr);
  if (n > 1) return WideToUtf8(std::wstring_view(wide, static_cast<size_t>(n - 1)));
#else
  // The date format of LC_TIME as the environment sets it, unless that is the C locale.
  locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (loc) {
    const char* name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
    bool plain = !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
                 std::strncmp(name, "C.", 2) == 0;
    if (!plain) {
      std::tm tm{};
      tm.tm_year = date.Year - 1900;
      tm.tm_mon = date.Month - 1;
      tm.tm_mday = date.Day;
      size_t n = ::strftime_l(text, sizeof text, ::nl_langinfo_l(D_FMT, loc), &tm, loc);
      ::freelocale(loc);
      if (n > 0) return std::string(text, n);
    } else {
      ::freelocale(loc);
    }
  }
#endif
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.Day, date.Month, date.Year);
  return text;
}

}  // namespace tarvik
