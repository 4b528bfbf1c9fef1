#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

#include <string>

#include "extract/Failure.h"
#include "platform/TextDirectoryStore.h"

namespace ql {

namespace {

// The user's configuration folder: $XDG_CONFIG_HOME when it names an absolute
// folder, else ~/.config; a test's stand-in `root` instead when one is given. Read at
// every call, so a changed environment is honoured.
QString ConfigurationFolder(const std::string& root) {
    if (!root.empty()) return QFile::decodeName(QByteArray::fromStdString(root));
    const QString configured = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString StoreFolder(const std::string& root) {
    return ConfigurationFolder(root) + QStringLiteral("/QUILLORY");
}

QString StoreFile(const std::string& root) {
    return StoreFolder(root) + QStringLiteral("/Import.ini");
}

const QString kValueKey = QStringLiteral("QL2019/TextDirectory");

}  // namespace

void TextDirectoryStore::SetTextDirectory(const std::string& folder) {
    if (!QDir().mkpath(StoreFolder(root_))) throw Failure("Failed to create key Import\\QL2019");
    // The store is a text file: a folder name that the system's encoding cannot carry
    // into it would be stored as another folder, where Quillory would not find the file.
    const QString value = QFile::decodeName(QByteArray::fromStdString(folder));
    if (QFile::encodeName(value).toStdString() != folder) {
        throw Failure("Failed to set data for 'TextDirectory'");
    }
    QSettings settings(StoreFile(root_), QSettings::IniFormat);
    settings.setValue(kValueKey, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw Failure("Failed to set data for 'TextDirectory'");
    }
}

std::string ReadTextDirectory(const std::string& root) {
    const QSettings settings(StoreFile(root), QSettings::IniFormat);
    return QFile::encodeName(settings.value(kValueKey).toString()).toStdString();
}

}  // namespace ql
