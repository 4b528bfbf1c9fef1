#include "cli/TemplateCommand.h"

#include <optional>
#include <ostream>
#include <set>

#include "catalogue/uSchema.h"
#include "cli/FieldsCommand.h"
#include "extract/Failure.h"
#include "extract/Template.h"
#include "platform/QtFileSystem.h"
#include "values/StringHelpers.h"

namespace ql::cli {

namespace {

struct TemplateRequest {
    std::string form;
    bool all = false;
    std::optional<std::string> fieldList;
    std::optional<std::string> outputFile;
};

// Reads the command line; nothing when it does not fit the usage.
std::optional<TemplateRequest> ParseRequest(const std::vector<std::string>& args) {
    TemplateRequest request;
    std::optional<std::string> form;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--all" && !request.all) {
            request.all = true;
        } else if (arg == "--fields" && hasValue && !request.fieldList) {
            request.fieldList = args[++i];
        } else if (arg == "-o" && hasValue && !request.outputFile) {
            request.outputFile = args[++i];
        } else if (!arg.starts_with("-") && !form) {
            form = arg;
        } else {
            return std::nullopt;
        }
    }
    if (!form || request.all == request.fieldList.has_value()) return std::nullopt;
    request.form = *form;
    return request;
}

std::optional<std::size_t> ParseIndex(std::string_view text) {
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
        checked.insert(*index);
    }
    if (checked.empty()) {
        err << "No fields selected: give at least one field index.\n";
        return std::nullopt;
    }
    return checked;
}

}  // namespace

int TemplateCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) const {
    const std::optional<TemplateRequest> request = ParseRequest(args);
    if (!request) return ReportUsageError(*this, err);

    const std::string form = UpperCaseAscii(request->form);
    const std::optional<int> formIndex = FindOfferedForm(form);
    if (!formIndex) {
        err << "FORM " << form << " not found.\n";
        return kExitUsage;
    }
    const std::vector<std::string> entries = FormFields(*formIndex);
    std::set<std::size_t> checked;
    if (request->fieldList) {
        auto parsed = ParseFieldList(*request->fieldList, entries.size(), form, err);
        if (!parsed) return kExitUsage;
        checked = std::move(*parsed);
    }

    std::vector<TemplateItem> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        items.push_back({entries[i].substr(1), request->all || checked.count(i) != 0});
    }
    const std::string text = JoinLinesCrLf(BuildTemplate(form, items, DesktopExecutableName()));
    if (!request->outputFile) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return kExitSuccess;
    }
    try {
        QtFileSystem().ReplaceFile(*request->outputFile, text);
    } catch (const Failure& failure) {
        err << CrLfToLf(FailureDisplayText(failure.what())) << '\n';
        return kExitRejected;
    }
    return kExitSuccess;
}

}  // namespace ql::cli
