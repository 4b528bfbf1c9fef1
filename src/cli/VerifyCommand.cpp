/*
 * Parses the verify command's arguments into a request, then drives a VerificationRun over either
 * a data extract or a sheet, whose equivalent extract is read through SheetFiles. Run builds the
 * file system, the sheet layer over it, the directory store and the run, and attaches a
 * value-error sink before calling Verify. Verify chooses between saving and discarding the output
 * and sends a sheet through VerifySheet with its own per-cell error sink. Afterwards it either
 * releases the extract and saves the import file or prints a summary. Failure, SilentAbort and
 * bad_alloc all end in kExitRejected; unparsable arguments end in a usage error.
 */
#include "cli/VerifyCommand.h"

#include <exception>
#include <optional>
#include <ostream>

#include "cli/SheetArguments.h"
#include "extract/Failure.h"
#include "extract/ImportFile.h"
#include "extract/VerificationRun.h"
#include "platform/FileSystem.h"
#include "platform/SystemSettings.h"
#include "platform/TextDirectoryStore.h"

namespace ql::cli {

namespace {

// isSheet is worked out from the file and the sheet options, not given directly; sheet options
// given for a file that is not a sheet make the request invalid.
struct VerifyRequest {
    std::string extractFile;
    bool save = true;
    bool allErrors = false;
    SheetArguments sheet;
    bool isSheet = false;
};

constexpr OptionSpec kOwnOptions[] = {
    {"--no-save", "", "print the verification summary instead; write nothing"},
    {"--all-errors", "", "report every rejected value, not only the first"},
};

// Built once, on the first call, so the span that Options returns stays valid for the rest of the
// program.
const std::vector<OptionSpec>& AllOptions() {
    static const std::vector<OptionSpec> options = WithSheetOptions(kOwnOptions, false);
    return options;
}

// Gives nullopt, which Run reports as a usage error, in four cases: parsing fails; there is not
// exactly one operand or it is empty; the sheet arguments cannot be read; or sheet options are
// given for a file that is not a sheet.
std::optional<VerifyRequest> ParseRequest(const std::vector<std::string>& args) {
    const std::optional<ParsedArguments> parsed = ParseArguments(AllOptions(), args);
    if (!parsed || parsed->Operands().size() != 1 || parsed->Operands().front().empty()) {
        return std::nullopt;
    }
    VerifyRequest request;
    request.extractFile = AbsoluteFileName(parsed->Operands().front());
    request.save = !parsed->Has("--no-save");
    request.allErrors = parsed->Has("--all-errors");
    std::optional<SheetArguments> sheet = ReadSheetArguments(*parsed);
    if (!sheet) return std::nullopt;
    request.sheet = std::move(*sheet);
    request.isSheet = IsSheetFile(request.extractFile, request.sheet);
    if (request.sheet.given && !request.isSheet) return std::nullopt;
    return request;
}

// Texts for the terminal: LF line ends, the last line ended too.
void WriteText(std::ostream& stream, std::string_view text) {
    // CR LF pairs are turned into LF before ForStream adapts the text to the stream, and one final
    // LF is added.
    stream << ForStream(stream, CrLfToLf(text)) << '\n';
}

// The import instructions go to stdout once the import file and its folder are saved.
class ConsoleFeedback : public IVerificationFeedback {
public:
    explicit ConsoleFeedback(std::ostream& out) : out_(out) {}
    // A sheet's instructions name the sheet.
    void NameSheet(std::string importName, std::string sheetFile) {
        // Until this is called sheetFile_ stays empty and the run's instructions are written
        // unchanged.
        importName_ = std::move(importName);
        sheetFile_ = std::move(sheetFile);
    }
    // The first argument is ignored; once a sheet is named, the text is rewritten by
    // SheetInstructions to mention the import name and the sheet file.
    void ShowImportInstructions(const std::string&, const std::string& text) override {
        WriteText(out_, sheetFile_.empty() ? text : SheetInstructions(text, importName_, sheetFile_));
    }

private:
    std::ostream& out_;
    std::string importName_;
    std::string sheetFile_;
};

void WriteValueError(std::ostream& err, const ValueError& error) {
    err << ValueErrorPosition(error) << ": " << ForStream(err, ValueErrorDescription(error)) << '\n';
}

// The request's save flag decides the output plan, so with --no-save nothing is written and only
// the summary is printed.
void Verify(VerificationRun& run, SheetFiles& files, VerifyRequest& request, std::ostream& out,
            std::ostream& err) {
    ConsoleFeedback feedback(out);
    const OutputPlan plan = request.save ? OutputPlan::Save : OutputPlan::Discard;
    if (request.isSheet) {
        // This runs before the sheet is verified.
        SaveMapWhenMapped(request.sheet, request.extractFile);
        feedback.NameSheet(ImportNameFor(request.extractFile), request.extractFile);
        SheetErrorSink everyError;
        // everyError stays empty unless --all-errors is given; when it is set, each rejected value
        // is printed with its cell name in front.
        if (request.allErrors) {
            everyError = [&err](const std::string& cell, const ValueError& error) {
                err << ForStream(err, cell) << ": ";
                WriteValueError(err, error);
            };
        }
        VerifySheet(run, files, request.extractFile, request.sheet.options, SystemValueContext(),
                    feedback, plan, everyError);
    } else {
        run.Verify(request.extractFile, SystemValueContext(), feedback, plan);
    }
    if (request.save) {
        // Nothing more is read of the extract: it goes while the import file is synced and
        // put in place.
        run.ReleaseExtract();
        run.SaveImportFile(feedback);
    } else {
        // A sheet's summary names the sheet path that was given; an extract's summary names the
        // file the run actually read.
        WriteText(out, BuildSummaryReport(request.isSheet ? request.extractFile : run.ExtractFile(),
                                          run.FormName(), run.Output().Count()));
    }
}

}  // namespace

// Built once and kept in a static, so the returned view stays valid.
std::string_view VerifyCommand::Details() const {
    static const std::string details = std::string(OwnDetails()) + "\n" + std::string(kSheetInPlaceDetails);
    return details;
}

std::span<const OptionSpec> VerifyCommand::Options() const {
    return AllOptions();
}

int VerifyCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                       std::ostream& err) const {
    std::optional<VerifyRequest> request = ParseRequest(args);
    if (!request) return ReportUsageError(*this, err);

    FileSystem system;
    // An extract's run reads through it as through the system; a sheet's reads its
    // equivalent extract there.
    SheetFiles files(system);
    TextDirectoryStore store;
    VerificationRun run(files, store);
    // For a sheet, the per-cell sink set up in Verify reports rejected values, so the run's own
    // sink is used only for an extract.
    if (request->allErrors && !request->isSheet) {
        run.SetValueErrorSink([&err](const ValueError& error) { WriteValueError(err, error); });
    }
    // Every failure the run raises becomes exit code kExitRejected; only Failure and bad_alloc
    // print a message here.
    try {
        Verify(run, files, *request, out, err);
    } catch (const Failure& failure) {
        WriteFailure(err, failure);
        return kExitRejected;
    } catch (const SilentAbort&) {
        return kExitRejected;  // every rejected value has been reported
    } catch (const std::bad_alloc&) {
        WriteText(err, FailureDisplayText("Out of memory"));
        return kExitRejected;
    }
    return kExitSuccess;
}

}  // namespace ql::cli
