/*
 * Builds the text of a data-extract template as a list of lines and joins those lines into
 * CRLF-terminated text. BuildTemplate emits a FORM line, then a KEY line with one flag digit per
 * item, then the {BEGIN DATA} marker, the caption of each checked item and the {END DATA} marker.
 * After that it appends the fixed instruction block. InstructionLine turns each entry of that
 * block into output text, swapping the two placeholder entries for lines that name the form and
 * the executable. JoinLinesCrLf then turns the returned lines into one string.
 */
#include "extract/Template.h"

#include "values/StringHelpers.h"

namespace ql {

namespace {

// The lines after the {END DATA} line. The two placeholder entries become the line
// naming the suggested file and the line showing the call of the executable.
constexpr std::string_view kFormNameLine = "\x01";
constexpr std::string_view kExecutableLine = "\x02";

// Entries are emitted in this order, one output line each, right after the {END DATA} line.
constexpr std::string_view kInstructions[] = {
    "",
    "INSTRUCTIONS FOR CREATING YOUR DATA EXTRACT",
    "===========================================",
    "1. Create a \"new\" text file.",
    kFormNameLine,
    "",
    "2. Include the FORM, KEY and {BEGIN DATA} segments.",
    "   These segments must be the first 3 lines of your text file.",
    "   These segments must be included exactly as shown above.",
    "",
    "3. Write recipient records to your file.",
    "   The first recipient must begin immediately after the {BEGIN DATA} segment.",
    "   Field values must be written under one another as shown above.",
    "   Supply only the value of the field; not the field name.",
    "   Do not omit any field values; field values may be left blank.",
    "   Recipient records must follow one another in this manner.",
    "   Do not skip a line between recipient records.",
    "",
    "4. Follow the last recipient record with the {END DATA} segment as shown above.",
    "   Do not skip a line before the {END DATA} segment",
    "",
    "5  Close the text file.",
    "   This is your data extract.",
    "",
    "6. In order to merge your data extract with Quillory, make the following",
    "   call from your application",
    "",
    kExecutableLine,
    "",
    "   where",
    "",
    "   File specification = the fully qualified file name of your data extract.",
    "   This is easily implemented using Windows ShellExecute() function.",
};

std::string KeyLine(const std::vector<TemplateItem>& items) {
    // The count covers every item, checked or not, and the flags follow in item order. For
    // example, items checked, unchecked, checked give the padded count followed by "101".
    std::string line = "KEY " + ZeroPad(3, DecimalText(static_cast<std::int64_t>(items.size())));
    for (const TemplateItem& item : items) line += item.checked ? '1' : '0';
    return line;
}

std::string InstructionLine(std::string_view entry, std::string_view formName,
                            std::string_view executableName) {
    // Entries are matched by content against the placeholders. Any other entry, including an empty
    // one, is copied unchanged.
    if (entry == kFormNameLine) {
        return "   Name this file as you like (" + std::string(formName) +
               "_EXTRACT.txt is suggested).";
    }
    if (entry == kExecutableLine) {
        return "   " + std::string(executableName) + " \"File specification\"";
    }
    return std::string(entry);
}

}  // namespace

std::vector<std::string> BuildTemplate(std::string_view formName,
                                       const std::vector<TemplateItem>& items,
                                       std::string_view executableName) {
    std::vector<std::string> lines;
    lines.push_back("FORM " + std::string(formName));
    lines.push_back(KeyLine(items));
    lines.emplace_back("{BEGIN DATA}");
    // Only checked items get a caption line, so the number of data lines equals the number of 1
    // flags in the KEY line, not the item count.
    for (const TemplateItem& item : items) {
        if (item.checked) lines.push_back(item.caption);
    }
    lines.emplace_back("{END DATA}");
    for (const std::string_view entry : kInstructions) {
        lines.push_back(InstructionLine(entry, formName, executableName));
    }
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, including the last, ends with CR LF. An empty list gives an empty string.
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace ql
