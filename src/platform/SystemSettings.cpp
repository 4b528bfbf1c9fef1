/*
 * Builds the context for reading values from the system's regional settings and the local calendar
 * year, both read at the time of the call.
 */
#include "platform/SystemSettings.h"

#include <ctime>

namespace ql {

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts years since 1900.
    return local.tm_year + 1900;
}

ValueContext SystemValueContext() {
    ValueContext context;
    context.settings = SystemRegionalSettings();
    context.currentYear = CurrentYear();
    return context;
}

}  // namespace ql
