#pragma once
// Windows announces a change of the user's regional settings with WM_SETTINGCHANGE
// ("intl"), which Qt does not pass on to the widgets; this passes it on as
// QEvent::LocaleChange to the window that received it, which then reads them again.

class QCoreApplication;

namespace ql {

void WatchRegionalSettings(QCoreApplication& app);

}  // namespace ql
