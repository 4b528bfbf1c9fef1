/*
 * Streams the rows of one worksheet from an .xlsx archive. The constructor follows the package
 * relationships to the workbook part, reads the sheet list and the 1904 flag, and chooses the
 * sheet. It then reads the whole shared-strings and styles parts into a Workbook and only then
 * creates the pausable parser for the worksheet part. WorksheetHandler reads that Workbook by
 * reference to resolve shared strings and date styles. It pauses the parser at the end of each row
 * that has a non-empty cell, so every NextRow call parses only as far as the next such row and
 * hands over its cells.
 */
#include "sheets/WorkbookReader.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "sheets/CellValues.h"
#include "sheets/SheetLimits.h"
#include "sheets/TextDecoding.h"
#include "sheets/XmlParts.h"
#include "sheets/ZipMemory.h"

namespace ql {

namespace {

// This is the error text for a cell that has a formula but no stored value to report.
constexpr std::string_view kFormulaWithoutValue = "a formula without a cached value";

std::string NotWorkbook(const std::string& why) {
    return "The file is not an Excel workbook (.xlsx): " + why;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// For example, "xl/workbook.xml" gives "xl/". A name without a slash gives "", the package root.
std::string FolderOf(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to the source's folder unless it
// starts with a slash; "." and ".." resolved.
std::string ResolveTarget(const std::string& folder, std::string_view target) {
    // For example, folder "xl/" and target "../media/a.xml" give segments xl, .. (which pops xl),
    // media and a.xml, so the result is "media/a.xml". A ".." with nothing left to pop is dropped.
    // An empty segment, such as the one after a trailing slash, is skipped.
    std::string path = !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
    return resolved;
}

// For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "" gives "_rels/.rels",
// the package's own relationships, which FindWorkbookPart reads.
std::string RelationshipsOf(const std::string& part) {
    const auto slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return FolderOf(part) + "_rels/" + name + ".rels";
}

// "_x000D_" and the like: a character that XML cannot carry, as spreadsheets write it.
std::string UnescapeText(std::string text) {
    // An escape is "_x", four characters that from_chars must read completely as hex, then "_".
    // Surrogate code points are left as literal text. Because the index skips the escape's closing
    // "_", the writer's "_x005F_x000D_" comes back as the literal "_x000D_".
    if (text.find("_x") == std::string::npos) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned code = 0;
        if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_') {
            const auto result = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            if (result.ec == std::errc{} && result.ptr == text.data() + i + 6 && (code < 0xD800 || code > 0xDFFF)) {
                AppendUtf8(out, code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The size is checked before appending, so the text never grows past sheet_limits::kMaxCellBytes,
// even when it arrives in many callbacks.
void AppendBounded(std::string& text, std::string_view more, std::size_t row, std::size_t column) {
    if (text.size() + more.size() > sheet_limits::kMaxCellBytes)
        throw SheetError("The cell at row " + std::to_string(row) + ", column " + ColumnLetters(column) +
                             " holds more than 16 MiB of text.",
                         row, column);
    text.append(more);
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // resolved to a part name
};

class RelationshipsHandler final : public XmlHandler {
public:
    explicit RelationshipsHandler(std::string folder) : folder_(std::move(folder)) {}
    void Start(std::string_view name, const char** attributes) override {
        if (name != "Relationship") return;
        // Relationships with TargetMode "External" point outside the package, so they are left
        // out. A missing attribute becomes "", and an empty Target resolves to the source's
        // folder.
        if (XmlAttribute(attributes, "TargetMode").value_or("") == "External") return;
        relationships.push_back({std::string(XmlAttribute(attributes, "Id").value_or("")),
                                 std::string(XmlAttribute(attributes, "Type").value_or("")),
                                 ResolveTarget(folder_, XmlAttribute(attributes, "Target").value_or(""))});
    }
    void End(std::string_view) override {}
    std::vector<Relationship> relationships;

private:
    std::string folder_;
};

std::vector<Relationship> ReadRelationships(ZipReader& zip, const std::string& part) {
    RelationshipsHandler handler(FolderOf(part));
    ParseXmlPart(zip, RelationshipsOf(part), handler);
    return handler.relationships;
}

// The type URI is matched on its ending, so the first relationship of that kind is found whatever
// namespace prefix comes before it.
const Relationship* FindByType(const std::vector<Relationship>& relationships, std::string_view typeEnd) {
    for (const auto& r : relationships)
        if (EndsWith(r.type, typeEnd)) return &r;
    return nullptr;
}

struct SheetEntry {
    std::string name;
    std::string relationshipId;
};

class WorkbookHandler final : public XmlHandler {
public:
    void Start(std::string_view name, const char** attributes) override {
        if (name == "sheet") {
            sheets.push_back({std::string(XmlAttribute(attributes, "name").value_or("")),
                              std::string(XmlAttribute(attributes, "id").value_or(""))});
        } else if (name == "workbookPr") {
            const auto value = XmlAttribute(attributes, "date1904").value_or("");
            // Only "1" and "true", the two true forms of an XML boolean, turn on the 1904 date
            // system.
            date1904 = value == "1" || value == "true";
        }
    }
    void End(std::string_view) override {}
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
};

// The workbook's shared strings in one block of text: a string costs its text and four
// bytes, however many there are.
class SharedStrings {
public:
    void Add(const std::string& text) {
        // The limit keeps every cumulative end offset within a uint32.
        if (text_.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            throw SheetError("The workbook's shared strings hold more than 4 GiB of text.");
        text_ += text;
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    std::size_t Size() const { return ends_.size(); }
    // ends_ holds cumulative ends. For example, adding "ab", "" and "cde" gives text "abcde" and
    // ends 2, 2, 5, so At(1) is empty and At(2) is "cde". At checks no bounds, so the caller must
    // keep the index below Size().
    std::string_view At(std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }

private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

// Shared strings: each <si>'s text runs joined; phonetic runs (<rPh>) left out.
class SharedStringsHandler final : public XmlHandler {
public:
    explicit SharedStringsHandler(SharedStrings& strings) : strings_(strings) {}
    // An item's text is collected only inside <t> and outside any <rPh>. Each string is added in
    // the order its <si> ends, so its index matches the shared-string number that cells use.
    void Start(std::string_view name, const char**) override {
        if (name == "si") current_.clear(), inItem_ = true;
        else if (name == "rPh") ++phonetic_;
        else if (name == "t") inText_ = true;
    }
    void End(std::string_view name) override {
        // The escapes are undone only once the whole item has been joined.
        if (name == "si") strings_.Add(UnescapeText(std::move(current_))), current_.clear(), inItem_ = false;
        else if (name == "rPh") --phonetic_;
        else if (name == "t") inText_ = false;
    }
    void Text(std::string_view text) override {
        if (!inItem_ || !inText_ || phonetic_ > 0) return;
        if (current_.size() + text.size() > sheet_limits::kMaxCellBytes)
            throw SheetError("The workbook's shared string " + std::to_string(strings_.Size()) +
                             " holds more than 16 MiB of text.");
        current_.append(text);
    }

private:
    SharedStrings& strings_;
    std::string current_;
    bool inItem_ = false;
    bool inText_ = false;
    int phonetic_ = 0;
};

// Which cell styles show dates: cellXfs' number formats, built-in or the workbook's own.
class StylesHandler final : public XmlHandler {
public:
    void Start(std::string_view name, const char** attributes) override {
        // numFmt maps a custom id to its format code. xf elements are counted only inside cellXfs,
        // because cellStyleXfs holds xf elements too. Their position is the style number that a
        // cell's s attribute gives.
        if (name == "numFmt") {
            codes_[ParseInt(XmlAttribute(attributes, "numFmtId").value_or(""))] =
                std::string(XmlAttribute(attributes, "formatCode").value_or(""));
        } else if (name == "cellXfs") {
            inCellFormats_ = true;
        } else if (name == "xf" && inCellFormats_) {
            formatIds_.push_back(ParseInt(XmlAttribute(attributes, "numFmtId").value_or("0")));
        }
    }
    void End(std::string_view name) override {
        if (name == "cellXfs") inCellFormats_ = false;
    }
    std::vector<bool> DateStyles() const {
        std::vector<bool> dates;
        for (const int id : formatIds_) {
            const auto code = codes_.find(id);
            dates.push_back(IsDateFormat(id, code == codes_.end() ? std::string_view() : code->second));
        }
        return dates;
    }

private:
    // A value that cannot be read leaves 0, the General format id.
    static int ParseInt(std::string_view text) {
        int value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    std::map<int, std::string> codes_;
    std::vector<int> formatIds_;
    bool inCellFormats_ = false;
};

// "B7" as column 2 (the row part is the row element's business); 0 when it is no reference.
std::size_t ColumnOfReference(std::string_view reference) {
    // For example, "B7" gives 2 and "AA1" gives 27. Lowercase letters or a leading digit give 0. A
    // reference without digits, such as "B", still gives its column. Values past the cap return
    // kMaxColumns + 1 at once, so the caller's range check fails without any overflow.
    std::size_t column = 0, i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
        column = column * 26 + static_cast<std::size_t>(reference[i] - 'A' + 1);
        if (column > sheet_limits::kMaxColumns) return sheet_limits::kMaxColumns + 1;
    }
    if (i == 0) return 0;
    for (std::size_t j = i; j < reference.size(); ++j)
        if (reference[j] < '0' || reference[j] > '9') return 0;
    return column;
}

// 0 stands for empty text, a non-digit, a trailing character and overflow alike. It is also used
// for the s attribute and shared-string indexes, which is why SharedString tells a real "0" apart.
std::size_t ParseRowNumber(std::string_view text) {
    std::size_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) return 0;
    return value;
}

// The reader owns this, and WorksheetHandler reads it. It must be complete before the worksheet is
// parsed.
struct Workbook {
    SharedStrings sharedStrings;
    std::vector<bool> dateStyles;
    bool date1904 = false;
};

// The worksheet's rows, one per Parse: each completed row pauses the parser.
class WorksheetHandler final : public XmlHandler {
public:
    explicit WorksheetHandler(const Workbook& workbook) : workbook_(workbook) {}
    // This must be called before parsing starts, because EndRow pauses the parser through this
    // pointer.
    void SetParser(XmlPartParser& parser) { parser_ = &parser; }

    void Start(std::string_view name, const char** attributes) override {
        // Only elements inside sheetData are handled, so anything before or after the cell data is
        // ignored.
        if (name == "sheetData") inData_ = true;
        if (!inData_) return;
        if (name == "row") StartRow(attributes);
        else if (name == "c" && inRow_) StartCell(attributes);
        else if (inCell_) StartInCell(name);
    }
    void End(std::string_view name) override {
        if (name == "sheetData") inData_ = false;
        if (!inData_) return;
        if (name == "row" && inRow_) EndRow();
        else if (name == "c" && inCell_) EndCell();
        else if (inCell_) EndInCell(name);
    }
    void Text(std::string_view text) override {
        // Text counts only inside <v>, or inside an inline string's <t> outside a phonetic run.
        if (inCell_ && (inValue_ || (inInline_ && inText_ && phonetic_ == 0)))
            AppendBounded(text_, text, rowNumber_, column_);
    }

    bool hasRow = false;
    SheetRow row;

private:
    SheetError Failure(const std::string& what) const {
        return SheetError("The cell at row " + std::to_string(rowNumber_) + ", column " + ColumnLetters(column_) +
                              " " + what,
                          rowNumber_, column_);
    }

    void StartRow(const char** attributes) {
        const auto r = XmlAttribute(attributes, "r");
        // A row without r takes the number after the previous row's. Unreadable text parses to 0,
        // which the range check rejects.
        const std::size_t number = r ? ParseRowNumber(*r) : lastRow_ + 1;
        if (number == 0 || number > sheet_limits::kMaxRows)
            throw SheetError("The worksheet has a row numbered \"" + std::string(r.value_or("")) +
                             "\", which is out of range (1 to " + std::to_string(sheet_limits::kMaxRows) + ").",
                             lastRow_ + 1);
        // Rows must have strictly rising numbers. For example, r="3" followed by r="2" or another
        // r="3" is rejected.
        if (number <= lastRow_)
            throw SheetError("The worksheet's row " + std::to_string(number) + " comes after row " +
                                 std::to_string(lastRow_) + ": rows must be in order.",
                             number);
        rowNumber_ = lastRow_ = number;
        lastColumn_ = 0;
        rowBytes_ = 0;
        inRow_ = true;
        row.cells.clear();
    }

    void StartCell(const char** attributes) {
        const auto reference = XmlAttribute(attributes, "r");
        // A cell without r takes the column after the previous cell's.
        column_ = reference ? ColumnOfReference(*reference) : lastColumn_ + 1;
        if (column_ == 0 || column_ > sheet_limits::kMaxColumns) {
            column_ = lastColumn_ + 1;
            throw SheetError("The cell reference \"" + std::string(reference.value_or("")) + "\" in row " +
                                 std::to_string(rowNumber_) + " is out of range (columns A to XFD).",
                             rowNumber_);
        }
        // Columns must strictly rise within a row, which lets EndCell only ever grow the cells
        // vector.
        if (column_ <= lastColumn_) throw Failure("comes after column " + ColumnLetters(lastColumn_) + ": cells must be in order.");
        lastColumn_ = column_;
        // A missing t means a number.
        type_ = std::string(XmlAttribute(attributes, "t").value_or("n"));
        const auto style = XmlAttribute(attributes, "s");
        // A missing or unreadable s gives style 0.
        style_ = style ? ParseRowNumber(*style) : 0;
        inCell_ = true;
        hasValue_ = hasFormula_ = false;
        text_.clear();
    }

    void StartInCell(std::string_view name) {
        // Both <v> and an inline <is> count as a stored value. The value's emptiness is judged
        // later in MakeCell.
        if (name == "v") inValue_ = hasValue_ = true;
        else if (name == "f") hasFormula_ = true;
        else if (name == "is") inInline_ = hasValue_ = true;
        else if (name == "t") inText_ = true;
        else if (name == "rPh") ++phonetic_;
    }

    void EndInCell(std::string_view name) {
        if (name == "v") inValue_ = false;
        else if (name == "is") inInline_ = false;
        else if (name == "t") inText_ = false;
        else if (name == "rPh") --phonetic_;
    }

    void EndCell() {
        inCell_ = false;
        SheetCell cell = MakeCell();
        // Empty cells are neither stored nor counted toward the row's size.
        if (cell.kind == CellKind::Empty) return;
        // The size is counted per cell, so a shared string used by many cells of one row counts
        // each time.
        rowBytes_ += cell.text.size();  // a shared string may be used by every cell of the row
        if (rowBytes_ > sheet_limits::kMaxRowBytes)
            throw SheetError("Row " + std::to_string(rowNumber_) + " holds more than 24 MiB of text.", rowNumber_);
        // Columns skipped before this cell are filled with default (empty) cells. For example,
        // cells in B and D leave 4 entries, with A and C empty.
        row.cells.resize(column_);
        row.cells[column_ - 1] = std::move(cell);
    }

    void EndRow() {
        inRow_ = false;
        // A row with no non-empty cell is never handed out, and parsing simply goes on to the next
        // row.
        if (row.cells.empty()) return;
        row.number = rowNumber_;
        hasRow = true;
        // Pausing makes the current Parse call return, so NextRow can take the row before the next
        // one overwrites it.
        parser_->Pause();
    }

    SheetCell MakeCell() {
        // A formula without a value is reported as an error cell, and anything else without a
        // value is empty.
        if (!hasValue_) {
            if (hasFormula_) return {CellKind::Error, std::string(kFormulaWithoutValue)};
            return {};
        }
        const bool textType = type_ == "inlineStr" || type_ == "str";
        // For number-like types, an empty value gives an empty cell, or the error if there is a
        // formula. For text types, empty text also ends up as an empty cell through Text, even
        // with a formula.
        if (!textType && text_.empty())
            return hasFormula_ ? SheetCell{CellKind::Error, std::string(kFormulaWithoutValue)} : SheetCell{};
        if (type_ == "s") return SharedString();
        if (textType) return Text(UnescapeText(std::move(text_)));
        // A boolean is "TRUE" for any nonzero number. A value that cannot be read counts as FALSE.
        if (type_ == "b") return {CellKind::Boolean, ParseNumber(text_).value_or(0) != 0 ? "TRUE" : "FALSE"};
        if (type_ == "e") return {CellKind::Error, text_};
        if (type_ == "d") {
            if (auto date = IsoDateText(text_)) return {CellKind::Date, *date};
            return {CellKind::Error, "a date that cannot be read (\"" + text_ + "\")"};
        }
        // Type "n", and any type not handled above, is read as a number.
        return NumberCell();
    }

    static SheetCell Text(std::string text) {
        if (text.empty()) return {};
        return {CellKind::Text, std::move(text)};
    }

    SheetCell SharedString() {
        const std::size_t index = ParseRowNumber(text_);
        // ParseRowNumber also returns 0 on failure, so 0 counts as an index only when the text is
        // exactly "0".
        const bool isNumber = !text_.empty() && (index != 0 || text_ == "0");
        if (!isNumber || index >= workbook_.sharedStrings.Size())
            throw Failure("refers to shared string " + text_ + ", which the workbook does not have (it has " +
                          std::to_string(workbook_.sharedStrings.Size()) + ").");
        return Text(std::string(workbook_.sharedStrings.At(index)));
    }

    SheetCell NumberCell() {
        const auto value = ParseNumber(text_);
        if (!value) return {CellKind::Error, "a number that cannot be read (\"" + text_ + "\")"};
        // A style number past the known styles, for example in a workbook without a styles part,
        // is treated as not a date.
        const bool isDate = style_ < workbook_.dateStyles.size() && workbook_.dateStyles[style_];
        if (!isDate) return {CellKind::Number, NumberText(*value)};
        if (auto date = DateText(*value, workbook_.date1904)) return {CellKind::Date, *date};
        return {CellKind::Error, "a date out of range (serial number " + NumberText(*value) + ")"};
    }

    const Workbook& workbook_;
    XmlPartParser* parser_ = nullptr;
    bool inData_ = false, inRow_ = false, inCell_ = false;
    bool inValue_ = false, inInline_ = false, inText_ = false;
    int phonetic_ = 0;
    bool hasValue_ = false, hasFormula_ = false;
    std::size_t lastRow_ = 0, rowNumber_ = 0, lastColumn_ = 0, column_ = 0, style_ = 0, rowBytes_ = 0;
    std::string type_;
    std::string text_;
};

std::string SheetList(const std::vector<SheetEntry>& sheets) {
    std::string list;
    // For example, sheets A and B give "A", "B", each name in double quotes.
    for (const auto& sheet : sheets) list += (list.empty() ? "\"" : ", \"") + sheet.name + "\"";
    return list;
}

bool IsWorksheet(const std::vector<Relationship>& relationships, const SheetEntry& sheet) {
    for (const auto& r : relationships)
        if (r.id == sheet.relationshipId) return EndsWith(r.type, "/worksheet");
    return false;
}

// The sheet named, or else the first worksheet (a chart sheet before it is passed over).
const SheetEntry& ChooseSheet(const std::vector<SheetEntry>& sheets, const std::vector<Relationship>& relationships,
                              const std::string& wanted) {
    if (wanted.empty()) {
        for (const auto& sheet : sheets)
            if (IsWorksheet(relationships, sheet)) return sheet;
        throw SheetError(NotWorkbook("it has no worksheet."));
    }
    for (const auto& sheet : sheets)
        if (sheet.name == wanted) return sheet;
    throw SheetError("The workbook has no sheet named \"" + wanted + "\"; its sheets are " + SheetList(sheets) + ".");
}

class WorkbookReader final : public ISheetReader {
public:
    WorkbookReader(const FileContent& content, const std::string& wanted)
        : zip_(content.View()), worksheet_(workbook_) {
        const std::string workbookPart = FindWorkbookPart();
        WorkbookHandler info;
        ParseXmlPart(zip_, workbookPart, info);
        workbook_.date1904 = info.date1904;
        const auto relationships = ReadRelationships(zip_, workbookPart);
        const SheetEntry& sheet = ChooseSheet(info.sheets, relationships, wanted);
        sheetName_ = sheet.name;
        // The sheet's part is resolved before the shared strings and styles are read, so a missing
        // or non-worksheet sheet fails before that work is done.
        const std::string sheetPart = SheetPart(relationships, sheet);
        ReadSharedStrings(relationships);
        ReadStyles(relationships);
        // The parser is created only after the shared strings and styles are complete, because
        // every cell is resolved against them as it is parsed.
        parser_ = std::make_unique<XmlPartParser>(zip_, sheetPart, worksheet_);
        worksheet_.SetParser(*parser_);
    }

    bool NextRow(SheetRow& row) override {
        worksheet_.hasRow = false;
        // Parse is called until a row is ready or it returns false, which ends the sheet.
        while (!worksheet_.hasRow && parser_->Parse()) {
        }
        if (!worksheet_.hasRow) return false;
        row.number = worksheet_.row.number;
        // The cells are swapped out rather than copied; the handler's vector is then cleared for
        // the next row.
        row.cells.swap(worksheet_.row.cells);
        worksheet_.row.cells.clear();
        return true;
    }
    std::optional<std::string> SheetName() const override { return sheetName_; }

private:
    std::string FindWorkbookPart() {
        const auto packageRelationships = ReadRelationships(zip_, "");
        const Relationship* main = FindByType(packageRelationships, "/officeDocument");
        // Without an officeDocument relationship, the usual part name is tried.
        const std::string part = main ? main->target : "xl/workbook.xml";
        if (!zip_.Has(part)) throw SheetError(NotWorkbook("it has no workbook part (" + part + ")."));
        return part;
    }

    std::string SheetPart(const std::vector<Relationship>& relationships, const SheetEntry& sheet) {
        for (const auto& r : relationships) {
            if (r.id != sheet.relationshipId) continue;
            if (!EndsWith(r.type, "/worksheet"))
                throw SheetError("The workbook's sheet \"" + sheet.name +
                                 "\" is not a worksheet of cells (a chart or dialog sheet): choose another.");
            // A matching relationship whose target is not in the archive leaves the loop and is
            // reported as a missing part.
            if (!zip_.Has(r.target)) break;
            return r.target;
        }
        throw SheetError(NotWorkbook("the part of its sheet \"" + sheet.name + "\" is missing."));
    }

    void ReadSharedStrings(const std::vector<Relationship>& relationships) {
        // Without a shared-strings part, Size() stays 0, and any cell of type "s" fails in
        // SharedString.
        if (const Relationship* r = FindByType(relationships, "/sharedStrings")) {
            SharedStringsHandler handler(workbook_.sharedStrings);
            ParseXmlPart(zip_, r->target, handler);
        }
    }

    void ReadStyles(const std::vector<Relationship>& relationships) {
        if (const Relationship* r = FindByType(relationships, "/styles")) {
            StylesHandler handler;
            ParseXmlPart(zip_, r->target, handler);
            // Without a styles part, dateStyles stays empty, and no number is read as a date.
            workbook_.dateStyles = handler.DateStyles();
        }
    }

    ZipReader zip_;
    Workbook workbook_;
    WorksheetHandler worksheet_;
    std::unique_ptr<XmlPartParser> parser_;
    std::string sheetName_;
};

}  // namespace

std::unique_ptr<ISheetReader> OpenWorkbook(const FileContent& content, const std::string& sheetName) {
    return std::make_unique<WorkbookReader>(content, sheetName);
}

}  // namespace ql
