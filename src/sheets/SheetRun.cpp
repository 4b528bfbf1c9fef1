#include "sheets/SheetRun.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "extract/CheckExtract.h"
#include "extract/ImportFile.h"
#include "sheets/DelimitedReader.h"
#include "sheets/SheetLimits.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFirstDataLine = 4;  // after FORM, KEY and {BEGIN DATA}
// What is gathered before it goes to the scratch file, once there is one.
constexpr std::size_t kScratchChunk = std::size_t{1} << 20;

std::string Decimal(std::size_t n) {
    return DecimalText(static_cast<std::int64_t>(n));
}

// ---- cells to values

// Windows-1252's bytes 0x80 to 0x9F; 0 where the byte stands for no character, and the
// code point of the same number then keeps it (a delimited file read as Windows-1252
// gives such bytes back as those code points).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<char> Windows1252Byte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        const char32_t held = kHighControls[i] != 0 ? kHighControls[i] : 0x80 + i;
        if (held == code) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// The next code point of UTF-8 text; none for a malformed sequence (one byte skipped).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    const std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || lead >= 0xF8 || at + more > text.size()) return std::nullopt;
    char32_t code = lead & (0x3F >> more);
    for (std::size_t i = 0; i < more; ++i, ++at) {
        if ((byte(at) & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (byte(at) & 0x3F);
    }
    return code;
}

// UTF-8 to Windows-1252; false when a character has no byte there (it is left out).
bool ToWindows1252(std::string_view utf8, std::string& out) {
    // Most cells are ASCII, which both encodings share.
    if (std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        out.assign(utf8);
        return true;
    }
    out.clear();
    bool complete = true;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<char32_t> code = NextCodePoint(utf8, at);
        const std::optional<char> byte = code ? Windows1252Byte(*code) : std::nullopt;
        if (byte) {
            out += *byte;
        } else {
            complete = false;
        }
    }
    return complete;
}

bool IsDataMarker(std::string_view value) {
    const std::string_view trimmed = TrimBlanksView(value);
    if (trimmed.size() != 10 && trimmed.size() != 12) return false;
    if (trimmed.front() != '{' || trimmed.back() != '}') return false;
    const std::string upper = UpperCaseAscii(trimmed);
    return upper == "{BEGIN DATA}" || upper == "{END DATA}";
}

struct CellRule {
    std::string_view reason;
    std::string_view phrase;
};

constexpr CellRule kNoWindows1252 = {"character without a Windows-1252 byte",
                                     "to a character without a Windows-1252 byte "};
constexpr CellRule kLineBreak = {"line break in a cell", "to a cell with a line break "};
constexpr CellRule kNulCharacter = {"NUL character in a cell", "to a cell with a NUL character "};
constexpr CellRule kDataMarker = {"data marker in a cell", "to a data marker "};
constexpr CellRule kErrorValue = {"error value in a cell", "to an error value "};

// How many digits a number cell of a field should have had, where a spreadsheet drops
// leading zeros that matter; 0 for other fields.
std::size_t DigitsKept(char code, std::string_view caption) {
    if (code == 'n' || code == 'N') return 9;
    const auto endsWith = [caption](std::string_view tail) {
        return caption.size() >= tail.size() && caption.substr(caption.size() - tail.size()) == tail;
    };
    if (endsWith("Zip code extension")) return 4;
    if (endsWith("Zip code")) return 5;
    return 0;
}

// ---- the extract's text, in memory or in a scratch file

class ExtractSink {
public:
    explicit ExtractSink(IFileSystem& files) : files_(files) {}
    void Append(std::string_view bytes) {
        if (scratch_ && buffer_.empty() && bytes.size() >= kScratchChunk) {
            Write(bytes);
            return;
        }
        buffer_.append(bytes);
        if (scratch_ ? buffer_.size() >= kScratchChunk : buffer_.size() >= kSheetExtractInMemory)
            Spill();
    }
    FileContent Finish() {
        if (!scratch_) return FileContent(std::move(buffer_));
        WriteOut();
        return scratch_->Finish();
    }

private:
    void Spill() {
        if (!scratch_ && !triedScratch_) {
            triedScratch_ = true;
            scratch_ = files_.NewScratchFile();
        }
        if (scratch_) WriteOut();
    }
    void WriteOut() {
        if (!buffer_.empty()) Write(buffer_);
        buffer_.clear();
    }
    void Write(std::string_view bytes) {
        if (!scratch_->Write(bytes)) {
            throw SheetFailure(SheetProblem::Unreadable,
                               "The sheet's data could not be written to a temporary file "
                               "(is the disk full?).");
        }
    }

    IFileSystem& files_;
    std::string buffer_;
    std::unique_ptr<IScratchFile> scratch_;
    bool triedScratch_ = false;
};

// ---- reading the sheet

struct OpenedSheet {
    FileContent content;
    std::unique_ptr<ISheetReader> reader;
};

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

[[noreturn]] void FailFromReader(const SheetError& error) {
    throw SheetFailure(SheetProblem::Unreadable, error.what(), error.Row(), error.Column());
}

