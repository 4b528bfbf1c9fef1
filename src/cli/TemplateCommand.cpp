/*
 * Implements the template command. One of --all or --fields chooses fields of an offered form. By
 * default it writes a template with CR LF line ends that lists every field with its checked state.
 * With --sheet and -o it instead writes an empty CSV or workbook sheet holding only the checked
 * fields. The path runs from the parsed request, through the form lookup and the index list, to a
 * writer chosen from kSheetKinds, and ends at standard output or a replaced file.
 */
#include "cli/TemplateCommand.h"

#include <optional>
#include <ostream>
#include <set>

#include "catalogue/uSchema.h"
#include "cli/FieldsCommand.h"
#include "extract/Failure.h"
#include "extract/Template.h"
#include "platform/FileSystem.h"
#include "sheets/SheetTemplate.h"
#include "values/StringHelpers.h"

namespace ql::cli {

namespace {

struct TemplateRequest {
    std::string form;
    bool all = false;
    std::optional<std::string> fieldList;
    std::optional<std::string> outputFile;
    std::optional<std::string> sheet;  // "csv" or "xlsx": an empty sheet instead
};

// This one table drives both the parsing and the help of the command.
constexpr OptionSpec kOptions[] = {
    {"--all", "", "check every field of FORM"},
    {"--fields", "I,J,...", "check the fields of these 0-based catalogue indices"},
    {"--sheet", "csv|xlsx", "write an empty sheet to fill in instead (needs -o)"},
    {"-o", "FILE", "write to FILE instead of stdout"},
};

// What a template is written as: its bytes from the form and its checked field entries.
using TemplateWriter = std::string (*)(const std::string& form,
                                       const std::vector<std::string>& checkedEntries);

// substr(1) drops the type character and keeps the caption; checked must be as long as entries, as
// Run sizes it.
std::string TemplateText(const std::string& form, const std::vector<std::string>& entries,
                         const std::vector<bool>& checked) {
    std::vector<TemplateItem> items;
    for (std::size_t i = 0; i < entries.size(); ++i)
        items.push_back({entries[i].substr(1), checked[i]});
    return JoinLinesCrLf(BuildTemplate(form, items, DesktopExecutableName()));
}

// The form name is unused here: the CSV holds only the checked entries.
std::string CsvSheet(const std::string&, const std::vector<std::string>& checkedEntries) {
    return SheetTemplateCsv(checkedEntries);
}

std::string WorkbookSheetBytes(const std::string& form,
                               const std::vector<std::string>& checkedEntries) {
    return WorkbookBytes(SheetTemplateWorkbook(form, checkedEntries));
}

// Adding a sheet format takes one entry here. Names match exactly, so "CSV" is not accepted.
constexpr struct {
    std::string_view name;
    TemplateWriter write;
} kSheetKinds[] = {
    {"csv", CsvSheet},
    {"xlsx", WorkbookSheetBytes},
};

std::optional<TemplateWriter> SheetWriterNamed(std::string_view name) {
    for (const auto& kind : kSheetKinds) {
        if (kind.name == name) return kind.write;
    }
    return std::nullopt;
}

// Reads the command line; nothing when it does not fit the usage.
std::optional<TemplateRequest> ParseRequest(const std::vector<std::string>& args) {
    const std::optional<ParsedArguments> parsed = ParseArguments(kOptions, args);
    if (!parsed || parsed->Operands().size() != 1) return std::nullopt;
    TemplateRequest request;
    request.form = parsed->Operands().front();
    request.all = parsed->Has("--all");
    request.fieldList = parsed->Value("--fields");
    request.outputFile = parsed->Value("-o");
    request.sheet = parsed->Value("--sheet");
    // Exactly one of --all and --fields must be given; both, or neither, is a usage error.
    if (request.all == request.fieldList.has_value()) return std::nullopt;
    // A sheet is bytes for a file, never for the terminal.
    if (request.sheet && (!request.outputFile || !SheetWriterNamed(*request.sheet))) {
        return std::nullopt;
    }
    return request;
}

std::optional<std::size_t> ParseIndex(std::string_view text) {
    // At most nine digits, so the decimal accumulation below cannot overflow; "+1" and " 1" are
    // refused.
    if (text.empty() || text.size() > 9 || !IsAllDigits(text)) return std::nullopt;
    std::size_t index = 0;
    for (const char digit : text) index = index * 10 + static_cast<std::size_t>(digit - '0');
    return index;
}

// The checked catalogue indices of "I,J,..."; a message on stderr and nothing when an
// entry is not an index of the form or none is given.
std::optional<std::set<std::size_t>> ParseFieldList(const std::string& list, std::size_t count,
                                                    const std::string& form, std::ostream& err) {
    std::set<std::size_t> checked;
    std::size_t start = 0;
    // The <= reads the entry after the last comma, and std::min turns a missing comma into the end
    // of the list. "2,,5," yields the entries "2", "", "5" and ""; the empty ones are skipped,
    // leaving {2, 5}.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view entry = std::string_view(list).substr(start, comma - start);
        start = comma + 1;
        if (entry.empty()) continue;
        const std::optional<std::size_t> index = ParseIndex(entry);
        if (!index || *index >= count) {
            err << "Field index '" << entry << "' is not one of the fields of form " << form
                << " (0 to " << count - 1 << ").\n";
            return std::nullopt;
        }
        // Duplicates collapse in the set, so "1,1" checks one field.
        checked.insert(*index);
    }
    // A list of commas alone, such as ",", selects nothing and is refused.
    if (checked.empty()) {
        err << "No fields selected: give at least one field index.\n";
        return std::nullopt;
    }
    return checked;
}

}  // namespace

