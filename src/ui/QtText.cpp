#include "ui/QtText.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "extract/Failure.h"

namespace ql {

QString DisplayText(std::string_view bytes) {
    const std::string text = CrLfToLf(bytes);
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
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
    return QString::fromLocal8Bit(shown.data(), static_cast<qsizetype>(shown.size()));
}

std::string LocalBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::string NativeFileSpec(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

}  // namespace ql
