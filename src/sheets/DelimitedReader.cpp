#include "sheets/DelimitedReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sheets/SheetLimits.h"
#include "sheets/TextDecoding.h"

namespace ql {

namespace {

constexpr std::array<char, 3> kDelimiterPreference{'\t', ',', ';'};
// The header line is looked for within the file's start only.
constexpr std::size_t kDelimiterScanBytes = 4u << 20;

std::string Where(std::size_t row, std::size_t column) {
    return "row " + std::to_string(row) + ", column " + ColumnLetters(column);
}

// Counts the candidates of one record at a time, outside quotes, until a record holds
// something besides delimiters and quotes.
class DelimiterCount {
public:
    // False once the header line has been seen whole.
    bool Take(std::string_view text) {
        for (const char c : text) {
            ++scanned_;
            if (quoted_) {
                if (c == '"') quoted_ = false;
                else content_ = true;
                continue;
            }
            if (c == '"') { quoted_ = true; continue; }
            if (c == '\r' || c == '\n') {
                if (content_) return false;
                counts_ = {};
                continue;
            }
            const auto found = std::find(kDelimiterPreference.begin(), kDelimiterPreference.end(), c);
            if (found != kDelimiterPreference.end()) ++counts_[found - kDelimiterPreference.begin()];
            else content_ = true;
        }
        return scanned_ < kDelimiterScanBytes;
    }
    char Delimiter() const {
        std::size_t best = 0;
        for (std::size_t i = 1; i < counts_.size(); ++i)
            if (counts_[i] > counts_[best]) best = i;
        return counts_[best] == 0 ? ',' : kDelimiterPreference[best];
    }

private:
    std::array<std::size_t, 3> counts_{};
    bool quoted_ = false;
    bool content_ = false;
    std::size_t scanned_ = 0;
};

char FindDelimiter(std::string_view bytes, DetectedEncoding detected);

// Per byte of an unquoted cell: 1 for the delimiter, CR and LF, which end it; 2 for NUL
// and bytes of characters past ASCII; 0 for the rest.
std::array<unsigned char, 256> ByteKinds(char delimiter) {
    std::array<unsigned char, 256> kinds{};
    kinds[0] = 2;
    for (std::size_t byte = 0x80; byte < kinds.size(); ++byte) kinds[byte] = 2;
    for (const char c : {delimiter, '\r', '\n'}) kinds[static_cast<unsigned char>(c)] = 1;
    return kinds;
}

class DelimitedReader final : public ISheetReader {
public:
    explicit DelimitedReader(const FileContent& content)
        : detected_(DetectEncoding(content.View())),
          decoder_(content.View(), detected_),
          encoding_(detected_.encoding),
          delimiter_(FindDelimiter(content.View(), detected_)),
          text_(content.View()) {}
    // A part of UTF-8 text that begins where a record begins.
    DelimitedReader(const DelimitedRest& rest, std::string_view part, std::size_t rowsBefore)
        : detected_{TextEncoding::Utf8, 0},
          decoder_(part, rest.checked),
          encoding_(TextEncoding::Utf8),
          delimiter_(rest.delimiter),
          text_(part),
          recordNumber_(rowsBefore) {}

    // The bytes not read yet, when they are UTF-8 (their pieces are the file's own bytes).
    std::optional<DelimitedRest> Rest() const {
        if (encoding_ != TextEncoding::Utf8 || atEnd_ || state_ != State::Done) return std::nullopt;
        const char* end = text_.data() + text_.size();
        const char* at = piece_.empty() ? text_.data() + detected_.markLength : piece_.data() + at_;
        std::string_view rest(at, static_cast<std::size_t>(end - at));
        if (skipLineFeed_ && rest.starts_with('\n')) rest.remove_prefix(1);
        return DelimitedRest{rest, detected_.markLength == 0, delimiter_, recordNumber_};
    }
    std::size_t RowsCounted() const { return recordNumber_; }

    bool NextRow(SheetRow& row) override {
        while (ReadRecord()) {
            const std::size_t number = recordNumber_;
            while (!cells_.empty() && cells_.back().kind == CellKind::Empty) cells_.pop_back();
            if (cells_.empty()) continue;  // a row of empty cells is skipped, its number too
            row.number = number;
            row.cells.swap(cells_);
            cells_.clear();
            return true;
        }
        return false;
    }
    std::optional<std::string> SheetName() const override { return std::nullopt; }

private:
    enum class State { CellStart, Unquoted, Quoted, QuoteInQuoted, Done };

