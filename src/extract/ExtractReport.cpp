/*
 * Builds an extract's verification report from the value and record events of one conversion:
 * errors, notices, per-field totals, counts of TIN types and duplicate TINs. Each builder, the
 * main one or a part that NewPart made for another thread, gathers its findings in a Share, and
 * TakeOver moves a share into report_ up to detailLimit_ details, turning each finding's line back
 * into its record and field. TINs are only queued in a share; the main builder finds duplicates
 * through its FirstRecordTable as it takes shares over, and merges them by line with the notices.
 * All builders read one shared room_ of atomic counts to know how many details may still be kept,
 * while counts go on past it. BeginConversion must come before any event, and Take, after every
 * part has been absorbed, ends the run.
 */
#include "extract/ExtractReport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "extract/Failure.h"
#include "extract/FieldListModel.h"
#include "extract/LargePages.h"
#include "extract/RecordConverter.h"
#include "extract/VerificationRun.h"
#include "values/Conversions.h"
#include "values/PlainAmount.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

// Indexed by NoticeKind's value, so the order here must follow the enum's; NoticeKindName reads it
// without a bounds check.
constexpr std::array<std::string_view, kNoticeKindCount> kNoticeKindNames = {
    "date-dropped",   "year-dropped",     "sign-dropped",  "as-written",   "tin-type-replaced",
    "tin-type-unknown", "code-unlisted", "tin-separator", "duplicate-tin", "zeros-restored",
};

// The end of the digits from `at` on.
const char* SkipDigits(const char* at, const char* end) {
    while (at != end && IsDigit(*at)) ++at;
    return at;
}

// Past a leading "-", if any.
const char* SkipMinus(const char* at, const char* end) {
    return at != end && *at == '-' ? at + 1 : at;
}

// -?[0-9]+
bool IsPlainInteger(std::string_view text) {
    // "-12" is an integer; a lone "-", an empty text or "12a" are not, since the digits must be at
    // least one and reach the end.
    const char* const end = text.data() + text.size();
    const char* const digits = SkipMinus(text.data(), end);
    const char* const digitsEnd = SkipDigits(digits, end);
    return digitsEnd != digits && digitsEnd == end;
}

// -?[0-9]+(\.[0-9]+)?, in one pass: asked of most amounts a check reads.
bool IsPlainDecimal(std::string_view text) {
    // "-0.50" and "7" pass; "3." fails for its empty fraction, ".5" for its empty integer part and
    // "1,000" at the ",".
    const char* const end = text.data() + text.size();
    const char* const digits = SkipMinus(text.data(), end);
    const char* const integerEnd = SkipDigits(digits, end);
    if (integerEnd == digits) return false;
    if (integerEnd == end) return true;
    if (*integerEnd != '.') return false;
    const char* const fractionEnd = SkipDigits(integerEnd + 1, end);
    return fractionEnd == end && fractionEnd != integerEnd + 1;
}

// The separators the TIN and SSN forms allow between their digit groups.
bool IsSeparator(char ch) {
    return ch == '-' || ch == ' ';
}

// Positions (from 0) of the characters that the SSN and TIN rules drop from a value.
bool HasOddSeparator(char code, std::string_view value) {
    // Any code's 11-character value, as "123-45-6789", needs a separator at offsets 3 and 6; only
    // a TIN code's 10-character value, as "12-3456789", needs one at offset 2. Every other length
    // is never odd here.
    if (value.size() == 11) return !IsSeparator(value[3]) || !IsSeparator(value[6]);
    if (IsTinCode(code) && value.size() == 10) return !IsSeparator(value[2]);
    return false;
}

bool HoldsMinus(std::string_view value) {
    return std::find(value.begin(), value.end(), '-') != value.end();
}

// Whether the rule of code 'c' dropped a "-" of an amount: it changes the length unless it
// removes nothing, or turns a lone "-" (or "$", "+", ",") into "0".
bool LostSign(std::string_view value, std::string_view stored) {
    // Two examples: value "-12.50" stored "12.50" differ in length and hold a "-", so a sign was
    // lost; value "-" stored "0" have the same length but the stored "0" marks the lost sign.
    return (value.size() != stored.size() || stored == "0") && HoldsMinus(value);
}

// An amount as ParseCurrency reads it, in ten-thousandths; 0 when it does not read.
std::int64_t AmountOf(std::string_view stored, const RegionalSettings& settings) {
    return ParseCurrency(stored, settings).value_or(0);
}

// The key of a stored TIN of nine digits in one field: the digits' value and the field's
// catalogue index. False for any other stored text.
bool TinKey(std::size_t field, std::string_view stored, std::uint64_t& key) {
    // A stored TIN of 9 digits is at most 999999999, which fits in the low 32 bits; e.g. field 3
    // and "000000123" give (3 << 32) | 123. The leading zeros are not in the key, so TakeNotices
    // pads them back.
    if (stored.size() != 9) return false;
    std::uint64_t digits = 0;
    for (const char ch : stored) {
        if (!IsDigit(ch)) return false;
        digits = digits * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    key = digits | (static_cast<std::uint64_t>(field) << 32);
    return true;
}

// "to an invalid currency value " -> "invalid currency value"
std::string_view ReasonOf(std::string_view phrase) {
    constexpr std::string_view kLead = "to an ";
    // Only one leading "to an " and one trailing space are removed; a phrase without them is
    // returned as it is.
    if (phrase.substr(0, kLead.size()) == kLead) phrase.remove_prefix(kLead.size());
    if (!phrase.empty() && phrase.back() == ' ') phrase.remove_suffix(1);
    return phrase;
}

// One record's notices in the order of their lines, one line's in the order of the
// kinds; a record has a few, so an insertion sort, which keeps equal ones in order.
template <typename Finding>
void SortByLineAndKind(std::vector<Finding>& findings) {
    // Strict, so the swaps below stop at an equal finding and equal ones keep their order.
    const auto before = [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.kind < b.kind;
    };
    for (std::size_t i = 1; i < findings.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(findings[j], findings[j - 1]); --j) {
            std::swap(findings[j], findings[j - 1]);
        }
    }
}

}  // namespace

