#pragma once
// The extract report: every rejected value, every value the rules changed or passed
// on in a form the user may not expect, and control totals, gathered in the same pass
// as the conversion. Texts are the extract's bytes; writers mask the digits of social
// security numbers and taxpayer ids unless asked to show them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DisplayBytes.h"
#include "Ports.h"
#include "RecordObserver.h"
#include "values/FieldTypes.h"

namespace ql {

class VerificationRun;

// Totals are summed exactly: 128 bits hold any sum of 64-bit amounts an extract can have.
__extension__ typedef __int128 Sum128;
__extension__ typedef unsigned __int128 UnsignedSum128;

// How many errors and how many notices a report keeps in detail; its counts are
// always complete.
inline constexpr std::size_t kReportDetailLimit = 100000;

// In the order in which one value's notices are listed.
enum class NoticeKind : std::uint8_t {
    DateDropped,
    YearDropped,
    SignDropped,
    AsWritten,
    TinTypeReplaced,
    TinTypeUnknown,
    CodeUnlisted,
    TinSeparator,
    DuplicateTin,
    ZerosRestored,  // a sheet's number cell got back the leading zeros it lost
};
inline constexpr std::size_t kNoticeKindCount = 10;

// "date-dropped", "as-written", ...
std::string_view NoticeKindName(NoticeKind kind);

// Where a value stands: record and position counted from 1, the extract's line number,
// the field's catalogue index, caption and type code, and the line as read: its first
// kShownValueLimit bytes, and how many more it had.
struct ValueLocation {
    std::size_t record = 0;
    std::size_t position = 0;
    std::size_t line = 0;
    std::size_t index = 0;
    std::string caption;
    char code = '$';
    std::string value;
    std::size_t valueOmitted = 0;
    // A sheet's cell: its row as the spreadsheet shows it and its column letters; 0 and
    // empty for an extract.
    std::size_t row = 0;
    std::string column;
};

struct ReportError : ValueLocation {
    std::string reason;  // "invalid currency value"
};

struct ReportNotice : ValueLocation {
    std::string stored;  // as the value: its head, and how many bytes more
    std::size_t storedOmitted = 0;
    NoticeKind kind = NoticeKind::AsWritten;
    std::size_t firstRecord = 0;  // duplicate-tin: the first record holding the same TIN
};

struct ReportTotal {
    std::size_t index = 0;
    std::string caption;
    char code = 'c';
    Sum128 sum = 0;  // amounts in ten-thousandths, whole numbers as they are
    std::size_t nonzero = 0;
    std::string control;  // the control total the user typed to reconcile; empty: none
};

// The control total the user typed, in the sum's unit: "1,234.56", "$1234.5", "-12"; whole
// numbers without decimals. None for empty or unreadable text.
std::optional<Sum128> ParseControlTotal(std::string_view text, char code);
// The sum less the control total, as TotalText writes sums ("0.00" when they agree);
// "?" for a control total that cannot be read, "" for none.
std::string ControlDifferenceText(const ReportTotal& total);


struct TinTypeCounts {
    std::size_t ein = 0;
    std::size_t ssn = 0;
    std::size_t notAvailable = 0;
    std::size_t other = 0;
};

// The sheet a report is about, and how its columns were mapped.
struct ReportSheetColumn {
    std::string column;                // letters, "A"
    std::string header;                // UTF-8
    std::optional<std::size_t> index;  // catalogue index; none: not used
    std::optional<std::string> caption;
};

struct ReportSheet {
    std::string file;
    std::optional<std::string> sheetName;  // none for delimited text
    std::size_t headerRow = 0;             // 0 when the sheet failed before it was found
    std::vector<ReportSheetColumn> columns;
};

// One kept error or notice as a report holds it: numbers, its value and stored text as
// spans of its list's bytes (their heads, kShownValueLimit bytes at most), and the texts
// many entries share (captions, reasons, column letters) by their place in the list's
// table of such texts.
struct ReportEntry {
    struct Span {
        std::size_t at = 0;
        std::uint32_t size = 0;
    };
    std::size_t line = 0;
    Span value;
    Span stored;
    // How many bytes more the value and the stored text had: a value may be longer than
    // 32 bits can count.
    std::uint64_t valueOmitted = 0;
    std::uint64_t storedOmitted = 0;
    std::uint32_t record = 0;
    std::uint32_t position = 0;  // in the record, from 1
    std::uint32_t firstRecord = 0;
    std::uint32_t row = 0;
    std::uint32_t index = 0;
    std::uint32_t caption = 0;
    std::uint32_t reason = 0;
    std::uint32_t column = 0;
    char code = '$';
    NoticeKind kind = NoticeKind::AsWritten;
};

// The texts of one entry as it is added: value and stored as they are to be kept (their
// heads; the entry's omitted counts say how many bytes more they had).
struct ReportEntryTexts {
    std::string_view caption;
    std::string_view value;
    std::string_view stored;
    std::string_view reason;
    std::string_view column;
};

// The kept errors or notices of a report, compact: a few numbers each, their bytes in one
// block, the texts they share once. Read one through its index, or as a whole
// ReportError or ReportNotice (made when asked).
class ReportEntryList {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear();
    // Room for `entries` entries and their texts when short.
    void reserve(std::size_t entries) {
        entries_.reserve(entries);
        bytes_.reserve(16 * entries);
    }

