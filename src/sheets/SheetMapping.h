#pragma once
// A sheet's header row mapped to the fields of a form: each column to at most one field,
// each field to at most one column. A header matches a field's caption after both are
// normalised, or one of the form's aliases (FieldAliases.h); a mapping file given by the
// user wins over both.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/Failure.h"
#include "sheets/SheetReading.h"

namespace ql {

// What stops a sheet before any of its values is converted.
enum class SheetProblem {
    Unreadable,       // the file cannot be read, or is no sheet of a known kind
    SheetNotFound,    // --sheet NAME names no worksheet
    NoHeaderRow,      // no row with a non-empty cell (or none at --header-row)
    HeaderTwice,      // two columns carry the same header
    FieldTwice,       // two columns map to one field
    NothingMapped,    // no column maps to any field
    BadMappingFile,   // the mapping file is unreadable or names what the form lacks
    UnknownForm,      // the form is not one of the offered forms
};

// A sheet that cannot be run; the message is the user's, CR LF line ends. Row and column
// count from 1 (0 where not known).
class SheetFailure : public Failure {
public:
    SheetFailure(SheetProblem problem, const std::string& message, std::size_t row = 0,
                 std::size_t column = 0)
        : Failure(message), problem_(problem), row_(row), column_(column) {}
    SheetProblem Problem() const { return problem_; }
    std::size_t Row() const { return row_; }
    std::size_t Column() const { return column_; }

private:
    SheetProblem problem_;
    std::size_t row_;
    std::size_t column_;
};

// ASCII letters in upper case, every run of characters other than letters and digits
// as one blank, no blank at either end: "social-security number " -> "SOCIAL SECURITY
// NUMBER".
std::string NormaliseHeader(std::string_view text);

// How a column found its field.
enum class MatchSource { None, Caption, Alias, MappingFile };
// "caption", "alias", "map", "none"
std::string_view MatchSourceName(MatchSource source);

struct ColumnMapping {
    std::size_t column = 0;            // counted from 1 ("A" is 1)
    std::string header;                // the header cell's text, UTF-8
    std::optional<std::size_t> index;  // catalogue index of its field; none: not used
    std::string caption;               // the field's caption; empty when not used
    MatchSource source = MatchSource::None;
};

// A mapping file: {"form": "W-2", "headerRow": 1, "columns": {"Emp SSN": "Social
// security number", ...}}, header text to caption. Every key but "columns" may be missing.
struct MappingFile {
    std::optional<std::string> form;
    std::optional<std::size_t> headerRow;
    std::vector<std::pair<std::string, std::string>> columns;  // header -> caption, in order
};

// Failure (BadMappingFile) names the file: not JSON, not an object, a key of the wrong
// type, a headerRow below 1.
MappingFile ParseMappingFile(std::string_view json, const std::string& fileName);

struct SheetMapping {
    std::string form;        // the form's name, as the form table spells it
    int formIndex = -1;      // in the form table
    std::size_t headerRow = 0;
    std::vector<ColumnMapping> columns;  // every non-empty header cell, in column order
    std::vector<std::string> captions;   // the form's captions, by catalogue index
    std::vector<char> codes;             // the form's type codes, by catalogue index

    // The mapped columns in catalogue order of their fields.
    std::vector<const ColumnMapping*> Selected() const;
    // The KEY line's selection bits ("1" for a mapped field).
    std::string KeyBits() const;
};

// The form's index among the offered forms, by its name in any letter case; none for a
// name that is not offered.
std::optional<int> OfferedFormIndex(std::string_view form);

// Maps the header row to the form's fields. `map` (when given) wins, then captions, then
// aliases. Failures: HeaderTwice, FieldTwice (naming both columns and the field),
// NothingMapped, BadMappingFile (a caption the form does not have), UnknownForm.
SheetMapping MapColumns(const SheetRow& header, std::string_view form,
                        const MappingFile* map = nullptr);

// The offered form whose captions and aliases the headers match most (ties: the first
// in the form table); none when no header matches any form.
std::optional<std::string> BestMatchingForm(const SheetRow& header);

// The mapping in effect as a mapping file's text (JSON, LF line ends, ends with LF):
// every used column's header to its field's caption.
std::string MappingFileText(const SheetMapping& mapping);

// "A (Emp SSN) -> Social security number [map]" per column, "not used" for the others;
// one line each, LF ends. What the console tool prints.
std::string MappingDescription(const SheetMapping& mapping);

}  // namespace ql
