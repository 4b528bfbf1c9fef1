#include "extract/VerificationRun.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "catalogue/uSchema.h"
#include "extract/CommaText.h"
#include "extract/Failure.h"
#include "extract/ImportFile.h"
#include "extract/ParallelConversion.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

constexpr std::string_view kBeginDataMarker = "{BEGIN DATA}";
constexpr std::string_view kEndDataMarker = "{END DATA}";
// Records converted between two progress reports.
constexpr std::size_t kProgressInterval = 4096;
// Data lines a chunk of records holds, near enough, when converted on several threads.
constexpr std::size_t kChunkLines = 1 << 18;

char AsciiUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// The whole line equals the marker, ASCII letter case ignored.
bool IsMarkerLine(std::string_view line, std::string_view marker) {
    if (line.size() != marker.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (AsciiUpper(line[i]) != marker[i]) return false;
    }
    return true;
}

bool IsLineEnd(char ch) {
    return ch == '\r' || ch == '\n';
}

// Offset of the first line at or after `from` (a line start) that equals the marker.
std::optional<std::size_t> FindMarkerLine(std::string_view text, std::size_t from,
                                          std::string_view marker) {
    std::size_t at = from;
    while (at < text.size()) {
        const std::size_t hit = text.find(marker.front(), at);
        if (hit == std::string_view::npos) return std::nullopt;
        const bool startsLine = hit == from || IsLineEnd(text[hit - 1]);
        const std::size_t after = hit + marker.size();
        const bool endsLine =
            after <= text.size() && (after == text.size() || IsLineEnd(text[after]));
        if (startsLine && endsLine && IsMarkerLine(text.substr(hit, marker.size()), marker)) {
            return hit;
        }
        at = hit + 1;
    }
    return std::nullopt;
}

std::string Decimal(std::size_t n) {
    return DecimalText(static_cast<std::int64_t>(n));
}

// Feedback for steps called one by one, outside a whole run.
IVerificationFeedback& QuietFeedback() {
    static IVerificationFeedback quiet;
    return quiet;
}

}  // namespace

void OutputLines::Clear() {
    bytes_.clear();
    used_ = 0;
    count_ = 0;
    keeping_ = Keeping::InMemory;
    file_.reset();
    writeFailed_ = false;
    writeFailure_.clear();
}

void OutputLines::StreamTo(std::unique_ptr<IPendingFile> file) {
    file_ = std::move(file);
    keeping_ = file_ ? Keeping::Streamed : Keeping::InMemory;
    if (file_) Room(kStreamBufferBytes + kStreamBufferBytes / 4);
}

void OutputLines::AppendLines(std::string_view lines, std::size_t count) {
    count_ += count;
    if (keeping_ == Keeping::CountOnly) return;
    Room(lines.size());
    std::copy(lines.begin(), lines.end(), bytes_.data() + used_);
    used_ += lines.size();
    if (keeping_ == Keeping::Streamed && used_ >= kStreamBufferBytes) Flush();
}

void OutputLines::CountOnly() {
    file_.reset();
    keeping_ = Keeping::CountOnly;
}

void OutputLines::AppendRecord(const std::vector<std::string>& record) {
    ++count_;
    if (keeping_ == Keeping::CountOnly) return;
    Room(CommaTextBound(record) + 2);
    char* end = WriteCommaText(bytes_.data() + used_, record);
    *end++ = '\r';
    *end++ = '\n';
    used_ = static_cast<std::size_t>(end - bytes_.data());
    if (keeping_ == Keeping::Streamed && used_ >= kStreamBufferBytes) Flush();
}

// A write the system refused is remembered and reported when the file is saved, as
// when the whole content was written at once; the lines after it are only counted.
void OutputLines::Flush() {
    if (file_ && !writeFailed_ && used_ > 0 && !file_->Write(Bytes())) {
        writeFailed_ = true;
        writeFailure_ = file_->WriteFailureDetail();
    }
    if (writeFailed_) file_.reset();
    used_ = 0;
}

