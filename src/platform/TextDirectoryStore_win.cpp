#include <QSettings>
#include <QString>

#include "extract/Failure.h"
#include "platform/TextDirectoryStore.h"

namespace ql {

namespace {

// HKEY_CURRENT_USER\QUILLORY\Import\QL2019, value TextDirectory (a string).
const QString kKeyPath = QStringLiteral("HKEY_CURRENT_USER\\QUILLORY\\Import\\QL2019");
const QString kValueName = QStringLiteral("TextDirectory");

}  // namespace

void TextDirectoryStore::SetTextDirectory(const std::string& folder) {
    QSettings settings(kKeyPath, QSettings::NativeFormat);
    settings.setValue(kValueName,
                      QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size())));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw Failure("Failed to set data for 'TextDirectory'");
    }
}

std::string ReadTextDirectory() {
    const QSettings settings(kKeyPath, QSettings::NativeFormat);
    return settings.value(kValueName).toString().toLocal8Bit().toStdString();
}

}  // namespace ql
