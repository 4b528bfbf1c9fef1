#pragma once
// A command's options, declared once in a table from which both the parsing of its
// arguments and the options part of its help are built.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql::cli {

struct OptionSpec {
    std::string_view name;   // "--no-save", "-o"
    std::string_view value;  // what follows it ("FILE"); empty for a flag
    std::string_view help;   // one line
    // False for options that the help lists but the usage line leaves to the details.
    bool inSynopsis = true;
};

class ParsedArguments {
public:
    bool Has(std::string_view name) const { return given_.count(std::string(name)) != 0; }
    std::optional<std::string> Value(std::string_view name) const;
    // The words that are not options, in order; every word after "--" is one.
    const std::vector<std::string>& Operands() const { return operands_; }

private:
    friend std::optional<ParsedArguments> ParseArguments(std::span<const OptionSpec>,
                                                         const std::vector<std::string>&);
    std::set<std::string> given_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> operands_;
};

// Nothing when a word looks like an option ("-x") but is none of `options`, when an
// option is given twice, or when an option's value is missing.
std::optional<ParsedArguments> ParseArguments(std::span<const OptionSpec> options,
                                              const std::vector<std::string>& args);

// How wide the help may be: it fits a terminal of 80 columns.
inline constexpr std::size_t kHelpWidth = 80;

// `text` broken between words into lines of at most kHelpWidth columns, each ended by a
// line feed: the first begins with `lead`, the others with `indent` blanks. A word longer
// than a line stands alone on its line; a bracketed group ("[-o FILE]") counts as one word.
std::string WrapWords(std::string_view lead, std::string_view text, std::size_t indent);

// "[--no-save] [-o FILE]": the options as the usage line shows them.
std::string OptionsSynopsis(std::span<const OptionSpec> options);
// "Options:" and one aligned line per option, "--" included.
std::string OptionsHelp(std::span<const OptionSpec> options);

}  // namespace ql::cli