void OutputLines::Discard() {
    if (keeping_ != Keeping::Streamed) return;
    file_.reset();
    bytes_ = std::string();
    used_ = 0;
    if (keeping_ == Keeping::Streamed) keeping_ = Keeping::CountOnly;
}

void OutputLines::CommitFile(const std::function<void()>& check) {
    Flush();
    if (writeFailed_) throw Failure("Stream write error", writeFailure_);
    if (!file_) throw Failure("Stream write error");
    const std::unique_ptr<IPendingFile> file = std::move(file_);
    file->CommitAfter(check);
}

std::string ValueErrorPosition(const ValueError& error) {
    return "Record # " + Decimal(error.record) + ", Field # " + Decimal(error.field);
}

std::string ValueErrorDescription(const ValueError& error) {
    std::string text = "Destination field \"" + error.caption + "\" maps ";
    text += error.phrase;
    text += '"';
    text += error.line;
    text += '"';
    return text;
}

std::string ValueErrorMessage(std::string_view extractFile, const ValueError& error) {
    std::string text = "EXTRACT = ";
    text += extractFile;
    text += "\r\n\r\n";
    text += ValueErrorPosition(error);
    text += "\r\n";
    text += ValueErrorDescription(error);
    return text;
}

// Where the data lines lie: after the first {BEGIN DATA} line, up to the first
// {END DATA} line.
struct VerificationRun::DataSegment {
    bool hasBegin = false;
    bool hasEnd = false;
    bool endBeforeBegin = false;
    std::size_t dataStart = 0;  // offset of the line after {BEGIN DATA}
    std::size_t dataEnd = 0;    // offset of the {END DATA} line
};

// The fields that the KEY bits select, with what the conversion needs of every field
// fetched once.
struct VerificationRun::Selection : RecordPlan {};

VerificationRun::VerificationRun(IFileSystem& files, ITextDirectoryStore& store)
    : files_(files), store_(store), feedback_(&QuietFeedback()) {}

void VerificationRun::ChooseForm(const std::string& selectorText) {
    FFieldList.SetFormSelectorText(selectorText);
    FFieldList.LoadFieldList();
}

void VerificationRun::SetFieldChecked(int index, bool checked) {
    FFieldList.SetChecked(index, checked);
}

namespace {

// Points the run at a feedback for its duration, however it ends.
class FeedbackScope {
public:
    FeedbackScope(IVerificationFeedback*& slot, IVerificationFeedback& feedback)
        : slot_(slot), previous_(slot) {
        slot_ = &feedback;
    }
    ~FeedbackScope() { slot_ = previous_; }
    FeedbackScope(const FeedbackScope&) = delete;
    FeedbackScope& operator=(const FeedbackScope&) = delete;

private:
    IVerificationFeedback*& slot_;
    IVerificationFeedback* previous_;
};

}  // namespace

void VerificationRun::Verify(const std::string& extractFile, const ValueContext& context,
                             IVerificationFeedback& feedback, OutputPlan plan) {
    const FeedbackScope scope(feedback_, feedback);
    outputPlan_ = plan;
    FValueContext = context;
    SetExtractFile(extractFile);
    feedback.EnterStep(IVerificationFeedback::Step::Reading);
    LoadExtractFile();
    feedback.EnterStep(IVerificationFeedback::Step::Checking);
    // Whatever a changed extract made the checks conclude, the change is the failure.
    try {
        CheckFormSegment();
        CheckKeySegment();
        VerifyDataSegment();
    } catch (...) {
        FailIfExtractChanged();
        throw;
    }
    FailIfExtractChanged();
}

void VerificationRun::Reject(std::string_view reason) const {
    std::string message(reason);
    message += "\r\n\r\nEXTRACT = ";
    message += FExtractFile;
    throw Failure(message);
}

