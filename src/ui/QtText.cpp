#include "ui/QtText.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "extract/DisplayBytes.h"
#include "extract/Failure.h"

namespace ql {
namespace {

QString DecodeBytes(std::string_view text) {
    return QString::fromStdString(DisplayUtf8(text));
}

}  // namespace

QString DisplayText(std::string_view bytes) {
    return DecodeBytes(CrLfToLf(bytes));
}

QString MessageText(std::string_view bytes, std::size_t maxLine) {
    const std::string text = CrLfToLf(bytes);
    std::string shown;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::size_t length = end - start;
        shown.append(text, start, std::min(length, maxLine));
        if (length > maxLine) shown += "...";
        if (end < text.size()) shown += '\n';
        start = end + 1;
    }
    return DecodeBytes(shown);
}

// Windows: the program's bytes are UTF-8 whatever the system's code page; elsewhere they
// are in the locale's encoding, as the system's file names are.
std::string LocalBytes(const QString& text) {
#ifdef _WIN32
    return text.toUtf8().toStdString();
#else
    return text.toLocal8Bit().toStdString();
#endif
}

std::string NativeFileSpec(const QString& path) {
#ifdef _WIN32
    return LocalBytes(QDir::toNativeSeparators(path));
#else
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
#endif
}

}  // namespace ql
