#pragma once
// Verification of a data extract and its conversion into import lines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ExtractLines.h"
#include "Ports.h"
#include "values/FieldTypes.h"

namespace ql {

// The import file's content: one comma-text line per recipient record, each
// followed by CR LF, held in one buffer.
class OutputLines {
public:
    void Clear() {
        bytes_.clear();
        count_ = 0;
    }
    void Append(std::string_view line);
    std::size_t Count() const { return count_; }
    const std::string& Bytes() const { return bytes_; }
    std::string& MutableBytes() { return bytes_; }  // append a line, then call Counted()
    void Counted() { ++count_; }

private:
    std::string bytes_;
    std::size_t count_ = 0;
};

// A value that the rule of its field's type code rejected.
struct ValueError {
    std::size_t record = 0;   // recipient record, counted from 1
    std::size_t field = 0;    // position within the record, counted from 1
    std::string caption;      // caption of the value's field
    std::string_view phrase;  // the type code's error phrase, ending in a blank
    std::string_view line;    // the data line exactly as read
};

// "Record # 1, Field # 3"
std::string ValueErrorPosition(const ValueError& error);
// "Destination field \"<caption>\" maps <phrase>\"<line>\""
std::string ValueErrorDescription(const ValueError& error);
// The complete message: "EXTRACT = <file>", an empty line, then the two lines above.
std::string ValueErrorMessage(std::string_view extractFile, const ValueError& error);

class TExtractVerifier {
public:
    // Receives every rejected value, in extract order; the view members are valid
    // only during the call.
    using ValueErrorSink = std::function<void(const ValueError&)>;

    TExtractVerifier(IFormFieldList& fieldList, IFileSystem& files, ITextDirectoryStore& store,
                     IVerificationFeedback& feedback);

    void SetValueContext(const ValueContext& context) { context_ = context; }
    const ValueContext& GetValueContext() const { return context_; }

    // Without a sink the first rejected value fails the run with its message. With
    // one, every rejected value goes to the sink, conversion goes on, records holding
    // a rejected value are left out of FOutputLines, and VerifyDataSegment ends with
    // SilentAbort when any value was rejected.
    void SetValueErrorSink(ValueErrorSink sink) { valueErrorSink_ = std::move(sink); }

    void SetExtractFile(const std::string& fileSpec) { FExtractFile = fileSpec; }
    // Empties FExtractLines and loads the extract file FExtractFile into it.
    void LoadExtractFile();

    void CheckFormSegment();
    void CheckKeySegment();
    // Throws SilentAbort when the feedback asks the run to stop.
    void VerifyDataSegment();
    void ResetOutputRecord();
    // Writes the import file, records its folder and shows the instructions.
    void SaveImportFile();

    void SetFormName(const std::string& name) { FFormName = name; }
    void SetKeyBits(const std::string& bits) { FKeyBits = bits; }
    void SetTinTypeFieldIndex(std::int32_t index) { FTinTypeFieldIndex = index; }

    // The verification state.
    std::string FExtractFile;
    ExtractLines FExtractLines;
    std::string FFormName;
    std::string FKeyBits;
    std::vector<std::string> FOutputRecord;
    OutputLines FOutputLines;
    std::int32_t FTinTypeFieldIndex = -1;

private:
    struct DataSegment;
    struct Selection;

    [[noreturn]] void Reject(std::string_view reason) const;
    DataSegment FindDataSegment() const;
    Selection SelectedFields() const;
    void ReserveOutput(const Selection& selection, std::size_t records);
    void ConvertRecords(const Selection& selection, std::size_t records);
    bool ConvertRecord(const Selection& selection, std::size_t record, LineCursor& lines);
    void ReportValueError(const Selection& selection, std::size_t record, std::size_t position,
                          std::string_view phrase, std::string_view line);

    IFormFieldList& fieldList_;
    IFileSystem& files_;
    ITextDirectoryStore& store_;
    IVerificationFeedback& feedback_;
    ValueContext context_;
    ValueErrorSink valueErrorSink_;
    std::size_t rejectedValues_ = 0;
};

}  // namespace ql
