// Feeds arbitrary bytes as a data extract through loading, the three checks, the
// conversion and the save, all in memory.

#include <cstddef>
#include <cstdint>
#include <string>

#include "extract/ExtractVerifier.h"
#include "extract/Failure.h"
#include "extract/FieldListModel.h"

namespace {

class MemoryFiles : public ql::IFileSystem {
public:
    std::string content;
    std::string written;
    std::string ReadWholeFile(const std::string&) override { return content; }
    bool IsExistingFile(const std::string&) override { return true; }
    void ReplaceFile(const std::string&, std::string_view bytes) override { written = bytes; }
};

class MemoryStore : public ql::ITextDirectoryStore {
public:
    std::string folder;
    void SetTextDirectory(const std::string& f) override { folder = f; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFiles files;
    files.content.assign(reinterpret_cast<const char*>(data), size);
    MemoryStore store;
    ql::FieldListModel fields;
    ql::IVerificationFeedback feedback;
    ql::TExtractVerifier verifier(fields, files, store, feedback);
    // The first byte picks the regional settings, so every combination is explored.
    ql::ValueContext context;
    if (size > 0 && (data[0] & 1)) context.settings.decimalSeparator = ',';
    if (size > 0 && (data[0] & 2)) context.settings.dateOrder = ql::DateOrder::DayMonthYear;
    if (size > 0 && (data[0] & 4)) context.settings.dateSeparator = '.';
    verifier.SetValueContext(context);
    verifier.SetExtractFile("/fuzz/EXTRACT.txt");
    try {
        verifier.LoadExtractFile();
        verifier.CheckFormSegment();
        verifier.CheckKeySegment();
        verifier.VerifyDataSegment();
        verifier.SaveImportFile();
        if (files.written != verifier.FOutputLines.Bytes()) __builtin_trap();
    } catch (const ql::Failure&) {
    } catch (const ql::SilentAbort&) {
    }
    return 0;
}
