#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

#include "extract/Failure.h"
#include "platform/TextDirectoryStore.h"

namespace ql {

namespace {

// The user's configuration folder: $XDG_CONFIG_HOME when it names an absolute
// folder, else ~/.config. Read at every call, so a changed environment is honoured.
QString ConfigurationFolder() {
    const QString configured = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString StoreFolder() {
    return ConfigurationFolder() + QStringLiteral("/QUILLORY");
}

QString StoreFile() {
    return StoreFolder() + QStringLiteral("/Import.ini");
}

const QString kValueKey = QStringLiteral("QL2019/TextDirectory");

}  // namespace

void TextDirectoryStore::SetTextDirectory(const std::string& folder) {
    if (!QDir().mkpath(StoreFolder())) throw Failure("Failed to create key Import\\QL2019");
    // The store is a text file: a folder name that the system's encoding cannot carry
    // into it would be stored as another folder, where Quillory would not find the file.
    const QString value = QFile::decodeName(QByteArray::fromStdString(folder));
    if (QFile::encodeName(value).toStdString() != folder) {
        throw Failure("Failed to set data for 'TextDirectory'");
    }
    QSettings settings(StoreFile(), QSettings::IniFormat);
    settings.setValue(kValueKey, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw Failure("Failed to set data for 'TextDirectory'");
    }
}

std::string ReadTextDirectory() {
    const QSettings settings(StoreFile(), QSettings::IniFormat);
    return QFile::encodeName(settings.value(kValueKey).toString()).toStdString();
}

}  // namespace ql
