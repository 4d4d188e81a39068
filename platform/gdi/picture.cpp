#include "platform/gdi/picture.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/picture_decoders.h"

#include <QImage>


TPicture::TPicture()
    : FImage(std::make_unique<QImage>())
{
}

TPicture::~TPicture() = default;

const QImage& TPicture::Image() const { return *FImage; }

void TPicture::LoadFromBytes(std::string_view bytes, const std::string& sourceName)
{
    try {
        TPictureProbe probe = DetectPicture(bytes);
        TPictureKind kind = probe.Kind;
        bytes.remove_prefix(probe.Offset);
        TSize size;
        QImage image;
        switch (kind) {
        case TPictureKind::Bitmap: image = DecodeBitmapFile(bytes); break;
        case TPictureKind::Jpeg: image = DecodeJpeg(bytes); break;
        case TPictureKind::Icon: image = DecodeIconFile(bytes); break;
        case TPictureKind::Metafile: size = MeasurePlaceableMetafile(bytes); break;
        case TPictureKind::EnhMetafile: size = MeasureEnhancedMetafile(bytes); break;
        case TPictureKind::None:
        case TPictureKind::Png:
        case TPictureKind::PortableAnymap:
            throw EInvalidGraphic(bytes.empty() ? "empty" : "not a picture of a known kind");
        }
        if (!image.isNull())
            size = TSize { image.width(), image.height() };
        FBytes.assign(bytes);
        FKind = kind;
        FSize = size;
        *FImage = std::move(image);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Cannot load the picture \"" + sourceName + "\": " + e.what());
    }
    Changed();
}

void TPicture::LoadFromStream(TStream& stream, const std::string& sourceName)
{
    int64_t left = stream.GetSize() - stream.GetPosition();
    if (left < 0 || static_cast<uint64_t>(left) > MaxPictureFileSize)
        throw EInvalidGraphic("Cannot load the picture \"" + sourceName + "\": larger than "
            + std::to_string(MaxPictureFileSize) + " bytes");
    std::string bytes(static_cast<size_t>(left), '\0');
    stream.ReadBuffer(bytes.data(), left);
    LoadFromBytes(bytes, sourceName);
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    std::string bytes;
    try {
        bytes = ReadPictureFile(fileName);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Cannot load the picture \"" + fileName + "\": " + e.what());
    }
    LoadFromBytes(bytes, fileName);
}

void TPicture::SaveToStream(TStream& stream) const
{
    stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TPicture::SaveToFile(const std::string& fileName) const
{
    if (Empty())
        throw EInvalidOperation("Cannot save the picture \"" + fileName + "\": it is empty");
    WriteFileAtomic(fileName, FBytes);
}

void TPicture::Clear()
{
    if (Empty())
        return;
    FKind = TPictureKind::None;
    FSize = TSize {};
    FBytes.clear();
    *FImage = QImage();
    Changed();
}

void TPicture::Assign(const TPersistent* source)
{
    const auto* picture = dynamic_cast<const TPicture*>(source);
    if (!picture) {
        TPersistent::Assign(source);
        return;
    }
    if (picture == this)
        return;
    FKind = picture->FKind;
    FSize = picture->FSize;
    FBytes = picture->FBytes;
    *FImage = *picture->FImage;
    Changed();
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TPicture::Draw(TCanvas& canvas, const TRect& r, TPictureOutput output) const
{
    if (Empty() || r.Width() <= 0 || r.Height() <= 0)
        return;
    if (FImage->isNull()) {
        // No renderer for metafiles is at hand: a frame shows where the
        // picture stands and how large it is.
        TColor old = canvas.GetBrush().GetColor();
        canvas.GetBrush().SetColor(PlaceholderFrameColor);
        canvas.FrameRect(r);
        canvas.GetBrush().SetColor(old);
        return;
    }
    bool seeThrough = FImage->hasAlphaChannel();
    if (output == TPictureOutput::Printer || seeThrough) {
        QImage scaled = FImage->scaled(r.Width(), r.Height(), Qt::IgnoreAspectRatio,
            output == TPictureOutput::Printer ? Qt::SmoothTransformation : Qt::FastTransformation);
        if (seeThrough) {
            TIcon icon;
            icon.Assign(scaled);
            canvas.Draw(r.Left, r.Top, icon);
        } else {
            TBitmap bitmap;
            bitmap.Assign(scaled);
            canvas.Draw(r.Left, r.Top, bitmap);
        }
        return;
    }
    TBitmap bitmap;
    bitmap.Assign(*FImage);
    canvas.StretchDraw(r, bitmap);
}
