#include "extract/ExtractReport.h"

#include <algorithm>
#include <array>

#include "extract/Failure.h"
#include "extract/FieldListModel.h"
#include "extract/VerificationRun.h"
#include "values/Conversions.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

constexpr std::array<std::string_view, kNoticeKindCount> kNoticeKindNames = {
    "date-dropped",   "year-dropped",     "sign-dropped",  "as-written",   "tin-type-replaced",
    "tin-type-unknown", "code-unlisted", "tin-separator", "duplicate-tin",
};

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

std::string_view WithoutMinus(std::string_view text) {
    return !text.empty() && text.front() == '-' ? text.substr(1) : text;
}

// -?[0-9]+
bool IsPlainInteger(std::string_view text) {
    return IsDigits(WithoutMinus(text));
}

// -?[0-9]+(\.[0-9]+)?
bool IsPlainDecimal(std::string_view text) {
    const std::string_view unsignedText = WithoutMinus(text);
    const std::size_t point = unsignedText.find('.');
    if (point == std::string_view::npos) return IsDigits(unsignedText);
    return IsDigits(unsignedText.substr(0, point)) && IsDigits(unsignedText.substr(point + 1));
}

bool IsCodeListed(char code, std::string_view stored) {
    if (stored.empty()) return true;
    switch (code) {
        case 'O':
            return stored.size() == 1 && stored[0] >= 'A' && stored[0] <= 'F';
        case 'o':
            return stored.size() == 2 && stored[0] == '1' && stored[1] >= 'A' && stored[1] <= 'K';
        case 'h':
            return stored.size() == 2 && stored[0] == '2' && stored[1] >= 'A' && stored[1] <= 'I';
        case 'p':
            return stored.size() == 2 && IsDigits(stored) &&
                   (stored[0] - '0') * 10 + (stored[1] - '0') <= 12;
        default:
            return true;
    }
}

bool IsSeparator(char ch) {
    return ch == '-' || ch == ' ';
}

// Positions (from 0) of the characters that the SSN and TIN rules drop from a value.
bool HasOddSeparator(char code, std::string_view value) {
    if (value.size() == 11) return !IsSeparator(value[3]) || !IsSeparator(value[6]);
    if (code == 'N' && value.size() == 10) return !IsSeparator(value[2]);
    return false;
}

bool IsKnownTinType(std::string_view type) {
    return type == "EIN" || type == "SSN" || type == "N/A";
}

// An amount as ParseCurrency reads it, in ten-thousandths: plain amounts of at most 14
// integer digits and 4 decimals directly, everything else through ParseCurrency.
Sum128 AmountOf(std::string_view stored, const RegionalSettings& settings) {
    const std::string_view digits = WithoutMinus(stored);
    const std::size_t point = digits.find(settings.decimalSeparator);
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    if (IsDigits(whole) && whole.size() <= 14 && fraction.size() <= 4 &&
        (fraction.empty() || IsDigits(fraction))) {
        std::int64_t amount = 0;
        for (const char ch : whole) amount = amount * 10 + (ch - '0');
        for (std::size_t i = 0; i < 4; ++i) {
            amount = amount * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        }
        return digits.size() == stored.size() ? amount : -amount;
    }
    return ParseCurrency(stored, settings).value_or(0);
}

bool IsTotalled(char code) {
    return code == 'c' || code == 'C' || code == 'w';
}

// The key of a TIN in one field: its nine digits and the field's catalogue index.
std::uint64_t TinKey(std::size_t field, std::string_view nineDigits) {
    std::uint64_t key = 0;
    for (const char ch : nineDigits) key = key * 10 + static_cast<std::uint64_t>(ch - '0');
    return key | (static_cast<std::uint64_t>(field) << 32);
}

// "to an invalid currency value " -> "invalid currency value"
std::string ReasonOf(std::string_view phrase) {
    constexpr std::string_view kLead = "to an ";
    if (phrase.substr(0, kLead.size()) == kLead) phrase.remove_prefix(kLead.size());
    if (!phrase.empty() && phrase.back() == ' ') phrase.remove_suffix(1);
    return std::string(phrase);
}

}  // namespace

std::string_view NoticeKindName(NoticeKind kind) {
    return kNoticeKindNames[static_cast<std::size_t>(kind)];
}