OpenedSheet OpenFor(IFileSystem& files, const std::string& sheetFile, const std::string& form,
                    const SheetOptions& options) {
    const std::string& sheetName = options.sheetName;
    const SheetFormat format = SheetFormatOf(sheetFile, !form.empty());
    if (format == SheetFormat::Refused) {
        throw SheetFailure(SheetProblem::Unreadable, SheetRefusal(sheetFile));
    }
    if (format == SheetFormat::Extract) {
        throw SheetFailure(SheetProblem::Unreadable,
                           "The file " + Quoted(sheetFile) +
                               " is no sheet: save it as .xlsx or CSV (a .txt sheet needs a form).");
    }
    OpenedSheet sheet;
    try {
        sheet.content = files.ReadFile(sheetFile);
    } catch (const Failure& failure) {
        throw SheetFailure(SheetProblem::Unreadable, failure.what());
    }
    try {
        if (format != SheetFormat::Workbook && !sheetName.empty()) {
            throw SheetFailure(SheetProblem::SheetNotFound,
                               "The sheet " + Quoted(sheetName) +
                                   " was asked for, but delimited text has no sheets: only a "
                                   "workbook (.xlsx) has.");
        }
        sheet.reader = options.open ? options.open(sheet.content, format, sheetName)
                                    : OpenSheet(sheet.content, format, sheetName);
    } catch (const SheetError& error) {
        const std::string_view noSuchSheet = "The workbook has no sheet named";
        if (!sheetName.empty() && std::string_view(error.what()).starts_with(noSuchSheet)) {
            throw SheetFailure(SheetProblem::SheetNotFound, error.what());
        }
        FailFromReader(error);
    }
    return sheet;
}

bool NextRow(ISheetReader& reader, SheetRow& row) {
    try {
        return reader.NextRow(row);
    } catch (const SheetError& error) {
        FailFromReader(error);
    }
}

// The header row: the first row with a cell, or the row the user named.
SheetRow FindHeader(ISheetReader& reader, std::optional<std::size_t> headerRow) {
    SheetRow row;
    while (NextRow(reader, row)) {
        if (!headerRow || row.number == *headerRow) return row;
        if (row.number > *headerRow) break;
    }
    if (headerRow) {
        throw SheetFailure(SheetProblem::NoHeaderRow,
                           "No header row: row " + Decimal(*headerRow) + " of the sheet is empty.",
                           *headerRow);
    }
    throw SheetFailure(SheetProblem::NoHeaderRow,
                       "No header row: the sheet has no row with a non-empty cell.");
}

struct Resolved {
    std::string form;
    std::optional<std::size_t> headerRow;
    std::optional<MappingFile> map;
};

Resolved Resolve(IFileSystem& files, const SheetOptions& options) {
    Resolved resolved;
    resolved.map = options.map;
    if (!resolved.map && options.mapFile) {
        std::string json;
        try {
            json = files.ReadWholeFile(*options.mapFile);
        } catch (const Failure& failure) {
            throw SheetFailure(SheetProblem::BadMappingFile, failure.what());
        }
        resolved.map = ParseMappingFile(json, *options.mapFile);
    }
    resolved.form = options.form;
    if (resolved.form.empty() && resolved.map && resolved.map->form) resolved.form = *resolved.map->form;
    resolved.headerRow = options.headerRow;
    if (!resolved.headerRow && resolved.map) resolved.headerRow = resolved.map->headerRow;
    return resolved;
}

// The values made of some rows: the extract's lines, and where they came from.
struct ConvertedRows {
    std::string text;                       // the values' lines
    std::size_t records = 0;
    std::vector<std::uint32_t> rowOfRecord;  // sheet row of record k at k - 1
    std::vector<CellFinding> findings;       // the first kReportDetailLimit of them
    std::size_t cellErrors = 0;
    std::size_t cellNotices = 0;

    // Takes over `later`, the rows that follow these, its records counted on from these.
    void Absorb(ConvertedRows& later) {
        for (CellFinding& finding : later.findings) {
            if (findings.size() >= kReportDetailLimit) break;
            finding.record += records;
            findings.push_back(std::move(finding));
        }
        records += later.records;
        rowOfRecord.insert(rowOfRecord.end(), later.rowOfRecord.begin(), later.rowOfRecord.end());
        cellErrors += later.cellErrors;
        cellNotices += later.cellNotices;
    }
};

// Makes the values of one row, finding what a cell cannot be as a value.
class RowConverter {
public:
    RowConverter(const SheetMapping& mapping, ConvertedRows& out)
        : out_(out), selected_(mapping.Selected()) {
        for (const ColumnMapping* column : selected_) {
            digitsKept_.push_back(DigitsKept(mapping.codes[*column->index], column->caption));
            cellIndex_.push_back(column->column - 1);
        }
    }

    void Convert(const SheetRow& row) {
        const std::size_t record = ++out_.records;
        out_.rowOfRecord.push_back(static_cast<std::uint32_t>(row.number));
        std::string& text = out_.text;
        static const SheetCell kEmpty;
        for (std::size_t q = 0; q < cellIndex_.size(); ++q) {
            const std::size_t cellIndex = cellIndex_[q];
            const SheetCell& cell = cellIndex < row.cells.size() ? row.cells[cellIndex] : kEmpty;
            if (IsPlain(cell, digitsKept_[q])) {
                text.append(cell.text).append(kLineEnd);
                continue;
            }
            ValueOf(cell, digitsKept_[q]);
            if (rule_) {
                AddFinding(record, q + 1, true, *rule_);
                value_.clear();
            } else if (!restored_.empty()) {
                AddFinding(record, q + 1, false, {});
                std::swap(value_, restored_);
            }
            text.append(value_).append(kLineEnd);
        }
    }

private:
    // Most cells go to the extract as they are: ASCII text (the same bytes in both
    // encodings) with no line break or NUL, no data marker, no number that may have lost
    // its zeros.
    static bool IsPlain(const SheetCell& cell, std::size_t digitsKept) {
        if (cell.kind == CellKind::Error) return false;
        if (!cell.plain) {
            bool plain = true;
            for (const char ch : cell.text) {
                const auto byte = static_cast<unsigned char>(ch);
                plain &= byte < 0x80 && byte != '\r' && byte != '\n' && byte != 0;
            }
            if (!plain) return false;
        }
        if (cell.text.size() >= 10 && IsDataMarker(cell.text)) return false;
        return cell.kind != CellKind::Number || digitsKept == 0;
    }

