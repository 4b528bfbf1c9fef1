#include "ui/TextPrinting.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "extract/Failure.h"

namespace ql {
namespace {

// Printed text keeps at least this far from every edge of the paper.
constexpr qreal kMinimumMarginMm = 15.0;

// Ends the print job however printing stops.
class PrintJob {
public:
    explicit PrintJob(QPrinter& printer) {
        if (!painter_.begin(&printer)) throw Failure("Cannot start the print job");
    }
    ~PrintJob() {
        if (painter_.isActive()) painter_.end();
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPainter& Painter() { return painter_; }
    void End() {
        if (!painter_.end()) throw Failure("Cannot finish the print job");
    }

private:
    QPainter painter_;
};

// Lines of text down the printable area, at its left edge: a line wider than the
// page goes on below, and a new page begins when a line would start within two
// line heights of the bottom.
class TextStream {
public:
    TextStream(QPrinter& printer, QPainter& painter)
        : printer_(printer),
          painter_(painter),
          metrics_(painter.fontMetrics()),
          page_(printer.pageRect(QPrinter::DevicePixel).size()),
          lineHeight_(metrics_.height() + 2) {}

    void WriteLine(const QString& line) {
        qsizetype start = 0;
        do {
            const qsizetype length = FittingLength(line, start);
            WriteRow(line.mid(start, length));
            start += length;
        } while (start < line.size());
    }

private:
    // Characters from `start` that fit the page width; at least one.
    qsizetype FittingLength(const QString& line, qsizetype start) const {
        qreal width = 0;
        qsizetype length = 0;
        while (start + length < line.size()) {
            width += metrics_.horizontalAdvance(line.at(start + length));
            if (width > page_.width() && length > 0) break;
            ++length;
        }
        return length;
    }

    void WriteRow(const QString& row) {
        if (y_ > 0 && y_ + 2 * lineHeight_ > page_.height()) {
            if (!printer_.newPage()) throw Failure("Cannot start a new page");
            y_ = 0;
        }
        painter_.drawText(QPointF(0, y_ + metrics_.ascent()), row);
        y_ += lineHeight_;
    }

    QPrinter& printer_;
    QPainter& painter_;
    QFontMetricsF metrics_;
    QSizeF page_;
    qreal lineHeight_;
    qreal y_ = 0;
};

// The printer's own margins, each widened to the minimum where it is narrower.
QMarginsF PrintMargins(const QPrinter& printer) {
    const QMarginsF own = printer.pageLayout().margins(QPageLayout::Millimeter);
    return {std::max(own.left(), kMinimumMarginMm), std::max(own.top(), kMinimumMarginMm),
            std::max(own.right(), kMinimumMarginMm), std::max(own.bottom(), kMinimumMarginMm)};
}

}  // namespace

void PrintTextLines(QPrinter& printer, const QString& title, const QFont& font,
                    const QStringList& lines) {
    printer.setDocName(title);
    printer.setPageMargins(PrintMargins(printer), QPageLayout::Millimeter);
    PrintJob job(printer);
    job.Painter().setFont(font);
    TextStream stream(printer, job.Painter());
    for (const QString& line : lines) stream.WriteLine(line);
    job.End();
}

}  // namespace ql