void FirstRecordTable::Clear() {
    parts_.clear();
}

// Only records the count; it sizes the parts PartOf makes from now on, not those already made.
void FirstRecordTable::Reserve(std::size_t keys) {
    reserve_ = keys;
}

// One part per TIN field, found by a linear search and made on first use.
FirstRecordTable::Part& FirstRecordTable::PartOf(std::uint32_t field) {
    for (Part& part : parts_) {
        if (part.field == field) return part;
    }
    Part& part = parts_.emplace_back();
    part.field = field;
    // The smallest power of two from 16 whose 3/4 holds the reserved keys: for 100 keys, 16, 32,
    // 64 and 128 are too small and 256 is taken.
    std::size_t size = 16;
    while (size * 3 < reserve_ * 4) size *= 2;
    Rehash(part, size);
    return part;
}

std::size_t FirstRecordTable::SlotOf(const Part& part, std::uint32_t tag) {
    // A multiplicative hash whose top bits pick the slot: shift is 64 minus log2 of the size, so
    // with 256 slots the top 8 bits give a slot in [0, 256).
    return static_cast<std::size_t>((tag * 0x9E3779B97F4A7C15ull) >> part.shift);
}

void FirstRecordTable::Rehash(Part& part, std::size_t size) {
    // A slot of 0 is empty, which is why every tag is its key plus one and no entry is ever 0.
    std::vector<std::uint64_t> slots;
    slots.reserve(size);
    // Asked before the slots are first written, so that their pages come large.
    AdviseLargePages(slots.data(), size * sizeof(std::uint64_t));
    slots.resize(size, 0);
    // The old slots are swapped out before re-insertion so the entries can be placed in the new,
    // larger array.
    const std::vector<std::uint64_t> old = std::exchange(part.entries, std::move(slots));
    // The size is a power of two, so its trailing zeros are its log2.
    part.shift = 64 - std::countr_zero(size);
    for (const std::uint64_t entry : old) {
        if (entry == 0) continue;
        // Re-inserted by linear probing, wrapping with size - 1 as the mask, which needs the
        // power-of-two size.
        std::size_t slot = SlotOf(part, static_cast<std::uint32_t>(entry >> 32));
        while (part.entries[slot] != 0) slot = (slot + 1) & (size - 1);
        part.entries[slot] = entry;
    }
}

// Touches the slot FirstOrAdd will probe first for this key, so the lookup a few TINs later finds
// it cached; a field with no part yet prefetches nothing, and compilers other than GCC-like ones
// do nothing.
void FirstRecordTable::Prefetch(std::uint64_t key) const {
#if defined(__GNUC__)
    const auto field = static_cast<std::uint32_t>(key >> 32);
    for (const Part& part : parts_) {
        if (part.field != field) continue;
        const auto tag = static_cast<std::uint32_t>(key) + 1;
        __builtin_prefetch(&part.entries[SlotOf(part, tag)]);
    }
#else
    (void)key;
#endif
}

// Returns the record stored with the key, or 0 after storing `record` with it: records count from
// 1, so 0 can mean the key is new. An entry holds the tag in its high and the record in its low 32
// bits.
std::uint32_t FirstRecordTable::FirstOrAdd(std::uint64_t key, std::uint32_t record) {
    Part& part = PartOf(static_cast<std::uint32_t>(key >> 32));
    // Grows before an insert would pass 3/4 full: with 256 slots, 191 keys stay, the 192nd doubles
    // to 512. An empty slot therefore always remains and the probe loop below ends.
    if ((part.size + 1) * 4 > part.entries.size() * 3) Rehash(part, part.entries.size() * 2);
    const auto tag = static_cast<std::uint32_t>(key) + 1;
    const std::size_t mask = part.entries.size() - 1;
    for (std::size_t slot = SlotOf(part, tag);; slot = (slot + 1) & mask) {
        const std::uint64_t entry = part.entries[slot];
        if (entry == 0) {
            part.entries[slot] = std::uint64_t{tag} << 32 | record;
            ++part.size;
            return 0;
        }
        // The tag alone decides a match: the part already fixes the field half of the key.
        if (static_cast<std::uint32_t>(entry >> 32) == tag) {
            return static_cast<std::uint32_t>(entry);
        }
    }
}

std::string_view NoticeKindName(NoticeKind kind) {
    return kNoticeKindNames[static_cast<std::size_t>(kind)];
}

// ---- ReportEntryList

void ReportEntryList::clear() {
    // shared_ is cut back to its place 0, which Shared gives every empty text, so a cleared list
    // still resolves place 0.
    entries_.clear();
    bytes_.clear();
    shared_.resize(1);
    sharedOrder_.clear();
}

