#include "extract/VerificationRun.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "catalogue/uSchema.h"
#include "extract/ChunkedConversion.h"
#include "extract/CommaText.h"
#include "extract/DisplayBytes.h"
#include "extract/Failure.h"
#include "extract/ImportFile.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

constexpr std::string_view kBeginDataMarker = "{BEGIN DATA}";
constexpr std::string_view kEndDataMarker = "{END DATA}";
// Records converted between two progress reports.
constexpr std::size_t kProgressInterval = 4096;
// Data lines a chunk of records holds, near enough, when converted on several threads.
constexpr std::size_t kChunkLines = 1 << 18;

// The whole line equals the marker, ASCII letter case ignored.
bool IsMarkerLine(std::string_view line, std::string_view marker) {
    if (line.size() != marker.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (UpperCaseAscii(line[i]) != marker[i]) return false;
    }
    return true;
}

bool IsLineEnd(char ch) {
    return ch == '\r' || ch == '\n';
}

// Offset of the first line that equals the marker among those after `from` (a line start)
// that begin in [begin, end).
std::optional<std::size_t> FindMarkerLineIn(std::string_view text, std::size_t from,
                                            std::size_t begin, std::size_t end,
                                            std::string_view marker, const LineIndex& index) {
    std::size_t at = begin;
    while (at < end) {
        const std::size_t hit = FindBrace(text, at, end, index);
        if (hit == end) return std::nullopt;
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

// Offset of the first line at or after `from` (a line start) that equals the marker; a long
// text is searched in `threads` parts at once, the first part's find winning.
std::optional<std::size_t> FindMarkerLine(std::string_view text, std::size_t from,
                                          std::string_view marker, unsigned threads,
                                          const LineIndex& index) {
    const std::size_t size = text.size() - from;
    const unsigned parts = size < kPartedScanBytes ? 1 : std::max(1u, threads);
    std::vector<std::optional<std::size_t>> finds(parts);
    RunInParts(parts, [&](unsigned part) {
        const std::size_t begin = from + size / parts * part;
        const std::size_t end = part + 1 == parts ? text.size() : from + size / parts * (part + 1);
        finds[part] = FindMarkerLineIn(text, from, begin, end, marker, index);
    });
    for (const std::optional<std::size_t>& found : finds) {
        if (found) return found;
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
    lines_.Clear();
    count_ = 0;
    keeping_ = Keeping::InMemory;
    file_.reset();
    writeFailed_ = false;
    writeFailure_.clear();
}

void OutputLines::StreamTo(std::unique_ptr<IPendingFile> file) {
    file_ = std::move(file);
    keeping_ = file_ ? Keeping::Streamed : Keeping::InMemory;
    if (file_) lines_.Reserve(kStreamBufferBytes + kStreamBufferBytes / 4);
}

void OutputLines::AppendLines(std::string_view lines, std::size_t count) {
    count_ += count;
    if (keeping_ == Keeping::CountOnly) return;
    if (keeping_ == Keeping::Streamed && lines.size() >= kDirectWriteBytes) {
        // Large enough to go to the file as they are, after what is buffered: one copy
        // fewer.
        Flush();
        WriteOut(lines);
        return;
    }
    lines_.AppendBytes(lines);
    if (keeping_ == Keeping::Streamed && lines_.Size() >= kStreamBufferBytes) Flush();
}

void OutputLines::CountOnly() {
    file_.reset();
    keeping_ = Keeping::CountOnly;
}

void OutputLines::AppendRecord(const RecordConverter& converter) {
    ++count_;
    if (keeping_ == Keeping::CountOnly) return;
    if (converter.HoldsLongValues() && keeping_ == Keeping::Streamed) {
        // A long value goes from the extract to the file as it lies, after what is buffered.
        Flush();
        converter.WriteLine([this](std::string_view piece) { WriteOut(piece); });
        return;
    }
    converter.AppendLine(lines_);
    if (keeping_ == Keeping::Streamed && lines_.Size() >= kStreamBufferBytes) Flush();
}

// A write the system refused is remembered and reported when the file is saved, as
// when the whole content was written at once; the lines after it are only counted.
void OutputLines::Flush() {
    WriteOut(Bytes());
    // Room that an outsized record took is given back: the buffer stays bounded.
    lines_.Clear(2 * kStreamBufferBytes);
    lines_.Reserve(kStreamBufferBytes + kStreamBufferBytes / 4);
}

void OutputLines::WriteOut(std::string_view bytes) {
    if (file_ && !writeFailed_ && !bytes.empty() && !file_->Write(bytes)) {
        writeFailed_ = true;
        writeFailure_ = file_->WriteFailureDetail();
    }
    if (writeFailed_) file_.reset();
}

void OutputLines::Discard() {
    if (keeping_ != Keeping::Streamed) return;
    file_.reset();
    lines_.Release();
    keeping_ = Keeping::CountOnly;
}

void OutputLines::CommitFile(const std::function<void()>& check) {
    Flush();
    if (writeFailed_) throw Failure("Stream write error", writeFailure_);
    if (!file_) throw Failure("Stream write error");
    const std::unique_ptr<IPendingFile> file = std::move(file_);
    file->CommitAfter(check);
}

std::string ValueErrorPosition(const ValueError& error) {
    return "Record # " + Decimal(error.record) + ", Field # " + Decimal(error.position);
}

std::string ValueErrorDescription(const ValueError& error) {
    std::string text = "Destination field \"" + error.caption + "\" maps ";
    text += error.phrase;
    text += '"';
    text += ShortText(error.line);  // a huge value is quoted by its head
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
struct VerificationRun::Selection : ConversionPlan {};

namespace {

// Hands every rejected value to the run's sink, in extract order: directly, or through
// parts that keep their chunk's rejected values until the run absorbs them.
class ValueErrorCollector final : public IRecordObserver {
public:
    explicit ValueErrorCollector(const VerificationRun::ValueErrorSink* sink) : sink_(sink) {}

    bool Watches(char /*code*/) const override { return false; }
    void BeginConversion(const ConversionStart& start) override { fields_ = start.fields; }
    void Value(const ValueEvent& event) override {
        if (event.accepted) return;
        ValueError error;
        error.record = event.record;
        error.position = event.position;
        error.caption = fields_->FieldItemCaption(static_cast<int>(event.index));
        error.phrase = event.errorPhrase;
        error.line = event.line;
        if (sink_) {
            (*sink_)(error);
        } else {
            errors_.push_back(std::move(error));
        }
    }
    void EndRecord(const RecordEnd& /*end*/) override {}
    std::unique_ptr<IRecordObserver> NewPart() const override {
        return std::make_unique<ValueErrorCollector>(nullptr);
    }
    void Absorb(IRecordObserver& part) override {
        auto& errors = static_cast<ValueErrorCollector&>(part).errors_;
        for (const ValueError& error : errors) (*sink_)(error);
        errors.clear();
    }

private:
    const VerificationRun::ValueErrorSink* sink_;  // nullptr in a part
    const FieldListModel* fields_ = nullptr;
    std::vector<ValueError> errors_;  // a part's, views into the extract
};

// Two observers watching one run; the second is told only rejected values and records.
class ObserverPair final : public IRecordObserver {
public:
    ObserverPair(IRecordObserver& first, IRecordObserver& second)
        : first_(&first), second_(&second) {}
    ObserverPair(std::unique_ptr<IRecordObserver> first, std::unique_ptr<IRecordObserver> second)
        : first_(first.get()),
          second_(second.get()),
          ownedFirst_(std::move(first)),
          ownedSecond_(std::move(second)) {}

    bool Watches(char code) const override { return first_->Watches(code); }
    bool TakesPlainAmounts() const override { return first_->TakesPlainAmounts(); }
    void BeginConversion(const ConversionStart& start) override {
        first_->BeginConversion(start);
        second_->BeginConversion(start);
    }
    void Value(const ValueEvent& event) override {
        first_->Value(event);
        if (!event.accepted) second_->Value(event);
    }
    void EndRecord(const RecordEnd& end) override {
        first_->EndRecord(end);
        second_->EndRecord(end);
    }
    std::unique_ptr<IRecordObserver> NewPart() const override {
        std::unique_ptr<IRecordObserver> first = first_->NewPart();
        std::unique_ptr<IRecordObserver> second = second_->NewPart();
        if (!first || !second) return nullptr;
        return std::make_unique<ObserverPair>(std::move(first), std::move(second));
    }
    void Absorb(IRecordObserver& part) override {
        auto& pair = static_cast<ObserverPair&>(part);
        first_->Absorb(*pair.first_);
        second_->Absorb(*pair.second_);
    }

private:
    IRecordObserver* first_;
    IRecordObserver* second_;
    std::unique_ptr<IRecordObserver> ownedFirst_;
    std::unique_ptr<IRecordObserver> ownedSecond_;
};

}  // namespace

// What watches a run's conversion: its record observer, its value-error sink, both or
// neither.
class VerificationRun::RunObserver {
public:
    RunObserver(IRecordObserver* observer, const ValueErrorSink& sink)
        : collector_(sink ? &sink : nullptr), observer_(observer) {
        if (!sink) return;
        if (observer_) {
            pair_.emplace(*observer_, collector_);
            observer_ = &*pair_;
        } else {
            observer_ = &collector_;
        }
    }
    IRecordObserver* Get() const { return observer_; }

private:
    ValueErrorCollector collector_;
    std::optional<ObserverPair> pair_;
    IRecordObserver* observer_;
};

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

void VerificationRun::Reject(SegmentRule rule, std::string_view reason) const {
    std::string message(reason);
    message += "\r\n\r\nEXTRACT = ";
    message += FExtractFile;
    throw SegmentFailure(rule, message);
}

void VerificationRun::LoadExtractFile() {
    FExtractLines.Clear();
    extractContent_ = files_.ReadFile(FExtractFile);
    FExtractLines.Assign(extractContent_, ConversionThreads());
}

void VerificationRun::ReleaseExtract() {
    FExtractLines.Clear();
    extractContent_.ReleaseBytesBehind();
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
    const std::string upper = line ? UpperCaseAscii(*line) : std::string();
    if (TakeLeft(upper, 5) != "FORM ") Reject(SegmentRule::F1, "FORM segment not found.");
    const std::string trimmed = TrimBlanks(upper);
    const std::string name = trimmed.size() > 5 ? trimmed.substr(5) : std::string();
    bool known = false;
    for (const std::string_view formName : FormNames) known = known || formName == name;
    if (!known) Reject(SegmentRule::F2, "FORM " + name + " not found.");

    SetFormName(name);
    ChooseForm(FFormName);
}

void VerificationRun::CheckKeySegment() {
    const std::optional<std::string_view> line = FExtractLines.Line(1);
    const std::string upper = line ? UpperCaseAscii(*line) : std::string();
    if (TakeLeft(upper, 4) != "KEY ") Reject(SegmentRule::K1, "KEY segment not found.");
    const std::string key = TrimBlanks(upper);
    if (key.size() < 7) Reject(SegmentRule::K2, "Bad KEY segment.");
    const std::optional<std::int32_t> count = ParseInteger(std::string_view(key).substr(4, 3));
    const std::string bits = key.substr(7);
    if (!count || *count < 0 || static_cast<std::size_t>(*count) != bits.size()) {
        Reject(SegmentRule::K3, "KEY segment checksum error.");
    }
    if (bits.size() != static_cast<std::size_t>(FFieldList.FieldItemCount())) {
        Reject(SegmentRule::K4,
               FFormName + " (" + DecimalText(kReportingYear) + ") checksum error in KEY segment.");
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
        FindMarkerLine(FExtractLines.Text(), segment.dataStart, kEndDataMarker, ConversionThreads(),
                       FExtractLines.Index());
    segment.hasEnd = end.has_value();
    segment.dataEnd = end.value_or(0);
    return segment;
}

// The data segment's lines, counted from the extract's index where it has one; on several
// threads every chunk's end is marked too.
std::size_t VerificationRun::CountDataLines(std::string_view data, std::size_t fields,
                                            std::vector<std::size_t>& cuts) const {
    const bool marked = ConversionThreads() > 1;
    const std::size_t every = marked ? ChunkRecords(fields) * fields : std::numeric_limits<std::size_t>::max();
    if (!FExtractLines.Index().ends.empty()) {
        return CountLines(data, every, cuts, FExtractLines.Index());
    }
    return marked ? CountLines(data, every, cuts, ConversionThreads()) : CountLines(data);
}

VerificationRun::Selection VerificationRun::SelectedFields() const {
    Selection selection;
    selection.defaults.reserve(FKeyBits.size());
    for (std::size_t i = 0; i < FKeyBits.size(); ++i) {
        const char code = FFieldList.FieldItemTypeCode(static_cast<int>(i));
        selection.defaults.push_back(FieldTypeDefault(code));
        if (IsTinTypeCode(code)) selection.tinTypeIndex = static_cast<std::int32_t>(i);
        if (FKeyBits[i] == '1') {
            selection.fields.push_back(PlanField(i, code));
        }
    }
    selection.layout = LayoutOf(selection);
    return selection;
}

void VerificationRun::VerifyDataSegment() {
    const DataSegment segment = FindDataSegment();
    if (!segment.hasBegin) Reject(SegmentRule::D1, "{BEGIN DATA} not found.");
    if (!segment.hasEnd) Reject(SegmentRule::D2, "{END DATA} not found.");
    if (segment.endBeforeBegin) Reject(SegmentRule::D3, "{END DATA} precedes {BEGIN DATA}.");

    Selection selection = SelectedFields();
    const std::size_t r = selection.fields.size();
    if (r == 0) Reject(SegmentRule::D4, "No fields selected?");
    const std::string_view data =
        FExtractLines.Text().substr(segment.dataStart, segment.dataEnd - segment.dataStart);
    // The lines are counted for rule D5; the count marks where the chunks of a pool of
    // threads will be cut on the way.
    std::vector<std::size_t> cuts;
    const std::size_t n = CountDataLines(data, r, cuts);
    if (n % r != 0) {
        Reject(SegmentRule::D5,
               "Field allocation error.\r\n\r\nTotal fields required per record = " + Decimal(r) +
                   "\r\n\r\nis not an integral factor of\r\n\r\nTotal fields recorded in this "
                   "extract = " +
                   Decimal(n));
    }

    RunObserver observer(recordObserver_, valueErrorSink_);
    if (observer.Get()) BeginObserving(*observer.Get(), segment, selection, n / r);
    FExtractLines.RestrictTo(data);
    FOutputLines.Clear();
    ConvertRecords(selection, n / r, cuts, observer.Get());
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

void VerificationRun::ConvertRecords(const Selection& selection, std::size_t records,
                                     const std::vector<std::size_t>& cuts,
                                     IRecordObserver* observer) {
    feedback_->EnterStep(IVerificationFeedback::Step::Converting);
    PrepareOutput();
    try {
        ConvertAll(selection, records, cuts, observer);
    } catch (...) {
        FOutputLines.Discard();
        throw;
    }
}

// The observer is told where the data begins, and which fields' accepted values it
// watches is planned once.
void VerificationRun::BeginObserving(IRecordObserver& observer, const DataSegment& segment,
                                     Selection& selection, std::size_t records) {
    for (PlannedField& field : selection.fields) {
        field.watched = observer.Watches(field.code);
        field.plainAmountsAtEnd = field.watched && observer.TakesPlainAmounts() &&
                                  (field.code == 'c' || field.code == 'C');
    }
    ConversionStart start;
    start.beginDataLine = CountLines(FExtractLines.Text().substr(0, segment.dataStart));
    start.records = records;
    start.plan = &selection.fields;
    start.tinTypeIndex = selection.tinTypeIndex;
    start.fields = &FFieldList;
    conversionStart_ = start;
    observer.BeginConversion(start);
}

// The records in chunks, on the calling thread or on a pool of threads; the outcome is
// the same: the same lines, the first rejected value in extract order, the record it was
// found in, every rejected value told to the observer in order.
void VerificationRun::ConvertAll(const Selection& selection, std::size_t records,
                                 const std::vector<std::size_t>& cuts, IRecordObserver* observer) {
    rejectedValues_ = 0;
    const unsigned threads = ConversionThreads();
    const std::size_t chunkRecords = ChunkRecords(selection.fields.size());
    ChunkedConversion work;
    work.plan = &selection;
    work.context = &FValueContext;
    work.data = FExtractLines.Text();
    work.records = records;
    work.buildLines = FOutputLines.HowKept() != OutputLines::Keeping::CountOnly;
    work.outputUnused = !work.buildLines;
    work.consume = [this](std::string_view lines, std::size_t count) {
        FOutputLines.AppendLines(lines, count);
    };
    work.progress = [this, records](std::size_t done) {
        return feedback_->ReportProgress(done, records);
    };
    // An observer that can be split watches the chunks of a pool in parts.
    std::vector<std::unique_ptr<IRecordObserver>> parts;
    if (observer && threads > 1) parts = ObserverParts(*observer, threads);
    const bool splits = !observer || !parts.empty();
    if (threads > 1 && splits && records >= 2 * chunkRecords) {
        work.threads = threads;
        work.chunkRecords = chunkRecords;
        work.cuts = &cuts;
        for (const auto& part : parts) work.observers.push_back(part.get());
        if (observer) {
            work.afterChunk = [observer, &parts](std::size_t slot) {
                observer->Absorb(*parts[slot]);
            };
        }
    } else {
        // One chunk between two progress reports, its records written as they are made.
        work.chunkRecords = kProgressInterval;
        work.write = [this](const RecordConverter& converter) {
            FOutputLines.AppendRecord(converter);
        };
        if (observer) work.observers.push_back(observer);
    }
    ChunkedOutcome outcome = ConvertInChunks(work);
    if (outcome.stopped) throw SilentAbort();
    rejectedValues_ = outcome.rejectedValues;
    if (outcome.lastRecord.empty()) {
        ResetOutputRecord();
    } else {
        FOutputRecord = std::move(outcome.lastRecord);
    }
    SetTinTypeFieldIndex(selection.tinTypeIndex);
    if (outcome.rejected) FailOnValue(*outcome.rejected);
    if (!feedback_->ReportProgress(records, records)) throw SilentAbort();
    if (rejectedValues_ > 0) throw SilentAbort();
}

unsigned VerificationRun::ConversionThreads() const {
    return conversionThreads_ != 0 ? conversionThreads_
                                   : std::max(1u, std::thread::hardware_concurrency());
}

// Records per chunk on a pool of threads, for records of `fields` values.
std::size_t VerificationRun::ChunkRecords(std::size_t fields) const {
    return chunkRecords_ != 0 ? chunkRecords_
                              : std::clamp<std::size_t>(kChunkLines / fields, 64, 8192);
}

// One observer part per chunk slot; none when the observer cannot be split.
std::vector<std::unique_ptr<IRecordObserver>> VerificationRun::ObserverParts(
    const IRecordObserver& observer, unsigned threads) const {
    std::vector<std::unique_ptr<IRecordObserver>> parts;
    for (std::size_t i = 0; i < ChunkSlots(threads); ++i) {
        std::unique_ptr<IRecordObserver> part = observer.NewPart();
        if (!part) return {};
        part->BeginConversion(conversionStart_);
        parts.push_back(std::move(part));
    }
    return parts;
}

void VerificationRun::FailOnValue(const RejectedValue& rejected) const {
    ValueError error;
    error.record = rejected.record;
    error.position = rejected.position;
    error.caption = FFieldList.FieldItemCaption(static_cast<int>(rejected.index));
    error.phrase = rejected.phrase;
    error.line = rejected.line;
    throw Failure(ValueErrorMessage(FExtractFile, error));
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
