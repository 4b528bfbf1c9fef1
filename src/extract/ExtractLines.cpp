#include "extract/ExtractLines.h"

#include <cstring>
#include <utility>

namespace ql {

namespace {

// Offset of `ch` in `text` at or after `from`; the text's size when absent.
std::size_t FindByte(std::string_view text, char ch, std::size_t from) {
    const void* hit = std::memchr(text.data() + from, ch, text.size() - from);
    if (hit == nullptr) return text.size();
    return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace

std::size_t LineCursor::NextOf(char ch, std::size_t& cached) const {
    if (cached == kUnknown || cached < pos_) cached = FindByte(text_, ch, pos_);
    return cached;
}

bool LineCursor::Next(std::string_view& line) {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const std::size_t lf = NextOf('\n', nextLf_);
    const std::size_t cr = NextOf('\r', nextCr_);
    const std::size_t end = lf < cr ? lf : cr;
    line = text_.substr(pos_, end - pos_);
    if (end == size) {
        pos_ = size;
    } else if (end == cr && end + 1 < size && text_[end + 1] == '\n') {
        pos_ = end + 2;
    } else {
        pos_ = end + 1;
    }
    return true;
}

ExtractLines::ExtractLines(const ExtractLines& other) : buffer_(other.buffer_) {
    window_ = std::string_view(buffer_).substr(other.WindowOffset(), other.window_.size());
}

ExtractLines::ExtractLines(ExtractLines&& other) noexcept {
    *this = std::move(other);
}

ExtractLines& ExtractLines::operator=(const ExtractLines& other) {
    if (this != &other) *this = ExtractLines(other);
    return *this;
}

ExtractLines& ExtractLines::operator=(ExtractLines&& other) noexcept {
    if (this == &other) return *this;
    const std::size_t offset = other.WindowOffset();
    const std::size_t size = other.window_.size();
    buffer_ = std::move(other.buffer_);
    window_ = std::string_view(buffer_).substr(offset, size);
    other.Clear();
    return *this;
}

std::size_t ExtractLines::WindowOffset() const {
    if (window_.empty()) return 0;
    return static_cast<std::size_t>(window_.data() - buffer_.data());
}

void ExtractLines::Clear() {
    buffer_ = std::string();
    window_ = std::string_view();
}

void ExtractLines::Assign(std::string bytes) {
    buffer_ = std::move(bytes);
    const std::string_view all(buffer_);
    window_ = all.substr(0, FindByte(all, '\0', 0));
}

std::optional<std::string_view> ExtractLines::Line(std::size_t index) const {
    LineCursor cursor = Lines();
    std::string_view line;
    for (std::size_t i = 0; cursor.Next(line); ++i) {
        if (i == index) return line;
    }
    return std::nullopt;
}

std::size_t ExtractLines::Count() const {
    LineCursor cursor = Lines();
    std::string_view line;
    std::size_t count = 0;
    while (cursor.Next(line)) ++count;
    return count;
}

void ExtractLines::RestrictTo(std::string_view part) {
    window_ = part;
}

}  // namespace ql