void VerificationRun::LoadExtractFile() {
    FExtractLines.Clear();
    extractContent_ = files_.ReadFile(FExtractFile);
    FExtractLines.Assign(extractContent_);
}

// An extract cut short or rewritten while it was read gives no result at all: a mix of two
// versions, or zeros where it was cut, must never become an import file.
void VerificationRun::FailIfExtractChanged() const {
    if (!extractContent_.Changed()) return;
    throw Failure("The extract changed while it was being read; nothing was saved.\r\n\r\n"
                  "EXTRACT = " +
                  FExtractFile);
}

void VerificationRun::CheckFormSegment() {
    const std::optional<std::string_view> line = FExtractLines.Line(0);
    if (!line) Reject("FORM segment not found.");
    const std::string upper = UpperCaseAscii(*line);
    if (TakeLeft(upper, 5) != "FORM ") Reject("FORM segment not found.");
    const std::string trimmed = TrimBlanks(upper);
    const std::string name = trimmed.size() > 5 ? trimmed.substr(5) : std::string();
    bool known = false;
    for (const std::string_view formName : FormNames) known = known || formName == name;
    if (!known) Reject("FORM " + name + " not found.");

    SetFormName(name);
    ChooseForm(FFormName);
}

void VerificationRun::CheckKeySegment() {
    const std::optional<std::string_view> line = FExtractLines.Line(1);
    if (!line) Reject("KEY segment not found.");
    const std::string upper = UpperCaseAscii(*line);
    if (TakeLeft(upper, 4) != "KEY ") Reject("KEY segment not found.");
    const std::string key = TrimBlanks(upper);
    if (key.size() < 7) Reject("Bad KEY segment.");
    const std::optional<std::int32_t> count = ParseInteger(std::string_view(key).substr(4, 3));
    const std::string bits = key.substr(7);
    if (!count || *count < 0 || static_cast<std::size_t>(*count) != bits.size()) {
        Reject("KEY segment checksum error.");
    }
    if (bits.size() != static_cast<std::size_t>(FFieldList.FieldItemCount())) {
        Reject(FFormName + " (" + DecimalText(kReportingYear) + ") checksum error in KEY segment.");
    }

    SetKeyBits(bits);
    for (std::size_t i = 0; i < FKeyBits.size(); ++i) {
        if (FKeyBits[i] == '1') FFieldList.CheckFieldItem(static_cast<int>(i));
    }
}

// The {BEGIN DATA} line is found line by line from the top (it is normally line 3); the
// {END DATA} line after it by looking only at the lines that begin with its "{".
VerificationRun::DataSegment VerificationRun::FindDataSegment() const {
    DataSegment segment;
    LineCursor cursor = FExtractLines.Lines();
    std::string_view line;
    while (!segment.hasBegin && cursor.Next(line)) {
        if (IsMarkerLine(line, kBeginDataMarker)) {
            segment.hasBegin = true;
            segment.dataStart = cursor.Offset();
        } else if (IsMarkerLine(line, kEndDataMarker)) {
            segment.hasEnd = segment.endBeforeBegin = true;
        }
    }
    if (!segment.hasBegin) {
        while (!segment.hasEnd && cursor.Next(line)) {
            segment.hasEnd = IsMarkerLine(line, kEndDataMarker);
        }
        return segment;
    }
    if (segment.hasEnd) return segment;
    const std::optional<std::size_t> end =
        FindMarkerLine(FExtractLines.Text(), segment.dataStart, kEndDataMarker);
    segment.hasEnd = end.has_value();
    segment.dataEnd = end.value_or(0);
    return segment;
}

VerificationRun::Selection VerificationRun::SelectedFields() const {
    Selection selection;
    selection.defaults.reserve(FKeyBits.size());
    for (std::size_t i = 0; i < FKeyBits.size(); ++i) {
        const char code = FFieldList.FieldItemTypeCode(static_cast<int>(i));
        selection.defaults.push_back(FieldTypeDefault(code));
        if (IsTinTypeCode(code)) selection.tinTypeIndex = static_cast<std::int32_t>(i);
        if (FKeyBits[i] == '1') {
            selection.fields.push_back(i);
            selection.codes.push_back(code);
        }
    }
    return selection;
}

