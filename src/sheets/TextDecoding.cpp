/*
 * Detects how a delimited file's bytes are encoded and turns them into UTF-8 a piece at a time.
 * DetectEncoding looks for a byte-order mark first; without one it scans the whole input with
 * FirstInvalidUtf8 and falls back to Windows-1252 when any sequence is invalid. TextDecoder keeps
 * the undecoded remainder in rest_ and, per NextPiece, returns either a view into the input
 * (UTF-8) or a view of buffer_ (UTF-16, Windows-1252). A piece must therefore be used before the
 * next call. A decoding failure is recorded in failed_ and thrown only on the call after the good
 * text that precedes it.
 */
#include "sheets/TextDecoding.h"

#include <array>
#include <cstring>

namespace ql {

namespace {

// Input bytes decoded per piece: the decoded text of a piece stays small whatever the file.
constexpr std::size_t kPieceBytes = 64 * 1024;

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Windows-1252's 0x80..0x9F; the five bytes it leaves undefined keep their own code
// point (U+0081 ...), so that no byte is lost.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
    // The lambda does no bounds check of its own: the lead byte is in range because the caller has
    // at < size, and the check against the sequence length below comes before any later byte is
    // read.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // low and high narrow the second byte only where the lead needs it. For example, E0 80 80
    // would be an overlong form of U+0000, and it is rejected because 0x80 is below the 0xA0 floor
    // set for lead E0.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 can only start overlong two-byte forms, 80..BF are continuation bytes, and F5 and
    // above would lead past U+10FFFF, so all of these fall to the final else and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // overlong
        if (lead == 0xED) high = 0x9F;       // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong
        if (lead == 0xF4) high = 0x8F;       // past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as invalid, so a file whose last character
    // is truncated is not taken for UTF-8.
    if (at + length > bytes.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

DetectedEncoding DetectEncoding(std::string_view bytes) {
    // The marks are tested before the validity scan because the UTF-8 mark is itself valid UTF-8:
    // without this test the file would be detected with markLength 0 and the mark would stay in
    // the text.
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
    if (StartsWith(bytes, "\xFF\xFE")) return {TextEncoding::Utf16LE, 2};
    if (StartsWith(bytes, "\xFE\xFF")) return {TextEncoding::Utf16BE, 2};
    // This scans every byte of the input, and TextDecoder relies on that: a markless UTF-8 result
    // means the whole text is known to be valid.
    if (FirstInvalidUtf8(bytes) == std::string_view::npos) return {TextEncoding::Utf8, 0};
    return {TextEncoding::Windows1252, 0};
}

std::size_t FirstInvalidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Plain ASCII 32 bytes, then eight bytes at a time: the common case of a large file.
        while (at + 32 <= bytes.size()) {
            std::uint64_t words[4];
            std::memcpy(words, bytes.data() + at, sizeof words);
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) break;
            at += 32;
        }
        while (at + 8 <= bytes.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if (word & 0x8080808080808080ULL) break;
            at += 8;
        }
        if (at >= bytes.size()) break;
        // An ASCII byte left over from a block that broke the loop gives length 1 here, so the
        // scan simply moves on to the next byte.
        const std::size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) return at;
        at += length;
    }
    return std::string_view::npos;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Standard UTF-8 layout, from one to four bytes. For example, U+20AC gives E2 82 AC: 0x20AC >>
    // 12 = 2, (0x20AC >> 6) & 0x3F = 0x02 and 0x20AC & 0x3F = 0x2C, each combined with its marker
    // bits.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t Windows1252CodePoint(unsigned char byte) {
    // Only 0x80..0x9F differ from Latin-1. Every other byte is its own code point, so this
    // decoding never fails.
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

// The text is taken as already validated only for UTF-8 without a mark, because only then did
// DetectEncoding scan every byte. Text behind a UTF-8 mark is scanned by NextPiece.
TextDecoder::TextDecoder(std::string_view bytes, DetectedEncoding detected)
    : rest_(bytes.substr(detected.markLength)), encoding_(detected.encoding),
      checked_(detected.encoding == TextEncoding::Utf8 && detected.markLength == 0) {}

TextDecoder::TextDecoder(std::string_view utf8, bool checked)
    : rest_(utf8), encoding_(TextEncoding::Utf8), checked_(checked) {}

std::string_view TextDecoder::NextPiece() {
    // A failure found on the previous call is thrown now, after that call has handed out the text
    // that came before the bad bytes.
    if (failed_) throw UndecodableText{encoding_};
    if (rest_.empty()) return {};
    switch (encoding_) {
    case TextEncoding::Utf8: {
        // Valid text is handed out as it lies in the file; text before a broken sequence
        // first, the failure on the next call. Without a mark, detection found it valid.
        const std::size_t invalid = checked_ ? std::string_view::npos : FirstInvalidUtf8(rest_);
        std::string_view piece = rest_.substr(0, invalid);
        rest_ = invalid == std::string_view::npos ? std::string_view{} : rest_.substr(invalid);
        failed_ = !rest_.empty();
        // The piece is empty only when the bad byte is the first one left, so there is nothing to
        // hand out before the failure.
        if (piece.empty()) throw UndecodableText{encoding_};
        return piece;
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return DecodeUtf16();
    case TextEncoding::Windows1252:
        return DecodeWindows1252();
    }
    return {};
}

std::string_view TextDecoder::DecodeUtf16() {
    buffer_.clear();
    const bool little = encoding_ == TextEncoding::Utf16LE;
    const auto unitAt = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(rest_[i]), b = static_cast<unsigned char>(rest_[i + 1]);
        return static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
    };
    std::size_t at = 0;
    // at moves in steps of 2 or 4, so a piece can run up to two bytes past kPieceBytes. A
    // surrogate pair is never split across pieces.
    while (at < rest_.size() && at < kPieceBytes) {
        if (at + 1 >= rest_.size()) { failed_ = true; break; }  // an odd byte at the end
        const char16_t unit = unitAt(at);
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendUtf8(buffer_, unit);
            at += 2;
            continue;
        }
        // A low surrogate with no high surrogate before it, or a high surrogate with no full
        // second unit after it, stops decoding and is reported as a failure.
        if (unit > 0xDBFF || at + 3 >= rest_.size()) { failed_ = true; break; }
        const char16_t low = unitAt(at + 2);
        if (low < 0xDC00 || low > 0xDFFF) { failed_ = true; break; }
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(buffer_, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
        at += 4;
    }
    rest_ = rest_.substr(at);
    // Text decoded before a bad unit is returned first; the failure is then thrown on the next
    // call.
    if (buffer_.empty() && failed_) throw UndecodableText{encoding_};
    return buffer_;
}

std::string_view TextDecoder::DecodeWindows1252() {
    buffer_.clear();
    // Each input byte becomes at most three UTF-8 bytes, so a piece holds at most 192 KiB of text.
    const std::string_view piece = rest_.substr(0, kPieceBytes);
    for (const char c : piece) AppendUtf8(buffer_, Windows1252CodePoint(static_cast<unsigned char>(c)));
    rest_ = rest_.substr(piece.size());
    return buffer_;
}

}  // namespace ql
