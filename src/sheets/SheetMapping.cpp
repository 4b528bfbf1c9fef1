/*
 * Matches the cells of a sheet's header row to a form's fields, and reads and writes the JSON
 * mapping files that can override the match. MapColumns builds a per-form lookup table and keeps
 * each non-blank header cell as a column. A mapping file decides first, then normalised captions
 * and then aliases fill the columns still undecided. Repeated headers, fields taken twice and a
 * header mapping nothing all fail. MappingFileText writes a mapping in the shape ParseMappingFile
 * reads.
 */
#include "sheets/SheetMapping.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "catalogue/FieldAliases.h"
#include "catalogue/uSchema.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

bool IsAsciiLetterOrDigit(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// "B (\"Emp SSN\")"
std::string ColumnNamed(const ColumnMapping& column) {
    return ColumnLetters(column.column) + " (" + Quoted(column.header) + ")";
}

// A form's fields, their normalised captions, and its aliases normalised.
struct FormTable {
    std::string name;
    int formIndex = -1;
    std::vector<std::string> captions;
    std::vector<char> codes;
    std::map<std::string, std::size_t> byCaption;  // normalised caption -> index
    std::map<std::string, std::size_t> byAlias;    // normalised alias -> index
};

// Each FormFields entry is one type-code character followed by the caption. Where two captions or
// two aliases normalise alike, emplace keeps the first index.
FormTable FieldsOf(int formIndex) {
    FormTable form;
    form.formIndex = formIndex;
    form.name = std::string(FormNames[static_cast<std::size_t>(formIndex)]);
    std::vector<std::string_view> captions;
    for (const std::string& entry : FormFields(formIndex)) {
        form.codes.push_back(entry.front());
        form.captions.push_back(entry.substr(1));
    }
    for (std::size_t i = 0; i < form.captions.size(); ++i) {
        form.byCaption.emplace(NormaliseHeader(form.captions[i]), i);
        captions.push_back(form.captions[i]);
    }
    // An alias is kept only when its caption equals a field's caption exactly, before normalising;
    // other aliases are dropped without a failure.
    for (const FieldAlias& alias : AliasesOfForm(form.name, captions)) {
        const auto field = std::find(form.captions.begin(), form.captions.end(), alias.caption);
        if (field == form.captions.end()) continue;
        form.byAlias.emplace(NormaliseHeader(alias.alias),
                             static_cast<std::size_t>(field - form.captions.begin()));
    }
    return form;
}

std::optional<std::size_t> Find(const std::map<std::string, std::size_t>& table,
                                const std::string& key) {
    const auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

[[noreturn]] void Fail(SheetProblem problem, const std::string& message, std::size_t row = 0,
                       std::size_t column = 0) {
    throw SheetFailure(problem, message, row, column);
}

// The map's entry for a header: its exact text first, then its normalised text.
const std::pair<std::string, std::string>* MapEntryFor(const MappingFile& map,
                                                       const std::string& header) {
    for (const auto& entry : map.columns) {
        if (entry.first == header) return &entry;
    }
    // A normalised match is tried only when no key matches exactly; the first entry in the map's
    // order then wins, so the sheet's "Emp SSN" finds a key "emp-ssn".
    const std::string normalised = NormaliseHeader(header);
    for (const auto& entry : map.columns) {
        if (NormaliseHeader(entry.first) == normalised) return &entry;
    }
    return nullptr;
}

// Every column the file names is marked decided, even one mapped to null, so MapByName never
// touches it. Captions compare normalised, and a caption the form lacks fails the whole mapping.
void MapByFile(std::vector<ColumnMapping>& columns, const FormTable& form,
               const MappingFile& map, std::vector<bool>& decided) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto* entry = MapEntryFor(map, columns[i].header);
        if (!entry) continue;
        decided[i] = true;
        if (entry->second.empty()) continue;  // null: the column is not used
        const std::optional<std::size_t> index =
            Find(form.byCaption, NormaliseHeader(entry->second));
        if (!index) {
            Fail(SheetProblem::BadMappingFile,
                 "The mapping file maps the header " + Quoted(entry->first) + " to " +
                     Quoted(entry->second) + ", which is no field of form " + form.name + ".");
        }
        columns[i].index = index;
        columns[i].source = MatchSource::MappingFile;
    }
}

