/*
 * Builds the HTML of a verification report. It starts with a headline and a details paragraph,
 * adds a summary when a rule failed, then the grouped-problem, problem and totals tables and the
 * TIN type counts. Each table helper returns an empty string when it has nothing to show, so its
 * heading is left out too. Captions, reasons and messages pass through DisplayText and HTML
 * escaping before they enter the markup. FitReportDocument measures the finished document against
 * the device's page and picks portrait or landscape.
 */
#include "ui/ReportDocument.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QTextDocument>
#include <QTextOption>

#include "extract/Failure.h"
#include "extract/ProblemAdvice.h"
#include "extract/ProblemGroups.h"
#include "ui/QtText.h"

namespace ql {
namespace {

constexpr std::string_view kExtractPiece = "EXTRACT = ";
constexpr std::string_view kSheetPiece = "SHEET = ";

QString Escaped(std::string_view bytes) {
    return DisplayText(bytes).toHtmlEscaped();
}

// The message's lines after the first, without the one that names the extract.
std::string MessageRest(std::string_view message) {
    std::string rest;
    bool first = true;
    std::size_t start = 0;
    // Loops while start <= size, so the part after the last newline is still visited, even when it
    // is empty. For "Rule failed\r\nEXTRACT = a.txt\r\n\r\nCheck it\r\n", the first line, the
    // EXTRACT line and the blank lines are dropped, and the result is "Check it".
    while (start <= message.size()) {
        std::size_t end = message.find('\n', start);
        if (end == std::string_view::npos) end = message.size();
        std::string_view line = message.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool namesFile = line.substr(0, kExtractPiece.size()) == kExtractPiece ||
                               line.substr(0, kSheetPiece.size()) == kSheetPiece;
        if (!first && !namesFile) {
            // Blank lines are not kept; each kept line ends in a newline.
            if (!(line.empty() && (rest.empty() || rest.back() == '\n'))) rest += std::string(line) + "\n";
        }
        first = false;
        start = end + 1;
    }
    while (!rest.empty() && rest.back() == '\n') rest.pop_back();
    return rest;
}

// Stops at the first CR or LF; a message with neither comes back whole.
std::string FirstLine(std::string_view message) {
    const std::size_t end = message.find_first_of("\r\n");
    return std::string(message.substr(0, end));
}

struct PrintedColumn {
    const char* header;
    ReportColumn column;
    bool number;
};

// The number flag right-aligns a column's cells. The sheet array swaps Line and Record for Row and
// Column.
constexpr PrintedColumn kPrintedColumns[] = {
    {"Line", ReportColumn::Line, true},     {"Record", ReportColumn::Record, true},
    {"Caption", ReportColumn::Caption, false}, {"Value", ReportColumn::Value, false},
    {"Stored", ReportColumn::Stored, false},   {"Reason or kind", ReportColumn::ReasonOrKind, false},
};
// A sheet's problems stand at their cell, not at a line of its equivalent extract.
constexpr PrintedColumn kPrintedSheetColumns[] = {
    {"Row", ReportColumn::Row, true},          {"Column", ReportColumn::Column, false},
    {"Caption", ReportColumn::Caption, false}, {"Value", ReportColumn::Value, false},
    {"Stored", ReportColumn::Stored, false},   {"Reason or kind", ReportColumn::ReasonOrKind, false},
};

// A value is no word: a long stretch without a blank may wrap after every
// kValueStretch characters, so that one value never widens a table beyond the paper.
constexpr int kValueStretch = 40;

// A blank resets the count. Before the 41st non-blank character in a row a zero-width space
// (U+200B) goes in, and the count restarts at 1 for that character. A 100-character value without
// blanks therefore gets break points before characters 41 and 81.
QString BreakableValue(const QString& value) {
    QString out;
    int stretch = 0;
    for (const QChar ch : value) {
        stretch = ch.isSpace() ? 0 : stretch + 1;
        if (stretch > kValueStretch) {
            out += QChar(0x200B);
            stretch = 1;
        }
        out += ch;
    }
    return out;
}

bool IsValueColumn(ReportColumn column) {
    return column == ReportColumn::Value || column == ReportColumn::Stored;
}

QString Cell(const QString& text, bool number) {
    return (number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + text +
           QStringLiteral("</td>");
}

QString HeaderRow(const QStringList& headers) {
    QString row = QStringLiteral("<tr>");
    for (const QString& header : headers) row += QStringLiteral("<th align=\"left\">") + header + QStringLiteral("</th>");
    return row + QStringLiteral("</tr>");
}

const QString kTable = QStringLiteral(
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse\">");

// A sheet's first occurrence is a row and column, left-aligned as text; an extract's is a line
// number, right-aligned.
QString GroupsTable(const ExtractReport& report) {
    const std::vector<ProblemGroup> groups = GroupProblems(report);
    if (groups.empty()) return {};
    const bool sheet = report.sheet.has_value();
    QString html = QStringLiteral("<h2>Problems by field and reason</h2>") + kTable +
                   HeaderRow({QStringLiteral("Field"), QStringLiteral("Reason or kind"),
                              QStringLiteral("Count"),
                              sheet ? QStringLiteral("First at") : QStringLiteral("First at line")});
    for (const ProblemGroup& group : groups) {
        const QString first = sheet ? QStringLiteral("row %1, column %2")
                                          .arg(group.firstSheetRow)
                                          .arg(QString::fromStdString(group.firstColumn))
                                    : QString::number(group.firstLine);
        html += QStringLiteral("<tr>") + Cell(Escaped(group.caption), false) +
                Cell(Escaped(group.reason), false) +
                Cell(QString::fromStdString(GroupedCount(group.count)), true) +
                Cell(first, !sheet) + QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString ProblemsTable(const ExtractReport& report, bool showTins, const std::vector<std::size_t>& rows) {
    if (rows.empty()) return {};
    // Both arrays have the same type with six entries each, so the conditional keeps an array type
    // that the loops below can iterate.
    const auto& columns = report.sheet ? kPrintedSheetColumns : kPrintedColumns;
    QStringList headers;
    for (const PrintedColumn& column : columns) headers << QString::fromLatin1(column.header);
    headers << QStringLiteral("What to do");
    QString html = QStringLiteral("<h2>Problems</h2>") + kTable + HeaderRow(headers);
    // At most kPrintedProblemLimit rows are printed. rows holds indices into the report, each
    // resolved with ReportRowAt.
    const std::size_t listed = std::min(rows.size(), kPrintedProblemLimit);
    for (std::size_t i = 0; i < listed; ++i) {
        const ReportRow row = ReportRowAt(report, rows[i]);
        html += QStringLiteral("<tr>");
        for (const PrintedColumn& column : columns) {
            QString text = DisplayText(ReportCell(row, column.column, showTins));
            // Value and Stored cells get their break points before escaping, which leaves the
            // zero-width spaces as they are.
            if (IsValueColumn(column.column)) text = BreakableValue(text);
            html += Cell(text.toHtmlEscaped(), column.number);
        }
        html += Cell(Escaped(WhatToDo(row)), false) + QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // A note tells the reader when the list was cut short.
    if (listed < rows.size()) {
        html += QStringLiteral("<p>The first %1 of %2 problems are printed; a saved report lists them all.</p>")
                    .arg(QString::fromStdString(GroupedCount(listed)),
                         QString::fromStdString(GroupedCount(rows.size())));
    }
    return html;
}

QString TotalsTable(const ExtractReport& report) {
    if (report.totals.empty()) return {};
    // The Control total and Difference columns appear only when the report has control totals, in
    // the header and in every row alike.
    const bool reconciled = HasControlTotals(report);
    QStringList headers{QStringLiteral("Caption"), QStringLiteral("Code"), QStringLiteral("Sum"),
                        QStringLiteral("Non-zero records")};
    if (reconciled) headers << QStringLiteral("Control total") << QStringLiteral("Difference");
    QString html = QStringLiteral("<h2>Totals of the accepted records</h2>") + kTable + HeaderRow(headers);
    for (const ReportTotal& total : report.totals) {
        html += QStringLiteral("<tr>") + Cell(Escaped(total.caption), false) +
                Cell(QString(QLatin1Char(total.code)), false) +
                Cell(QString::fromStdString(GroupedAmount(TotalText(total))), true) +
                Cell(QString::fromStdString(GroupedCount(total.nonzero)), true);
        if (reconciled) {
            html += Cell(Escaped(total.control), true) +
                    Cell(QString::fromStdString(GroupedAmount(ControlDifferenceText(total))), true);
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

std::string ReportHeadline(const ExtractReport& report) {
    if (report.rule && *report.rule == "SHEET") {
        return "The sheet cannot be used: " + FirstLine(report.message.value_or(""));
    }
    if (report.rule) {
        const std::size_t line = LineOfRule(*report.rule);
        return "Rule " + *report.rule + " failed" +
               (line != 0 ? " on line " + std::to_string(line) : std::string()) + ": " +
               FirstLine(report.message.value_or(""));
    }
    return "FORM: " + report.form.value_or("(unknown)") + "  RECORDS: " + GroupedCount(report.records) +
           "  ERRORS: " + GroupedCount(report.errorCount) + "  NOTICES: " + GroupedCount(report.noticeCount);
}

std::string ReportDetails(const ExtractReport& report) {
    // The first line names the sheet file or the extract. Only a failed rule adds the rest of the
    // message and the hint, each after a blank line.
    std::string text = report.sheet ? std::string(kSheetPiece) + report.sheet->file
                                    : std::string(kExtractPiece) + report.extract;
    if (!report.rule) return text;
    const std::string rest = MessageRest(report.message.value_or(""));
    if (!rest.empty()) text += "\n\n" + rest;
    if (report.hint) text += "\n\n" + CrLfToLf(*report.hint);
    return text;
}

QString ReportDocumentHtml(const ExtractReport& report, bool showTins,
                           const std::vector<std::size_t>& rows) {
    // Details are escaped before their line breaks become <br>, so the inserted tags themselves
    // are not escaped.
    QString html = QStringLiteral("<html><body><h1>") + Escaped(ReportHeadline(report)) +
                   QStringLiteral("</h1><p>") +
                   Escaped(ReportDetails(report)).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                   QStringLiteral("</p>");
    if (report.rule) html += QStringLiteral("<p>") + Escaped(ReportSummary(report)) + QStringLiteral("</p>");
    html += GroupsTable(report) + ProblemsTable(report, showTins, rows) + TotalsTable(report);
    if (report.tinTypes) {
        const TinTypeCounts& c = *report.tinTypes;
        html += QStringLiteral("<p>TIN types of the accepted records: EIN %1, SSN %2, N/A %3, other %4</p>")
                    .arg(QString::fromStdString(GroupedCount(c.ein)), QString::fromStdString(GroupedCount(c.ssn)),
                         QString::fromStdString(GroupedCount(c.notAvailable)),
                         QString::fromStdString(GroupedCount(c.other)));
    }
    return html + QStringLiteral("</body></html>");
}

bool FitReportDocument(QTextDocument& document, QPagedPaintDevice& device) {
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);  // at blanks only: no word is broken
    document.setDefaultTextOption(option);
    QPageLayout layout = device.pageLayout();
    layout.setOrientation(QPageLayout::Portrait);
    // Printing lays the document out within 2 cm margins inside the printable area; here
    // it is measured at the resolution it is laid out at before printing.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dots per inch is assumed.
    const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
    // 2 cm on each side, 4 cm in all, in inches.
    constexpr qreal kPrintMarginsInches = 4.0 / 2.54;
    const auto fits = [&document, dpi](const QPageLayout& page) {
        // For a paint rect 8 inches wide at 96 dpi, the text width is (8 - 1.575) * 96, about 617
        // pixels. A wide table can lay out wider than that; the document fits only while its width
        // stays within half a pixel of the text width.
        const qreal width = (page.paintRect(QPageLayout::Inch).width() - kPrintMarginsInches) * dpi;
        document.setTextWidth(width);
        return document.size().width() <= width + 0.5;
    };
    // Landscape is chosen only when the portrait page does not fit, and it is not measured again.
    const bool landscape = !fits(layout);
    if (landscape) layout.setOrientation(QPageLayout::Landscape);
    // The layout is written back in both cases, so a device left in landscape returns to portrait
    // when the document fits.
    device.setPageLayout(layout);
    // The fixed text width is released so that printing can lay the document out at the page's own
    // width.
    document.setTextWidth(-1);
    return landscape;
}

}  // namespace ql