    const ReportEntry& Entry(std::size_t at) const { return entries_[at]; }
    // Adds an entry; the numbers of `entry` are taken as they are, its spans and shared
    // texts from `texts`. Without a caption in `texts`, the entry's caption is the place
    // `entry.caption` holds in this list (0: none).
    void Add(const ReportEntry& entry, const ReportEntryTexts& texts);
    // Adds the entry `at` of another list.
    void AddFrom(const ReportEntryList& other, std::size_t at);
    // Where a sheet shows the entry `at`: its row and column letters.
    void SetCell(std::size_t at, std::size_t row, std::string_view column);

    std::string_view Value(const ReportEntry& entry) const { return TextOf(entry.value); }
    std::string_view Stored(const ReportEntry& entry) const { return TextOf(entry.stored); }
    std::string_view Caption(const ReportEntry& entry) const { return shared_[entry.caption]; }
    std::string_view Reason(const ReportEntry& entry) const { return shared_[entry.reason]; }
    std::string_view Column(const ReportEntry& entry) const { return shared_[entry.column]; }

protected:
    void Fill(const ReportEntry& entry, ReportError& error) const;
    void Fill(const ReportEntry& entry, ReportNotice& notice) const;
    void AddWhole(const ReportError& error);
    void AddWhole(const ReportNotice& notice);

private:
    std::string_view TextOf(ReportEntry::Span span) const {
        return std::string_view(bytes_).substr(span.at, span.size);
    }
    ReportEntry::Span Keep(std::string_view text);
    std::uint32_t Shared(std::string_view text);

