#include "platform/gdi/image_bytes.h"

#include <QImage>

#include <climits>

bool ImageFromBytes(const std::string& bytes, QImage& image)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX))
        return false;
    QImage loaded;
    if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return false;
    image = std::move(loaded);
    return true;
}
