/*
 * Keeps a picture as the bytes of its file together with what they decode to: a raster image, a
 * drawing made of commands, or just a size for the other metafiles. Loading from a file, a stream,
 * a saved property or a metafile object ends in LoadFromBytes, which finds the kind from the bytes
 * and replaces the old picture only after decoding has worked. Saving writes the kept bytes back,
 * so nothing is encoded anew. Drawing picks its way by which decoded form is there, and a change
 * of content is reported through OnChange.
 */
#include "platform/gdi/picture.h"

#include "platform/core/file_io.h"
#include "platform/core/property_stream.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_drawing.h"
#include "platform/gdi/picture_decoders.h"

#include <QImage>


// The image object exists from the start and is a null QImage while there is no raster, because
// other methods dereference FImage without a test.
TPicture::TPicture()
    : FImage(std::make_unique<QImage>())
{
}

TPicture::~TPicture() = default;

const QImage& TPicture::Image() const { return *FImage; }

// Everything is decoded into locals first, so bytes that cannot be read leave the present picture
// untouched and OnChange silent.
void TPicture::LoadFromBytes(std::string_view bytes, const std::string& sourceName)
{
    try {
        TPictureProbe probe = DetectPicture(bytes);
        TPictureKind kind = probe.Kind;
        // Whatever precedes the picture is dropped here, so the bytes kept and saved later begin
        // with the picture itself.
        bytes.remove_prefix(probe.Offset);
        TSize size;
        QImage image;
        std::unique_ptr<TDrawing> drawing;
        switch (kind) {
        case TPictureKind::Bitmap: image = DecodeBitmapFile(bytes); break;
        case TPictureKind::Jpeg: image = DecodeJpeg(bytes); break;
        case TPictureKind::Icon: image = DecodeIconFile(bytes); break;
        // These two kinds are only measured; their image stays null, which leads Draw to its
        // placeholder frame.
        case TPictureKind::Metafile: size = MeasurePlaceableMetafile(bytes); break;
        case TPictureKind::EnhMetafile: size = MeasureEnhancedMetafile(bytes); break;
        case TPictureKind::Drawing:
            drawing = ReadDrawing(bytes);
            size = drawing->Frame;
            break;
        case TPictureKind::None:
        // These kinds can be detected but are refused like unknown data.
        case TPictureKind::Png:
        case TPictureKind::PortableAnymap:
            throw EInvalidGraphic(bytes.empty() ? "пусто" : "это не рисунок известного вида");
        }
        // A null image means that the size came from measuring or from the drawing's frame, and it
        // stands.
        if (!image.isNull())
            size = TSize { image.width(), image.height() };
        // The copy can run out of memory, so it comes before the other fields change.
        FBytes.assign(bytes);
        FKind = kind;
        FSize = size;
        *FImage = std::move(image);
        // For kinds other than a drawing this is null and frees the previous one; Draw looks at
        // FDrawing first and would go on playing it.
        FDrawing = std::move(drawing);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Не удалось загрузить рисунок \"" + sourceName + "\": " + e.what());
    }
    // Called outside the try block, so an error thrown by a handler is not reported as a failed
    // load.
    Changed();
}

void TPicture::LoadFromStream(TStream& stream, const std::string& sourceName)
{
    // Takes all from the current position to the end, and checks the size before a buffer is made
    // for it. A position past the end gives a negative count and is refused too.
    int64_t left = stream.GetSize() - stream.GetPosition();
    if (left < 0 || static_cast<uint64_t>(left) > MaxPictureFileSize)
        throw EInvalidGraphic("Не удалось загрузить рисунок \"" + sourceName + "\": он больше "
            + std::to_string(MaxPictureFileSize) + " байт");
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
        throw EInvalidGraphic("Не удалось загрузить рисунок \"" + fileName + "\": " + e.what());
    }
    // Kept out of the try block above because LoadFromBytes adds the name to its own errors, which
    // would then carry it twice.
    LoadFromBytes(bytes, fileName);
}

void TPicture::SaveToStream(TStream& stream) const
{
    stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TPicture::SaveToFile(const std::string& fileName) const
{
    // An empty picture is refused before anything is written.
    if (Empty())
        throw EInvalidOperation("Не удалось сохранить рисунок \"" + fileName + "\": он пуст");
    WriteFileAtomic(fileName, FBytes);
}

void TPicture::Clear()
{
    // Clearing an empty picture changes nothing, so OnChange is not called.
    if (Empty())
        return;
    FKind = TPictureKind::None;
    FSize = TSize {};
    FBytes.clear();
    *FImage = QImage();
    FDrawing.reset();
    Changed();
}

void TPicture::Assign(const TPersistent* source)
{
    // A metafile's bytes go through LoadFromBytes and are detected and decoded afresh. A null
    // source fails both casts and ends in TPersistent::Assign.
    if (const auto* metafile = dynamic_cast<const TMetafile*>(source)) {
        if (metafile->Empty())
            Clear();
        else
            LoadFromBytes(metafile->GetBytes(), "метафайл");
        return;
    }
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
    // The drawing gets a copy of its own, while the QImage shares its pixels until one side
    // changes them.
    FDrawing = picture->FDrawing ? std::make_unique<TDrawing>(*picture->FDrawing) : nullptr;
    Changed();
}

namespace {

// The class of the graphic a stored form names before its data.
std::string GraphicClassName(TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Bitmap: return "TBitmap";
    case TPictureKind::Jpeg: return "TJPEGImage";
    // One name covers three kinds; ReadData need not tell them apart, as LoadFromBytes goes by the
    // bytes.
    case TPictureKind::Metafile:
    case TPictureKind::EnhMetafile:
    case TPictureKind::Drawing: return "TMetafile";
    case TPictureKind::Icon: return "TIcon";
    default: return {};
    }
}

}