    void ValueOf(const SheetCell& cell, std::size_t digits) {
        rule_ = nullptr;
        restored_.clear();
        if (cell.kind == CellKind::Error) {
            ToWindows1252(cell.text, value_);
            rule_ = &kErrorValue;
            return;
        }
        if (!ToWindows1252(cell.text, value_)) rule_ = &kNoWindows1252;
        if (value_.find_first_of("\r\n") != std::string::npos) rule_ = &kLineBreak;
        if (value_.find('\0') != std::string::npos) rule_ = &kNulCharacter;
        if (IsDataMarker(value_)) rule_ = &kDataMarker;
        if (rule_ || cell.kind != CellKind::Number) return;
        if (digits != 0 && IsAllDigits(value_) && !value_.empty() && value_.size() < digits) {
            restored_ = std::string(digits - value_.size(), '0') + value_;
        }
    }

    void AddFinding(std::size_t record, std::size_t position, bool error, const CellRule& rule) {
        (error ? out_.cellErrors : out_.cellNotices) += 1;
        if (out_.findings.size() >= kReportDetailLimit) return;
        CellFinding finding;
        finding.record = record;
        finding.position = position;
        finding.error = error;
        finding.reason = std::string(rule.reason);
        finding.phrase = std::string(rule.phrase);
        finding.value = value_;
        if (!error) finding.stored = restored_;
        out_.findings.push_back(std::move(finding));
    }

    ConvertedRows& out_;
    std::vector<const ColumnMapping*> selected_;
    std::vector<std::size_t> digitsKept_;  // per selected field: DigitsKept
    std::vector<std::size_t> cellIndex_;   // per selected field: its cell in a row
    std::string value_;
    std::string restored_;
    const CellRule* rule_ = nullptr;
};

// Every row a reader has yet to give, converted on the calling thread; the lines go to
// the sink a piece at a time.
void ConvertRest(ISheetReader& reader, const SheetMapping& mapping, ConvertedRows& rows,
                 ExtractSink& sink) {
    RowConverter converter(mapping, rows);
    SheetRow row;
    while (NextRow(reader, row)) {
        converter.Convert(row);
        if (rows.text.size() >= kScratchChunk) {
            sink.Append(rows.text);
            rows.text.clear();
        }
    }
    sink.Append(rows.text);
    rows.text.clear();
}

// ---- the rest of a large delimited file, in parts on a pool of threads

// Bytes of a part, and of the parts in hand at once (converted or not): the extract's
// lines of a part are about as long as its bytes, so that memory stays bounded whatever
// the file, a part being at most a record longer.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kPartsInHandBytes = std::size_t{8} << 20;

struct SheetPart {
    std::string_view bytes;
    ConvertedRows rows;            // rows counted from 0 at the part's start
    std::size_t rowsCounted = 0;
    bool failedAsPart = false;     // read on its own, it failed: read on from its start
    std::exception_ptr failure;    // anything else
    bool done = false;
};

// A row of a part at most this long may be converted straight from the part's bytes.
constexpr std::size_t kPlainRowBytes = std::size_t{1} << 20;

struct PlainCell {
    std::string_view text;
    bool ascii = true;
};

// What a byte is to PlainCells: it ends an unquoted cell; only a reader can tell the row
// (a quote within a cell, NUL, a line break within quotes); a byte past ASCII.
constexpr unsigned char kEndsCell = 1, kNeedsReader = 2, kPastAscii = 4;
using ByteKinds = std::array<unsigned char, 256>;

ByteKinds KindsOfBytes(char delimiter, bool quoted) {
    ByteKinds kinds{};
    for (std::size_t byte = 0x80; byte < kinds.size(); ++byte) kinds[byte] = kPastAscii;
    kinds[0] = kNeedsReader;
    const unsigned char lineBreak = quoted ? kNeedsReader : kEndsCell;
    kinds['\r'] = kinds['\n'] = lineBreak;
    if (!quoted) {
        kinds['"'] = kNeedsReader;
        kinds[static_cast<unsigned char>(delimiter)] = kEndsCell;
    }
    return kinds;
}

// What the bytes hold, as kinds of ByteKinds; an unquoted cell's bytes end before the
// first that ends the cell.
unsigned char ScanCell(std::string_view bytes, std::size_t& at, std::size_t end,
                       const ByteKinds& kinds) {
    unsigned char seen = 0;
    std::size_t pos = at;
    for (; pos < end; ++pos) {
        const unsigned char kind = kinds[static_cast<unsigned char>(bytes[pos])];
        if (kind & kEndsCell) break;
        seen |= kind;
    }
    at = pos;
    return seen;
}

