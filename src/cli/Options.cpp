/*
 * Parses a command's words against its option table, and renders that same table as the usage
 * synopsis and as the aligned options help. Parsing makes one pass that fills a ParsedArguments
 * with the options given, their values and the operands. All help text goes through WrapWords, so
 * that every line stays within kHelpWidth.
 */
#include "cli/Options.h"

#include <algorithm>

namespace ql::cli {
namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kEndOfOptionsHelp = "treat every later word as a file name or form";

const OptionSpec* FindOption(std::span<const OptionSpec> options, std::string_view word) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [word](const OptionSpec& option) { return option.name == word; });
    return found == options.end() ? nullptr : &*found;
}

// A lone "-" and the empty word are operands, not options.
bool LooksLikeOption(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

std::string OptionWithValue(const OptionSpec& option) {
    std::string text(option.name);
    if (!option.value.empty()) text.append(" ").append(option.value);
    return text;
}

}  // namespace

// values_ holds only options that take a value; for a flag this returns nothing, and Has tells
// whether it was given.
std::optional<std::string> ParsedArguments::Value(std::string_view name) const {
    const auto found = values_.find(std::string(name));
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<ParsedArguments> ParseArguments(std::span<const OptionSpec> options,
                                              const std::vector<std::string>& args) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // After "--", every word is an operand, even "-x" or a second "--". Before it, non-option
        // words are operands wherever they stand, so options and operands may be mixed.
        if (optionsEnded || !LooksLikeOption(word)) {
            parsed.operands_.push_back(word);
            continue;
        }
        if (word == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = FindOption(options, word);
        // An unknown option or a second occurrence fails the whole parse. given_ records the
        // option before its value is checked.
        if (option == nullptr || !parsed.given_.insert(word).second) return std::nullopt;
        if (option->value.empty()) continue;
        // A value option as the last word has no value. Otherwise the next word is taken as the
        // value even if it begins with '-', so "-o -x" sets -o to "-x".
        if (i + 1 >= args.size()) return std::nullopt;
        parsed.values_[word] = args[++i];
    }
    return parsed;
}

std::string WrapWords(std::string_view lead, std::string_view text, std::size_t indent) {
    std::string wrapped(lead);
    std::size_t lineStart = 0;
    bool lineHasWord = false;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        // "[--sheet NAME]" stays on one line.
        std::size_t end = text.find(' ');
        const std::size_t close = text.front() == '[' ? text.find(']') : std::string_view::npos;
        // For a bracketed group, the word ends at the first blank after the closing bracket; a '['
        // with no ']' ends at its first blank as usual.
        if (close != std::string_view::npos && end < close) end = text.find(' ', close);
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(word.size());
        const std::size_t column = wrapped.size() - lineStart;
        // The column counts from the start of the current line, lead or indent included. A word
        // moves down only when the line already holds one, so an overlong word stands alone and no
        // empty line appears. For example, at column 75 a 5-character word needs 75+1+5=81 > 80,
        // so it wraps.
        if (lineHasWord && column + 1 + word.size() > kHelpWidth) {
            wrapped += '\n';
            lineStart = wrapped.size();
            wrapped.append(indent, ' ');
            lineHasWord = false;
        }
        if (lineHasWord) wrapped += ' ';
        wrapped += word;
        lineHasWord = true;
    }
    // The result always ends with a line feed, so empty text gives the lead followed by "\n".
    return wrapped + '\n';
}

std::string OptionsSynopsis(std::span<const OptionSpec> options) {
    std::string synopsis;
    for (const OptionSpec& option : options) {
        // Options marked not in the synopsis are still listed by OptionsHelp.
        if (!option.inSynopsis) continue;
        if (!synopsis.empty()) synopsis += ' ';
        synopsis += "[" + OptionWithValue(option) + "]";
    }
    return synopsis;
}

std::string OptionsHelp(std::span<const OptionSpec> options) {
    // The width starts at the 2 characters of "--" so that its line aligns too.
    std::size_t width = kEndOfOptions.size();
    for (const OptionSpec& option : options) {
        width = std::max(width, OptionWithValue(option).size());
    }
    std::string help = "Options:\n";
    const auto line = [&help, width](std::string_view left, std::string_view right) {
        std::string lead = "  " + std::string(left);
        // The left text is padded to the width plus a two-blank gap. Continuation lines indent by
        // width + 4 (2 leading blanks, the width, and the 2-blank gap), so they line up under the
        // help text. For a widest entry "--fields I,J,..." (16 characters), the help starts at
        // column 20.
        lead.append(width - left.size() + 2, ' ');
        help += WrapWords(lead, right, width + 4);
    };
    for (const OptionSpec& option : options) line(OptionWithValue(option), option.help);
    line(kEndOfOptions, kEndOfOptionsHelp);
    return help;
}

}  // namespace ql::cli
