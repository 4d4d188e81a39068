#include "platform/gdi/form_fonts.h"

#include "platform/core/debug_log.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace {

struct TFormFontFiles {
    const char* Family;
    std::vector<const char*> Files;
};

// The names the windows use and the files that carry them.
const TFormFontFiles FormFonts[] = {
    { "MS Sans Serif", { "ms_sans_serif.ttf" } },
    { "Tahoma", { "tahoma.ttf", "tahomabd.ttf" } },
};

// A sans face present on every machine the program installs to.
constexpr const char* SansFallback = "DejaVu Sans";

// The bitmap face's one size: an 11-pixel character height in a 13-pixel
// cell, as the 8-point size is on a 96 dpi screen.
constexpr int BitmapSansLargest = 13;

// Set once both faces are registered from their files.
bool BitmapSansHasOutline = false;

bool AddFamilyFiles(const std::string& folder, const TFormFontFiles& font)
{
    bool found = false;
    for (const char* file : font.Files) {
        int id = QFontDatabase::addApplicationFont(QString::fromStdString(folder + "/" + file));
        if (id < 0)
            continue;
        QStringList families = QFontDatabase::applicationFontFamilies(id);
        found = found || families.contains(QString::fromLatin1(font.Family), Qt::CaseInsensitive);
    }
    return found;
}

}

TFormFontsResult RegisterFormFonts(const std::string& folder, const std::string& logFile)
{
    TFormFontsResult result;
    for (const TFormFontFiles& font : FormFonts) {
        if (AddFamilyFiles(folder, font)) {
            result.Registered.push_back(font.Family);
            continue;
        }
        // A name the system knows would still be found; only a missing one
        // needs the substitute, or the toolkit's guess may be a serif face.
        QString family = QString::fromLatin1(font.Family);
        if (QFontDatabase::hasFamily(family)) {
            result.Registered.push_back(font.Family);
            continue;
        }
        QFont::insertSubstitutions(family, { QString::fromLatin1(SansFallback), QStringLiteral("Sans Serif") });
        result.Substituted.push_back(font.Family);
    }
    BitmapSansHasOutline = result.Substituted.empty();
    if (!result.Substituted.empty()) {
        std::string names;
        for (const std::string& name : result.Substituted)
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        TDebugLog(logFile).Write("Fonts " + names + " not found in " + folder + ": drawn with " + SansFallback
                                 + ", texts may not fit their controls (install fonts-wine)");
    }
    return result;
}

std::string DrawnFontFamily(const std::string& name, int pixelSize, bool bold, bool italic)
{
    if (BitmapSansHasOutline && (bold || italic || pixelSize > BitmapSansLargest)
        && QString::fromStdString(name).compare(QLatin1String(FormFonts[0].Family), Qt::CaseInsensitive) == 0)
        return FormFonts[1].Family;
    return name;
}