ReportEntry::Span ReportEntryList::Keep(std::string_view text) {
    // An offset and a length rather than a view: bytes_ may move when it grows, and the span stays
    // valid.
    const ReportEntry::Span span{bytes_.size(), static_cast<std::uint32_t>(text.size())};
    bytes_.append(text);
    return span;
}

// Interns a text: sharedOrder_ holds places sorted by their texts, so a binary search finds a text
// seen before and returns its place; a new text is appended to shared_ and its place inserted
// where the search stopped.
std::uint32_t ReportEntryList::Shared(std::string_view text) {
    if (text.empty()) return 0;
    const auto at = std::lower_bound(
        sharedOrder_.begin(), sharedOrder_.end(), text,
        [this](std::uint32_t place, std::string_view t) { return shared_[place] < t; });
    if (at != sharedOrder_.end() && shared_[*at] == text) return *at;
    const auto place = static_cast<std::uint32_t>(shared_.size());
    shared_.emplace_back(text);
    sharedOrder_.insert(at, place);
    return place;
}

void ReportEntryList::Add(const ReportEntry& entry, const ReportEntryTexts& texts) {
    ReportEntry kept = entry;
    kept.value = Keep(texts.value);
    kept.stored = Keep(texts.stored);
    // An empty caption text keeps the place the entry already carries; KeepInReport passes a place
    // this way once the caption has been interned.
    kept.caption = texts.caption.empty() ? entry.caption : Shared(texts.caption);
    kept.reason = Shared(texts.reason);
    kept.column = Shared(texts.column);
    entries_.push_back(kept);
}

// The texts are kept again rather than copied as spans and places, which are offsets into the
// other list's storage.
void ReportEntryList::AddFrom(const ReportEntryList& other, std::size_t at) {
    const ReportEntry& entry = other.Entry(at);
    Add(entry, {other.Caption(entry), other.Value(entry), other.Stored(entry),
                other.Reason(entry), other.Column(entry)});
}

void ReportEntryList::SetCell(std::size_t at, std::size_t row, std::string_view column) {
    entries_[at].row = static_cast<std::uint32_t>(row);
    entries_[at].column = Shared(column);
}

namespace {

// Copies the numbers and reads the texts back through the list's spans and places.
void FillLocation(const ReportEntryList& list, const ReportEntry& entry, ValueLocation& where) {
    where.record = entry.record;
    where.position = entry.position;
    where.line = entry.line;
    where.index = entry.index;
    where.caption = list.Caption(entry);
    where.code = entry.code;
    where.value = list.Value(entry);
    where.valueOmitted = entry.valueOmitted;
    where.row = entry.row;
    where.column = list.Column(entry);
}

// The numbers only, narrowed to 32 bits; the texts go to Add beside them.
ReportEntry NumbersOf(const ValueLocation& where) {
    ReportEntry entry;
    entry.record = static_cast<std::uint32_t>(where.record);
    entry.position = static_cast<std::uint32_t>(where.position);
    entry.line = where.line;
    entry.index = static_cast<std::uint32_t>(where.index);
    entry.code = where.code;
    entry.valueOmitted = where.valueOmitted;
    entry.row = static_cast<std::uint32_t>(where.row);
    return entry;
}

}  // namespace

void ReportEntryList::Fill(const ReportEntry& entry, ReportError& error) const {
    FillLocation(*this, entry, error);
    error.reason = Reason(entry);
}

void ReportEntryList::Fill(const ReportEntry& entry, ReportNotice& notice) const {
    FillLocation(*this, entry, notice);
    notice.stored = Stored(entry);
    notice.storedOmitted = entry.storedOmitted;
    notice.kind = entry.kind;
    notice.firstRecord = entry.firstRecord;
}

void ReportEntryList::AddWhole(const ReportError& error) {
    // An error has no stored text.
    Add(NumbersOf(error), {error.caption, error.value, {}, error.reason, error.column});
}

void ReportEntryList::AddWhole(const ReportNotice& notice) {
    ReportEntry entry = NumbersOf(notice);
    entry.storedOmitted = notice.storedOmitted;
    entry.kind = notice.kind;
    entry.firstRecord = static_cast<std::uint32_t>(notice.firstRecord);
    // A notice has no reason.
    Add(entry, {notice.caption, notice.value, notice.stored, {}, notice.column});
}

// ---- the builder

ExtractReportBuilder::ExtractReportBuilder(const ValueContext& context, std::size_t detailLimit)
    : context_(context), detailLimit_(detailLimit) {}

