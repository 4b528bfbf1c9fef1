#pragma once
// Plain lines of text on paper: one font, down the printable area at least 15 mm from
// every edge, a line wider than the page going on below, new pages as needed. The
// template viewer and the report window print through it.

#include <QStringList>

class QFont;
class QPrinter;

namespace ql {

// Prints `lines` as the job `title` to a printer that is set up already. Failures are
// thrown as Failure.
void PrintTextLines(QPrinter& printer, const QString& title, const QFont& font,
                    const QStringList& lines);

}  // namespace ql