ExtractReportBuilder::ExtractReportBuilder(const ValueContext& context, std::size_t detailLimit)
    : context_(context), detailLimit_(detailLimit) {}

void ExtractReportBuilder::BeginConversion(const ConversionStart& start) {
    start_ = start;
    report_.records = start.records;
    const int count = start.fields->FieldItemCount();
    captions_.clear();
    totalOfField_.assign(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) captions_.push_back(start.fields->FieldItemCaption(i));
    for (const std::size_t field : *start.selected) {
        const char code = start.fields->FieldItemTypeCode(static_cast<int>(field));
        if (!IsTotalled(code)) continue;
        totalOfField_[field] = static_cast<std::int32_t>(report_.totals.size());
        ReportTotal total;
        total.index = field;
        total.caption = captions_[field];
        total.code = code;
        report_.totals.push_back(std::move(total));
    }
    if (start.tinTypeIndex >= 0) report_.tinTypes = TinTypeCounts{};
}

ValueLocation ExtractReportBuilder::Locate(const ValueEvent& event) const {
    ValueLocation location;
    location.record = event.record;
    location.field = event.position;
    location.line = start_.beginDataLine + (event.record - 1) * start_.selected->size() +
                    event.position;
    location.index = event.field;
    location.caption = captions_[event.field];
    location.code = event.code;
    location.value = std::string(event.line);
    return location;
}

void ExtractReportBuilder::Value(const ValueEvent& event) {
    if (!event.accepted) {
        AddError(event);
        return;
    }
    CollectNotices(event);
    if (totalOfField_[event.field] >= 0) NoteAmount(event);
}

void ExtractReportBuilder::AddError(const ValueEvent& event) {
    ++report_.errorCount;
    if (report_.errors.size() >= detailLimit_) return;
    ReportError error;
    static_cast<ValueLocation&>(error) = Locate(event);
    error.reason = ReasonOf(event.errorPhrase);
    report_.errors.push_back(std::move(error));
}

void ExtractReportBuilder::AddNotice(const ValueEvent& event, NoticeKind kind,
                                     std::string_view stored, std::size_t firstRecord) {
    ReportNotice notice;
    static_cast<ValueLocation&>(notice) = Locate(event);
    notice.stored = std::string(stored);
    notice.kind = kind;
    notice.firstRecord = firstRecord;
    recordNotices_.push_back(std::move(notice));
}

// Every notice kind that applies to one accepted value, in the order of the kinds.
void ExtractReportBuilder::CollectNotices(const ValueEvent& event) {
    const char code = event.code;
    const std::string_view value = event.value;
    const std::string_view stored = event.stored;
    const bool dropped = !value.empty() && stored.empty();
    if ((code == 'd' || code == 'b') && dropped) AddNotice(event, NoticeKind::DateDropped, stored);
    if (code == 'y' && dropped) AddNotice(event, NoticeKind::YearDropped, stored);
    if (code == 'c' && value.find('-') != std::string_view::npos) {
        AddNotice(event, NoticeKind::SignDropped, stored);
    }
    const bool decimalCode = code == 'c' || code == 'C' || code == '#';
    if ((decimalCode && !IsPlainDecimal(stored)) || (code == 'w' && !IsPlainInteger(stored))) {
        AddNotice(event, NoticeKind::AsWritten, stored);
    }
    if (IsTinTypeCode(code)) {
        if (static_cast<std::int32_t>(event.field) == start_.tinTypeIndex) {
            tinTypeValue_.emplace();
            static_cast<ValueLocation&>(*tinTypeValue_) = Locate(event);
            tinTypeValue_->stored = std::string(stored);
        }
        if (!IsKnownTinType(stored)) AddNotice(event, NoticeKind::TinTypeUnknown, stored);
    }
    if (!IsCodeListed(code, stored)) AddNotice(event, NoticeKind::CodeUnlisted, stored);
    if (code == 'n' || code == 'N') {
        if (HasOddSeparator(code, value)) AddNotice(event, NoticeKind::TinSeparator, stored);
        const std::size_t first = FirstRecordWithTin(event);
        if (first != 0) AddNotice(event, NoticeKind::DuplicateTin, stored, first);
    }
}

