#include "platform/QtFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "extract/Failure.h"

namespace ql {

namespace {

QString NativeName(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

std::string ByteName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A system message as messages quote it: without trailing blanks, line breaks or
// full stops.
std::string Reason(const QString& text) {
    std::string reason = text.toLocal8Bit().toStdString();
    while (!reason.empty() &&
           (static_cast<unsigned char>(reason.back()) <= ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

std::string SystemReason(int error) {
    return Reason(QString::fromLocal8Bit(std::strerror(error)));
}

// Asks for large pages behind a big buffer that is about to be filled: far fewer page
// faults for an extract of hundreds of megabytes. Only a hint; ignored where unsupported.
void PreferLargePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = 2u << 20;
    if (size < 4 * kLargePage) return;
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

[[noreturn]] void CannotOpen(const std::string& path, const std::string& reason) {
    throw Failure("Cannot open file \"" + FullPath(path) + "\". " + reason);
}

[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason) {
    throw Failure("Cannot create file \"" + FullPath(path) + "\". " + reason);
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
        CannotOpen(path, Reason(file.errorString()));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size()));
    PreferLargePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(file.size()));
    qint64 done = 0;
    const auto total = static_cast<qint64>(bytes.size());
    while (done < total) {
        const qint64 got = file.read(bytes.data() + done, total - done);
        if (got < 0) CannotOpen(path, Reason(file.errorString()));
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
    if (!file.open(QIODevice::WriteOnly)) CannotCreate(path, Reason(file.errorString()));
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

}  // namespace ql
