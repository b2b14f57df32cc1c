// The short date format of the user's regional settings, for captions and not-found texts.
#pragma once

#include <string>

#include "platform/calendar.h"

namespace tarvik {

// `date` in the user's short date format, as UTF-8. Where no regional format is set (the
// "C" locale of a scheduler's job), DD.MM.YYYY.
std::string LocalShortDate(Date date);

}  // namespace tarvik
