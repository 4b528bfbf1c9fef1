#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <cstdio>
#include <optional>
#include <string>

#include "extract/Failure.h"
#include "platform/TextDirectoryStore.h"

namespace ql {

namespace {

constexpr const char* kCannotCreateKey = "Failed to create key Import\\QL2019";
constexpr const char* kCannotSetData = "Failed to set data for 'TextDirectory'";
const QString kValueKey = QStringLiteral("QL2019/TextDirectory");

std::string Quoted(const QString& name) {
    return "\"" + QFile::encodeName(name).toStdString() + "\"";
}

// The user's configuration folder: $XDG_CONFIG_HOME when it names an absolute folder,
// else $HOME/.config; a test's stand-in `root` instead when one is given. Nothing when
// neither names one: the store is then nowhere, rather than in /.config. Read at every
// call, so a changed environment is honoured.
std::optional<QString> ConfigurationFolder(const std::string& root) {
    if (!root.empty()) return QFile::decodeName(QByteArray::fromStdString(root));
    const QString configured = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return configured;
    const QString home = QFile::decodeName(qgetenv("HOME"));
    if (!home.isEmpty() && QDir::isAbsolutePath(home)) return home + QStringLiteral("/.config");
    return std::nullopt;
}

QString StoreFile(const QString& configuration) {
    return configuration + QStringLiteral("/QUILLORY/Import.ini");
}

// The configuration folder and QUILLORY in it, created where missing; the folder that
// holds the configuration folder (the user's home) must exist already and is never made.
QString ProvideStoreFile(const std::string& root) {
    const std::optional<QString> configuration = ConfigurationFolder(root);
    if (!configuration) {
        throw Failure(kCannotCreateKey,
                      "Neither XDG_CONFIG_HOME nor HOME names the user's configuration folder");
    }
    const QString above = QFileInfo(*configuration).absolutePath();
    if (!QFileInfo(above).isDir()) {
        throw Failure(kCannotCreateKey, Quoted(above) + ": No such folder");
    }
    const QString folder = *configuration + QStringLiteral("/QUILLORY");
    if (!QDir().mkpath(folder)) throw Failure(kCannotCreateKey, Quoted(folder) + ": cannot be created");
    return StoreFile(*configuration);
}

bool CannotBeParsed(const QString& file) {
    if (!QFileInfo(file).isFile()) return false;
    const QSettings probe(file, QSettings::IniFormat);
    probe.value(kValueKey);
    return probe.status() == QSettings::FormatError;
}

// Writes the value alone into a fresh file `file`; false on failure.
bool WriteFresh(const QString& file, const QString& value) {
    QFile::remove(file);
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kValueKey, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// A store file that cannot be parsed gives way to a valid one holding the value alone, in
// one step (a rename), so that Quillory never finds none; its bytes are kept beside it as
// Import.ini.bad.
void ReplaceUnparsable(const QString& file, const QString& value) {
    const QString kept = file + QStringLiteral(".bad");
    const QString fresh = file + QStringLiteral(".new");
    QFile::remove(kept);
    if (!QFile::copy(file, kept)) throw Failure(kCannotSetData, Quoted(kept) + ": cannot be written");
    if (!WriteFresh(fresh, value) ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(fresh);
        throw Failure(kCannotSetData, Quoted(file) + ": cannot be written");
    }
}

}  // namespace

void TextDirectoryStore::SetTextDirectory(const std::string& folder) {
    const QString file = ProvideStoreFile(root_);
    // The store is a text file: a folder name that the system's encoding cannot carry
    // into it would be stored as another folder, where Quillory would not find the file.
    const QString value = QFile::decodeName(QByteArray::fromStdString(folder));
    if (QFile::encodeName(value).toStdString() != folder) {
        throw Failure(kCannotSetData, "The folder's name cannot be written in this system's encoding");
    }
    if (CannotBeParsed(file)) {
        ReplaceUnparsable(file, value);
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kValueKey, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw Failure(kCannotSetData, Quoted(file) + ": cannot be written");
    }
}

std::string ReadTextDirectory(const std::string& root) {
    const std::optional<QString> configuration = ConfigurationFolder(root);
    if (!configuration) return {};
    const QSettings settings(StoreFile(*configuration), QSettings::IniFormat);
    return QFile::encodeName(settings.value(kValueKey).toString()).toStdString();
}

}  // namespace ql