void VerificationRun::VerifyDataSegment() {
    const DataSegment segment = FindDataSegment();
    if (!segment.hasBegin) Reject("{BEGIN DATA} not found.");
    if (!segment.hasEnd) Reject("{END DATA} not found.");
    if (segment.endBeforeBegin) Reject("{END DATA} precedes {BEGIN DATA}.");

    const Selection selection = SelectedFields();
    const std::size_t r = selection.fields.size();
    if (r == 0) Reject("No fields selected?");
    const std::string_view data =
        FExtractLines.Text().substr(segment.dataStart, segment.dataEnd - segment.dataStart);
    const std::size_t n = CountLines(data);
    if (n % r != 0) {
        Reject("Field allocation error.\r\n\r\nTotal fields required per record = " + Decimal(r) +
               "\r\n\r\nis not an integral factor of\r\n\r\nTotal fields recorded in this "
               "extract = " +
               Decimal(n));
    }

    if (recordObserver_) NotifyConversionStart(segment, selection, n / r);
    FExtractLines.RestrictTo(data);
    FOutputLines.Clear();
    ConvertRecords(selection, n / r);
}

void VerificationRun::ResetOutputRecord() {
    FOutputRecord.clear();
    FTinTypeFieldIndex = -1;
    for (std::size_t i = 0; i < FKeyBits.size(); ++i) {
        const char code = FFieldList.FieldItemTypeCode(static_cast<int>(i));
        FOutputRecord.emplace_back(FieldTypeDefault(code));
        if (IsTinTypeCode(code)) FTinTypeFieldIndex = static_cast<std::int32_t>(i);
    }
}

// Where the lines go: into the pending import file when the run is to be saved and one
// can be made, else into memory; only counted when nothing will be saved.
void VerificationRun::PrepareOutput() {
    switch (outputPlan_) {
        case OutputPlan::Discard:
            FOutputLines.CountOnly();
            return;
        case OutputPlan::Save:
            FOutputLines.StreamTo(
                files_.BeginFile(ImportTargetFor(FExtractFile).fullName, FExtractFile));
            break;
        case OutputPlan::InMemory:
            break;
    }
}

void VerificationRun::ConvertRecords(const Selection& selection, std::size_t records) {
    feedback_->EnterStep(IVerificationFeedback::Step::Converting);
    PrepareOutput();
    try {
        ConvertAll(selection, records);
    } catch (...) {
        FOutputLines.Discard();
        throw;
    }
}

void VerificationRun::ConvertAll(const Selection& selection, std::size_t records) {
    rejectedValues_ = 0;
    const unsigned threads =
        conversionThreads_ != 0 ? conversionThreads_ : std::max(1u, std::thread::hardware_concurrency());
    const std::size_t chunkRecords =
        chunkRecords_ != 0 ? chunkRecords_
                           : std::clamp<std::size_t>(kChunkLines / selection.fields.size(), 64, 8192);
    // Every rejected value in turn to a sink: one after the other, in order. An observer
    // that can be split watches the chunks in parts.
    std::vector<std::unique_ptr<IRecordObserver>> parts = ObserverParts(threads);
    const bool observable = !recordObserver_ || !parts.empty();
    if (threads > 1 && !valueErrorSink_ && observable && records >= 2 * chunkRecords) {
        ConvertOnThreads(selection, records, threads, chunkRecords, std::move(parts));
        return;
    }
    LineCursor lines = FExtractLines.Lines();
    for (std::size_t p = 0; p < records; ++p) {
        if (p % kProgressInterval == 0 && !feedback_->ReportProgress(p, records)) {
            throw SilentAbort();
        }
        if (p == 0) {
            ResetOutputRecord();
        } else if (selection.tinTypeIndex >= 0) {
            // The same as ResetOutputRecord: unselected fields still hold their defaults,
            // and every selected field's entry is replaced by its conversion (a record with
            // a rejected value is never written). Only the TIN-type column, which a TIN's
            // write-back may have changed, needs its default back.
            FOutputRecord[selection.tinTypeIndex].assign(
                selection.defaults[selection.tinTypeIndex]);
        }
        if (ConvertRecord(selection, p + 1, lines)) {
            FOutputLines.AppendRecord(FOutputRecord);
        }
    }
    if (!feedback_->ReportProgress(records, records)) throw SilentAbort();
    if (rejectedValues_ > 0) throw SilentAbort();
}