// A field is reserved when any column got it from the mapping file; matching by name then skips it
// instead of raising FieldTwice.
bool TakenByFile(const std::vector<ColumnMapping>& columns, std::size_t index) {
    return std::any_of(columns.begin(), columns.end(), [index](const ColumnMapping& column) {
        return column.source == MatchSource::MappingFile && column.index == index;
    });
}

// Two undecided columns can land on one field here; FailOnDoubles reports that. A caption match
// beats an alias.
void MapByName(std::vector<ColumnMapping>& columns, const FormTable& form,
               const std::vector<bool>& decided) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (decided[i]) continue;
        const std::string normalised = NormaliseHeader(columns[i].header);
        std::optional<std::size_t> index = Find(form.byCaption, normalised);
        MatchSource source = MatchSource::Caption;
        if (!index) {
            index = Find(form.byAlias, normalised);
            source = MatchSource::Alias;
        }
        // A field the mapping file gave to a column is that column's alone.
        if (!index || TakenByFile(columns, *index)) continue;
        columns[i].index = index;
        columns[i].source = source;
    }
}

// Repeated headers are checked before shared fields, so two cells "Emp SSN" and "EMP-SSN"
// (normalised alike) report HeaderTwice, not FieldTwice.
void FailOnDoubles(const std::vector<ColumnMapping>& columns, const FormTable& form,
                   std::size_t headerRow) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A repeated header fails only when at least one of its columns is mapped; two unused
        // columns may share a header.
        if (!columns[i].index) continue;
        for (std::size_t j = 0; j < columns.size(); ++j) {
            if (j == i || NormaliseHeader(columns[j].header) != NormaliseHeader(columns[i].header))
                continue;
            // The message names the two columns left to right, and the failure points at the later
            // one.
            Fail(SheetProblem::HeaderTwice,
                 "The header " + Quoted(columns[i].header) + " is used twice in row " +
                     DecimalText(static_cast<std::int64_t>(headerRow)) + ": columns " +
                     ColumnLetters(columns[std::min(i, j)].column) + " and " +
                     ColumnLetters(columns[std::max(i, j)].column) + ".",
                 headerRow, columns[std::max(i, j)].column);
        }
    }
    // Each pair is tried once (j > i), and the failure points at the right-hand column of the
    // first pair found.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        for (std::size_t j = i + 1; j < columns.size(); ++j) {
            if (!columns[i].index || columns[i].index != columns[j].index) continue;
            Fail(SheetProblem::FieldTwice,
                 "Columns " + ColumnNamed(columns[i]) + " and " + ColumnNamed(columns[j]) +
                     " both map to the field " + Quoted(form.captions[*columns[i].index]) +
                     "; a field takes one column.",
                 headerRow, columns[j].column);
        }
    }
}

// Never returns empty: an unknown name throws UnknownForm, so callers may dereference the result.
std::optional<int> FormIndexOrFail(std::string_view form) {
    const std::optional<int> index = OfferedFormIndex(form);
    if (!index) {
        Fail(SheetProblem::UnknownForm, "FORM " + std::string(form) + " not found.");
    }
    return index;
}

}  // namespace

std::string NormaliseHeader(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    // A blank is added only before a later letter or digit and after earlier text, so separators
    // at either end vanish: "  Emp.-SSN#" gives "EMP SSN". Each byte of a non-ASCII character
    // counts as a separator.
    bool gap = false;
    for (const char ch : text) {
        if (!IsAsciiLetterOrDigit(ch)) {
            gap = true;
            continue;
        }
        if (gap && !normal.empty()) normal += ' ';
        gap = false;
        normal += UpperCaseAscii(ch);
    }
    return normal;
}