    std::vector<ReportEntry> entries_;
    std::string bytes_;
    std::vector<std::string> shared_ = {std::string()};  // 0: the empty text
    std::vector<std::uint32_t> sharedOrder_;             // places in shared_, by text
};

// A list that hands out its entries as whole ReportError or ReportNotice values.
template <typename Whole>
class ReportList : public ReportEntryList {
public:
    class Iterator {
    public:
        using value_type = Whole;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const ReportList* list, std::size_t at) : list_(list), at_(at) {}
        Whole operator*() const { return (*list_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const ReportList* list_ = nullptr;
        std::size_t at_ = 0;
    };

    Whole operator[](std::size_t at) const {
        Whole whole;
        Fill(Entry(at), whole);
        return whole;
    }
    Whole at(std::size_t at) const {
        if (at >= size()) throw std::out_of_range("no such report entry");
        return (*this)[at];
    }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    void push_back(const Whole& whole) { AddWhole(whole); }
};

using ReportErrors = ReportList<ReportError>;
using ReportNotices = ReportList<ReportNotice>;

struct ExtractReport {
    std::string extract;
    std::optional<ReportSheet> sheet;    // for a sheet: its file and mapping
    std::optional<std::string> form;     // none before the form name was accepted
    std::optional<std::string> rule;     // "F1" .. "D5" when a segment rule failed
    std::optional<std::string> message;  // that rule's message, CR LF line ends
    // Why the rule may have failed, where the extract's bytes tell (a Unicode file).
    std::optional<std::string> hint;
    std::size_t records = 0;
    std::size_t errorCount = 0;
    std::size_t noticeCount = 0;
    ReportErrors errors;
    ReportNotices notices;
    std::vector<ReportTotal> totals;
    std::optional<TinTypeCounts> tinTypes;  // when the form is known and has a TIN-type field
};

// True when any total of the report carries a control total.
bool HasControlTotals(const ExtractReport& report);

// The first record that held each key: a TIN's nine digits in its low 32 bits (below
// 2^32 - 1), its field above them. A table per field, open addressing, one 8-byte slot per
// key (its low part and its record), so that a look-up mostly touches one cache line; no
// allocation per key.
class FirstRecordTable {
public:
    void Clear();
    // Room for `keys` keys of every field before a table grows.
    void Reserve(std::size_t keys);
    // The record that first held `key`; 0 when none did, and `record` holds it from now on.
    std::uint32_t FirstOrAdd(std::uint64_t key, std::uint32_t record);
    // Asks the memory for the slot of `key` ahead of FirstOrAdd.
    void Prefetch(std::uint64_t key) const;

private:
    struct Part {
        std::uint32_t field = 0;
        std::vector<std::uint64_t> entries;  // (low + 1) << 32 | record; 0 when free
        int shift = 64;                      // 64 - log2(entries.size())
        std::size_t size = 0;
    };
    Part& PartOf(std::uint32_t field);
    static std::size_t SlotOf(const Part& part, std::uint32_t tag);
    static void Rehash(Part& part, std::size_t size);

    std::vector<Part> parts_;
    std::size_t reserve_ = 0;
};

// Builds the report from a run's record events. For a conversion on several threads
// each share of the records has a part of its own, whose findings the builder takes
// over share by share in extract order; duplicate TINs are found there, in order.
class ExtractReportBuilder final : public IRecordObserver {
public:
    explicit ExtractReportBuilder(const ValueContext& context,
                                  std::size_t detailLimit = kReportDetailLimit);

    bool Watches(char code) const override;
    // A plain amount has no notice: only its part of the totals counts.
    bool TakesPlainAmounts() const override { return true; }
    void BeginConversion(const ConversionStart& start) override;
    void Value(const ValueEvent& event) override;
    void EndRecord(const RecordEnd& end) override;
    std::unique_ptr<IRecordObserver> NewPart() const override;
    void Absorb(IRecordObserver& part) override;

    std::size_t ErrorCount() const { return report_.errorCount + share_.errorCount; }
    // The report, once the run has ended.
    ExtractReport Take();

private:
    // An accepted SSN or TIN, kept until its share is taken over.
    struct TinSeen {
        std::uint64_t key;  // its nine digits and its field
        std::uint32_t record;
        std::uint32_t position;  // within the record, from 1
        std::string_view line;  // into the extract, which outlives the run
    };
    // An error or notice found but not yet in the report, in a few bytes: its line (which
    // gives its record and field), its value as read (a view into the extract), and its
    // stored text or an error's reason (the head) in its share's bytes.
    struct Finding {
        std::size_t line = 0;
        const char* value = nullptr;
        std::size_t valueSize = 0;
        std::size_t textOmitted = 0;
        std::uint32_t textAt = 0;
        std::uint32_t textSize = 0;
        std::uint32_t firstRecord = 0;  // a duplicate TIN's
        NoticeKind kind = NoticeKind::AsWritten;
    };
    struct RunningTotal {
        Sum128 sum = 0;
        std::size_t nonzero = 0;
    };
    // What the records since the last take-over found: every finding counted, the first
    // ones kept while the report may still take them.
    struct Share {
        std::vector<Finding> errors;
        std::size_t errorCount = 0;
        std::vector<Finding> notices;  // in line order, one line's in kind order
        std::size_t noticeCount = 0;
        std::string bytes;             // the findings' texts
        std::vector<TinSeen> tins;
        std::vector<RunningTotal> totals;  // as ReportTotal's sum and nonzero
        TinTypeCounts tinTypes;
    };
    // How many more errors and notices the report keeps, as of its last take-over. Every
    // share taken over later comes later in the extract, so a part of a run on several
    // threads keeps no more than that, and only counts once the report is full.
    struct Room {
        std::atomic<std::size_t> errors{0};
        std::atomic<std::size_t> notices{0};
    };