// The cells of the row at `at` when they are plain, `at` then past its line end; false
// for a row that only a reader can tell: a quote within a cell, a doubled quote, NUL, a
// line break within quotes, characters past ASCII in text not known to be valid UTF-8,
// a row too long or too wide.
bool PlainCells(std::string_view bytes, const ByteKinds (&kinds)[2], char delimiter,
                bool utf8Checked, std::size_t& at, std::vector<PlainCell>& cells) {
    const std::size_t start = at;
    const std::size_t size = bytes.size();
    cells.clear();
    for (;;) {
        if (cells.size() + 1 >= sheet_limits::kMaxColumns || at - start > kPlainRowBytes) return false;
        std::size_t cellStart = at;
        std::size_t cellEnd = at;
        unsigned char seen = 0;
        if (at < size && bytes[at] == '"') {
            const std::size_t close = bytes.find('"', at + 1);
            if (close == std::string_view::npos) return false;
            cellStart = at + 1;
            cellEnd = close;
            std::size_t inner = cellStart;
            seen = ScanCell(bytes, inner, cellEnd, kinds[1]);
            at = close + 1;
            if (at < size && bytes[at] != delimiter && bytes[at] != '\r' && bytes[at] != '\n') return false;
        } else {
            seen = ScanCell(bytes, at, size, kinds[0]);
            cellEnd = at;
        }
        if ((seen & kNeedsReader) || ((seen & kPastAscii) && !utf8Checked)) return false;
        cells.push_back({bytes.substr(cellStart, cellEnd - cellStart), (seen & kPastAscii) == 0});
        if (at >= size || bytes[at] != delimiter) break;
        ++at;
    }
    if (at < size) {
        const bool crLf = bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n';
        at += crLf ? 2 : 1;
    }
    while (!cells.empty() && cells.back().text.empty()) cells.pop_back();
    return true;
}

// Converts the part's rows straight from its bytes while every selected cell becomes its
// value unchanged but for the recoding to Windows-1252 (no finding at any cell). Gives
// where it stopped (the start of the first row that is not so, for a reader to go on
// from) and counts the rows read in `rowNumber`. What it gives is what a reader and a
// RowConverter give.
std::size_t ConvertPlainRows(std::string_view bytes, char delimiter, bool utf8Checked,
                             const std::vector<std::size_t>& cellIndex, ConvertedRows& rows,
                             std::size_t& rowNumber) {
    const ByteKinds kinds[2] = {KindsOfBytes(delimiter, false), KindsOfBytes(delimiter, true)};
    std::vector<PlainCell> cells;
    std::string recoded;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = at;
        if (!PlainCells(bytes, kinds, delimiter, utf8Checked, at, cells)) return start;
        if (cells.empty()) {  // a row of empty cells is skipped, its number too
            ++rowNumber;
            continue;
        }
        const std::size_t textSize = rows.text.size();
        for (const std::size_t index : cellIndex) {
            std::string_view value;
            if (index < cells.size()) {
                value = cells[index].text;
                if (!cells[index].ascii) {
                    if (!ToWindows1252(value, recoded)) value = {};
                    else value = recoded;
                    if (value.empty()) {
                        rows.text.resize(textSize);
                        return start;
                    }
                }
            }
            if (value.size() >= 10 && IsDataMarker(value)) {
                rows.text.resize(textSize);
                return start;
            }
            rows.text.append(value).append(kLineEnd);
        }
        ++rowNumber;
        ++rows.records;
        rows.rowOfRecord.push_back(static_cast<std::uint32_t>(rowNumber));
    }
    return at;
}

// The calling thread cuts the parts a few ahead and takes them in order; the pool's
// threads convert whichever part is next.
class PartPool {
public:
    PartPool(const DelimitedRest& rest, const SheetMapping& mapping, std::size_t partBytes,
             unsigned threads)
        : rest_(rest), mapping_(mapping), partBytes_(partBytes) {
        for (const ColumnMapping* column : mapping.Selected()) cellIndex_.push_back(column->column - 1);
        for (unsigned i = 0; i < threads; ++i) pool_.emplace_back([this] { Work(); });
    }
    ~PartPool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : pool_) thread.join();
    }
    PartPool(const PartPool&) = delete;
    PartPool& operator=(const PartPool&) = delete;

    // The next part once converted; false after the last.
    bool Next(SheetPart& part) {
        std::unique_lock<std::mutex> lock(mutex_);
        CutParts();
        if (parts_.empty()) return false;
        changed_.notify_all();
        changed_.wait(lock, [this] { return parts_.front().done; });
        part = std::move(parts_.front());
        parts_.pop_front();
        inHand_ -= part.bytes.size();
        return true;
    }
    std::size_t OffsetOf(const SheetPart& part) const {
        return static_cast<std::size_t>(part.bytes.data() - rest_.text.data());
    }
    // Where no more parts could be cut, after the last part: the rest is read on one thread.
    std::optional<std::size_t> Uncut() const { return uncut_; }

private:
    void CutParts() {
        while (cut_ < rest_.text.size() && (parts_.empty() || inHand_ < kPartsInHandBytes)) {
            const std::size_t end = EndOfPart(rest_.text, cut_, partBytes_);
            if (end == std::string_view::npos) {
                uncut_ = cut_;
                cut_ = rest_.text.size();
                return;
            }
            SheetPart& part = parts_.emplace_back();
            part.bytes = rest_.text.substr(cut_, end - cut_);
            inHand_ += part.bytes.size();
            waiting_.push_back(&part);
            cut_ = end;
        }
    }
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            SheetPart& part = *waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            Convert(part);
            lock.lock();
            part.done = true;
            changed_.notify_all();
        }
    }
    void Convert(SheetPart& part) const {
        try {
            // An extract's line per cell where the sheet has a delimiter: a little longer.
            part.rows.text.reserve(part.bytes.size() + part.bytes.size() / 4 + 64);
            std::size_t rowNumber = 0;
            const std::size_t plainEnd =
                ConvertPlainRows(part.bytes, rest_.delimiter, rest_.checked, cellIndex_, part.rows,
                                 rowNumber);
            part.rowsCounted = rowNumber;
            if (plainEnd == part.bytes.size()) return;
            const std::unique_ptr<ISheetReader> reader =
                OpenDelimitedPart(rest_, part.bytes.substr(plainEnd), rowNumber);
            RowConverter converter(mapping_, part.rows);
            SheetRow row;
            while (reader->NextRow(row)) converter.Convert(row);
            part.rowsCounted = RowsCounted(*reader);
        } catch (const SheetError&) {
            part.failedAsPart = true;
        } catch (...) {
            part.failure = std::current_exception();
        }
    }

    const DelimitedRest& rest_;
    const SheetMapping& mapping_;
    const std::size_t partBytes_;
    std::vector<std::size_t> cellIndex_;  // per selected field: its cell in a row
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SheetPart> parts_;      // cut and not yet taken, in order
    std::deque<SheetPart*> waiting_;   // of those, the ones no thread has taken
    std::size_t cut_ = 0;
    std::optional<std::size_t> uncut_;
    std::size_t inHand_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> pool_;
};

