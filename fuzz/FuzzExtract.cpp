// Feeds arbitrary bytes as a data extract through loading, the three checks, the
// conversion and the save, all in memory, and holds the outcome against a plain
// line-by-line reading of the acceptance rules: the fast line scan, line count and
// marker search must agree with it byte for byte, every rejection must carry the
// message of the first rule that fails, and every import line must be well-formed
// comma text with one value per catalogue field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/uSchema.h"
#include "extract/ExtractLines.h"
#include "extract/VerificationRun.h"
#include "extract/Failure.h"
#include "extract/FieldListModel.h"
#include "values/StringHelpers.h"

namespace {

constexpr std::string_view kExtractFile = "/fuzz/EXTRACT.txt";

class MemoryFiles : public ql::IFileSystem {
public:
    std::string content;
    std::string written;
    bool replaced = false;
    std::string ReadWholeFile(const std::string&) override { return content; }
    bool IsExistingFile(const std::string&) override { return true; }
    void ReplaceFile(const std::string& path, std::string_view bytes) override {
        if (path != "/fuzz/2019DM_EXTRACT.txt") __builtin_trap();
        written = bytes;
        replaced = true;
    }
};

class MemoryStore : public ql::ITextDirectoryStore {
public:
    std::string folder;
    void SetTextDirectory(const std::string& f) override { folder = f; }
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// --- the plain reading --------------------------------------------------------------------

// The lines of a text, one byte at a time: CR LF, a lone CR or a lone LF ends a line.
std::vector<std::string_view> PlainLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '\r' && text[at] != '\n') {
            ++at;
            continue;
        }
        lines.push_back(text.substr(start, at - start));
        at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        start = at;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool IsMarker(std::string_view line, std::string_view marker) {
    return ql::UpperCaseAscii(line) == marker;
}

std::string Rejection(std::string_view reason) {
    return std::string(reason) + "\r\n\r\nEXTRACT = " + std::string(kExtractFile);
}

// The message of the first acceptance rule that the lines fail; nothing when they pass
// all of them (values are not looked at).
std::optional<std::string> FirstFailedRule(const std::vector<std::string_view>& lines) {
    if (lines.empty() || ql::UpperCaseAscii(lines[0]).substr(0, 5) != "FORM ") {
        return Rejection("FORM segment not found.");
    }
    const std::string trimmed = ql::TrimBlanks(ql::UpperCaseAscii(lines[0]));
    const std::string name = trimmed.size() > 5 ? trimmed.substr(5) : std::string();
    const std::optional<int> form = ql::FindFormIndex(name);
    if (!form) return Rejection("FORM " + name + " not found.");
    if (lines.size() < 2 || ql::UpperCaseAscii(lines[1]).substr(0, 4) != "KEY ") {
        return Rejection("KEY segment not found.");
    }
    const std::string key = ql::TrimBlanks(ql::UpperCaseAscii(lines[1]));
    if (key.size() < 7) return Rejection("Bad KEY segment.");
    const std::string bits = key.substr(7);
    const std::optional<std::int32_t> count = ql::ParseInteger(key.substr(4, 3));
    if (!count || *count < 0 || static_cast<std::size_t>(*count) != bits.size()) {
        return Rejection("KEY segment checksum error.");
    }
    if (bits.size() != ql::FormFields(*form).size()) {
        return Rejection(name + " (2019) checksum error in KEY segment.");
    }
    std::optional<std::size_t> begin;
    std::optional<std::size_t> end;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!begin && IsMarker(lines[i], "{BEGIN DATA}")) begin = i;
        if (!end && IsMarker(lines[i], "{END DATA}")) end = i;
    }
    if (!begin) return Rejection("{BEGIN DATA} not found.");
    if (!end) return Rejection("{END DATA} not found.");
    if (*end < *begin) return Rejection("{END DATA} precedes {BEGIN DATA}.");
    std::size_t r = 0;
    for (const char bit : bits) r += bit == '1';
    if (r == 0) return Rejection("No fields selected?");
    const std::size_t n = *end - *begin - 1;
    if (n % r != 0) {
        return Rejection("Field allocation error.\r\n\r\nTotal fields required per record = " +
                         std::to_string(r) +
                         "\r\n\r\nis not an integral factor of\r\n\r\nTotal fields recorded in "
                         "this extract = " +
                         std::to_string(n));
    }
    return std::nullopt;
}

// --- import lines -------------------------------------------------------------------------

bool ForcesQuotes(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return ch == ',' || ch == '"' || (code >= 1 && code <= 32);
}

