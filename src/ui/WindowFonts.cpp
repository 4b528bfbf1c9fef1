/*
 * Supplies the two fonts the windows use: the application font shrunk to 8 pt for the controls,
 * and the template font, Courier New bold 10 pt or the system fixed font.
 */
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace ql {

QFont WindowFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QFont TemplateFont() {
    const QString family = QStringLiteral("Courier New");
    QFont font = QFontDatabase::hasFamily(family)
                     ? QFont(family)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

}  // namespace ql
