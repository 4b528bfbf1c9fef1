#pragma once
// A verification run: the form and field choice it works on, the state of the last
// run, and the order of its steps (load, FORM, KEY, data, save), written once here.
// The window and the console tool each drive one; neither changes its state directly.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommaText.h"
#include "ExtractLines.h"
#include "Failure.h"
#include "FieldListModel.h"
#include "Ports.h"
#include "RecordConverter.h"
#include "RecordObserver.h"
#include "values/FieldTypes.h"

namespace ql {

// The import file's content: one comma-text line per recipient record, each followed by
// CR LF. The lines go, as they are made, through a bounded buffer into a pending file that
// becomes the import file when it is saved; where no pending file could be made they are
// kept in memory; a run that saves nothing only counts them.
class OutputLines {
public:
    // What is buffered before it is written to the pending file.
    static constexpr std::size_t kStreamBufferBytes = std::size_t{4} << 20;
    // Lines appended at once from this size on are written without being buffered.
    static constexpr std::size_t kDirectWriteBytes = std::size_t{1} << 20;

    enum class Keeping { InMemory, Streamed, CountOnly };

    // Empties the lines and drops a pending file; the next lines are kept in memory.
    void Clear();
    // Lines from now on go into `file` (in memory when it is null).
    void StreamTo(std::unique_ptr<IPendingFile> file);
    // Lines from now on are counted and dropped.
    void CountOnly();
    // Appends the comma text of the converter's output record and its line end.
    void AppendRecord(const RecordConverter& converter);
    // Appends `count` lines already in comma text, each ended by CR LF.
    void AppendLines(std::string_view lines, std::size_t count);
    // Drops a pending file and what is buffered for it; the count stays.
    void Discard();
    // Writes what is buffered into the pending file and puts it in place, with `check` run
    // just before (IPendingFile::CommitAfter).
    void CommitFile(const std::function<void()>& check);

    std::size_t Count() const { return count_; }
    Keeping HowKept() const { return keeping_; }
    // The lines kept in memory (InMemory only).
    std::string_view Bytes() const { return lines_.View(); }

private:
    void Flush();
    void WriteOut(std::string_view bytes);
    CommaLines lines_;
    std::size_t count_ = 0;
    Keeping keeping_ = Keeping::InMemory;
    std::unique_ptr<IPendingFile> file_;
    bool writeFailed_ = false;
    std::string writeFailure_;  // which file and why, once a write failed
};

// How a run keeps its output lines.
enum class OutputPlan {
    Save,      // into a pending import file (in memory where none can be made)
    InMemory,  // in memory
    Discard,   // only counted: nothing will be saved
};

// A value that the rule of its field's type code rejected.
struct ValueError {
    std::size_t record = 0;    // recipient record, counted from 1
    std::size_t position = 0;  // position within the record, counted from 1
    std::string caption;       // caption of the value's field
    std::string_view phrase;   // the type code's error phrase, ending in a blank
    std::string_view line;     // the data line exactly as read
};

// "Record # 1, Field # 3"
std::string ValueErrorPosition(const ValueError& error);
// "Destination field \"<caption>\" maps <phrase>\"<line>\"", a line longer than
// kShownValueLimit bytes quoted by its head and a note of the bytes left out.
std::string ValueErrorDescription(const ValueError& error);
// The complete message: "EXTRACT = <file>", an empty line, then the two lines above.
std::string ValueErrorMessage(std::string_view extractFile, const ValueError& error);

class VerificationRun {
public:
    // Receives every rejected value, in extract order; the view members are valid
    // only during the call.
    using ValueErrorSink = std::function<void(const ValueError&)>;

    VerificationRun(IFileSystem& files, ITextDirectoryStore& store);

    // ---- the user's choice of form and fields, between runs

    // Sets the form selector's text and reloads the field list for the form it names.
    void ChooseForm(const std::string& selectorText);
    void SetFieldChecked(int index, bool checked);
    const FieldListModel& FieldList() const { return FFieldList; }

    // ---- a whole run

    // Without a sink the first rejected value fails the run with its message. With
    // one, every rejected value goes to the sink, conversion goes on, records holding
    // a rejected value are left out of the output, and VerifyDataSegment ends with
    // SilentAbort when any value was rejected.
    void SetValueErrorSink(ValueErrorSink sink) { valueErrorSink_ = std::move(sink); }
    // Tells the observer about every value and record as they are converted; nullptr
    // for none. The observer must outlive the runs it watches. As with a sink, every
    // record is converted, records holding a rejected value are left out of the output,
    // and VerifyDataSegment ends with SilentAbort when any value was rejected.
    void SetRecordObserver(IRecordObserver* observer) { recordObserver_ = observer; }

    // Threads that convert the records (0: one per core) and records per chunk (0: by
    // the number of fields); one thread converts them one after the other.
    void SetConversionThreads(unsigned threads, std::size_t chunkRecords = 0) {
        conversionThreads_ = threads;
        chunkRecords_ = chunkRecords;
    }

