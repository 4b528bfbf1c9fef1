#pragma once
// The text of a delimited file as UTF-8, a piece at a time: the encoding is told by a
// byte-order mark (UTF-8, UTF-16LE, UTF-16BE), else UTF-8 when every byte sequence is
// valid UTF-8, else Windows-1252.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

enum class TextEncoding : std::uint8_t { Utf8, Utf16LE, Utf16BE, Windows1252 };

struct DetectedEncoding {
    TextEncoding encoding;
    std::size_t markLength;  // bytes of the byte-order mark
};

DetectedEncoding DetectEncoding(std::string_view bytes);

// The offset of the first byte that does not belong to a valid UTF-8 sequence (an
// overlong form, a surrogate or a code point past U+10FFFF are not valid), or npos.
std::size_t FirstInvalidUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t codePoint);
char32_t Windows1252CodePoint(unsigned char byte);

// Bytes that cannot be decoded: thrown by TextDecoder::NextPiece once the text before
// them has been handed out.
struct UndecodableText {
    TextEncoding encoding;
};

class TextDecoder {
public:
    // `detected` is DetectEncoding's for these bytes (or for the whole of which they are the
    // start): UTF-8 without a mark has been found valid there.
    TextDecoder(std::string_view bytes, DetectedEncoding detected);
    // A part of UTF-8 text, without a mark; `checked` when it is known to be valid.
    TextDecoder(std::string_view utf8, bool checked);
    // The next piece of UTF-8 text; empty at the end. A piece is valid until the next call.
    std::string_view NextPiece();

private:
    std::string_view DecodeUtf16();
    std::string_view DecodeWindows1252();

    std::string_view rest_;
    TextEncoding encoding_;
    bool checked_;
    bool failed_ = false;
    std::string buffer_;
};

}  // namespace ql