    std::size_t LineOf(std::size_t record, std::size_t position) const;
    Finding Locate(const ValueEvent& event) const;
    bool KeepsErrors() const;
    bool KeepsNotices() const;
    void AddError(const ValueEvent& event);
    void CollectNotices(const ValueEvent& event);
    void AddNotice(const ValueEvent& event, NoticeKind kind, std::string_view stored);
    void AddNotice(Finding finding, std::string_view stored);
    void NoteAmount(const ValueEvent& event);
    void NoteWholeNumber(const ValueEvent& event);
    void NoteTinType(const ValueEvent& event);
    void NoteTin(const ValueEvent& event);
    void NoteTinTypeReplaced(const RecordEnd& end);
    void NoteDroppedSigns(const RecordEnd& end);
    void NoteReadAmounts(const RecordEnd& end);
    void FlushRecordNotices();
    void CountTinType(std::string_view type);
    void KeepText(Finding& finding, std::string_view text);
    void KeepInReport(ReportEntryList& list, const Finding& finding, std::string_view bytes,
                      bool isError);
    void TakeErrors(Share& share);
    void TakeNotices(Share& share);
    void TakeOver(Share& share);
    void ShareRoom();

    ValueContext context_;
    std::size_t detailLimit_;
    bool isPart_ = false;
    std::shared_ptr<Room> room_ = std::make_shared<Room>();
    ExtractReport report_;
    // What the conversion's start said; the views in TinSeen and Finding point into the
    // extract, which the run holds until its next load, past Take.
    std::int32_t tinTypeIndex_ = -1;
    std::size_t beginDataLine_ = 0;
    std::size_t fieldsPerRecord_ = 0;
    std::vector<std::string> captions_;
    std::vector<PlannedField> fieldAt_;       // by position in the record, from 0
    std::vector<std::int32_t> totalOfField_;  // slot in report_.totals, or -1
    std::vector<NoticeRule> noticeRuleOf_;    // of every selected field's code
    // The place of every field's caption in the report's errors and notices, once kept.
    std::vector<std::uint32_t> errorCaptionPlace_;
    std::vector<std::uint32_t> noticeCaptionPlace_;
    FirstRecordTable firstRecordOfTin_;
    Share share_;
    std::vector<Finding> recordNotices_;       // kept ones; stored texts in share_.bytes
    std::size_t recordNoticeCount_ = 0;
    // The record's amounts told as values, by their slot in report_.totals.
    std::vector<std::pair<std::int32_t, std::int64_t>> recordTotals_;
    std::optional<Finding> tinTypeValue_;      // the record's TIN-type value
    std::string tinTypeStored_;                // as stored
};

// Keeps the head of `text` in `head` and the number of bytes left out in `omitted`:
// what a report holds of a value, however long the value.
void KeepShort(std::string& head, std::size_t& omitted, std::string_view text);

// Said after rule F1's message when the extract begins with a Unicode byte-order mark: the
// format is single-byte text, which such a file is not, though it reads the same.
inline constexpr std::string_view kUnicodeFileHint =
    "The file begins with a Unicode byte-order mark: save it as ANSI (Windows-1252) text, "
    "or open it as a spreadsheet.";

// True when `bytes` begin with the byte-order mark of UTF-8, UTF-16 or UTF-32.
bool BeginsWithByteOrderMark(std::string_view bytes);

// A failed rule's message, with its hint after an empty line when there is one.
std::string FailureText(const ExtractReport& report);

// Digits of a TIN shown as "X" but for the last four ("123-45-6789" -> "XXX-XX-6789").
std::string MaskTin(std::string_view text);
// Masks when the code's values are masked (IsMaskedCode) and showTins is false.
std::string Shown(std::string_view text, char code, bool showTins);

// "1234.50", "0.1235", "-3.00" for amounts; "15" for whole numbers.
std::string TotalText(const ReportTotal& total);
std::string DecimalText128(Sum128 value);

// One problem as every view of the report lists it: an error or a notice, in the
// report's order (errors first). The row points into its report.
enum class ReportSeverity { Error, Notice };

struct ReportRow {
    ReportSeverity severity = ReportSeverity::Error;
    const ReportEntryList* list = nullptr;
    const ReportEntry* entry = nullptr;