    // One record into cells_; false at the end of the text.
    bool ReadRecord() {
        cells_.clear();
        cell_.clear();
        rowBytes_ = 0;
        if (atEnd_) return false;
        ++recordNumber_;
        state_ = State::CellStart;
        while (state_ != State::Done) {
            if (at_ >= piece_.size() && !FetchPiece()) return FinishAtEnd();
            Step();
        }
        return true;
    }

    bool FetchPiece() {
        try {
            piece_ = decoder_.NextPiece();
        } catch (const UndecodableText&) {
            const bool utf16 = encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE;
            throw SheetError("Row " + std::to_string(recordNumber_) + " is not valid " +
                                 (utf16 ? "UTF-16 text: a lone surrogate or a character cut short."
                                        : "UTF-8 text, as the file's byte-order mark says it is."),
                             recordNumber_);
        }
        at_ = 0;
        return !piece_.empty();
    }

    bool FinishAtEnd() {
        atEnd_ = true;
        if (state_ == State::Quoted)
            throw SheetError("The quoted cell that begins at " + Where(quoteRow_, quoteColumn_) +
                                 " is never closed: its closing double quote is missing, so it "
                                 "runs to the end of the file.",
                             quoteRow_, quoteColumn_);
        if (state_ == State::CellStart && cells_.empty()) {
            --recordNumber_;
            return false;
        }
        EndCell();
        return true;
    }

    void Step() {
        switch (state_) {
        case State::CellStart: return CellStart();
        case State::Unquoted: return Unquoted();
        case State::Quoted: return Quoted();
        case State::QuoteInQuoted: return QuoteInQuoted();
        case State::Done: return;
        }
    }

    void CellStart() {
        const char c = piece_[at_];
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (c == '\n') { ++at_; return; }
        }
        if (c == '"') {
            ++at_;
            quoteRow_ = recordNumber_;
            quoteColumn_ = cells_.size() + 1;
            state_ = State::Quoted;
            return;
        }
        state_ = State::Unquoted;
    }

    void Unquoted() {
        const std::size_t start = at_;
        const char* const bytes = piece_.data();
        const std::size_t size = piece_.size();
        // 1: the byte ends the cell; 2: it is no plain ASCII (see SheetCell::plain).
        unsigned char seen = 0;
        std::size_t at = at_;
        for (; at < size; ++at) {
            const unsigned char kind = byteKinds_[static_cast<unsigned char>(bytes[at])];
            if (kind == 1) break;
            seen |= kind;
        }
        at_ = at;
        const std::string_view text = piece_.substr(start, at_ - start);
        if (at_ == size) {
            Append(text);
            return;
        }
        // Most cells lie whole in one piece: made from the piece's bytes without a copy
        // of their own first.
        if (cell_.empty()) {
            CountBytes(text.size());
            EndCell(text, seen == 0);
        } else {
            Append(text);
            EndCell();
        }
        EndOfUnquoted(bytes[at_++]);
    }

    void EndOfUnquoted(char c) {
        if (c == delimiter_) {
            state_ = State::CellStart;
            return;
        }
        skipLineFeed_ = c == '\r';
        state_ = State::Done;
    }

    void Quoted() {
        const std::size_t start = at_;
        const std::size_t quote = piece_.find('"', at_);
        at_ = quote == std::string_view::npos ? piece_.size() : quote;
        Append(piece_.substr(start, at_ - start));
        if (at_ < piece_.size()) {
            ++at_;
            state_ = State::QuoteInQuoted;
        }
    }

    void QuoteInQuoted() {
        if (piece_[at_] == '"') {  // a doubled quote stands for one
            ++at_;
            Append("\"");
            state_ = State::Quoted;
            return;
        }
        // The closing quote; anything after it up to the delimiter is kept as written.
        state_ = State::Unquoted;
    }

    void Append(std::string_view text) {
        if (text.empty()) return;
        CountBytes(text.size());
        cell_.append(text);
    }

