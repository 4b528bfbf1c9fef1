/*
 * Implements the sheet command. It parses the sheet options plus -o and refuses an output file
 * that is the sheet itself. It then converts the sheet and prints the mapping used. When every
 * cell can be carried it writes the extract; otherwise it lists the failing cells and writes
 * nothing. Failures while reading the sheet give exit status 1, or 2 for an unknown form.
 */
#include "cli/SheetCommand.h"

#include <optional>
#include <ostream>

#include "cli/SheetArguments.h"
#include "extract/Failure.h"
#include "platform/FileSystem.h"
#include "values/StringHelpers.h"

namespace ql::cli {

namespace {

constexpr OptionSpec kOwnOptions[] = {
    {"-o", "EXTRACT", "write the extract to EXTRACT (default: SHEET's name with .txt)"},
};

// Built once in a function-local static, because the span that Options returns points into this
// vector. Unlike check and verify, here the sheet options appear in the usage line, and -o comes
// last.
const std::vector<OptionSpec>& AllOptions() {
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> all = WithSheetOptions({}, true);
        all.insert(all.end(), std::begin(kOwnOptions), std::end(kOwnOptions));
        return all;
    }();
    return options;
}

struct SheetRequest {
    std::string sheetFile;
    std::string extractFile;
    SheetArguments sheet;
};

// Requires exactly one non-empty operand and either --form or --map, so "sheet data.csv" alone is
// a usage error; bad sheet option values also end here.
std::optional<SheetRequest> ParseRequest(const std::vector<std::string>& args) {
    const std::optional<ParsedArguments> parsed = ParseArguments(AllOptions(), args);
    if (!parsed || parsed->Operands().size() != 1 || parsed->Operands().front().empty()) {
        return std::nullopt;
    }
    std::optional<SheetArguments> sheet = ReadSheetArguments(*parsed);
    if (!sheet || (sheet->options.form.empty() && !sheet->options.mapFile)) return std::nullopt;
    SheetRequest request;
    request.sheetFile = AbsoluteFileName(parsed->Operands().front());
    request.sheet = std::move(*sheet);
    const std::optional<std::string> output = parsed->Value("-o");
    if (output && output->empty()) return std::nullopt;
    request.extractFile =
        output ? AbsoluteFileName(*output) : DefaultExtractFileFor(request.sheetFile);
    return request;
}

void WriteCellErrors(const SheetExtract& extract, std::ostream& err) {
    // Only findings marked as errors are printed. Each line passes through ForStream, since its
    // value comes from the sheet's cells.
    for (const CellFinding& finding : extract.findings) {
        if (!finding.error) continue;
        err << ForStream(err, extract.CellText(finding.record, finding.position) + ": " +
                                  finding.reason + " \"" + finding.value + "\"")
            << '\n';
    }
    // cellErrors counts every failing cell while findings may hold fewer, so a trailer says that
    // some were left out.
    if (extract.cellErrors > extract.findings.size()) {
        err << "(more cells not listed)\n";
    }
    err << "The extract was not written: " << DecimalText(static_cast<std::int64_t>(extract.cellErrors))
        << " cell(s) cannot be carried by an extract.\n";
}

int Convert(SheetRequest& request, std::ostream& out, std::ostream& err) {
    FileSystem files;
    // This runs before the conversion, so the hook is in place when MakeSheetExtract maps the
    // columns, and a --save-map that names the sheet throws before anything is read or written.
    SaveMapWhenMapped(request.sheet, request.sheetFile);
    const SheetExtract extract = MakeSheetExtract(files, request.sheetFile, request.sheet.options);
    // The mapping is printed even when cells fail, so the user sees how the columns were read.
    out << ForStream(out, MappingDescription(extract.mapping));
    if (extract.cellErrors > 0) {
        WriteCellErrors(extract, err);
        return kExitRejected;
    }
    // The extract holds the sheet's data: no more readable than the sheet.
    files.ReplaceFileLike(request.extractFile, extract.text.View(), request.sheetFile);
    // Reported only after ReplaceFileLike has returned.
    out << ForStream(out, "EXTRACT = " + request.extractFile + "\nRECORDS: " +
                              DecimalText(static_cast<std::int64_t>(extract.records)) + "\n");
    return kExitSuccess;
}

}  // namespace

std::span<const OptionSpec> SheetCommand::Options() const {
    return AllOptions();
}

int SheetCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) const {
    std::optional<SheetRequest> request = ParseRequest(args);
    if (!request) return ReportUsageError(*this, err);
    // The check is made by file identity and by name before any conversion; a match gives status 2
    // and leaves the sheet untouched.
    if (IsSameFile(request->sheetFile, request->extractFile) ||
        request->sheetFile == request->extractFile) {
        err << "The extract file \"" << FullPath(request->extractFile)
            << "\" is the sheet itself; nothing was written.\n";
        return kExitUsage;
    }
    try {
        return Convert(*request, out, err);
    } catch (const SheetFailure& failure) {
        WriteFailure(err, failure);
        // The SheetFailure handler must precede the Failure handler, which would otherwise catch
        // it, so that an unknown form can map to status 2.
        return failure.Problem() == SheetProblem::UnknownForm ? kExitUsage : kExitRejected;
    } catch (const Failure& failure) {
        WriteFailure(err, failure);
    } catch (const std::bad_alloc&) {
        // Running out of memory gets a plain message and status 1.
        err << "Out of memory.\n";
    }
    return kExitRejected;
}

}  // namespace ql::cli