// Every row after the header. The rest of a large UTF-8 file is read in parts on several
// threads; where a part read on its own fails (a quote within an unquoted cell misled
// the cutting, or the text is broken there), or where no part can be cut, reading goes on
// from there on this thread, as it would have gone from the file's start.
void ConvertAfterHeader(ISheetReader& reader, const SheetMapping& mapping,
                        const SheetOptions& options, ConvertedRows& rows, ExtractSink& sink) {
    const std::optional<DelimitedRest> rest = RestOfDelimited(reader);
    const unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    const std::size_t partBytes = options.partBytes != 0 ? options.partBytes : kPartBytes;
    if (!rest || threads < 2 || rest->text.size() < 4 * partBytes) {
        ConvertRest(reader, mapping, rows, sink);
        return;
    }
    std::size_t rowsBefore = rest->rowsBefore;
    std::optional<std::size_t> readOnFrom;
    {
        PartPool pool(*rest, mapping, partBytes, threads);
        SheetPart part;
        while (pool.Next(part)) {
            if (part.failure) std::rethrow_exception(part.failure);
            if (part.failedAsPart) {
                readOnFrom = pool.OffsetOf(part);
                break;
            }
            for (std::uint32_t& row : part.rows.rowOfRecord) row += static_cast<std::uint32_t>(rowsBefore);
            rowsBefore += part.rowsCounted;
            sink.Append(part.rows.text);
            rows.Absorb(part.rows);
        }
        if (!readOnFrom) readOnFrom = pool.Uncut();
    }
    if (readOnFrom) {
        const std::unique_ptr<ISheetReader> restReader =
            OpenDelimitedPart(*rest, rest->text.substr(*readOnFrom), rowsBefore);
        ConvertRest(*restReader, mapping, rows, sink);
    }
}

std::string ExtractHead(const SheetMapping& mapping) {
    const std::string bits = mapping.KeyBits();
    return "FORM " + mapping.form + "\r\nKEY " + ZeroPad(3, Decimal(bits.size())) + bits +
           "\r\n{BEGIN DATA}\r\n";
}

// "EXTRACT = <name>" as it ends a message or begins one.
std::string ExtractPiece(std::string_view importName) {
    return "EXTRACT = " + std::string(importName);
}

// ---- the report

// A check saves nothing, so it never hands a folder to Quillory.
class NoHandOff final : public ITextDirectoryStore {
public:
    void SetTextDirectory(const std::string& /*folder*/) override {}
};

ReportSheet SheetOfReport(const std::string& sheetFile, const SheetExtract* extract) {
    ReportSheet sheet;
    sheet.file = sheetFile;
    if (!extract) return sheet;
    sheet.sheetName = extract->sheetName;
    sheet.headerRow = extract->mapping.headerRow;
    for (const ColumnMapping& column : extract->mapping.columns) {
        ReportSheetColumn entry;
        entry.column = ColumnLetters(column.column);
        entry.header = column.header;
        entry.index = column.index;
        if (column.index) entry.caption = column.caption;
        sheet.columns.push_back(std::move(entry));
    }
    return sheet;
}

ValueLocation LocationOf(const SheetExtract& extract, const CellFinding& finding) {
    const std::vector<const ColumnMapping*> selected = extract.mapping.Selected();
    const ColumnMapping& column = *selected[finding.position - 1];
    ValueLocation where;
    where.record = finding.record;
    where.position = finding.position;
    where.line = extract.LineOf(finding.record, finding.position);
    where.index = *column.index;
    where.caption = column.caption;
    where.code = extract.mapping.codes[*column.index];
    KeepShort(where.value, where.valueOmitted, finding.value);
    return where;
}

bool IsCellError(const SheetExtract& extract, std::size_t line) {
    // Findings are in line order: a binary search finds an error on the line.
    const auto& findings = extract.findings;
    const auto at = std::lower_bound(findings.begin(), findings.end(), line,
                                     [&extract](const CellFinding& finding, std::size_t l) {
                                         return extract.LineOf(finding.record, finding.position) < l;
                                     });
    for (auto it = at; it != findings.end() &&
                       extract.LineOf(it->record, it->position) == line;
         ++it) {
        if (it->error) return true;
    }
    return false;
}

// The run's entries and the cells' in line order, as many as the report keeps. What the
// run said of a value that a cell error replaced is not the user's value.
template <typename Entry>
ReportList<Entry> MergeByLine(const ReportList<Entry>& fromRun, const std::vector<Entry>& fromCells,
                              const SheetExtract& extract, std::size_t& count,
                              std::size_t cellCount, std::size_t detailLimit) {
    ReportList<Entry> merged;
    std::size_t replaced = 0;
    auto cell = fromCells.begin();
    for (std::size_t at = 0; at < fromRun.size(); ++at) {
        const std::size_t line = fromRun.Entry(at).line;
        if (IsCellError(extract, line)) {
            ++replaced;
            continue;
        }
        for (; cell != fromCells.end() && cell->line < line; ++cell) {
            if (merged.size() < detailLimit) merged.push_back(*cell);
        }
        if (merged.size() < detailLimit) merged.AddFrom(fromRun, at);
    }
    for (; cell != fromCells.end() && merged.size() < detailLimit; ++cell) merged.push_back(*cell);
    count = count - replaced + cellCount;
    return merged;
}

