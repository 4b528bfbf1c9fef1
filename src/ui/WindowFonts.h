#pragma once
// The fonts of the program's windows.

#include <QFont>

namespace ql {

// The windows' text: the system's font at 8 pt, the size the layout was designed for.
QFont WindowFont();

// The template's font on screen and on paper: Courier New bold 10 pt, or the
// system's fixed-pitch font where Courier New is missing.
QFont TemplateFont();

}  // namespace ql
