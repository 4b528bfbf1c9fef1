/*
 * Runs the check command: it parses the arguments into a request, refuses a report file that is
 * the extract itself, then checks the input as a sheet or as an extract and writes the report in
 * the chosen format. The report goes either to a file through SaveReport, which releases the
 * extract through its callback, or to the output stream after the extract is released. Bad
 * arguments give kExitUsage, a report with a rule or errors gives kExitRejected, and a caught
 * failure also gives kExitRejected.
 */
#include "cli/CheckCommand.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <ostream>

#include "cli/SheetArguments.h"
#include "extract/CheckExtract.h"
#include "extract/ExtractReport.h"
#include "extract/Failure.h"
#include "extract/VerificationRun.h"
#include "platform/FileSystem.h"
#include "platform/SystemSettings.h"

namespace ql::cli {

namespace {

struct ReportFormat {
    std::string_view name;
    ReportWriter write;
};

// The value of --format must equal one of these names exactly, so an unknown format makes
// ParseRequest fail and Run reports a usage error.
constexpr ReportFormat kFormats[] = {
    {"text", WriteReportText},
    {"json", WriteReportJson},
    {"csv", WriteReportCsv},
};

struct CheckRequest {
    std::string extractFile;
    ReportWriter write = WriteReportText;
    bool showTins = false;
    std::optional<std::string> outputFile;
    SheetArguments sheet;
    bool isSheet = false;
};

constexpr OptionSpec kOwnOptions[] = {
    {"--format", "text|json|csv", "the report's format (default text)"},
    {"--show-tins", "", "show SSNs and TINs in full"},
    {"-o", "FILE", "write the report to FILE instead of stdout"},
};

const std::vector<OptionSpec>& AllOptions() {
    static const std::vector<OptionSpec> options = WithSheetOptions(kOwnOptions, false);
    return options;
}

std::optional<ReportWriter> WriterNamed(std::string_view name) {
    for (const ReportFormat& format : kFormats) {
        if (format.name == name) return format.write;
    }
    return std::nullopt;
}

// Returns nothing when there isn't exactly one non-empty operand, the format is unknown, -o is
// empty, or the sheet options can't be read; each case becomes a usage error in Run.
std::optional<CheckRequest> ParseRequest(const std::vector<std::string>& args) {
    const std::optional<ParsedArguments> parsed = ParseArguments(AllOptions(), args);
    if (!parsed || parsed->Operands().size() != 1 || parsed->Operands().front().empty()) {
        return std::nullopt;
    }
    CheckRequest request;
    request.extractFile = AbsoluteFileName(parsed->Operands().front());
    if (const std::optional<std::string> format = parsed->Value("--format")) {
        const std::optional<ReportWriter> write = WriterNamed(*format);
        if (!write) return std::nullopt;
        request.write = *write;
    }
    request.showTins = parsed->Has("--show-tins");
    request.outputFile = parsed->Value("-o");
    if (request.outputFile && request.outputFile->empty()) return std::nullopt;
    std::optional<SheetArguments> sheet = ReadSheetArguments(*parsed);
    if (!sheet) return std::nullopt;
    request.sheet = std::move(*sheet);
    // Whether the input is a sheet is decided from both the file and the sheet options, and the
    // request keeps that answer for ReportOf.
    request.isSheet = IsSheetFile(request.extractFile, request.sheet);
    // Sheet options on an extract mean the user took it for a sheet.
    if (request.sheet.given && !request.isSheet) return std::nullopt;
    return request;
}

// A check saves nothing, so it never hands a folder to Quillory.
class NoHandOff : public ITextDirectoryStore {
public:
    // Throws instead of ignoring the folder, so any attempt at a hand-off during a check surfaces
    // as an error.
    void SetTextDirectory(const std::string& /*folder*/) override {
        throw std::logic_error("a check hands no folder to Quillory");
    }
};

void WriteText(std::ostream& stream, std::string_view text) {
    stream << ForStream(stream, CrLfToLf(text)) << '\n';
}

// The report never takes the extract's place, however its name is spelled.
bool WouldReplaceTheExtract(const CheckRequest& request) {
    return request.outputFile && IsSameFile(request.extractFile, *request.outputFile);
}

ExtractReport ReportOf(CheckRequest& request, FileSystem& files, VerificationRun& run) {
    // A default feedback object is passed, so the check itself reports nothing while it runs.
    IVerificationFeedback quiet;
    if (request.isSheet) {
        // For a sheet, the map is saved before CheckSheet reads the file; an extract is checked
        // through the run, which is why both paths in Check end with ReleaseExtract.
        SaveMapWhenMapped(request.sheet, request.extractFile);
        return CheckSheet(files, request.extractFile, request.sheet.options, SystemValueContext(),
                          quiet);
    }
    return CheckExtract(run, request.extractFile, SystemValueContext(), quiet);
}

std::string WholeText(const CheckRequest& request, const ExtractReport& report) {
    std::string text;
    // The writer calls the lambda once per piece, and each piece is appended in order to build the
    // full report.
    request.write(report, request.showTins, [&text](std::string_view piece) { text += piece; });
    return text;
}

void WriteReport(const CheckRequest& request, const ExtractReport& report, std::ostream& out) {
    // On a terminal the whole text is built first and passed through ForStream once; otherwise
    // pieces go straight to the stream without building the whole text.
    if (IsTerminal(out)) {
        out << ForStream(out, WholeText(request, report));
        return;
    }
    request.write(report, request.showTins, [&out](std::string_view piece) { out << piece; });
}

int Check(CheckRequest& request, std::ostream& out) {
    FileSystem files;
    NoHandOff noHandOff;
    VerificationRun run(files, noHandOff);
    const ExtractReport report = ReportOf(request, files, run);
    if (request.outputFile) {
        // The report quotes the extract's values: as private as the extract, new or replaced.
        // The extract goes while the report is synced and put in place.
        SaveReport(files, *request.outputFile, request.extractFile, request.write, report,
                   request.showTins, [&run] { run.ReleaseExtract(); });
    } else {
        run.ReleaseExtract();
        WriteReport(request, report, out);
    }
    // For example, a written report with errorCount 3 still returns kExitRejected; only no rule
    // and errorCount 0 give kExitSuccess.
    return report.rule || report.errorCount > 0 ? kExitRejected : kExitSuccess;
}

}  // namespace

std::string_view CheckCommand::Details() const {
    // Built on the first call and kept static, so the returned view stays valid for every later
    // call.
    static const std::string details = std::string(OwnDetails()) + "\n" + std::string(kSheetInPlaceDetails);
    return details;
}

std::span<const OptionSpec> CheckCommand::Options() const {
    return AllOptions();
}

int CheckCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) const {
    std::optional<CheckRequest> request = ParseRequest(args);
    if (!request) return ReportUsageError(*this, err);
    // Tested before any checking starts, so the extract isn't even read when the report would
    // overwrite it.
    if (WouldReplaceTheExtract(*request)) {
        err << "The report file \"" << FullPath(*request->outputFile)
            << "\" is the extract itself; the report was not written.\n";
        return kExitUsage;
    }
    // Each caught case falls through to kExitRejected; a SilentAbort writes nothing to err.
    try {
        return Check(*request, out);
    } catch (const Failure& failure) {
        WriteFailure(err, failure);
    } catch (const SilentAbort&) {
    } catch (const std::bad_alloc&) {
        WriteText(err, FailureDisplayText("Out of memory"));
    }
    return kExitRejected;
}

}  // namespace ql::cli
