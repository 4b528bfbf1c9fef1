/*
 * Installs one process-wide native event filter that watches Windows messages for a change of the
 * regional settings ("intl") and posts a LocaleChange event to the Qt window whose handle received
 * the message. Every message is still passed on to Qt.
 */
#include "RegionalSettingsWatch.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cwchar>

namespace ql {

namespace {

class RegionalSettingsFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message,
                           qintptr* /*result*/) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_SETTINGCHANGE || !IsRegionalChange(msg->lParam)) return false;
        // A handle that Qt knows no widget for gets no event.
        if (QWidget* window = QWidget::find(reinterpret_cast<WId>(msg->hwnd))) {
            QCoreApplication::postEvent(window, new QEvent(QEvent::LocaleChange));
        }
        return false;  // Qt sees the message as well
    }

private:
    // lParam may carry no name, hence the null test; only the exact name "intl" counts as a
    // regional change.
    static bool IsRegionalChange(LPARAM area) {
        const auto* name = reinterpret_cast<const wchar_t*>(area);
        return name != nullptr && std::wcscmp(name, L"intl") == 0;
    }
};

}  // namespace

void WatchRegionalSettings(QCoreApplication& app) {
    // Static, so the installed filter outlives this call.
    static RegionalSettingsFilter filter;
    app.installNativeEventFilter(&filter);
}

}  // namespace ql
