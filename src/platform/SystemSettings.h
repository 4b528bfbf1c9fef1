#pragma once
// The user's regional settings and the current year, from the system.

#include "values/FieldTypes.h"
#include "values/RegionalSettings.h"

class QLocale;

namespace ql {

#ifndef _WIN32
// Decimal separator, date separator and date order of a locale; the C and POSIX
// locales give the defaults.
RegionalSettings RegionalSettingsFromLocale(const QLocale& locale);
#endif
// Read afresh at every call: Windows from the user's Region settings, elsewhere from the
// process's locale.
RegionalSettings SystemRegionalSettings();
int CurrentYear();
// Both of the above.
ValueContext SystemValueContext();

}  // namespace ql
