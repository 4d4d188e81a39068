/*
 * Keeps an icon as a single QImage that can be loaded, saved and tested for opaque points. Both
 * loaders decode first and then go through Assign, which brings the pixels to 32-bit ARGB.
 */
#include "platform/gdi/icon.h"

#include "platform/core/exception.h"
#include "platform/gdi/image_bytes.h"

#include <QImage>
#include <QString>

TIcon::TIcon()
    : FImage(std::make_unique<QImage>())
{
}

TIcon::~TIcon() = default;

int TIcon::GetWidth() const { return FImage->width(); }

int TIcon::GetHeight() const { return FImage->height(); }

bool TIcon::Empty() const { return FImage->isNull(); }

bool TIcon::LoadFromBytes(const std::string& bytes)
{
    // Decoding goes into a local image, so bytes that cannot be read leave the present icon as it
    // was.
    QImage loaded;
    if (!ImageFromBytes(bytes, loaded))
        return false;
    Assign(loaded);
    return true;
}

void TIcon::LoadFromFile(const std::string& fileName)
{
    Assign(ImageFromFile(fileName, "значок"));
}

void TIcon::SaveToFile(const std::string& fileName) const
{
    if (Empty() || !FImage->save(QString::fromStdString(fileName)))
        throw EInvalidOperation("Не удалось сохранить значок \"" + fileName + "\"");
}

// Any alpha above 0 counts as opaque, even 1; points outside the image, and so every point of an
// empty icon, do not.
bool TIcon::IsOpaque(int x, int y) const
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return false;
    return qAlpha(FImage->pixel(x, y)) != 0;
}

const QImage& TIcon::Image() const { return *FImage; }

void TIcon::Assign(const QImage& image) { *FImage = image.convertToFormat(QImage::Format_ARGB32); }