bool VerificationRun::ConvertRecord(const Selection& selection, std::size_t record,
                                     LineCursor& lines) {
    bool accepted = true;
    bool wroteTinType = false;
    std::string_view line;
    for (std::size_t q = 0; q < selection.fields.size(); ++q) {
        if (!lines.Next(line)) line = {};
        const std::size_t field = selection.fields[q];
        const char code = selection.codes[q];
        const std::string_view value = TrimBlanksView(line);
        const ConversionOutcome outcome =
            ConvertValue(code, value, FValueContext, FOutputRecord[field]);
        if (recordObserver_ && (!outcome.accepted || watchedPositions_[q])) {
            NotifyValue(record, q, field, code, line, value, outcome);
        }
        if (!outcome.accepted) {
            ReportValueError(selection, record, q, outcome.errorPhrase, line);
            accepted = false;
            continue;
        }
        if (IsTinCode(code) && !outcome.tinType.empty() && FTinTypeFieldIndex != -1) {
            if (recordObserver_ && !wroteTinType) NoteTinTypeBefore();
            wroteTinType = true;
            FOutputRecord[FTinTypeFieldIndex].assign(outcome.tinType);
        }
    }
    if (recordObserver_) NotifyRecordEnd(record, accepted, wroteTinType);
    return accepted;
}

void VerificationRun::NotifyConversionStart(const DataSegment& segment,
                                            const Selection& selection, std::size_t records) {
    ConversionStart start;
    start.beginDataLine = CountLines(FExtractLines.Text().substr(0, segment.dataStart));
    start.records = records;
    start.selected = &selection.fields;
    start.tinTypeIndex = selection.tinTypeIndex;
    start.fields = &FFieldList;
    watchedPositions_.clear();
    for (const char code : selection.codes) watchedPositions_.push_back(recordObserver_->Watches(code));
    conversionStart_ = start;
    recordObserver_->BeginConversion(start);
}

void VerificationRun::NotifyValue(std::size_t record, std::size_t position, std::size_t field,
                                  char code, std::string_view line, std::string_view value,
                                  const ConversionOutcome& outcome) {
    recordObserver_->Value(MakeValueEvent(record, position, field, code, line, value,
                                          outcome.accepted, FOutputRecord[field],
                                          outcome.errorPhrase, outcome.tinType));
}

// Keeps the TIN-type column as it stands before a write-back may replace it.
void VerificationRun::NoteTinTypeBefore() {
    if (FTinTypeFieldIndex == -1) return;
    tinTypeBefore_.assign(FOutputRecord[FTinTypeFieldIndex]);
}

void VerificationRun::NotifyRecordEnd(std::size_t record, bool accepted, bool wroteTinType) {
    RecordEnd end;
    end.record = record;
    end.accepted = accepted;
    end.output = &FOutputRecord;
    if (FTinTypeFieldIndex != -1) {
        if (!wroteTinType) NoteTinTypeBefore();
        end.tinTypeBefore = tinTypeBefore_;
        end.tinTypeAfter = FOutputRecord[FTinTypeFieldIndex];
    }
    recordObserver_->EndRecord(end);
}

