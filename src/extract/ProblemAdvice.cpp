/*
 * Turns a report's problems into sentences that tell the user what to do. Each error gets one of
 * three answers: a fixed sentence for its sheet-cell reason, the rule for its field code followed
 * by a description of the value's shape, or a generic sentence. Notices get a fixed sentence for
 * their kind. For a data segment whose lines do not divide into whole records, FindOutOfStep tests
 * every line against its field's conversion, picks the record where misfits start, and asks
 * FindSlip whether removing or inserting one line makes the following records fit again.
 * OutOfStepText puts that finding into words.
 */
#include "extract/ProblemAdvice.h"

#include <algorithm>

#include "values/StringHelpers.h"

namespace ql {
namespace {

// What a valid value of a code looks like, and what the code's values are called.
struct TypeAdvice {
    char code;
    std::string_view rule;
    std::string_view noun;  // "an SSN"
};

// Codes missing from this table fall back in WhatToDoForError to a sentence built from the reason
// and FieldTypeDescription, and in OutOfStepText to "a valid value".
constexpr TypeAdvice kTypeAdvice[] = {
    {'c', "An amount here must be a number not below zero, such as 1234.56", "an amount"},
    {'C', "An amount here must be a number such as 1234.56 or -1234.56", "an amount"},
    {'w', "A whole number here must be digits only, with no decimals and no sign", "a whole number"},
    {'#', "A number here must be digits with at most one decimal point, such as 12.5", "a number"},
    {'I', "An indicator must be Y, YES, T, TRUE or 1, or N, NO, F, FALSE or 0", "an indicator"},
    {'n', "An SSN must be 9 digits or XXX-XX-XXXX", "an SSN"},
    {'N', "A TIN must be 9 digits, XX-XXXXXXX or XXX-XX-XXXX", "a TIN"},
    {'D', "A date is required here, as MM/DD/YY, MM/DD/YYYY, MMDDYY or MMDDYYYY", "a date"},
    {'Y', "A year is required here, as YY or YYYY", "a year"},
    {'u', "A USPS delivery point must be 2 digits (00-99)", "a delivery point"},
    {'g', "A wager type must be one digit from 1 to 9", "a wager type"},
};

// A linear search that returns nullptr for any code not in kTypeAdvice.
const TypeAdvice* AdviceOf(char code) {
    for (const TypeAdvice& advice : kTypeAdvice) {
        if (advice.code == code) return &advice;
    }
    return nullptr;
}

struct NoticeAdvice {
    NoticeKind kind;
    std::string_view text;
};

// A kind missing from this table gets "Check the value." from WhatToDoForNotice.
constexpr NoticeAdvice kNoticeAdvice[] = {
    {NoticeKind::DateDropped,
     "The date could not be read and is left empty: write it as MM/DD/YYYY, or leave the "
     "line empty on purpose."},
    {NoticeKind::YearDropped,
     "The year could not be read and is left empty: write it as YYYY, or leave the line "
     "empty on purpose."},
    {NoticeKind::SignDropped,
     "This amount cannot be negative and its sign was dropped: check that it belongs in "
     "this field."},
    {NoticeKind::AsWritten,
     "The value is passed on as written, not as a plain number: check that it reads as "
     "intended."},
    {NoticeKind::TinTypeReplaced,
     "The TIN type was replaced by the one the TIN's shape gives: check the TIN and its "
     "type."},
    {NoticeKind::TinTypeUnknown,
     "The TIN type is none of EIN, SSN or N/A: write 1 or EIN, 2 or SSN, or leave it empty."},
    {NoticeKind::CodeUnlisted, "The code is not in its list: check it against the form's instructions."},
    {NoticeKind::TinSeparator,
     "The number has unusual separators: write it as 9 digits, XX-XXXXXXX or XXX-XX-XXXX."},
    {NoticeKind::ZerosRestored,
     "The spreadsheet had stored this as a number and dropped its leading zeros, which were "
     "put back: format the column as text to keep them."},
    {NoticeKind::DuplicateTin,
     "The same number stands in an earlier record: check that the two are not the same "
     "recipient."},
};

// A sheet's cell that an extract cannot carry, by the reason the sheet's run gives it.
struct CellAdvice {
    std::string_view reason;
    std::string_view text;
};

// Matched to a row's reason by exact string equality, and checked before the field code, so these
// sentences win whatever the field's type.
constexpr CellAdvice kCellAdvice[] = {
    {"character without a Windows-1252 byte",
     "The cell holds a character that Quillory's files cannot carry: replace it with a plain "
     "letter or leave it out."},
    {"line break in a cell", "The cell holds a line break: put its text on one line."},
    {"data marker in a cell",
     "The cell holds {BEGIN DATA} or {END DATA}, which would end the data: change it."},
    {"error value in a cell",
     "The cell shows an error value (such as #N/A) or a formula without a result: fix the "
     "formula or type the value."},
};

// Counts a trimmed value's characters by class. Blanks and commas are not counted at all, and
// dashes only set `minus`.
struct Shape {
    std::size_t digits = 0;
    std::size_t letters = 0;
    std::size_t points = 0;
    std::size_t others = 0;  // anything but digits, letters, points, dashes and blanks
    bool minus = false;
};

// For example, "123-45-678" gives 8 digits, no letters, no points, no others, and minus set.
Shape ShapeOf(std::string_view value) {
    Shape shape;
    for (const char ch : value) {
        if (ch >= '0' && ch <= '9') {
            ++shape.digits;
        } else if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
            ++shape.letters;
        } else if (ch == '.') {
            ++shape.points;
        } else if (ch == '-') {
            shape.minus = true;
        } else if (ch != ' ' && ch != ',') {
            ++shape.others;
        }
    }
    return shape;
}

// Plural(1, "digit") gives "1 digit"; Plural(8, "digit") gives "8 digits".
std::string Plural(std::size_t count, std::string_view one) {
    return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

// What is wrong with the value, in words that quote no identification number.
std::string ValueFact(char code, std::string_view value) {
    // Trimming first means surrounding blanks neither count in the shape nor appear in a quoted
    // value.
    const std::string_view trimmed = TrimBlanksView(value);
    if (trimmed.empty()) return "this value is empty";
    const Shape shape = ShapeOf(trimmed);
    switch (code) {
        case 'n':
        case 'N':
        case 'u':
            // SSN, TIN and delivery-point values are described only by their digit count, so the
            // digits themselves never reach the report. For example, "12345678" gives "this value
            // has 8 digits".
            if (shape.letters + shape.others + shape.points > 0) {
                return "this value holds characters other than digits and dashes";
            }
            return "this value has " + Plural(shape.digits, "digit");
        case 'c':
        case 'C':
        case 'w':
        case '#':
            // The tests run in a fixed order, so a value with both letters and extra points is
            // reported for its letters. For 'C' a minus sign is allowed, so "-5x" reports letters
            // and "-5" falls through to the last sentence.
            if (shape.letters > 0) return "this value holds letters";
            if (shape.points > 1) return "this value has more than one decimal point";
            if (shape.others > 0) return "this value holds characters that are no part of a number";
            if (shape.minus && (code == 'c' || code == 'w')) return "this value is negative";
            if (shape.points > 0 && code == 'w') return "this value has decimals";
            return "this value is no number of that form";
        default:
            break;
    }
    // The remaining table codes ('I', 'D', 'Y', 'g') are safe to quote, so the trimmed value is
    // shown as written.
    return "this value is \"" + std::string(trimmed) + "\"";
}

}  // namespace

// For example, code 'n' with value "12345678" and a non-cell reason gives "An SSN must be 9 digits
// or XXX-XX-XXXX; this value has 8 digits."
std::string WhatToDoForError(char code, std::string_view value, std::string_view reason) {
    for (const CellAdvice& cell : kCellAdvice) {
        if (cell.reason == reason) return std::string(cell.text);
    }
    const TypeAdvice* advice = AdviceOf(code);
    // For an unlisted code, the result is "Correct the <reason>." or "Correct the <reason>:
    // <description>." when FieldTypeDescription knows the code.
    if (advice == nullptr) {
        const std::string_view description = FieldTypeDescription(code);
        return "Correct the " + std::string(reason) +
               (description.empty() ? std::string(".") : ": " + std::string(description) + ".");
    }
    return std::string(advice->rule) + "; " + ValueFact(code, value) + ".";
}

std::string WhatToDoForNotice(NoticeKind kind, char code) {
    for (const NoticeAdvice& advice : kNoticeAdvice) {
        if (advice.kind != kind) continue;
        std::string text(advice.text);
        // Only CodeUnlisted notices get the field type's description appended in parentheses.
        if (kind == NoticeKind::CodeUnlisted && !FieldTypeDescription(code).empty()) {
            text += " (" + std::string(FieldTypeDescription(code)) + ")";
        }
        return text;
    }
    return "Check the value.";
}

std::string WhatToDo(const ReportRow& row) {
    // A row without an entry gets an empty string.
    if (row.entry == nullptr) return {};
    if (!row.IsNotice()) {
        return WhatToDoForError(row.entry->code, row.Value(), row.Reason());
    }
    return WhatToDoForNotice(row.entry->kind, row.entry->code);
}

// Only two-character rule names are mapped: those starting with 'F' give 1 and those starting with
// 'K' give 2. Every other name gives 0.
std::size_t LineOfRule(std::string_view rule) {
    if (rule.size() != 2) return 0;
    if (rule[0] == 'F') return 1;
    if (rule[0] == 'K') return 2;
    return 0;
}

namespace {

// Converts into a throwaway string, because only whether the value is accepted matters here.
bool Fits(const RecordField& field, std::string_view line, const ValueContext& context) {
    std::string stored;
    return ConvertValue(field.code, TrimBlanksView(line), context, stored).accepted;
}

// A value as the diagnosis quotes it: a 9-digit number masked, at most 40 bytes.
std::string Quoted(std::string_view line) {
    const std::string_view trimmed = TrimBlanksView(line);
    std::string head(trimmed.substr(0, 40));
    if (ShapeOf(head).digits == 9) head = MaskTin(head);
    if (trimmed.size() > head.size()) head += "...";
    return head;
}

// The records that follow a slip and are checked for fitting again.
constexpr std::size_t kRecordsAfterSlip = 3;

// Whether the values from data index `base` on fit their fields, for a few records, with
// line `at` taken out (Extra) or one fitting line put in before it (Missing).
bool FitsWithSlip(const std::vector<std::string_view>& lines, std::size_t base, std::size_t at,
                  StepSlip::Kind kind, const std::vector<RecordField>& fields,
                  const ValueContext& context) {
    // The window gathers values from `base` until it holds kRecordsAfterSlip + 2 records. A
    // Missing slip inserts an empty entry, which counts as fitting; an Extra slip skips line `at`.
    const std::size_t width = fields.size();
    std::vector<std::optional<std::string_view>> window;  // none: the line put in
    for (std::size_t i = base; i < lines.size() && window.size() < (kRecordsAfterSlip + 2) * width; ++i) {
        if (i == at && kind == StepSlip::Missing) window.emplace_back(std::nullopt);
        if (i == at && kind == StepSlip::Extra) continue;
        window.emplace_back(lines[i]);
    }
    // Only whole records are checked. With width 4 and 18 gathered values, 16 are tested and the
    // trailing 2 are ignored.
    const std::size_t whole = window.size() / width * width;
    for (std::size_t i = 0; i < whole; ++i) {
        if (window[i] && !Fits(fields[i % width], *window[i], context)) return false;
    }
    // Returns false when not even one whole record could be gathered, so a slip near the end of
    // the data is never claimed.
    return whole > 0;
}

// The lines at or before `misfit` (from the record before the one out of step on) that,
// taken out or with one put in before them, put the records back in step.
std::optional<StepSlip> FindSlip(const std::vector<std::string_view>& lines, std::size_t misfit,
                                 const std::vector<RecordField>& fields,
                                 const ValueContext& context, std::size_t firstDataLine) {
    const std::size_t width = fields.size();
    const std::size_t record = misfit / width;
    // The search starts at the record before the misfit's record, because a line lost there shows
    // up as a misfit one record later. With width 4 and misfit 13, that is record 3 and base 8.
    const std::size_t base = (record > 0 ? record - 1 : 0) * width;
    // For example, 9 lines with width 4 leave 1, which points to one extra line, so Extra is tried
    // first. Any other remainder tries Missing first.
    const std::size_t left = lines.size() % width;
    // The kind the line count speaks for is tried first.
    const StepSlip::Kind kinds[2] = {
        left == 1 ? StepSlip::Extra : StepSlip::Missing,
        left == 1 ? StepSlip::Missing : StepSlip::Extra,
    };
    for (const StepSlip::Kind kind : kinds) {
        std::optional<StepSlip> slip;
        // Every position from base to the misfit is tried. The first and last positions that fit
        // are kept as extract lines, and the second kind is only tried when the first fits
        // nowhere.
        for (std::size_t at = base; at <= misfit; ++at) {
            if (!FitsWithSlip(lines, base, at, kind, fields, context)) continue;
            if (!slip) slip = StepSlip{kind, firstDataLine + at, 0};
            slip->last = firstDataLine + at;
        }
        if (slip) return slip;
    }
    return std::nullopt;
}

}  // namespace

std::optional<OutOfStep> FindOutOfStep(const std::vector<std::string_view>& dataLines,
                                       std::size_t firstDataLine,
                                       const std::vector<RecordField>& fields,
                                       const ValueContext& context) {
    const std::size_t width = fields.size();
    if (width == 0) return std::nullopt;
    // Rounding up includes a trailing partial record in the search; firstMisfit clamps its end to
    // the data.
    const std::size_t records = (dataLines.size() + width - 1) / width;
    // The first value of each record that does not fit; none where all do.
    const auto firstMisfit = [&](std::size_t record) -> std::optional<std::size_t> {
        const std::size_t start = record * width;
        const std::size_t end = std::min(start + width, dataLines.size());
        for (std::size_t at = start; at < end; ++at) {
            if (!Fits(fields[at - start], dataLines[at], context)) return at;
        }
        return std::nullopt;
    };
    // A wrong value stands alone; a missing or extra line puts every record after it out
    // of step as well: the first misfit followed by another is taken, else the first.
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> firstSeen;
    std::optional<std::size_t> previous;
    // The loop stops at the first pair of consecutive misfitting records and takes the earlier
    // one; `previous` becomes empty whenever a record fits.
    for (std::size_t record = 0; record < records && !chosen; ++record) {
        const std::optional<std::size_t> misfit = firstMisfit(record);
        if (misfit && !firstSeen) firstSeen = misfit;
        if (misfit && previous) chosen = previous;
        previous = misfit;
    }
    // Without such a pair, the last record's misfit is taken when the last record misfits, and
    // otherwise the first misfit seen. For example, with misfits only in records 2 and 5 of 5,
    // record 5's misfit is chosen.
    if (!chosen) chosen = previous ? previous : firstSeen;
    if (!chosen) return std::nullopt;
    OutOfStep step;
    step.record = *chosen / width + 1;
    step.recordLine = firstDataLine + (step.record - 1) * width;
    step.line = firstDataLine + *chosen;
    step.field = fields[*chosen % width];
    step.value = Quoted(dataLines[*chosen]);
    step.slip = FindSlip(dataLines, *chosen, fields, context, firstDataLine);
    return step;
}

std::string OutOfStepText(const OutOfStep& step, std::size_t fieldsPerRecord,
                          std::size_t dataLineCount) {
    const TypeAdvice* advice = AdviceOf(step.field.code);
    const std::string what = advice != nullptr ? std::string(advice->noun) : "a valid value";
    std::string text = "Record " + std::to_string(step.record) + " (from line " +
                       std::to_string(step.recordLine) + ") goes out of step: line " +
                       std::to_string(step.line) + " holds \"" + step.value + "\", which is not " +
                       what + " (" + step.field.caption + ").";
    if (step.slip) {
        // One line is named alone; several fitting positions are given as a range of extract
        // lines.
        const std::string range = step.slip->first == step.slip->last
                                      ? "line " + std::to_string(step.slip->first)
                                      : "any one of lines " + std::to_string(step.slip->first) +
                                            " to " + std::to_string(step.slip->last);
        if (step.slip->kind == StepSlip::Extra) {
            return text + " Taking out " + range + " puts the records back in step: look there for an extra line.";
        }
        return text + " A line put in before " + range + " puts the records back in step: look there for a missing line.";
    }
    // A zero field count is guarded here, because the remainder would otherwise divide by zero.
    const std::size_t left = fieldsPerRecord == 0 ? 0 : dataLineCount % fieldsPerRecord;
    const std::string where = " at or before line " + std::to_string(step.line) + ".";
    const std::string lines = " The " + std::to_string(dataLineCount) + " data lines are ";
    const std::string records = " whole records of " + std::to_string(fieldsPerRecord) + ":";
    // For example, 11 lines with 4 fields leave 3, which is one short. The test needs more than 2
    // fields because with 2 fields a remainder of 1 would match both sentences.
    if (fieldsPerRecord > 2 && left + 1 == fieldsPerRecord) return text + lines + "one short of" + records + " look for a missing line" + where;
    if (fieldsPerRecord > 2 && left == 1) return text + lines + "one more than" + records + " look for an extra line" + where;
    return text + " Look for missing or extra lines" + where;
}

}  // namespace ql