    bool IsNotice() const { return severity == ReportSeverity::Notice; }
    std::string_view Caption() const { return list->Caption(*entry); }
    std::string_view Value() const { return list->Value(*entry); }  // its head
    std::string_view Stored() const { return list->Stored(*entry); }
    std::string_view Reason() const { return list->Reason(*entry); }  // an error's
    std::string_view Column() const { return list->Column(*entry); }
};

// What a view can show of a row.
enum class ReportColumn {
    Severity,  // "error", "notice"
    Line,
    Record,
    Field,
    Index,
    Caption,
    Code,
    Value,         // as read; masked unless TINs are shown, shortened when long
    Stored,        // a notice's stored text, likewise
    Reason,        // an error's reason
    Kind,          // a notice's kind, "duplicate-tin"
    FirstRecord,   // a duplicate TIN's first record
    ReasonOrKind,  // the reason, or the kind with "(record N)" of a duplicate
    Row,           // a sheet's row, "" for an extract
    Column,        // a sheet's column letters
};

std::size_t ReportRowCount(const ExtractReport& report);
ReportRow ReportRowAt(const ExtractReport& report, std::size_t row);
// The bytes a view shows in a cell; "" where the column does not apply to the row.
std::string ReportCell(const ReportRow& row, ReportColumn column, bool showTins);
// The notice kind's name, or "" for an error: what the window's filter matches.
std::string_view ReportKindOf(const ReportRow& row);

// The writers. Text and CSV carry the extract's bytes as they are; JSON carries every
// byte as the character of the same code (U+0000 to U+00FF); HTML decodes them as the
// windows show them (DisplayUtf8).
// "FORM: W-2  RECORDS: 3  ERRORS: 1  NOTICES: 2"
std::string ReportSummary(const ExtractReport& report);
std::string ReportJson(const ExtractReport& report, bool showTins);
// A cell that a spreadsheet would take for a formula (it begins with "=", "+", "-", "@",
// tab or CR) is written after an apostrophe.
std::string ReportCsv(const ExtractReport& report, bool showTins);
std::string ReportText(const ExtractReport& report, bool showTins);
// A page of its own, UTF-8, the tables of the text report.
std::string ReportHtml(const ExtractReport& report, bool showTins);

// The same texts handed to a sink piece by piece, in order: a large report is written
// without its whole text in memory.
using ReportSink = std::function<void(std::string_view)>;
void WriteReportJson(const ExtractReport& report, bool showTins, const ReportSink& sink);
void WriteReportCsv(const ExtractReport& report, bool showTins, const ReportSink& sink);
void WriteReportText(const ExtractReport& report, bool showTins, const ReportSink& sink);
void WriteReportHtml(const ExtractReport& report, bool showTins, const ReportSink& sink);
using ReportWriter = void (*)(const ExtractReport&, bool showTins, const ReportSink&);

// Saves the report as `write` writes it, new or replaced, as private as the file `model`
// (IFileSystem::ReplaceFileWithRightsOf): piece by piece through a pending file where one
// can be made, else whole. Failures as ReplaceFileWithRightsOf's. `made` is called once the
// report's bytes are all made, before the file is synced and put in place: what the caller
// no longer needs can go meanwhile.
void SaveReport(IFileSystem& files, const std::string& path, const std::string& model,
                ReportWriter write, const ExtractReport& report, bool showTins,
                const std::function<void()>& made = {});

// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace ql