void MergeFindings(ExtractReport& report, const SheetExtract& extract, std::size_t detailLimit) {
    std::vector<ReportError> errors;
    std::vector<ReportNotice> notices;
    for (const CellFinding& finding : extract.findings) {
        if (finding.error) {
            ReportError error;
            static_cast<ValueLocation&>(error) = LocationOf(extract, finding);
            error.reason = finding.reason;
            errors.push_back(std::move(error));
        } else {
            ReportNotice notice;
            static_cast<ValueLocation&>(notice) = LocationOf(extract, finding);
            notice.kind = NoticeKind::ZerosRestored;
            KeepShort(notice.stored, notice.storedOmitted, finding.stored);
            notices.push_back(std::move(notice));
        }
    }
    report.errors = MergeByLine(report.errors, errors, extract, report.errorCount,
                                extract.cellErrors, detailLimit);
    report.notices = MergeByLine(report.notices, notices, extract, report.noticeCount,
                                 extract.cellNotices, detailLimit);
}

void PlaceAtCells(ReportEntryList& entries, const SheetExtract& extract) {
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const ReportEntry& entry = entries.Entry(at);
        entries.SetCell(at, extract.RowOfLine(entry.line),
                        ColumnLetters(extract.ColumnOfPosition(entry.position)));
    }
}

// Finds the first value a run rejected, in record order, on one thread or several.
class FirstRejection final : public IRecordObserver {
public:
    bool Watches(char /*code*/) const override { return false; }
    void BeginConversion(const ConversionStart& /*start*/) override {}
    void Value(const ValueEvent& event) override {
        if (event.accepted || found_) return;
        found_ = true;
        record_ = event.record;
        position_ = event.position;
        index_ = event.index;
        phrase_ = std::string(event.errorPhrase);
        line_ = std::string(event.line);
    }
    void EndRecord(const RecordEnd& /*end*/) override {}
    std::unique_ptr<IRecordObserver> NewPart() const override {
        return std::make_unique<FirstRejection>();
    }
    void Absorb(IRecordObserver& part) override {
        auto& other = static_cast<FirstRejection&>(part);
        if (!found_ && other.found_) *this = other;
        other.found_ = false;
    }

    bool found_ = false;
    std::size_t record_ = 0;
    std::size_t position_ = 0;
    std::size_t index_ = 0;
    std::string phrase_;
    std::string line_;
};

std::string WithSheetLine(const SheetFailure& failure, const std::string& sheetFile) {
    return std::string(failure.what()) + "\r\n\r\nSHEET = " + sheetFile;
}

}  // namespace

// ---- SheetExtract

std::size_t SheetExtract::LineOf(std::size_t record, std::size_t position) const {
    const std::size_t r = fieldsPerRecord;
    return kFirstDataLine + (record - 1) * r + (position - 1);
}

std::size_t SheetExtract::RowOfLine(std::size_t line) const {
    const std::size_t r = std::max<std::size_t>(1, fieldsPerRecord);
    if (line < kFirstDataLine) return 0;
    const std::size_t record = (line - kFirstDataLine) / r;
    return record < rowOfRecord.size() ? rowOfRecord[record] : 0;
}

std::size_t SheetExtract::ColumnOfPosition(std::size_t position) const {
    const std::vector<const ColumnMapping*> selected = mapping.Selected();
    return position >= 1 && position <= selected.size() ? selected[position - 1]->column : 0;
}

std::string SheetExtract::CellText(std::size_t record, std::size_t position) const {
    const std::vector<const ColumnMapping*> selected = mapping.Selected();
    if (record == 0 || record > rowOfRecord.size() || position == 0 || position > selected.size())
        return {};
    const ColumnMapping& column = *selected[position - 1];
    return "ROW " + Decimal(rowOfRecord[record - 1]) + ", COLUMN " + ColumnLetters(column.column) +
           " (" + column.header + ")";
}

const CellFinding* FirstCellError(const SheetExtract& extract) {
    for (const CellFinding& finding : extract.findings) {
        if (finding.error) return &finding;
    }
    return nullptr;
}

// ---- making it

SheetExtract MakeSheetExtract(IFileSystem& files, const std::string& sheetFile,
                              const SheetOptions& options) {
    const Resolved resolved = Resolve(files, options);
    if (resolved.form.empty()) {
        throw SheetFailure(SheetProblem::UnknownForm,
                           "No form given: name the sheet's form (or give it in the mapping file).");
    }
    OpenedSheet sheet = OpenFor(files, sheetFile, resolved.form, options);
    SheetExtract extract;
    extract.sheetFile = sheetFile;
    extract.sheetName = sheet.reader->SheetName();
    const SheetRow header = FindHeader(*sheet.reader, resolved.headerRow);
    extract.mapping = MapColumns(header, resolved.form, resolved.map ? &*resolved.map : nullptr);
    extract.fieldsPerRecord = extract.mapping.Selected().size();
    if (options.mapped) options.mapped(extract.mapping);

    ExtractSink sink(files);
    sink.Append(ExtractHead(extract.mapping));
    ConvertedRows rows;
    ConvertAfterHeader(*sheet.reader, extract.mapping, options, rows, sink);
    extract.records = rows.records;
    extract.rowOfRecord = std::move(rows.rowOfRecord);
    extract.findings = std::move(rows.findings);
    extract.cellErrors = rows.cellErrors;
    extract.cellNotices = rows.cellNotices;
    // A sheet cut short or rewritten while it was read gives no result at all.
    if (sheet.content.Changed()) {
        throw SheetFailure(SheetProblem::Unreadable,
                           "The sheet changed while it was being read; nothing was saved.");
    }
    sink.Append("{END DATA}\r\n");
    extract.text = sink.Finish();
    return extract;
}