std::span<const OptionSpec> TemplateCommand::Options() const {
    return kOptions;
}

int TemplateCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) const {
    const std::optional<TemplateRequest> request = ParseRequest(args);
    if (!request) return ReportUsageError(*this, err);

    // The name is upper-cased once, and that form is used for the lookup, the messages and the
    // writers.
    const std::string form = UpperCaseAscii(request->form);
    const std::optional<int> formIndex = FindOfferedForm(form);
    if (!formIndex) {
        err << "FORM " << form << " not found.\n";
        return kExitUsage;
    }
    const std::vector<std::string> entries = FormFields(*formIndex);
    std::set<std::size_t> checked;
    // With --all, checked stays empty and the flags below come from request->all.
    if (request->fieldList) {
        auto parsed = ParseFieldList(*request->fieldList, entries.size(), form, err);
        if (!parsed) return kExitUsage;
        checked = std::move(*parsed);
    }

    // isChecked keeps every entry with its flag for the template, while checkedEntries keeps only
    // the chosen ones, in catalogue order, for the sheets; "--fields 4,1" gives entry 1, then
    // entry 4.
    std::vector<bool> isChecked(entries.size());
    std::vector<std::string> checkedEntries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        isChecked[i] = request->all || checked.count(i) != 0;
        if (isChecked[i]) checkedEntries.push_back(entries[i]);
    }
    const std::string text = request->sheet
                                 ? (*SheetWriterNamed(*request->sheet))(form, checkedEntries)
                                 : TemplateText(form, entries, isChecked);
    if (!request->outputFile) {
        // The text is written by its explicit size so that its bytes go out unchanged; a failed
        // write is caught when RunCli checks the stream afterwards.
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return kExitSuccess;
    }
    try {
        // A Failure while writing the file gives status 1; nothing has been written to standard
        // output by then.
        FileSystem().ReplaceFile(*request->outputFile, text);
    } catch (const Failure& failure) {
        WriteFailure(err, failure);
        return kExitRejected;
    }
    return kExitSuccess;
}

}  // namespace ql::cli
