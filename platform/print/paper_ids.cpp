#include "platform/print/print_system.h"

#include "platform/core/float_text.h"

#include <QPageSize>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

int WindowsPaperId(double width, double height)
{
    if (!(width > 0) || !(height > 0))
        return 0;
    QPageSize size(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    if (size.id() == QPageSize::Custom)
        return 0;
    // The fuzzy match tolerates a few points; a size is only the standard
    // one when it is that size to within half a millimetre.
    QSizeF standard = size.size(QPageSize::Millimeter);
    if (std::abs(standard.width() - width) > 0.5 || std::abs(standard.height() - height) > 0.5)
        return 0;
    return size.windowsId();
}

int WindowsBinId(std::string_view key)
{
    // The scheduler's names of paper sources and the Windows numbers of the
    // same sources; trays numbered by the scheduler have no Windows number.
    static constexpr std::array<std::pair<std::string_view, int>, 8> Bins { {
        { "top", 1 },
        { "bottom", 2 },
        { "middle", 3 },
        { "manual", 4 },
        { "envelope", 5 },
        { "auto", 7 },
        { "large-capacity", 11 },
        { "by-pass-tray", 4 },
    } };
    for (const auto& [name, id] : Bins)
        if (name == key)
            return id;
    return 0;
}

std::string WindowsPaperName(int windowsId)
{
    QPageSize::PageSizeId id = QPageSize::id(windowsId);
    if (id == QPageSize::Custom || QPageSize::windowsId(id) != windowsId)
        return {};
    return QPageSize::name(id).toStdString();
}

namespace {

// A system name of a paper: "class_name_WxHunit" (the self-describing
// names of the print system), the size part starting with a digit and
// holding an "x"; what follows the unit is a variant of the size. False for
// any other name.
bool SplitSystemName(const std::string& name, std::string& variant)
{
    size_t start = 0;
    for (int underscores = 0; underscores < 2; ++underscores) {
        start = name.find('_', start);
        if (start == std::string::npos)
            return false;
        ++start;
    }
    if (start >= name.size() || !std::isdigit(static_cast<unsigned char>(name[start])))
        return false;
    const size_t cross = name.find('x', start);
    if (cross == std::string::npos)
        return false;
    size_t unit = name.find("mm", cross);
    size_t unitEnd = unit == std::string::npos ? std::string::npos : unit + 2;
    if (unit == std::string::npos) {
        unit = name.find("in", cross);
        unitEnd = unit == std::string::npos ? std::string::npos : unit + 2;
    }
    if (unit == std::string::npos)
        return false;
    variant = name.substr(unitEnd);
    while (!variant.empty() && (variant[0] == '_' || variant[0] == '.' || variant[0] == '-'))
        variant.erase(0, 1);
    return true;
}

// A variant's name as the user reads it.
std::string VariantName(std::string variant)
{
    std::string lower;
    for (char c : variant)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "borderless" || lower == "fullbleed")
        return "без полей";
    std::replace(variant.begin(), variant.end(), '_', ' ');
    return variant;
}

std::string MillimetresText(double value)
{
    return FloatToStr(std::round(value * 10) / 10);
}

}

std::string UserPaperName(const std::string& key, const std::string& driverName, double width, double height)
{
    std::string variant;
    const bool systemName = SplitSystemName(driverName.empty() ? key : driverName, variant);
    if (!driverName.empty() && driverName != key && !systemName)
        return driverName;
    std::string name;
    if (width > 0 && height > 0) {
        QPageSize::PageSizeId id = QPageSize::id(QSizeF(width, height), QPageSize::Millimeter, QPageSize::FuzzyMatch);
        const QSizeF standard = QPageSize::size(id, QPageSize::Millimeter);
        if (id != QPageSize::Custom && std::abs(standard.width() - width) <= 0.5
            && std::abs(standard.height() - height) <= 0.5)
            name = QPageSize::name(id).toStdString();
        if (name.empty())
            name = MillimetresText(width) + " x " + MillimetresText(height) + " мм";
    } else {
        name = driverName.empty() ? key : driverName;
    }
    if (systemName && !variant.empty())
        name += " (" + VariantName(variant) + ")";
    return name;
}

void DistinctPaperNames(std::vector<TPrintPaper>& papers)
{
    std::map<std::string, int> seen;
    for (TPrintPaper& paper : papers) {
        const int count = ++seen[paper.Name];
        if (count > 1)
            paper.Name += " (" + std::to_string(count) + ")";
    }
}