SheetPreview PreviewSheet(IFileSystem& files, const std::string& sheetFile,
                          const SheetOptions& options) {
    const Resolved resolved = Resolve(files, options);
    OpenedSheet sheet =
        OpenFor(files, sheetFile, resolved.form.empty() ? "W-2" : resolved.form, options);
    SheetPreview preview;
    preview.sheetName = sheet.reader->SheetName();
    preview.header = FindHeader(*sheet.reader, resolved.headerRow);
    preview.firstValues.resize(preview.header.cells.size());
    preview.proposedForm = BestMatchingForm(preview.header);
    SheetRow row;
    while (NextRow(*sheet.reader, row)) {
        ++preview.records;
        if (preview.records > 3) continue;
        for (std::size_t i = 0; i < preview.firstValues.size(); ++i) {
            preview.firstValues[i].push_back(i < row.cells.size() ? row.cells[i].text : std::string());
        }
    }
    return preview;
}

std::string DefaultExtractFileFor(const std::string& sheetFile) {
    std::string name = ImportNameFor(sheetFile);
    // "pay.TXT" is "pay.txt" where names are compared without letter case.
    if (UpperCaseAscii(name) == UpperCaseAscii(sheetFile)) name.insert(name.size() - 4, ".extract");
    return name;
}

std::string ImportNameFor(const std::string& sheetFile) {
    const std::size_t folderEnd = sheetFile.find_last_of(NativePathSeparators());
    const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    const std::size_t dot = sheetFile.rfind('.');
    const std::size_t stemEnd = dot == std::string::npos || dot <= nameStart ? sheetFile.size() : dot;
    return sheetFile.substr(0, stemEnd) + ".txt";
}

std::string SheetMessage(std::string_view message, std::string_view importName,
                         std::string_view sheetFile, std::string_view cellLine) {
    std::string text(message);
    const std::string piece = ExtractPiece(importName);
    const std::size_t at = text.find(piece);
    if (at == std::string::npos) return text;
    std::string replacement;
    if (!cellLine.empty()) replacement = std::string(cellLine) + "\r\n";
    replacement += "SHEET = " + std::string(sheetFile);
    text.replace(at, piece.size(), replacement);
    return text;
}

// ---- SheetFiles

void SheetFiles::Present(const std::string& name, const SheetExtract& extract) {
    name_ = name;
    sheetFile_ = extract.sheetFile;
    content_ = extract.text;
}

const std::string& SheetFiles::ModelFor(const std::string& model) const {
    return model == name_ ? sheetFile_ : model;
}

std::string SheetFiles::ReadWholeFile(const std::string& path) {
    if (path == name_) return std::string(content_.View());
    return system_.ReadWholeFile(path);
}

FileContent SheetFiles::ReadFile(const std::string& path) {
    if (path == name_) return content_;
    return system_.ReadFile(path);
}

bool SheetFiles::IsExistingFile(const std::string& path) {
    return path == name_ || system_.IsExistingFile(path);
}

void SheetFiles::ReplaceFile(const std::string& path, std::string_view bytes) {
    system_.ReplaceFile(path, bytes);
}

void SheetFiles::ReplaceFileLike(const std::string& path, std::string_view bytes,
                                 const std::string& model) {
    system_.ReplaceFileLike(path, bytes, ModelFor(model));
}

void SheetFiles::ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                         const std::string& model) {
    system_.ReplaceFileWithRightsOf(path, bytes, ModelFor(model));
}

std::unique_ptr<IPendingFile> SheetFiles::BeginFile(const std::string& path,
                                                    const std::string& model) {
    return system_.BeginFile(path, ModelFor(model));
}

// ---- check and verify

ExtractReport CheckSheet(IFileSystem& files, const std::string& sheetFile,
                         const SheetOptions& options, const ValueContext& context,
                         IVerificationFeedback& feedback, std::size_t detailLimit) {
    SheetExtract extract;
    try {
        extract = MakeSheetExtract(files, sheetFile, options);
    } catch (const SheetFailure& failure) {
        ExtractReport report;
        report.extract = sheetFile;
        report.rule = "SHEET";
        report.message = WithSheetLine(failure, sheetFile);
        report.sheet = SheetOfReport(sheetFile, nullptr);
        return report;
    }
    const std::string importName = ImportNameFor(sheetFile);
    SheetFiles sheetFiles(files);
    sheetFiles.Present(importName, extract);
    NoHandOff noHandOff;
    VerificationRun run(sheetFiles, noHandOff);
    ExtractReport report = CheckExtract(run, importName, context, feedback, detailLimit);
    report.extract = sheetFile;
    if (report.message) report.message = SheetMessage(*report.message, importName, sheetFile);
    MergeFindings(report, extract, detailLimit);
    PlaceAtCells(report.errors, extract);
    PlaceAtCells(report.notices, extract);
    report.sheet = SheetOfReport(sheetFile, &extract);
    return report;
}