std::string_view MatchSourceName(MatchSource source) {
    switch (source) {
        case MatchSource::Caption:
            return "caption";
        case MatchSource::Alias:
            return "alias";
        case MatchSource::MappingFile:
            return "map";
        case MatchSource::None:
            break;
    }
    return "none";
}

MappingFile ParseMappingFile(std::string_view json, const std::string& fileName) {
    // Every problem is thrown as BadMappingFile, with the file name after a blank line and CR LF
    // line ends.
    const auto bad = [&fileName](const std::string& why) {
        Fail(SheetProblem::BadMappingFile, "The mapping file " + why + "\r\n\r\nMAP = " + fileName);
    };
    // With exceptions off, malformed input yields a discarded value instead of a throw.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded()) bad("is not JSON.");
    if (!document.is_object()) bad("is not a JSON object.");
    MappingFile map;
    if (const auto form = document.find("form"); form != document.end() && !form->is_null()) {
        if (!form->is_string()) bad("gives \"form\" as something other than text.");
        map.form = form->get<std::string>();
    }
    if (const auto row = document.find("headerRow"); row != document.end() && !row->is_null()) {
        // nlohmann::json counts only non-negative integers as unsigned, so -1, 1.5 and "1" are
        // rejected; 0 fails the check below.
        if (!row->is_number_unsigned() || row->get<std::uint64_t>() < 1) {
            bad("gives \"headerRow\" as something other than a row number from 1.");
        }
        map.headerRow = static_cast<std::size_t>(row->get<std::uint64_t>());
    }
    const auto columns = document.find("columns");
    if (columns == document.end()) return map;
    if (!columns->is_object()) bad("gives \"columns\" as something other than an object.");
    // nlohmann::json keeps object keys in a std::map, so entries arrive sorted by key, not in file
    // order. That order decides which entry MapEntryFor's normalised match finds first.
    for (const auto& [header, caption] : columns->items()) {
        if (!caption.is_string() && !caption.is_null()) {
            bad("maps the header \"" + header + "\" to something other than a caption.");
        }
        // A null caption becomes an empty string, which MapByFile treats as "column not used".
        map.columns.emplace_back(header, caption.is_null() ? std::string() : caption.get<std::string>());
    }
    return map;
}

// The pointers point into columns, so they stay valid only while this SheetMapping lives
// unmodified.
std::vector<const ColumnMapping*> SheetMapping::Selected() const {
    std::vector<const ColumnMapping*> selected;
    for (const ColumnMapping& column : columns) {
        if (column.index) selected.push_back(&column);
    }
    std::sort(selected.begin(), selected.end(),
              [](const ColumnMapping* a, const ColumnMapping* b) { return *a->index < *b->index; });
    return selected;
}

// Holds one character per field in catalogue order: with four fields and fields 0 and 2 mapped,
// the result is "1010".
std::string SheetMapping::KeyBits() const {
    std::string bits(captions.size(), '0');
    for (const ColumnMapping& column : columns) {
        if (column.index) bits[*column.index] = '1';
    }
    return bits;
}

// Forms before kFirstOfferedForm are never found. The name is uppercased with ASCII rules and
// compared to each entry as it is.
std::optional<int> OfferedFormIndex(std::string_view form) {
    const std::string upper = UpperCaseAscii(form);
    for (int i = kFirstOfferedForm; i < kFormCount; ++i) {
        if (FormNames[static_cast<std::size_t>(i)] == upper) return i;
    }
    return std::nullopt;
}

