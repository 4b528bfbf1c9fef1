#pragma once
// One output record as one line of comma-separated values.

#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Values joined with ","; a value holding a comma, a double quote or a byte of
// code 1..32 is quoted with inner quotes doubled; a record of one empty value is "".
std::string JoinCommaText(const std::vector<std::string>& values);
void AppendCommaText(std::string& out, const std::vector<std::string>& values);

// The most bytes the comma text of `values` can take.
std::size_t CommaTextBound(const std::vector<std::string>& values);
// Writes the comma text of `values` at `out`, which has room for CommaTextBound bytes;
// returns the end of what it wrote.
char* WriteCommaText(char* out, const std::vector<std::string>& values);

// Lines of comma text, each ended by CR LF, in a buffer that only grows: appending a
// line to a buffer used before neither allocates nor clears.
class CommaLines {
public:
    // Appends the comma text of `values` and CR LF.
    void Append(const std::vector<std::string>& values);
    // Appends bytes as they are.
    void AppendBytes(std::string_view bytes);
    // Makes room for `bytes` more at once.
    void Reserve(std::size_t bytes) { Room(bytes); }
    // Forgets the lines, keeps the room.
    void Clear() { used_ = 0; }
    // Gives the room back too.
    void Release() {
        bytes_ = std::string();
        used_ = 0;
    }
    std::string_view View() const { return {bytes_.data(), used_}; }
    std::size_t Size() const { return used_; }

private:
    // Makes sure `bytes` more fit after the used part, doubling the buffer when not.
    char* Room(std::size_t bytes);

    std::string bytes_;  // the first used_ bytes hold the lines
    std::size_t used_ = 0;
};

}  // namespace ql