// The records in chunks on a pool of threads; the outcome is that of the loop above: the
// same lines, the first rejected value in extract order, the record it was found in.
// One observer part per chunk slot; none when there is no observer or it cannot be split.
std::vector<std::unique_ptr<IRecordObserver>> VerificationRun::ObserverParts(
    unsigned threads) const {
    std::vector<std::unique_ptr<IRecordObserver>> parts;
    if (!recordObserver_ || threads < 2) return parts;
    for (std::size_t i = 0; i < ChunkSlots(threads); ++i) {
        std::unique_ptr<IRecordObserver> part = recordObserver_->NewPart();
        if (!part) return {};
        part->BeginConversion(conversionStart_);
        parts.push_back(std::move(part));
    }
    return parts;
}

void VerificationRun::ConvertOnThreads(const Selection& selection, std::size_t records,
                                       unsigned threads, std::size_t chunkRecords,
                                       std::vector<std::unique_ptr<IRecordObserver>> parts) {
    ParallelConversion work;
    if (!parts.empty()) {
        work.collectAll = true;
        for (const auto& part : parts) work.observers.push_back(part.get());
        work.watched = &watchedPositions_;
        work.afterChunk = [this, &parts](std::size_t slot) { recordObserver_->Absorb(*parts[slot]); };
    }
    work.plan = &selection;
    work.context = &FValueContext;
    work.data = FExtractLines.Text();
    work.records = records;
    work.chunkRecords = chunkRecords;
    work.threads = threads;
    work.buildLines = FOutputLines.HowKept() != OutputLines::Keeping::CountOnly;
    work.consume = [this](std::string_view lines, std::size_t count) {
        FOutputLines.AppendLines(lines, count);
    };
    work.progress = [this, records](std::size_t done) {
        return feedback_->ReportProgress(done, records);
    };
    ParallelOutcome outcome = ConvertInParallel(work);
    if (outcome.stopped) throw SilentAbort();
    rejectedValues_ = outcome.rejectedValues;
    FOutputRecord = std::move(outcome.lastRecord);
    SetTinTypeFieldIndex(selection.tinTypeIndex);
    if (outcome.rejected) {
        const RejectedValue& rejected = *outcome.rejected;
        ReportValueError(selection, rejected.record, rejected.position, rejected.phrase,
                         rejected.line);
    }
    if (!feedback_->ReportProgress(records, records)) throw SilentAbort();
    if (rejectedValues_ > 0) throw SilentAbort();
}

void VerificationRun::ReportValueError(const Selection& selection, std::size_t record,
                                        std::size_t position, std::string_view phrase,
                                        std::string_view line) {
    ValueError error;
    error.record = record;
    error.field = position + 1;
    error.caption = FFieldList.FieldItemCaption(static_cast<int>(selection.fields[position]));
    error.phrase = phrase;
    error.line = line;
    if (!valueErrorSink_ && !recordObserver_) throw Failure(ValueErrorMessage(FExtractFile, error));
    ++rejectedValues_;
    if (valueErrorSink_) valueErrorSink_(error);
}

void VerificationRun::SaveImportFile(IVerificationFeedback& feedback) {
    feedback.EnterStep(IVerificationFeedback::Step::Saving);
    const ImportTarget target = ImportTargetFor(FExtractFile);
    // The import file holds the extract's data: it is no more readable than the extract.
    if (FOutputLines.HowKept() == OutputLines::Keeping::InMemory) {
        FailIfExtractChanged();
        files_.ReplaceFileLike(target.fullName, FOutputLines.Bytes(), FExtractFile);
    } else {
        FOutputLines.CommitFile([this] { FailIfExtractChanged(); });
    }
    store_.SetTextDirectory(target.folder);
    feedback.ShowImportInstructions(std::string(kImportInstructionsCaption),
                                     BuildImportInstructions(target, FFormName));
}

}  // namespace ql
