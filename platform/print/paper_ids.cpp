#include "platform/print/print_system.h"

#include <QPageSize>
#include <QSizeF>

#include <array>
#include <cmath>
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