void ExtractReportBuilder::BeginConversion(const ConversionStart& start) {
    // Resets every per-conversion table; it must run before the first value event of a conversion.
    tinTypeIndex_ = start.tinTypeIndex;
    beginDataLine_ = start.beginDataLine;
    fieldsPerRecord_ = start.plan->size();
    report_.records = start.records;
    const int count = start.fields->FieldItemCount();
    captions_.clear();
    // The plan in record order: entry p - 1 is the field at position p, which KeepInReport uses to
    // find a finding's field from its line.
    fieldAt_ = *start.plan;
    // Catalogue index to slot in report_.totals, or -1 for a field that is not totalled.
    totalOfField_.assign(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) captions_.push_back(start.fields->FieldItemCaption(i));
    noticeRuleOf_.assign(static_cast<std::size_t>(count), NoticeRule::None);
    // Place 0 means the caption is not yet in that list; see KeepInReport.
    errorCaptionPlace_.assign(static_cast<std::size_t>(count), 0);
    noticeCaptionPlace_.assign(static_cast<std::size_t>(count), 0);
    for (const PlannedField& field : *start.plan) {
        noticeRuleOf_[field.index] = NoticeRuleOf(field.code);
        if (!field.totalled) continue;
        totalOfField_[field.index] = static_cast<std::int32_t>(report_.totals.size());
        ReportTotal total;
        total.index = field.index;
        total.caption = captions_[field.index];
        total.code = field.code;
        report_.totals.push_back(std::move(total));
    }
    // Counts of TIN types are kept only when the conversion has a TIN type field.
    if (start.tinTypeIndex >= 0) report_.tinTypes = TinTypeCounts{};
    recordTotals_.clear();
    share_ = Share{};
    share_.totals.assign(report_.totals.size(), RunningTotal{});
    // A part returns here: it must not reset the room it shares with the main builder, nor keep a
    // table of TINs, since only the main builder looks for duplicates.
    if (isPart_) return;
    ShareRoom();
    // Room for the details from the start: pages the lists never fill cost nothing.
    report_.errors.reserve(std::min(detailLimit_, kReportDetailLimit));
    report_.notices.reserve(std::min(detailLimit_, kReportDetailLimit));
    // A TIN field holds one key per record at most.
    firstRecordOfTin_.Clear();
    // A TIN field holds one key per record at most, so the record count sizes each part of the
    // table.
    firstRecordOfTin_.Reserve(start.records);
}

ExtractReport ExtractReportBuilder::Take() {
    // The main builder takes its last share over before the report leaves; every part must have
    // been absorbed before this.
    if (!isPart_) TakeOver(share_);
    return std::move(report_);
}

std::unique_ptr<IRecordObserver> ExtractReportBuilder::NewPart() const {
    auto part = std::make_unique<ExtractReportBuilder>(context_, detailLimit_);
    part->isPart_ = true;
    // The part shares room_ with this builder, so every thread checks the same remaining room.
    part->room_ = room_;
    return part;
}

void ExtractReportBuilder::Absorb(IRecordObserver& part) {
    // The part must be one NewPart made; its share is taken over as if it were this builder's own.
    TakeOver(static_cast<ExtractReportBuilder&>(part).share_);
}

std::size_t ExtractReportBuilder::LineOf(std::size_t record, std::size_t position) const {
    return beginDataLine_ + (record - 1) * fieldsPerRecord_ + position;
}

ExtractReportBuilder::Finding ExtractReportBuilder::Locate(const ValueEvent& event) const {
    Finding finding;
    finding.line = LineOf(event.record, event.position);
    // Keeps a pointer into the event's line, not a copy; KeepInReport shortens it only when the
    // finding is taken over.
    finding.value = event.line.data();
    finding.valueSize = event.line.size();
    return finding;
}

// The head of a finding's text, in its share's bytes.
void ExtractReportBuilder::KeepText(Finding& finding, std::string_view text) {
    const ShortValue head = Shorten(text);
    // An offset into the share's bytes, so later appends that move the bytes leave it valid.
    finding.textAt = static_cast<std::uint32_t>(share_.bytes.size());
    finding.textSize = static_cast<std::uint32_t>(head.head.size());
    finding.textOmitted = head.omitted;
    share_.bytes.append(head.head);
}

bool ExtractReportBuilder::KeepsErrors() const {
    // Each share compares what it has kept against the whole remaining room, so several parts may
    // together keep more than fits; TakeErrors and TakeNotices cut at detailLimit_ when they take
    // them over.
    return share_.errors.size() < room_->errors.load(std::memory_order_relaxed);
}

// A record's notices are all kept while any can be: the first of them in line order are
// not known before its end.
bool ExtractReportBuilder::KeepsNotices() const {
    return share_.notices.size() < room_->notices.load(std::memory_order_relaxed);
}

void ExtractReportBuilder::ShareRoom() {
    // What the report may still keep, never below 0: with a limit of 100 and 40 kept, 60.
    room_->errors = detailLimit_ - std::min(detailLimit_, report_.errors.size());
    room_->notices = detailLimit_ - std::min(detailLimit_, report_.notices.size());
}

bool ExtractReportBuilder::Watches(char code) const {
    return IsWatchedCode(code);
}

void ExtractReportBuilder::Value(const ValueEvent& event) {
    // A value the rule refused is an error; only an accepted one can have notices or add to a
    // total.
    if (!event.accepted) {
        AddError(event);
        return;
    }
    CollectNotices(event);
}

void ExtractReportBuilder::AddError(const ValueEvent& event) {
    // Counted whether or not its text is kept.
    ++share_.errorCount;
    if (!KeepsErrors()) return;
    Finding error = Locate(event);
    KeepText(error, ReasonOf(event.errorPhrase));
    share_.errors.push_back(error);
}

void ExtractReportBuilder::AddNotice(const ValueEvent& event, NoticeKind kind,
                                     std::string_view stored) {
    // Counted here and no finding built; the other overload counts each notice it is given, so
    // each notice is counted once.
    if (!KeepsNotices()) {
        ++recordNoticeCount_;
        return;
    }
    Finding notice = Locate(event);
    notice.kind = kind;
    AddNotice(notice, stored);
}