// The first earlier record whose same field held the same TIN; 0 when none did.
std::size_t ExtractReportBuilder::FirstRecordWithTin(const ValueEvent& event) {
    if (event.stored.size() != 9 || !IsDigits(event.stored)) return 0;
    const auto [entry, added] = firstRecordOfTin_.try_emplace(
        TinKey(event.field, event.stored), static_cast<std::uint32_t>(event.record));
    return added || entry->second == event.record ? 0 : entry->second;
}

void ExtractReportBuilder::NoteAmount(const ValueEvent& event) {
    const std::size_t total = static_cast<std::size_t>(totalOfField_[event.field]);
    const Sum128 amount = event.code == 'w'
                              ? ParseInteger(event.stored).value_or(0)
                              : AmountOf(event.stored, context_.settings);
    recordAmounts_.push_back({total, amount});
}

void ExtractReportBuilder::NoteTinTypeReplaced(const RecordEnd& end) {
    if (!tinTypeValue_) return;
    const std::string before = std::move(tinTypeValue_->stored);
    if (before != "N/A" && end.tinTypeAfter != before) {
        ReportNotice notice = std::move(*tinTypeValue_);
        notice.stored = std::string(end.tinTypeAfter);
        notice.kind = NoticeKind::TinTypeReplaced;
        recordNotices_.push_back(std::move(notice));
    }
    tinTypeValue_.reset();
}

void ExtractReportBuilder::EndRecord(const RecordEnd& end) {
    NoteTinTypeReplaced(end);
    FlushRecordNotices();
    if (end.accepted) {
        for (const PendingAmount& pending : recordAmounts_) {
            ReportTotal& total = report_.totals[pending.total];
            total.sum += pending.amount;
            total.nonzero += pending.amount != 0 ? 1 : 0;
        }
        if (report_.tinTypes) CountTinType(end.tinTypeAfter);
    }
    recordAmounts_.clear();
}

// A record's notices in the order of their lines, one line's in the order of the kinds.
void ExtractReportBuilder::FlushRecordNotices() {
    if (recordNotices_.empty()) return;
    std::stable_sort(recordNotices_.begin(), recordNotices_.end(),
                     [](const ReportNotice& a, const ReportNotice& b) {
                         return a.line != b.line ? a.line < b.line : a.kind < b.kind;
                     });
    report_.noticeCount += recordNotices_.size();
    for (ReportNotice& notice : recordNotices_) {
        if (report_.notices.size() >= detailLimit_) break;
        report_.notices.push_back(std::move(notice));
    }
    recordNotices_.clear();
}

void ExtractReportBuilder::CountTinType(std::string_view type) {
    TinTypeCounts& counts = *report_.tinTypes;
    if (type == "EIN") {
        ++counts.ein;
    } else if (type == "SSN") {
        ++counts.ssn;
    } else if (type == "N/A") {
        ++counts.notAvailable;
    } else {
        ++counts.other;
    }
}

// ---- the check

