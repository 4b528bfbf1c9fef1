#include "ui/QtText.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "extract/Failure.h"

namespace ql {
namespace {

// Windows-1252 from 0x80 to 0x9F; its five unassigned codes stand for themselves.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Windows1252(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
    return byte;
}

// Length of the well-formed UTF-8 sequence at `at` of two to four bytes; 0 when none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    if (length == 0 || left < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// UTF-8 where the bytes are UTF-8; every other byte is one Windows-1252 character, so
// that a file written in the Windows code page shows what it holds.
QString DecodeBytes(std::string_view text) {
    QString decoded;
    decoded.reserve(static_cast<qsizetype>(text.size()));
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte < 0x80 ? 0 : Utf8SequenceLength(text, at);
        if (length == 0) {
            decoded += QChar(Windows1252(byte));
            ++at;
            continue;
        }
        decoded += QString::fromUtf8(text.data() + at, static_cast<qsizetype>(length));
        at += length;
    }
    return decoded;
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