void ExtractReportBuilder::AddNotice(Finding notice, std::string_view stored) {
    ++recordNoticeCount_;
    // Asked again, since record-end code calls this overload directly.
    if (!KeepsNotices()) return;
    KeepText(notice, stored);
    recordNotices_.push_back(notice);
}

// Every notice kind that applies to one accepted value, in the order of the kinds, and
// its part of the totals.
void ExtractReportBuilder::CollectNotices(const ValueEvent& event) {
    const std::string_view value = event.value;
    const std::string_view stored = event.stored;
    // A value that was written but left nothing stored, as a date or a year its rule dropped.
    const bool dropped = !value.empty() && stored.empty();
    switch (noticeRuleOf_[event.index]) {
        case NoticeRule::DateDropped:
            if (dropped) AddNotice(event, NoticeKind::DateDropped, stored);
            break;
        case NoticeRule::YearDropped:
            if (dropped) AddNotice(event, NoticeKind::YearDropped, stored);
            break;
        case NoticeRule::UnsignedAmount:
            // An unsigned amount can have both a SignDropped and an AsWritten notice, then adds to
            // its total.
            if (LostSign(value, stored)) AddNotice(event, NoticeKind::SignDropped, stored);
            NoteAmount(event);
            break;
        case NoticeRule::SignedAmount:
            NoteAmount(event);
            break;
        case NoticeRule::Float:
            if (!IsPlainDecimal(stored)) AddNotice(event, NoticeKind::AsWritten, stored);
            break;
        case NoticeRule::WholeNumber:
            NoteWholeNumber(event);
            break;
        case NoticeRule::TinType:
            NoteTinType(event);
            break;
        case NoticeRule::ListedCode:
            if (!IsListedValue(event.code, stored)) {
                AddNotice(event, NoticeKind::CodeUnlisted, stored);
            }
            break;
        case NoticeRule::Tin:
            NoteTin(event);
            break;
        case NoticeRule::None:
            break;
    }
}

void ExtractReportBuilder::NoteWholeNumber(const ValueEvent& event) {
    // A stored text that does not read as an integer adds 0 to the total.
    if (!IsPlainInteger(event.stored)) AddNotice(event, NoticeKind::AsWritten, event.stored);
    if (totalOfField_[event.index] >= 0) {
        recordTotals_.push_back({totalOfField_[event.index], ParseInteger(event.stored).value_or(0)});
    }
}

void ExtractReportBuilder::NoteTinType(const ValueEvent& event) {
    // Only the configured TIN type field is remembered, with its stored text, until EndRecord
    // compares it with the type the record ends with.
    if (static_cast<std::int32_t>(event.index) == tinTypeIndex_) {
        tinTypeValue_ = Locate(event);
        tinTypeStored_.assign(event.stored);
    }
    if (!IsKnownTinType(event.stored)) {
        AddNotice(event, NoticeKind::TinTypeUnknown, event.stored);
    }
}

void ExtractReportBuilder::NoteTin(const ValueEvent& event) {
    // The separators are checked in the value as written, the key is taken from the stored text.
    if (HasOddSeparator(event.code, event.value)) {
        AddNotice(event, NoticeKind::TinSeparator, event.stored);
    }
    std::uint64_t key = 0;
    if (!TinKey(event.index, event.stored, key)) return;
    // Queued rather than looked up here: TakeNotices finds duplicates in the order the shares are
    // taken over.
    share_.tins.push_back({key, static_cast<std::uint32_t>(event.record),
                           static_cast<std::uint32_t>(event.position), event.line});
}

// An amount's notice when it is not plain decimal, and its part of the field's total.
// ReadPlainAmount reads plain decimals only, and as ParseCurrency reads them under a "."
// decimal separator; what the rule read (event.amount) is what ParseCurrency reads.
void ExtractReportBuilder::NoteAmount(const ValueEvent& event) {
    if (!IsPlainDecimal(event.stored)) AddNotice(event, NoticeKind::AsWritten, event.stored);
    // The amount is what the rule read when it gives one; else a plain decimal is read directly
    // under a "." separator; else ParseCurrency reads it, 0 when it cannot.
    std::int64_t amount = 0;
    if (event.amount != nullptr) {
        amount = *event.amount;
    } else if (context_.settings.decimalSeparator != '.' || !ReadPlainAmount(event.stored, amount)) {
        amount = AmountOf(event.stored, context_.settings);
    }
    if (totalOfField_[event.index] >= 0) recordTotals_.push_back({totalOfField_[event.index], amount});
}

void ExtractReportBuilder::NoteTinTypeReplaced(const RecordEnd& end) {
    if (!tinTypeValue_) return;
    // A stored "N/A" never gets this notice; otherwise the notice falls on the TIN type value's
    // line, with the type the record ends with as its stored text.
    if (tinTypeStored_ != "N/A" && end.tinTypeAfter != tinTypeStored_) {
        Finding notice = *tinTypeValue_;
        notice.kind = NoticeKind::TinTypeReplaced;
        AddNotice(notice, end.tinTypeAfter);
    }
    // Reset so the next record starts without a remembered type.
    tinTypeValue_.reset();
}

