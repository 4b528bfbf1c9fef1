#pragma once
// How the extract's bytes are shown to people: decoded for display the same way in
// every window, page and printout, shortened where one value could swamp a report, and
// made harmless for a terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

// The longest value, in bytes, that a report shows whole.
inline constexpr std::size_t kShownValueLimit = 200;

// Bytes as UTF-8 for display: UTF-8 sequences stay as they are, every other byte is
// the one Windows-1252 character it stands for.
std::string DisplayUtf8(std::string_view bytes);

// The first `limit` bytes of a value (never a UTF-8 sequence cut in two) and how many
// bytes follow them.
struct ShortValue {
    std::string_view head;
    std::size_t omitted = 0;
};
ShortValue Shorten(std::string_view value, std::size_t limit = kShownValueLimit);
// "" when nothing was left out, else "… (N more bytes)" in UTF-8.
std::string OmittedNote(std::size_t omitted);
// The value as a report shows it: its head and the note of what was left out.
std::string ShortText(std::string_view value, std::size_t limit = kShownValueLimit);

// Text for a terminal: every control byte but tab and line feed, and a carriage
// return that does not end a line, written as "\xNN".
std::string TerminalText(std::string_view text);

}  // namespace ql
