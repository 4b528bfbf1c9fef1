/*
 * Turns raw extract bytes into text for people. DisplayUtf8 keeps well-formed UTF-8 sequences and
 * re-encodes every other byte as UTF-8 through Windows-1252. Shorten cuts a value at a byte limit
 * without splitting a sequence, and OmittedNote and ShortText report how many bytes were dropped.
 * TerminalText escapes control bytes. Utf8SequenceLength is the one check that both decoding and
 * cutting rely on.
 */
#include "extract/DisplayBytes.h"

#include <cstdint>

namespace ql {
namespace {

// Windows-1252 from 0x80 to 0x9F; its five unassigned codes stand for themselves.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Windows1252(unsigned char byte) {
    // Only 0x80..0x9F go through the table; every other byte maps to the code point of the same
    // value.
    if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
    return byte;
}

// The input never exceeds 0xFFFF, so three bytes are enough. For example, 0xE9 gives 0xC0|3 and
// 0x80|0x29, which is C3 A9.
void AppendUtf8(std::string& out, char16_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence of two to four bytes at `at`; 0 when none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // These bounds apply only to the second byte. Leads 0xC0, 0xC1, 0xF5 and above, and stray
    // continuation bytes, leave length at 0.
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
    // A sequence truncated at the end of the text counts as none, so its lead byte is shown as a
    // single Windows-1252 character.
    if (length == 0 || left < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

std::string Decimal(std::size_t n) {
    std::string digits;
    do {
        // Digits are inserted at the front, so the most significant digit comes first. The
        // do-while loop makes 0 yield "0".
        digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
        n /= 10;
    } while (n > 0);
    return digits;
}

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string DisplayUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // ASCII bytes skip the check, and Windows1252 returns them unchanged.
        const std::size_t length = byte < 0x80 ? 0 : Utf8SequenceLength(bytes, at);
        if (length == 0) {
            AppendUtf8(out, Windows1252(byte));
            ++at;
            continue;
        }
        out.append(bytes, at, length);
        at += length;
    }
    return out;
}

ShortValue Shorten(std::string_view value, std::size_t limit) {
    if (value.size() <= limit) return {value, 0};
    std::size_t cut = limit;
    // A UTF-8 sequence that the cut would split is left out whole.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        const std::size_t start = cut - back;
        const std::size_t length = Utf8SequenceLength(value, start);
        if (length > back) {
            cut = start;
            break;
        }
        if (length != 0) break;
    }
    return {value.substr(0, cut), value.size() - cut};
}

std::string OmittedNote(std::size_t omitted) {
    // Zero omitted bytes makes ShortText append nothing.
    if (omitted == 0) return {};
    return "\xE2\x80\xA6 (" + Decimal(omitted) + " more bytes)";
}

std::string ShortText(std::string_view value, std::size_t limit) {
    const ShortValue shortened = Shorten(value, limit);
    return std::string(shortened.head) + OmittedNote(shortened.omitted);
}

std::string TerminalText(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool lineEnd =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if (byte == '\t' || lineEnd || !IsControl(byte)) {
            out += static_cast<char>(byte);
            continue;
        }
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

}  // namespace ql