    // The bounds of a cell's and a row's text, for `more` bytes of the current cell.
    void CountBytes(std::size_t more) {
        if (cell_.size() + more > sheet_limits::kMaxCellBytes)
            throw SheetError("The cell at " + Where(recordNumber_, cells_.size() + 1) +
                                 " holds more than 16 MiB of text.",
                             recordNumber_, cells_.size() + 1);
        rowBytes_ += more;
        if (rowBytes_ > sheet_limits::kMaxRowBytes)
            throw SheetError("Row " + std::to_string(recordNumber_) + " holds more than 24 MiB of text.",
                             recordNumber_);
    }

    void EndCell() {
        SheetCell& cell = NewCell();
        if (!cell_.empty()) {
            cell.kind = CellKind::Text;
            cell.text.swap(cell_);
            cell_.clear();
        }
    }
    // A cell whose text is all in `text` (cell_ is empty).
    void EndCell(std::string_view text, bool plain) {
        SheetCell& cell = NewCell();
        if (!text.empty()) {
            cell.kind = CellKind::Text;
            cell.text.assign(text);
            cell.plain = plain;
        }
    }
    SheetCell& NewCell() {
        if (cells_.size() >= sheet_limits::kMaxColumns)
            throw SheetError("Row " + std::to_string(recordNumber_) + " has more than " +
                                 std::to_string(sheet_limits::kMaxColumns) + " columns.",
                             recordNumber_);
        return cells_.emplace_back();
    }

    DetectedEncoding detected_;
    TextDecoder decoder_;
    TextEncoding encoding_;
    char delimiter_;
    std::string_view piece_;
    std::size_t at_ = 0;
    bool atEnd_ = false;
    bool skipLineFeed_ = false;
    State state_ = State::CellStart;
    std::size_t quoteRow_ = 0;
    std::size_t quoteColumn_ = 0;
    std::array<unsigned char, 256> byteKinds_ = ByteKinds(delimiter_);
    std::string_view text_;  // the bytes read, the byte-order mark included
    std::size_t recordNumber_ = 0;
    std::size_t rowBytes_ = 0;
    std::string cell_;
    std::vector<SheetCell> cells_;
};

char FindDelimiter(std::string_view bytes, DetectedEncoding detected) {
    // The file's start only: its end may cut a character, which ends the count there.
    const std::string_view start = bytes.substr(0, detected.markLength + kDelimiterScanBytes);
    TextDecoder decoder(start, detected);
    DelimiterCount count;
    try {
        for (auto piece = decoder.NextPiece(); !piece.empty(); piece = decoder.NextPiece())
            if (!count.Take(piece)) break;
    } catch (const UndecodableText&) {
        // Counted as far as the text goes; reading the rows says where it breaks.
    }
    return count.Delimiter();
}

}  // namespace

char FindDelimiter(std::string_view bytes) { return FindDelimiter(bytes, DetectEncoding(bytes)); }

std::unique_ptr<ISheetReader> OpenDelimited(const FileContent& content) {
    return std::make_unique<DelimitedReader>(content);
}

std::optional<DelimitedRest> RestOfDelimited(const ISheetReader& reader) {
    const auto* delimited = dynamic_cast<const DelimitedReader*>(&reader);
    return delimited ? delimited->Rest() : std::nullopt;
}

std::size_t EndOfPart(std::string_view text, std::size_t from, std::size_t bytes) {
    if (text.size() - from <= bytes) return text.size();
    std::size_t at = from + bytes;
    bool quoted = false;  // after an odd number of quotes; quotes are rare, memchr skips to each
    for (const char* quote = text.data() + from, *end = text.data() + at;
         (quote = static_cast<const char*>(std::memchr(quote, '"', static_cast<std::size_t>(end - quote))));
         ++quote) {
        quoted = !quoted;
    }
    const std::size_t reach = std::min(text.size(), at + bytes);
    for (; at < reach; ++at) {
        const char c = text[at];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            ++at;
            if (c == '\r' && at < text.size() && text[at] == '\n') ++at;
            return at;
        }
    }
    return reach == text.size() ? text.size() : std::string_view::npos;
}

std::unique_ptr<ISheetReader> OpenDelimitedPart(const DelimitedRest& rest, std::string_view part,
                                                std::size_t rowsBefore) {
    return std::make_unique<DelimitedReader>(rest, part, rowsBefore);
}

std::size_t RowsCounted(const ISheetReader& partReader) {
    return dynamic_cast<const DelimitedReader&>(partReader).RowsCounted();
}

}  // namespace ql
