#pragma once
// Conversions between the program's byte strings and Qt's text.

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

namespace ql {

// Bytes as shown on screen: UTF-8 sequences as UTF-8, every other byte as the one
// Windows-1252 character it stands for; CR LF pairs become line breaks.
QString DisplayText(std::string_view bytes);
// As DisplayText, with every line longer than `maxLine` bytes cut there and marked "...":
// a message that quotes a huge extract line stays readable and quick to show.
QString MessageText(std::string_view bytes, std::size_t maxLine = 1000);
// Text in the local 8-bit encoding.
std::string LocalBytes(const QString& text);
// A path from a Qt dialog as a file name: native separators, local 8-bit bytes.
std::string NativeFileSpec(const QString& path);

}  // namespace ql