    // Loads the extract and runs the three checks and the conversion, with the value
    // context given: settings that change during the run apply from the next one.
    // Failures are thrown with their messages; SilentAbort when the feedback stopped it.
    void Verify(const std::string& extractFile, const ValueContext& context,
                IVerificationFeedback& feedback, OutputPlan plan = OutputPlan::Save);
    // Drops the output's pending import file, as when the user chose not to save.
    void DiscardPendingOutput() { FOutputLines.Discard(); }
    // Writes the import file, records its folder and shows the instructions.
    void SaveImportFile(IVerificationFeedback& feedback);
    // Lets go of the extract once nothing more is read of it (the output and the report
    // hold what they need), behind the caller where the system can: for one that waits
    // on the disk next. Its lines are emptied, and a save after it still fails when the
    // file changed since it was read.
    void ReleaseExtract();

    // ---- the steps of a run, in their order (Verify calls them)

    void SetExtractFile(const std::string& fileSpec) { FExtractFile = fileSpec; }
    // Empties FExtractLines and loads the extract file FExtractFile into it.
    void LoadExtractFile();
    void CheckFormSegment();
    void CheckKeySegment();
    // Throws SilentAbort when the feedback asks the run to stop.
    void VerifyDataSegment();
    void ResetOutputRecord();

    // ---- the state of the last run

    const std::string& ExtractFile() const { return FExtractFile; }
    const ExtractLines& Lines() const { return FExtractLines; }
    const std::string& FormName() const { return FFormName; }
    const std::string& KeyBits() const { return FKeyBits; }
    const std::vector<std::string>& OutputRecord() const { return FOutputRecord; }
    const OutputLines& Output() const { return FOutputLines; }
    std::int32_t TinTypeFieldIndex() const { return FTinTypeFieldIndex; }
    const ValueContext& Context() const { return FValueContext; }

private:
    struct DataSegment;
    struct Selection;
    class RunObserver;

    void SetFormName(const std::string& name) { FFormName = name; }
    void SetKeyBits(const std::string& bits) { FKeyBits = bits; }
    void SetTinTypeFieldIndex(std::int32_t index) { FTinTypeFieldIndex = index; }

    [[noreturn]] void Reject(SegmentRule rule, std::string_view reason) const;
    // Fails the run when the extract changed since it was loaded.
    void FailIfExtractChanged() const;
    DataSegment FindDataSegment() const;
    Selection SelectedFields() const;
    std::size_t CountDataLines(std::string_view data, std::size_t fields,
                               std::vector<std::size_t>& cuts) const;
    void PrepareOutput();
    void BeginObserving(IRecordObserver& observer, const DataSegment& segment, Selection& selection,
                        std::size_t records);
    void ConvertRecords(const Selection& selection, std::size_t records,
                        const std::vector<std::size_t>& cuts, IRecordObserver* observer);
    void ConvertAll(const Selection& selection, std::size_t records,
                    const std::vector<std::size_t>& cuts, IRecordObserver* observer);
    unsigned ConversionThreads() const;
    std::size_t ChunkRecords(std::size_t fields) const;
    std::vector<std::unique_ptr<IRecordObserver>> ObserverParts(const IRecordObserver& observer,
                                                                unsigned threads) const;
    [[noreturn]] void FailOnValue(const RejectedValue& rejected) const;

    IFileSystem& files_;
    ITextDirectoryStore& store_;
    IVerificationFeedback* feedback_;
    OutputPlan outputPlan_ = OutputPlan::InMemory;
    ValueErrorSink valueErrorSink_;
    std::size_t rejectedValues_ = 0;
    IRecordObserver* recordObserver_ = nullptr;
    ConversionStart conversionStart_;  // what the observer was told at the start
    unsigned conversionThreads_ = 0;
    std::size_t chunkRecords_ = 0;

    FieldListModel FFieldList;
    ValueContext FValueContext;
    std::string FExtractFile;
    ExtractLines FExtractLines;
    FileContent extractContent_;  // what FExtractLines reads, to tell whether it changed
    std::string FFormName;
    std::string FKeyBits;
    std::vector<std::string> FOutputRecord;
    OutputLines FOutputLines;
    std::int32_t FTinTypeFieldIndex = -1;
};

// Watches a run's records for as long as it lives.
class RecordObserverScope {
public:
    RecordObserverScope(VerificationRun& run, IRecordObserver& observer) : run_(run) {
        run_.SetRecordObserver(&observer);
    }
    ~RecordObserverScope() { run_.SetRecordObserver(nullptr); }
    RecordObserverScope(const RecordObserverScope&) = delete;
    RecordObserverScope& operator=(const RecordObserverScope&) = delete;

private:
    VerificationRun& run_;
};

}  // namespace ql
