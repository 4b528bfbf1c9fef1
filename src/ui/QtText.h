#pragma once
// Conversions between the program's byte strings and Qt's text.

#include <string>
#include <string_view>

#include <QString>

namespace ql {

// Bytes in the local 8-bit encoding as shown on screen; CR LF pairs become line breaks.
QString DisplayText(std::string_view bytes);
// Text in the local 8-bit encoding.
std::string LocalBytes(const QString& text);
// A path from a Qt dialog as a file specification: native separators, local 8-bit bytes.
std::string NativeFileSpec(const QString& path);

}  // namespace ql
