#pragma once
// Verification of a data extract and its conversion into import lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ExtractLines.h"
#include "Ports.h"
#include "values/FieldTypes.h"

namespace ql {

// The import file's content: one comma-text line per recipient record, each
// followed by CR LF, held in one buffer.
class OutputLines {
public:
    void Clear() { bytes_.clear(); count_ = 0; }
    void Append(std::string_view line);
    std::size_t Count() const { return count_; }
    const std::string& Bytes() const { return bytes_; }
    std::string& MutableBytes() { return bytes_; }  // append a line, then call Counted()
    void Counted() { ++count_; }

private:
    std::string bytes_;
    std::size_t count_ = 0;
};

class TExtractVerifier {
public:
    TExtractVerifier(IFormFieldList& fieldList, IFileSystem& files, ITextDirectoryStore& store,
                     IVerificationFeedback& feedback);

    void SetValueContext(const ValueContext& context) { context_ = context; }
    const ValueContext& GetValueContext() const { return context_; }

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
    IFormFieldList& fieldList_;
    IFileSystem& files_;
    ITextDirectoryStore& store_;
    IVerificationFeedback& feedback_;
    ValueContext context_;
};

}  // namespace ql
