/*
 * Builds the font for showing and printing templates: Courier New bold at 10 pt, or the system's
 * fixed-pitch font where Courier New is absent.
 */
#include "ui/TemplateFont.h"

#include <QFontDatabase>

namespace ql {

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