// The notice a plain amount whose sign was dropped has, as when told as a value.
void ExtractReportBuilder::NoteDroppedSigns(const RecordEnd& end) {
    // Asked once: a record's dropped signs are all kept, or all only counted.
    if (!KeepsNotices()) {
        // Each dropped sign is counted as one notice.
        recordNoticeCount_ += end.signsDropped.size();
        return;
    }
    for (const DroppedSign& sign : end.signsDropped) {
        Finding notice;
        notice.line = LineOf(end.record, sign.position);
        notice.value = sign.line.data();
        notice.valueSize = sign.line.size();
        notice.kind = NoticeKind::SignDropped;
        // Read plainly, the value is one that WritePlainAmountOf writes as the rule stores it.
        char stored[kPlainAmountBytes];
        // The stored text is rebuilt from the value as written, its blanks trimmed, by the amount
        // writer under code 'c'.
        const char* const storedEnd = WritePlainAmountOf('c', TrimBlanksView(sign.line), stored);
        AddNotice(notice, std::string_view(stored, static_cast<std::size_t>(storedEnd - stored)));
    }
}

// The notices of amounts the rule read, though not in a common form, as when told as values.
void ExtractReportBuilder::NoteReadAmounts(const RecordEnd& end) {
    if (end.readAmounts.empty()) return;
    // Asked once: a record's notices are all kept, or all only counted.
    const bool keeps = KeepsNotices();
    for (const ReadAmount& amount : end.readAmounts) {
        // Each amount counts 0, 1 or 2 notices, as the two checks apply.
        const bool signDropped = noticeRuleOf_[amount.index] == NoticeRule::UnsignedAmount &&
                                 LostSign(amount.value, amount.stored);
        const bool asWritten = !IsPlainDecimal(amount.stored);
        if (!keeps) {
            recordNoticeCount_ += (signDropped ? 1 : 0) + (asWritten ? 1 : 0);
            continue;
        }
        Finding notice;
        notice.line = LineOf(end.record, amount.position);
        notice.value = amount.line.data();
        notice.valueSize = amount.line.size();
        // Both kinds on one finding; FlushRecordNotices sorts them with the rest of the record's
        // notices anyway.
        for (const auto& [applies, kind] : {std::pair{signDropped, NoticeKind::SignDropped},
                                            std::pair{asWritten, NoticeKind::AsWritten}}) {
            if (!applies) continue;
            notice.kind = kind;
            AddNotice(notice, amount.stored);
        }
    }
}

void ExtractReportBuilder::EndRecord(const RecordEnd& end) {
    // The notices reported at record end are added first, so the flush sorts the record's notices
    // all together.
    NoteDroppedSigns(end);
    NoteReadAmounts(end);
    NoteTinTypeReplaced(end);
    FlushRecordNotices();
    // Only an accepted record counts in the totals.
    if (end.accepted) {
        // Most records add a few dozen amounts: what they go to is fetched once.
        RunningTotal* const totals = share_.totals.data();
        const std::int32_t* const totalOfField = totalOfField_.data();
        const auto addTo = [](RunningTotal& total, std::int64_t amount) {
            total.sum += amount;
            total.nonzero += amount != 0 ? 1 : 0;
        };
        // Amounts the rule read plainly come as indices with values, without value events;
        // recordTotals_ holds those gathered from the events.
        for (const PlainAmount& plain : end.plainAmounts) {
            const std::int32_t total = totalOfField[plain.index];
            if (total >= 0) addTo(totals[total], plain.amount);
        }
        for (const auto& [total, amount] : recordTotals_) addTo(totals[total], amount);
        if (tinTypeIndex_ >= 0) CountTinType(end.tinTypeAfter);
    }
    // Cleared for a refused record too, so its amounts never reach the next record's totals.
    recordTotals_.clear();
    // On one thread the builder takes its own findings over now and then.
    constexpr std::size_t kShareSize = 1024;
    // Only the main builder takes over its own share; a part keeps its share whole until Absorb.
    if (!isPart_ && share_.tins.size() + share_.notices.size() + share_.errors.size() >= kShareSize) {
        TakeOver(share_);
    }
}

// The record's notices in the order of their lines, one line's in the order of the kinds;
// as many as the share may still keep.
void ExtractReportBuilder::FlushRecordNotices() {
    // Counted even when none of them is kept.
    share_.noticeCount += recordNoticeCount_;
    recordNoticeCount_ = 0;
    if (recordNotices_.empty()) return;
    // Sorted before the cut below, so the notices kept are the record's first in line order.
    SortByLineAndKind(recordNotices_);
    const std::size_t limit = room_->notices.load(std::memory_order_relaxed);
    // With a limit of 50, a share that keeps 48 and a record with 5 notices keeps 2; all 5 are
    // counted.
    const std::size_t room = limit - std::min(limit, share_.notices.size());
    const std::size_t kept = std::min(room, recordNotices_.size());
    share_.notices.insert(share_.notices.end(), recordNotices_.begin(),
                          recordNotices_.begin() + static_cast<std::ptrdiff_t>(kept));
    recordNotices_.clear();
}