SheetMapping MapColumns(const SheetRow& header, std::string_view formName, const MappingFile* map) {
    const FormTable form = FieldsOf(*FormIndexOrFail(formName));
    SheetMapping mapping;
    mapping.form = form.name;
    mapping.formIndex = form.formIndex;
    mapping.headerRow = header.number;
    mapping.captions = form.captions;
    mapping.codes = form.codes;
    // Cells are numbered by position, so the third cell is column 3 even after blanks. Cells that
    // trim to empty are dropped and never appear in columns.
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
        const std::string trimmed = TrimBlanks(header.cells[i].text);
        if (trimmed.empty()) continue;
        ColumnMapping column;
        column.column = i + 1;
        column.header = trimmed;
        mapping.columns.push_back(std::move(column));
    }
    // The mapping file decides first, names fill only undecided columns, and the double checks run
    // on the combined result before captions are copied in.
    std::vector<bool> decided(mapping.columns.size(), false);
    if (map) MapByFile(mapping.columns, form, *map, decided);
    MapByName(mapping.columns, form, decided);
    FailOnDoubles(mapping.columns, form, header.number);
    for (ColumnMapping& column : mapping.columns) {
        if (column.index) column.caption = form.captions[*column.index];
    }
    if (mapping.Selected().empty()) {
        Fail(SheetProblem::NothingMapped,
             "No column of the header row (row " +
                 DecimalText(static_cast<std::int64_t>(header.number)) +
                 ") maps to a field of form " + form.name +
                 ": name the columns by the form's captions or give a mapping file.",
             header.number);
    }
    return mapping;
}

std::optional<std::string> BestMatchingForm(const SheetRow& header) {
    std::vector<std::string> headers;
    for (const SheetCell& cell : header.cells) {
        // Cells that normalise to empty are skipped; each header counts at most once per form,
        // whether it matched a caption or an alias.
        std::string normalised = NormaliseHeader(cell.text);
        if (!normalised.empty()) headers.push_back(std::move(normalised));
    }
    std::optional<std::string> best;
    std::size_t bestCount = 0;
    for (int i = kFirstOfferedForm; i < kFormCount; ++i) {
        const FormTable form = FieldsOf(i);
        const auto matches = std::count_if(headers.begin(), headers.end(), [&form](const auto& h) {
            return form.byCaption.count(h) != 0 || form.byAlias.count(h) != 0;
        });
        // Strictly greater, so the earliest form keeps a tie, and zero matches everywhere returns
        // none.
        if (static_cast<std::size_t>(matches) > bestCount) {
            bestCount = static_cast<std::size_t>(matches);
            best = form.name;
        }
    }
    return best;
}

std::string MappingFileText(const SheetMapping& mapping) {
    // ordered_json keeps insertion order, so columns come out in sheet order; an unused column is
    // written as null, which ParseMappingFile reads back as not used.
    nlohmann::ordered_json document;
    document["form"] = mapping.form;
    document["headerRow"] = mapping.headerRow;
    document["columns"] = nlohmann::ordered_json::object();
    for (const ColumnMapping& column : mapping.columns) {
        if (column.index) {
            document["columns"][column.header] = column.caption;
        } else {
            document["columns"][column.header] = nullptr;
        }
    }
    // Uses an indent of two blanks and keeps non-ASCII as UTF-8. Invalid UTF-8 in a header is
    // replaced by U+FFFD instead of throwing.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string MappingDescription(const SheetMapping& mapping) {
    std::string text = "FORM " + mapping.form + ", header row " +
                       DecimalText(static_cast<std::int64_t>(mapping.headerRow)) + "\n";
    for (const ColumnMapping& column : mapping.columns) {
        // Each line is two blanks, the column letters and the header, then either the caption with
        // its match source in brackets or ": not used".
        text += "  " + ColumnNamed(column);
        if (column.index) {
            text += " -> " + Quoted(column.caption) + " [" +
                    std::string(MatchSourceName(column.source)) + "]\n";
        } else {
            text += ": not used\n";
        }
    }
    return text;
}

}  // namespace ql