void TPicture::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { ReadData(stream); },
        [this](TStream& stream) { WriteData(stream); }, !Empty());
}

// "Data":
//   u8   length of the class name
//   ...  class name ("TBitmap", "TJPEGImage", "TMetafile", "TIcon")
//   u32  length of the file that follows (not for an icon)
//   ...  the picture's file
void TPicture::WriteData(TStream& stream) const
{
    // A bitmap file of 1000 bytes is stored as 7, "TBitmap", E8 03 00 00 and the file, 1012 bytes
    // in all.
    const std::string name = GraphicClassName(FKind);
    const auto nameLength = static_cast<uint8_t>(name.size());
    stream.WriteBuffer(&nameLength, 1);
    stream.WriteBuffer(name.data(), nameLength);
    if (FKind != TPictureKind::Icon) {
        const auto size = static_cast<uint32_t>(FBytes.size());
        const uint8_t length[4] = { static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
            static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24) };
        stream.WriteBuffer(length, 4);
    }
    stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TPicture::ReadData(TStream& stream)
{
    const int64_t size = stream.GetSize() - stream.GetPosition();
    if (size <= 0) {
        Clear();
        return;
    }
    // The 260 bytes over are the most that can precede the file: 1 for the name's length, 255 for
    // the name and 4 for the file's length.
    if (static_cast<uint64_t>(size) > MaxPictureFileSize + 260)
        throw EInvalidGraphic("Не удалось загрузить сохраненный рисунок: он больше "
            + std::to_string(MaxPictureFileSize) + " байт");
    std::string bytes(static_cast<size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    // Converted through uint8_t because char may be signed, and a length above 127 would come out
    // negative.
    const size_t nameLength = static_cast<uint8_t>(bytes[0]);
    if (1 + nameLength > bytes.size())
        throw EInvalidGraphic("Не удалось загрузить сохраненный рисунок: он оборван в имени своего класса");
    std::string_view data(bytes);
    data.remove_prefix(1 + nameLength);
    // The length before the file is there for every kind but icons; an
    // icon's file begins with its own header, 0, 0, then type 1 or 2.
    const bool bareIcon = std::string_view(bytes).substr(1, nameLength) == "TIcon" && data.size() >= 4
        && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0;
    // The four bytes are dropped only when they match what follows exactly, as 100 does in 104
    // bytes; otherwise they stay as part of the file. An icon's opening 00 00 01 00 would read as
    // 65536 and match in a file of 65540 bytes, which is why bare icons are kept out.
    if (!bareIcon && data.size() >= 4) {
        const uint32_t length = static_cast<uint8_t>(data[0]) | static_cast<uint32_t>(static_cast<uint8_t>(data[1])) << 8
            | static_cast<uint32_t>(static_cast<uint8_t>(data[2])) << 16
            | static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
        if (length == data.size() - 4)
            data.remove_prefix(4);
    }
    // A stored length of 0 with nothing after it means an empty picture, not an error.
    if (data.empty()) {
        Clear();
        return;
    }
    LoadFromBytes(data, "сохраненный рисунок");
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
    if (FDrawing) {
        canvas.PlayDrawing(r, *FDrawing);
        return;
    }
    if (FImage->isNull()) {
        // No renderer for metafiles is at hand: a frame shows where the
        // picture stands and how large it is.
        TColor old = canvas.GetBrush().GetColor();
        // The brush belongs to the caller's canvas, so its colour is put back after the frame.
        canvas.GetBrush().SetColor(PlaceholderFrameColor);
        canvas.FrameRect(r);
        canvas.GetBrush().SetColor(old);
        return;
    }
    bool seeThrough = FImage->hasAlphaChannel();
    if (output == TPictureOutput::Printer || seeThrough) {
        // Scaled here to the exact size of the target, so the result is drawn from the corner
        // without further stretching. Printing uses the smooth filter, the screen the fast one.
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
    // What is left is an opaque image for the screen, which the canvas stretches itself.
    TBitmap bitmap;
    bitmap.Assign(*FImage);
    canvas.StretchDraw(r, bitmap);
}
