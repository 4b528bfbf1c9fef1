/*
 * Writes comma text: values joined by commas, each quoted with inner quotes doubled when it needs
 * it. One empty value is written as "" so that it differs from no values at all. Streamed lines
 * pass through PieceWriter in pieces of up to a megabyte. Buffered lines first reserve an upper
 * bound, are written in place and then trimmed. CommaLayout encodes the fields that never change
 * once, so each record only encodes its dynamic values. CommaLines collects lines ended by CR LF
 * in a growing buffer whose used_ marks the written part.
 */
#include "extract/CommaText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace ql {

namespace {

using comma_text::kForcesQuotes;
using comma_text::kHighs;
using comma_text::kOnes;

// Collects small pieces up to a megabyte before handing them on; a long run of bytes that
// needs no change goes through by itself.
class PieceWriter {
public:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    explicit PieceWriter(const CommaTextSink& sink) : sink_(sink) {}
    void Put(char ch) {
        // The check comes before the push, so the buffer holds at most kPieceBytes plus one byte.
        if (buffer_.size() >= kPieceBytes) Flush();
        buffer_.push_back(ch);
    }
    void Put(std::string_view bytes) {
        // Pieces that fit are buffered. Otherwise the buffer is flushed first to keep the byte
        // order, and the piece goes to the sink alone: a 20-byte piece arriving with 10 bytes of
        // room left is sent by itself.
        if (buffer_.size() + bytes.size() <= kPieceBytes) {
            buffer_.append(bytes);
            return;
        }
        Flush();
        sink_(bytes);
    }
    void Flush() {
        if (!buffer_.empty()) sink_(buffer_);
        buffer_.clear();
    }

private:
    // Only a reference is kept, so the sink must outlive the writer.
    const CommaTextSink& sink_;
    std::string buffer_;
};

// Whether a value needs quotes, eight bytes at a time: only a word that holds a byte below
// "!" (or a NUL), a "," or a '"' is looked at byte by byte.
bool NeedsQuotes(std::string_view value) {
    // A non-zero result marks a byte that may be below limit. The word test only filters; the
    // byte-by-byte check with kForcesQuotes decides, so a false hit costs only that check.
    const auto below = [](std::uint64_t word, unsigned char limit) {
        return (word - kOnes * limit) & ~word & kHighs;
    };
    const auto holds = [&](std::uint64_t word, char ch) {
        // The XOR turns each byte equal to ch into zero, and below(…, 1) then looks for a zero
        // byte.
        return below(word ^ (kOnes * static_cast<unsigned char>(ch)), 1);
    };
    const auto forces = [](char ch) { return kForcesQuotes[static_cast<unsigned char>(ch)]; };
    std::size_t at = 0;
    for (; at + 8 <= value.size(); at += 8) {
        std::uint64_t word;
        // memcpy reads the eight bytes without needing the data to be aligned.
        std::memcpy(&word, value.data() + at, sizeof word);
        if ((below(word, '!') | holds(word, ',') | holds(word, '"')) != 0 &&
            std::any_of(value.begin() + at, value.begin() + at + 8, forces)) {
            return true;
        }
    }
    // Covers the 0 to 7 bytes left after the last full word.
    return std::any_of(value.begin() + at, value.end(), forces);
}

void PutValue(PieceWriter& out, std::string_view value) {
    if (!NeedsQuotes(value)) {
        out.Put(value);
        return;
    }
    out.Put('"');
    // Each inner quote is written and then written again, so a"b becomes "a""b".
    for (std::size_t quote = value.find('"'); quote != std::string_view::npos;
         quote = value.find('"')) {
        out.Put(value.substr(0, quote + 1));
        out.Put('"');  // an inner quote doubled
        value.remove_prefix(quote + 1);
    }
    out.Put(value);
    out.Put('"');
}

}  // namespace

namespace comma_text {

// The caller must provide room for 2 × value.size() + 2 bytes, the worst case of every byte being
// a quote.
char* WriteQuoted(char* out, std::string_view value) {
    *out++ = '"';
    if (value.find('"') == std::string_view::npos) {
        std::memcpy(out, value.data(), value.size());
        out += value.size();
    } else {
        for (const char ch : value) {
            if (ch == '"') *out++ = '"';
            *out++ = ch;
        }
    }
    *out++ = '"';
    return out;
}

}  // namespace comma_text

// One empty value is written as "" so the line differs from a record with no values, which gives
// only CR LF.
void WriteCommaLineInPieces(const std::vector<std::string_view>& values, const CommaTextSink& sink) {
    PieceWriter out(sink);
    if (values.size() == 1 && values.front().empty()) {
        out.Put("\"\"");
    } else {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out.Put(',');
            PutValue(out, values[i]);
        }
    }
    out.Put("\r\n");
    out.Flush();
}

// Each value takes at most twice its length plus two quotes, and values.size() + 2 covers the
// commas or the "" case. For example, {"ab", "c"} gives 4 + 6 + 4 = 14.
std::size_t CommaTextBound(const std::vector<std::string>& values) {
    std::size_t longest = values.size() + 2;  // the commas, or the two quotes of ""
    for (const std::string& value : values) longest += 2 * value.size() + 2;
    return longest;
}