// A finding as the report keeps it: its record, field and catalogue index from its line.
void ExtractReportBuilder::KeepInReport(ReportEntryList& list, const Finding& finding,
                                        std::string_view bytes, bool isError) {
    ReportEntry entry;
    const std::size_t ordinal = finding.line - beginDataLine_ - 1;
    const PlannedField& field = fieldAt_[ordinal % fieldsPerRecord_];
    entry.line = finding.line;
    entry.record = static_cast<std::uint32_t>(ordinal / fieldsPerRecord_ + 1);
    entry.position = static_cast<std::uint32_t>(ordinal % fieldsPerRecord_ + 1);
    entry.index = static_cast<std::uint32_t>(field.index);
    entry.code = field.code;
    entry.kind = finding.kind;
    entry.firstRecord = finding.firstRecord;
    const ShortValue value = Shorten(std::string_view(finding.value, finding.valueSize));
    entry.valueOmitted = value.omitted;
    const std::string_view text = bytes.substr(finding.textAt, finding.textSize);
    // A caption is looked up in the list once: most entries share a few.
    std::uint32_t& captionPlace = (isError ? errorCaptionPlace_ : noticeCaptionPlace_)[field.index];
    entry.caption = captionPlace;
    // Only the first entry of a field passes its caption's text; later ones pass none, and Add
    // keeps the place already in entry.caption.
    ReportEntryTexts texts{captionPlace == 0 ? captions_[field.index] : std::string_view(),
                           value.head, {}, {}, {}};
    if (isError) {
        texts.reason = text;
    } else {
        texts.stored = text;
        entry.storedOmitted = finding.textOmitted;
    }
    list.Add(entry, texts);
    // Reads back the place Add gave the caption, for the field's next entry.
    captionPlace = list.Entry(list.size() - 1).caption;
}

void ExtractReportBuilder::TakeErrors(Share& share) {
    // Every error is counted; texts are kept only up to detailLimit_.
    report_.errorCount += share.errorCount;
    for (const Finding& error : share.errors) {
        if (report_.errors.size() >= detailLimit_) break;
        KeepInReport(report_.errors, error, share.bytes, true);
    }
}

// The share's notices and its duplicate TINs, found in order now, merged by line.
void ExtractReportBuilder::TakeNotices(Share& share) {
    // Room for duplicate TIN notices beyond it is only counted.
    const std::size_t room = detailLimit_ - std::min(detailLimit_, report_.notices.size());
    std::vector<Finding> duplicates;
    std::string duplicateBytes;  // their TINs' nine digits
    std::size_t duplicateCount = 0;
    // The table is far larger than the caches: its slots are asked for a few TINs ahead.
    constexpr std::size_t kAhead = 8;
    // The first kAhead slots are fetched before the loop, then one more each turn, kAhead TINs
    // ahead of the lookup.
    for (std::size_t i = 0; i < std::min(kAhead, share.tins.size()); ++i) {
        firstRecordOfTin_.Prefetch(share.tins[i].key);
    }
    for (std::size_t i = 0; i < share.tins.size(); ++i) {
        if (i + kAhead < share.tins.size()) firstRecordOfTin_.Prefetch(share.tins[i + kAhead].key);
        const TinSeen& tin = share.tins[i];
        const std::uint32_t first = firstRecordOfTin_.FirstOrAdd(tin.key, tin.record);
        // 0 means the TIN was new and is now stored with its record.
        if (first == 0) continue;
        ++duplicateCount;
        if (duplicates.size() >= room) continue;
        Finding duplicate;
        duplicate.line = LineOf(tin.record, tin.position);
        duplicate.value = tin.line.data();
        duplicate.valueSize = tin.line.size();
        duplicate.kind = NoticeKind::DuplicateTin;
        duplicate.firstRecord = first;
        // The key's low 32 bits lose the leading zeros: key 12345 gives "000012345" again.
        const std::string digits =
            ZeroPad(9, DecimalText(static_cast<std::int64_t>(tin.key & 0xFFFFFFFFu)));
        duplicate.textAt = static_cast<std::uint32_t>(duplicateBytes.size());
        duplicate.textSize = static_cast<std::uint32_t>(digits.size());
        duplicateBytes += digits;
        duplicates.push_back(duplicate);
    }
    // Duplicates are counted here, since no share counts them.
    report_.noticeCount += share.noticeCount + duplicateCount;
    const auto before = [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.kind < b.kind;
    };
    auto notice = share.notices.begin();
    auto duplicate = duplicates.begin();
    // Merges the share's notices and the duplicates by line, then kind, until the report is full;
    // on a tie the share's notice goes first.
    while (report_.notices.size() < detailLimit_) {
        const bool haveNotice = notice != share.notices.end();
        const bool haveDuplicate = duplicate != duplicates.end();
        if (!haveNotice && !haveDuplicate) break;
        if (haveNotice && (!haveDuplicate || !before(*duplicate, *notice))) {
            KeepInReport(report_.notices, *notice, share.bytes, false);
            ++notice;
        } else {
            KeepInReport(report_.notices, *duplicate, duplicateBytes, false);
            ++duplicate;
        }
    }
}

void ExtractReportBuilder::TakeOver(Share& share) {
    // Errors and notices first, then the running totals and TIN type counts are added in and
    // reset.
    TakeErrors(share);
    TakeNotices(share);
    for (std::size_t i = 0; i < share.totals.size(); ++i) {
        report_.totals[i].sum += share.totals[i].sum;
        report_.totals[i].nonzero += share.totals[i].nonzero;
        share.totals[i] = RunningTotal{};
    }
    if (report_.tinTypes) {
        report_.tinTypes->ein += share.tinTypes.ein;
        report_.tinTypes->ssn += share.tinTypes.ssn;
        report_.tinTypes->notAvailable += share.tinTypes.notAvailable;
        report_.tinTypes->other += share.tinTypes.other;
    }
    share.errors.clear();
    share.errorCount = 0;
    share.notices.clear();
    share.noticeCount = 0;
    share.bytes.clear();
    share.tins.clear();
    share.tinTypes = TinTypeCounts{};
    // The room is set again from what the report now keeps.
    ShareRoom();
    // A share that can keep nothing more gives its room back.
    if (room_->errors == 0) std::vector<Finding>().swap(share.errors);
    if (room_->notices == 0) {
        std::vector<Finding>().swap(share.notices);
        std::string().swap(share.bytes);
    }
}

