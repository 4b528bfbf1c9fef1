#pragma once
// Regional settings from a Qt locale: how the systems whose settings are the process's
// locale (LC_ALL, LANG ...) read them. Built where that is so, that is not on Windows.

#include "values/RegionalSettings.h"

class QLocale;

namespace ql {

// Decimal separator, date separator and date order of a locale; the C and POSIX
// locales give the defaults.
RegionalSettings RegionalSettingsFromLocale(const QLocale& locale);

}  // namespace ql
