#pragma once
// The user's regional settings and the current year, from the system.

#include "values/FieldTypes.h"
#include "values/RegionalSettings.h"

namespace ql {

// Read afresh at every call: Windows from the user's Region settings, elsewhere from the
// process's locale.
RegionalSettings SystemRegionalSettings();
int CurrentYear();
// Both of the above.
ValueContext SystemValueContext();

}  // namespace ql