void ExtractReportBuilder::CountTinType(std::string_view type) {
    TinTypeCounts& counts = share_.tinTypes;
    // In the order of kKnownTinTypes.
    static constexpr std::size_t TinTypeCounts::* kCountOfKnown[] = {
        &TinTypeCounts::ein, &TinTypeCounts::ssn, &TinTypeCounts::notAvailable};
    const int known = KnownTinTypeIndex(type);
    ++(counts.*(known < 0 ? &TinTypeCounts::other : kCountOfKnown[known]));
}

// ---- texts

std::string MaskTin(std::string_view text) {
    // Every digit but the last four becomes "X", and other characters stay: "123-45-6789" has 9
    // digits, so the first 5 are masked, giving "XXX-XX-6789". A text with 4 digits or fewer is
    // unchanged.
    const std::size_t digits =
        static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsDigit));
    std::string masked(text);
    std::size_t seen = 0;
    for (char& ch : masked) {
        if (IsDigit(ch) && seen++ + 4 < digits) ch = 'X';
    }
    return masked;
}

void KeepShort(std::string& head, std::size_t& omitted, std::string_view text) {
    const ShortValue shortened = Shorten(text);
    head.assign(shortened.head);
    omitted = shortened.omitted;
}

std::string Shown(std::string_view text, char code, bool showTins) {
    // Values are masked only for masked codes, and only when TINs are not to be shown.
    if (showTins || !IsMaskedCode(code)) return std::string(text);
    return MaskTin(text);
}

std::string DecimalText128(Sum128 value) {
    const bool negative = value < 0;
    // Negated in the unsigned type, so the most negative value also gets its magnitude.
    UnsignedSum128 magnitude = negative ? -static_cast<UnsignedSum128>(value)
                                        : static_cast<UnsignedSum128>(value);
    // Digits come least significant first and the sign last; the reverse puts them in order.
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string TotalText(const ReportTotal& total) {
    // Whole-number totals are plain integers; all other totals are in ten-thousandths.
    if (TotalKindOf(total.code) == TotalKind::WholeNumber) return DecimalText128(total.sum);
    const bool negative = total.sum < 0;
    std::string digits = DecimalText128(negative ? -total.sum : total.sum);
    // At least one integer digit: 500 pads to "00500", giving "0" and "0500", and so "0.05".
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    std::string fraction = digits.substr(digits.size() - 4);
    while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
    return (negative ? "-" : "") + digits.substr(0, digits.size() - 4) + "." + fraction;
}

std::optional<Sum128> ParseControlTotal(std::string_view text, char code) {
    const bool whole = TotalKindOf(code) == TotalKind::WholeNumber;
    std::string digits;
    bool negative = false;
    bool point = false;
    std::size_t decimals = 0;
    for (const char ch : text) {
        // Spaces and commas are ignored anywhere, a "$" only before the first digit.
        if (ch == ' ' || ch == ',' || (ch == '$' && digits.empty())) continue;
        // A "-" only before any digit and any point, and only once.
        if (ch == '-' && digits.empty() && !negative && !point) {
            negative = true;
        } else if (ch == '.' && !point && !whole) {
            point = true;
        } else if (ch >= '0' && ch <= '9' && digits.size() < 30) {
            if (point && ++decimals > 4) return std::nullopt;
            digits += ch;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    Sum128 value = 0;
    for (const char ch : digits) value = value * 10 + (ch - '0');
    if (!whole) {
        // Scaled to ten-thousandths: "$1,234.5" gives 12345 with one decimal, so 12345000.
        for (std::size_t i = decimals; i < 4; ++i) value *= 10;
    }
    return negative ? -value : value;
}

std::string ControlDifferenceText(const ReportTotal& total) {
    // No control total gives no difference; one that does not read gives "?".
    if (total.control.empty()) return {};
    const std::optional<Sum128> control = ParseControlTotal(total.control, total.code);
    if (!control) return "?";
    ReportTotal difference = total;
    difference.sum = total.sum - *control;
    return TotalText(difference);
}

bool HasControlTotals(const ExtractReport& report) {
    for (const ReportTotal& total : report.totals) {
        if (!total.control.empty()) return true;
    }
    return false;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // Bytes below 0x80 stay; each other byte becomes two: 0xE9 gives 0xC3 0xA9.
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            text.push_back(ch);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

bool BeginsWithByteOrderMark(std::string_view bytes) {
    // The last mark begins with NUL bytes, so its length is given: a view made from the pointer
    // alone would stop at the first NUL and be empty.
    for (const std::string_view mark : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                                        std::string_view("\xFE\xFF"),
                                        std::string_view("\x00\x00\xFE\xFF", 4)}) {
        if (bytes.substr(0, mark.size()) == mark) return true;
    }
    return false;
}

std::string FailureText(const ExtractReport& report) {
    std::string text = report.message.value_or("");
    // A hint follows the message after a blank line, with CR LF line ends.
    if (report.hint) text += "\r\n\r\n" + *report.hint;
    return text;
}

}  // namespace ql