// Number of values of one comma-text line; nothing when the line is not what the comma
// text rule writes (a quoted value that needs no quotes, an undoubled quote, ...).
std::optional<std::size_t> CommaTextValues(std::string_view line) {
    std::size_t values = 0;
    std::size_t at = 0;
    while (true) {
        ++values;
        if (at < line.size() && line[at] == '"') {
            bool needed = false;
            for (++at;; ++at) {
                if (at >= line.size()) return std::nullopt;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        needed = true;
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                needed = needed || ForcesQuotes(line[at]);
            }
            if (!needed) return std::nullopt;
        } else {
            while (at < line.size() && line[at] != ',') {
                if (ForcesQuotes(line[at])) return std::nullopt;
                ++at;
            }
        }
        if (at == line.size()) return values;
        if (line[at] != ',') return std::nullopt;
        ++at;
    }
}

void CheckImportFile(std::string_view bytes, std::size_t records, std::size_t fields) {
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        Check(end != std::string_view::npos);
        const std::optional<std::size_t> values = CommaTextValues(bytes.substr(start, end - start));
        Check(values && *values == fields);
        ++lines;
        start = end + 2;
    }
    Check(lines == records);
}

// --- the fast line scan against the plain one -------------------------------------------

void CheckLineScan(std::string_view text, const std::vector<std::string_view>& plain) {
    Check(ql::CountLines(text) == plain.size());
    ql::LineCursor cursor(text);
    std::string_view line;
    for (const std::string_view expected : plain) {
        Check(cursor.Next(line) && line == expected);
        Check(line.data() == expected.data());
    }
    Check(!cursor.Next(line));
    // Every alignment of the word-wise scans.
    for (std::size_t skip = 1; skip < 8 && skip <= text.size(); ++skip) {
        Check(ql::CountLines(text.substr(skip)) == PlainLines(text.substr(skip)).size());
    }
}

// --- one run ------------------------------------------------------------------------------

struct Outcome {
    std::optional<std::string> failure;
    std::size_t records = 0;
};

Outcome Verify(std::string_view bytes, const ql::ValueContext& context) {
    MemoryFiles files;
    files.content.assign(bytes);
    MemoryStore store;
    ql::IVerificationFeedback feedback;
    ql::VerificationRun verifier(files, store);
    Outcome outcome;
    try {
        verifier.Verify(std::string(kExtractFile), context, feedback);
        verifier.SaveImportFile(feedback);
    } catch (const ql::Failure& failure) {
        outcome.failure = failure.what();
        Check(!files.replaced);
        return outcome;
    }
    outcome.records = verifier.Output().Count();
    Check(files.written == verifier.Output().Bytes());
    Check(store.folder == "/fuzz/");
    CheckImportFile(files.written, outcome.records,
                    static_cast<std::size_t>(verifier.FieldList().FieldItemCount()));
    return outcome;
}

// Regional settings other than the default, one of them chosen by the input's size.
ql::ValueContext OtherContext(std::size_t size) {
    ql::ValueContext context;
    switch (size % 3) {
        case 0:
            context.settings.decimalSeparator = ',';
            context.settings.dateOrder = ql::DateOrder::DayMonthYear;
            context.settings.dateSeparator = '.';
            break;
        case 1:
            context.settings.dateOrder = ql::DateOrder::YearMonthDay;
            context.settings.dateSeparator = '-';
            break;
        default:
            context.currentYear = 2070;
            break;
    }
    return context;
}

void CheckAgainstPlainReading(std::string_view bytes, const Outcome& outcome) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    const std::vector<std::string_view> lines = PlainLines(text);
    CheckLineScan(text, lines);
    const std::optional<std::string> expected = FirstFailedRule(lines);
    if (expected) {
        Check(outcome.failure == expected);
    } else if (outcome.failure) {
        // Only a value may fail now, with the value error message.
        Check(outcome.failure->starts_with("EXTRACT = " + std::string(kExtractFile) +
                                           "\r\n\r\nRecord # "));
    }
}

// The failure unless it is a value's.
std::optional<std::string> RuleFailure(const Outcome& outcome) {
    if (outcome.failure && outcome.failure->starts_with("EXTRACT = ")) return std::nullopt;
    return outcome.failure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Outcome usual = Verify(bytes, ql::ValueContext{});
    CheckAgainstPlainReading(bytes, usual);
    const Outcome other = Verify(bytes, OtherContext(size));
    // The settings change how values convert, nothing before them.
    Check(RuleFailure(usual) == RuleFailure(other));
    return 0;
}
