/*
 * Converts the family names Qt reports to UTF-8; a QGuiApplication must exist first.
 */
#include "platform/gdi/screen_fonts.h"

#include <QFontDatabase>
#include <QStringList>

std::vector<std::string> ScreenFontNames()
{
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        names.push_back(family.toStdString());
    return names;
}
