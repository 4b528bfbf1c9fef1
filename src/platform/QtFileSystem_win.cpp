#include "platform/QtFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include "extract/Failure.h"
#include "platform/FileSupport.h"

namespace ql {

namespace {

QString NativeName(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

std::string ByteName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

std::string FullPath(const std::string& path) {
    if (path.empty()) return ByteName(QDir::toNativeSeparators(QDir::currentPath()));
    return ByteName(QDir::toNativeSeparators(QFileInfo(NativeName(path)).absoluteFilePath()));
}

std::string QtFileSystem::ReadWholeFile(const std::string& path) {
    const QFileInfo info(NativeName(path));
    if (info.isDir()) CannotOpen(path, SystemReason(EISDIR));
    // A pipe or device would block or have no size: only regular files are read.
    if (info.exists() && !info.isFile()) CannotOpen(path, "Not a regular file");

    QFile file(NativeName(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        CannotOpen(path, QuotedReason(file.errorString()));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size()));
    PreferLargePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(file.size()));
    qint64 done = 0;
    const auto total = static_cast<qint64>(bytes.size());
    while (done < total) {
        const qint64 got = file.read(bytes.data() + done, total - done);
        if (got < 0) CannotOpen(path, QuotedReason(file.errorString()));
        if (got == 0) break;  // the file shrank while being read
        done += got;
    }
    bytes.resize(static_cast<std::size_t>(done));
    return bytes;
}

bool QtFileSystem::IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    const QFileInfo info(NativeName(path));
    return info.exists() && !info.isDir();
}

// The new content goes to a temporary file that replaces the old one only once it is
// complete, so a failure never leaves a partial import file behind.
void QtFileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
    const QFileInfo info(NativeName(path));
    if (info.isDir()) CannotCreate(path, SystemReason(EISDIR));
    if (info.exists() && !info.isWritable()) CannotCreate(path, SystemReason(EACCES));

    QSaveFile file(NativeName(path));
    if (!file.open(QIODevice::WriteOnly)) CannotCreate(path, QuotedReason(file.errorString()));
    qint64 done = 0;
    const auto total = static_cast<qint64>(bytes.size());
    while (done < total) {
        const qint64 written = file.write(bytes.data() + done, total - done);
        if (written <= 0) {
            file.cancelWriting();
            throw Failure("Stream write error");
        }
        done += written;
    }
    if (!file.commit()) throw Failure("Stream write error");
}

// A new file takes the access rights its folder hands down, as every file made there.
void QtFileSystem::ReplaceFileLike(const std::string& path, std::string_view bytes,
                                   const std::string& /*model*/) {
    ReplaceFile(path, bytes);
}

}  // namespace ql