namespace {

// Tells every error of a sheet's run in record order: the cell errors found while the
// extract was made between the values the run rejects, which come in order.
class EveryErrorTeller {
public:
    EveryErrorTeller(const SheetExtract& extract, const SheetErrorSink& sink)
        : extract_(extract), sink_(sink), selected_(extract.mapping.Selected()) {}

    void Rejected(const ValueError& error) {
        const auto at = std::pair(error.record, error.position);
        TellCellsBefore(at, true);
        // A cell that is an error itself was told as such; the run saw no value there.
        if (next_ > 0 && IsErrorAt(next_ - 1, at)) return;
        sink_(extract_.CellText(error.record, error.position), error);
    }
    void Finish() { TellCellsBefore({SIZE_MAX, SIZE_MAX}, false); }
    bool ToldAny() const { return told_; }
    void NoteRejected() { told_ = true; }

private:
    bool IsErrorAt(std::size_t i, std::pair<std::size_t, std::size_t> at) const {
        const CellFinding& finding = extract_.findings[i];
        return finding.error && std::pair(finding.record, finding.position) == at;
    }
    void TellCellsBefore(std::pair<std::size_t, std::size_t> at, bool inclusive) {
        const auto& findings = extract_.findings;
        for (; next_ < findings.size(); ++next_) {
            const CellFinding& finding = findings[next_];
            const auto where = std::pair(finding.record, finding.position);
            if (inclusive ? where > at : where >= at) break;
            if (!finding.error) continue;
            told_ = true;
            ValueError error;
            error.record = finding.record;
            error.position = finding.position;
            error.caption = selected_[finding.position - 1]->caption;
            error.phrase = finding.phrase;
            error.line = finding.value;
            sink_(extract_.CellText(finding.record, finding.position), error);
        }
    }

    const SheetExtract& extract_;
    const SheetErrorSink& sink_;
    std::vector<const ColumnMapping*> selected_;
    std::size_t next_ = 0;
    bool told_ = false;
};

void VerifyTellingEveryError(VerificationRun& run, const SheetExtract& extract,
                             const std::string& importName, const std::string& sheetFile,
                             const ValueContext& context, IVerificationFeedback& feedback,
                             OutputPlan plan, const SheetErrorSink& everyError) {
    EveryErrorTeller teller(extract, everyError);
    run.SetValueErrorSink([&teller](const ValueError& error) {
        teller.NoteRejected();
        teller.Rejected(error);
    });
    try {
        run.Verify(importName, context, feedback, plan);
    } catch (const SilentAbort&) {
        run.SetValueErrorSink({});
        teller.Finish();
        throw;
    } catch (const Failure& failure) {
        run.SetValueErrorSink({});
        throw Failure(SheetMessage(failure.what(), importName, sheetFile), failure.Detail());
    }
    run.SetValueErrorSink({});
    teller.Finish();
    if (teller.ToldAny()) {
        run.DiscardPendingOutput();
        throw SilentAbort();
    }
}

}  // namespace

std::string SheetInstructions(std::string_view text, std::string_view importName,
                              std::string_view sheetFile) {
    const auto nameOf = [](std::string_view file) {
        const std::size_t cut = file.find_last_of(NativePathSeparators());
        return std::string(cut == std::string_view::npos ? file : file.substr(cut + 1));
    };
    std::string result(text);
    const std::string quoted = "\"" + nameOf(importName) + "\"";
    const std::size_t at = result.find(quoted);
    if (at != std::string::npos) result.replace(at, quoted.size(), "\"" + nameOf(sheetFile) + "\"");
    return result;
}

void VerifySheet(VerificationRun& run, SheetFiles& files, const std::string& sheetFile,
                 const SheetOptions& options, const ValueContext& context,
                 IVerificationFeedback& feedback, OutputPlan plan,
                 const SheetErrorSink& everyError) {
    SheetExtract extract;
    try {
        extract = MakeSheetExtract(files, sheetFile, options);
    } catch (const SheetFailure& failure) {
        throw SheetFailure(failure.Problem(), WithSheetLine(failure, sheetFile), failure.Row(),
                           failure.Column());
    }
    const std::string importName = ImportNameFor(sheetFile);
    files.Present(importName, extract);
    if (everyError) {
        VerifyTellingEveryError(run, extract, importName, sheetFile, context, feedback, plan,
                                everyError);
        return;
    }
    const CellFinding* cellError = FirstCellError(extract);
    FirstRejection rejection;
    const auto failAt = [&](std::size_t record, std::size_t position, std::string_view phrase,
                            std::string_view line) {
        ValueError error;
        error.record = record;
        error.position = position;
        error.caption = extract.mapping.Selected()[position - 1]->caption;
        error.phrase = phrase;
        error.line = line;
        throw Failure(SheetMessage(ValueErrorMessage(importName, error), importName, sheetFile,
                                   extract.CellText(record, position)));
    };
    try {
        const RecordObserverScope scope(run, rejection);
        run.Verify(importName, context, feedback, plan);
    } catch (const SilentAbort&) {
        if (!rejection.found_) throw;
    } catch (const Failure& failure) {
        throw Failure(SheetMessage(failure.what(), importName, sheetFile), failure.Detail());
    }
    const bool cellFirst =
        cellError && (!rejection.found_ ||
                      std::pair(cellError->record, cellError->position) <=
                          std::pair(rejection.record_, rejection.position_));
    if (cellFirst) {
        run.DiscardPendingOutput();
        failAt(cellError->record, cellError->position, cellError->phrase, cellError->value);
    }
    if (rejection.found_) {
        run.DiscardPendingOutput();
        failAt(rejection.record_, rejection.position_, rejection.phrase_, rejection.line_);
    }
}

}  // namespace ql
