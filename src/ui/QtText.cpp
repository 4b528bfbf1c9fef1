#include "ui/QtText.h"

#include <QDir>
#include <QFile>

#include "extract/Failure.h"

namespace ql {

QString DisplayText(std::string_view bytes) {
    const std::string text = CrLfToLf(bytes);
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string LocalBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::string NativeFileSpec(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

}  // namespace ql
