/*
 * Derives the import file's folder and name from the extract's file specification, and builds the
 * texts shown after a verification, with lines joined by CR LF. ImportTargetFor splits the
 * specification at its last separator, and BuildImportInstructions reads that split.
 * BuildSummaryText is BuildSummaryReport plus a closing question.
 */
#include "extract/ImportFile.h"

#include "catalogue/uSchema.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

std::string YearText() {
    return DecimalText(kReportingYear);
}

}  // namespace

ImportTarget ImportTargetFor(std::string_view extractFile, std::string_view separators) {
    // With no separator the whole specification is the name and the folder stays empty; e.g.
    // "data/x.txt" with "/" gives folder "data/" and name "x.txt", so fullName rejoins the folder
    // with the prefixed name.
    const std::size_t last = extractFile.find_last_of(separators);
    const std::size_t nameStart = last == std::string_view::npos ? 0 : last + 1;
    ImportTarget target;
    target.folder = std::string(extractFile.substr(0, nameStart));
    target.extractName = std::string(extractFile.substr(nameStart));
    // The prefix is the reporting year's decimal text followed by "DM_".
    target.importName = YearText() + "DM_" + target.extractName;
    target.fullName = target.folder + target.importName;
    return target;
}

// formName is placed verbatim between the quotes; nothing in it is escaped.
std::string BuildImportInstructions(const ImportTarget& target, std::string_view formName) {
    std::string text;
    text += "Data Extract \"";
    text += target.extractName;
    text += "\" ";
    text += "has been saved as";
    text += "\r\n\r\n";
    text += "FILE:  ";
    text += target.importName;
    text += "\r\n";
    text += "FOLDER:  ";
    text += target.folder;
    text += "\r\n\r\n";
    text += "This file is now ready for importing!";
    text += "\r\n\r\n";
    text += "In order to import this file";
    text += "\r\n\r\n";
    text += "- Start QUILLORY.";
    text += "\r\n";
    text += "- Open \"Client (Filer, Entity) Management\" from the \"Module\" menu.";
    text += "\r\n";
    text += "- Double click the Client (Filer) to be used.";
    text += "\r\n";
    text += "- Select Form \"";
    text += formName;
    text += "\" from the \"Forms\" menu.";
    text += "\r\n";
    text += "- Select \"Import ASCII Text File\" from the \"File\" menu.";
    text += "\r\n";
    text += "- Browse to the FILE in the FOLDER shown above.";
    text += "\r\n";
    text += "- Click the \"Open\" button.";
    return text;
}

std::string BuildSummaryReport(std::string_view extractFile, std::string_view formName,
                               std::size_t records) {
    std::string text;
    text += "EXTRACT: ";
    text += extractFile;
    text += "\r\n\r\n";
    text += "RETURNS: ";
    text += formName;
    text += "\r\n";
    text += "RECORDS: ";
    text += DecimalText(static_cast<std::int64_t>(records));
    text += "\r\n\r\n";
    text += "REPORTING YEAR: ";
    text += YearText();
    return text;
}

std::string BuildSummaryText(std::string_view extractFile, std::string_view formName,
                             std::size_t records) {
    // The report ends without a line end, so CR LF CR LF leaves exactly one blank line before the
    // question.
    return BuildSummaryReport(extractFile, formName, records) + "\r\n\r\n" +
           "Do you want to save the output for merging with Quillory?";
}

}  // namespace ql