namespace {

struct SegmentRule {
    std::string_view rule;
    std::string_view prefix;  // the reason begins with this
    std::string_view suffix;  // and ends with this
};

// The reasons of the segment rules' messages; the first that fits names the rule.
constexpr SegmentRule kSegmentRules[] = {
    {"F1", "FORM segment not found.", "FORM segment not found."},
    {"K1", "KEY segment not found.", "KEY segment not found."},
    {"K2", "Bad KEY segment.", "Bad KEY segment."},
    {"K3", "KEY segment checksum error.", "KEY segment checksum error."},
    {"D1", "{BEGIN DATA} not found.", "{BEGIN DATA} not found."},
    {"D2", "{END DATA} not found.", "{END DATA} not found."},
    {"D3", "{END DATA} precedes {BEGIN DATA}.", "{END DATA} precedes {BEGIN DATA}."},
    {"D4", "No fields selected?", "No fields selected?"},
    {"D5", "Field allocation error.\r\n", ""},
    {"K4", "", ") checksum error in KEY segment."},
    {"F2", "FORM ", " not found."},
};

bool FitsRule(std::string_view reason, const SegmentRule& rule) {
    const bool exact = rule.prefix == rule.suffix;
    if (exact) return reason == rule.prefix;
    return reason.size() >= rule.prefix.size() + rule.suffix.size() &&
           reason.substr(0, rule.prefix.size()) == rule.prefix &&
           reason.substr(reason.size() - rule.suffix.size()) == rule.suffix;
}

// Passes the run's feedback on and remembers whether it asked the run to stop.
class CancelWatch final : public IVerificationFeedback {
public:
    explicit CancelWatch(IVerificationFeedback& inner) : inner_(inner) {}
    void EnterStep(Step step) override { inner_.EnterStep(step); }
    bool ReportProgress(std::size_t done, std::size_t total) override {
        stopped_ = stopped_ || !inner_.ReportProgress(done, total);
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    IVerificationFeedback& inner_;
    bool stopped_ = false;
};

bool FormHasTinType(const FieldListModel& fields) {
    for (int i = 0; i < fields.FieldItemCount(); ++i) {
        if (IsTinTypeCode(fields.FieldItemTypeCode(i))) return true;
    }
    return false;
}

ExtractReport SegmentFailureReport(const VerificationRun& run, const std::string& rule,
                                   const std::string& message) {
    ExtractReport report;
    report.extract = run.ExtractFile();
    report.rule = rule;
    report.message = message;
    if (rule != "F1" && rule != "F2") {
        report.form = run.FormName();
        if (FormHasTinType(run.FieldList())) report.tinTypes = TinTypeCounts{};
    }
    return report;
}

}  // namespace

std::optional<std::string> SegmentRuleOf(std::string_view message, std::string_view extractFile) {
    const std::string suffix = "\r\n\r\nEXTRACT = " + std::string(extractFile);
    if (message.size() < suffix.size() || message.substr(message.size() - suffix.size()) != suffix) {
        return std::nullopt;
    }
    const std::string_view reason = message.substr(0, message.size() - suffix.size());
    for (const SegmentRule& rule : kSegmentRules) {
        if (FitsRule(reason, rule)) return std::string(rule.rule);
    }
    return std::nullopt;
}

ExtractReport CheckExtract(VerificationRun& run, const std::string& extractFile,
                           const ValueContext& context, IVerificationFeedback& feedback,
                           std::size_t detailLimit) {
    ExtractReportBuilder builder(context, detailLimit);
    CancelWatch watch(feedback);
    run.SetRecordObserver(&builder);
    run.SetValueErrorSink([](const ValueError&) {});
    try {
        run.Verify(extractFile, context, watch);
    } catch (const Failure& failure) {
        run.SetRecordObserver(nullptr);
        run.SetValueErrorSink(nullptr);
        const std::optional<std::string> rule = SegmentRuleOf(failure.what(), extractFile);
        if (!rule) throw;
        return SegmentFailureReport(run, *rule, failure.what());
    } catch (const SilentAbort&) {
        run.SetRecordObserver(nullptr);
        run.SetValueErrorSink(nullptr);
        if (watch.Stopped() || builder.ErrorCount() == 0) throw;
    }
    run.SetRecordObserver(nullptr);
    run.SetValueErrorSink(nullptr);
    ExtractReport report = builder.Take();
    report.extract = extractFile;
    report.form = run.FormName();
    return report;
}

// ---- texts

std::string MaskTin(std::string_view text) {
    const std::size_t digits =
        static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsDigit));
    std::string masked(text);
    std::size_t seen = 0;
    for (char& ch : masked) {
        if (IsDigit(ch) && seen++ + 4 < digits) ch = 'X';
    }
    return masked;
}

std::string Shown(std::string_view text, char code, bool showTins) {
    if (showTins || (code != 'n' && code != 'N')) return std::string(text);
    return MaskTin(text);
}

std::string DecimalText128(Sum128 value) {
    const bool negative = value < 0;
    UnsignedSum128 magnitude = negative ? -static_cast<UnsignedSum128>(value)
                                        : static_cast<UnsignedSum128>(value);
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
    if (total.code == 'w') return DecimalText128(total.sum);
    const bool negative = total.sum < 0;
    std::string digits = DecimalText128(negative ? -total.sum : total.sum);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    std::string fraction = digits.substr(digits.size() - 4);
    while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
    return (negative ? "-" : "") + digits.substr(0, digits.size() - 4) + "." + fraction;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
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

}  // namespace ql
