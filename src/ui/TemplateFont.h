#pragma once

#include <QFont>

namespace ql {

// The template's font on screen and on paper: Courier New bold 10 pt, or the
// system's fixed-pitch font where Courier New is missing.
QFont TemplateFont();

}  // namespace ql
