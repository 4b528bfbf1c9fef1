#pragma once
// What a report tells the user to do: a sentence per problem from its field type and
// reason, the line a failed segment rule is about, and for a data segment whose line
// count fits no whole number of records the record where the values go out of step.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExtractReport.h"
#include "values/FieldTypes.h"

namespace ql {

// "An SSN must be 9 digits or XXX-XX-XXXX; this value has 8 digits." Never quotes the
// digits of an SSN or TIN.
std::string WhatToDo(const ReportRow& row);
std::string WhatToDoForError(char code, std::string_view value, std::string_view reason);
std::string WhatToDoForNotice(NoticeKind kind, char code);

// The extract line a failed rule is about: 1 for the FORM rules, 2 for the KEY rules,
// 0 for the data rules, which are about the whole data segment.
std::size_t LineOfRule(std::string_view rule);

// A selected field, in the order its values stand in every record.
struct RecordField {
    std::size_t index = 0;
    std::string caption;
    char code = '$';
};

// The first record from which on values stop fitting their fields' types: a line was
// left out or added at or before `line`.
// Where one line more or less puts the records back in step: taking out any one of the
// lines `first` to `last` (Extra), or adding one before any of them (Missing).
struct StepSlip {
    enum Kind { Missing, Extra } kind = Missing;
    std::size_t first = 0;
    std::size_t last = 0;
};

struct OutOfStep {
    std::size_t record = 0;      // from 1
    std::size_t recordLine = 0;  // the record's first line
    std::size_t line = 0;        // the first value that does not fit
    RecordField field;           // the field that value stands for
    std::string value;           // its head, a 9-digit number masked
    std::optional<StepSlip> slip;  // none when no single line explains it
};

// `dataLines`: the lines between the data markers, the first of them extract line
// `firstDataLine`. None when every value fits (the types cannot tell where).
std::optional<OutOfStep> FindOutOfStep(const std::vector<std::string_view>& dataLines,
                                       std::size_t firstDataLine,
                                       const std::vector<RecordField>& fields,
                                       const ValueContext& context);

// "Record 3 (from line 14) goes out of step: line 16 holds "1250.00", which is no SSN
// (Recipient's SSN). The 11 data lines are one short of whole records of 4: look for a
// missing line at or before line 16."
std::string OutOfStepText(const OutOfStep& step, std::size_t fieldsPerRecord,
                          std::size_t dataLineCount);

}  // namespace ql