// The caller must provide CommaTextBound(values) bytes; no line end is written.
char* WriteCommaText(char* out, const std::vector<std::string>& values) {
    if (values.size() == 1 && values.front().empty()) {
        *out++ = '"';
        *out++ = '"';
        return out;
    }
    if (values.empty()) return out;
    out = WriteCommaValue(out, values.front());
    for (std::size_t i = 1; i < values.size(); ++i) {
        *out++ = ',';
        out = WriteCommaValue(out, values[i]);
    }
    return out;
}

// Makes room for the longest possible line once, writes the line in place, then cuts
// the unused room off.
void AppendCommaText(std::string& out, const std::vector<std::string>& values) {
    const std::size_t start = out.size();
    out.resize(start + CommaTextBound(values));
    char* const end = WriteCommaText(out.data() + start, values);
    // Trims the size to where writing stopped, so the unused part of the bound is dropped.
    out.resize(static_cast<std::size_t>(end - out.data()));
}

CommaLayout::CommaLayout(const std::vector<std::string_view>& defaults,
                         const std::vector<bool>& dynamic) {
    // With a single field the layout is unusable, and CommaLines::Append falls back to
    // WriteCommaText, which writes "" for one empty value.
    usable_ = defaults.size() > 1;
    std::size_t pieceAt = 0;  // where the fixed text before the next dynamic field begins
    // Each slot records the fixed text from pieceAt up to now, then the dynamic field that follows
    // it.
    const auto endPiece = [&](std::size_t field) {
        slots_.push_back({static_cast<std::uint32_t>(pieceAt),
                          static_cast<std::uint32_t>(fixed_.size() - pieceAt), field});
        pieceAt = fixed_.size();
    };
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        if (i > 0) fixed_ += ',';
        if (dynamic[i]) {
            endPiece(i);
            continue;
        }
        const std::string value(defaults[i]);
        // Grows by the value's worst case, writes it in place, then trims to where writing ended.
        fixed_.resize(fixed_.size() + 2 * value.size() + 2);
        char* const start = fixed_.data() + fixed_.size() - (2 * value.size() + 2);
        fixed_.resize(static_cast<std::size_t>(WriteCommaValue(start, value) - fixed_.data()));
    }
    // The last slot holds the text after the last dynamic field; Write copies only its fixed text
    // and never reads its field. For defaults A, B (dynamic), C: fixed_ is A's text, two commas,
    // then C's text, and the slots are A-comma then field 1, then comma-C.
    endPiece(0);
}

// The bound is the fixed text plus, for each dynamic value, twice its length and two quotes.
std::size_t CommaLayout::Bound(const std::vector<std::string>& record) const {
    std::size_t bound = fixed_.size();
    for (std::size_t i = 0; i < DynamicCount(); ++i) bound += 2 * record[slots_[i].field].size() + 2;
    return bound;
}

char* CommaLayout::Write(char* out, const std::vector<std::string>& record) const {
    const auto put = [this](char* at, const Slot& slot) {
        // A one-byte piece, such as a lone comma, is stored directly instead of going through
        // memcpy.
        if (slot.fixedSize == 1) {
            *at = fixed_[slot.fixedAt];
            return at + 1;
        }
        std::memcpy(at, fixed_.data() + slot.fixedAt, slot.fixedSize);
        return at + slot.fixedSize;
    };
    const std::size_t count = DynamicCount();
    for (std::size_t i = 0; i < count; ++i) {
        out = put(out, slots_[i]);
        out = WriteCommaValue(out, record[slots_[i].field]);
    }
    return put(out, slots_[count]);
}

void CommaLines::Append(const CommaLayout& layout, const std::vector<std::string>& values) {
    if (!layout.Usable()) {
        Append(values);
        return;
    }
    // The 2 extra bytes are room for the CR LF.
    char* const start = Room(layout.Bound(values) + 2);
    char* end = layout.Write(start, values);
    *end++ = '\r';
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - start);
}

char* CommaLines::Room(std::size_t bytes) {
    // The buffer at least doubles when it grows, so repeated appends stay cheap. Resizing may move
    // the bytes, so any pointer from an earlier Room call becomes invalid.
    if (bytes_.size() - used_ < bytes) bytes_.resize(std::max(bytes_.size() * 2, used_ + bytes));
    return bytes_.data() + used_;
}

void CommaLines::Append(const std::vector<std::string>& values) {
    char* const start = Room(CommaTextBound(values) + 2);
    char* end = WriteCommaText(start, values);
    *end++ = '\r';
    *end++ = '\n';
    used_ += static_cast<std::size_t>(end - start);
}

void CommaLines::AppendBytes(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), Room(bytes.size()));
    used_ += bytes.size();
}

std::string JoinCommaText(const std::vector<std::string>& values) {
    std::string line;
    AppendCommaText(line, values);
    return line;
}

}  // namespace ql
