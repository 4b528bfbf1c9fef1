#pragma once
// The user's regional settings and the current year, from the system.

#include "values/FieldTypes.h"
#include "values/RegionalSettings.h"

class QLocale;

namespace ql {

// Decimal separator, date separator and date order of a locale; the C and POSIX
// locales give the defaults.
RegionalSettings RegionalSettingsFromLocale(const QLocale& locale);
RegionalSettings SystemRegionalSettings();
int CurrentYear();
// Both of the above.
ValueContext SystemValueContext();

}  // namespace ql
