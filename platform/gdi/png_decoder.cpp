#include "platform/gdi/picture_bytes.h"
#include "platform/gdi/picture_decoders.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace {

// The signature, then the first chunk, which must be the header:
//   length:u32 = 13 (big-endian) "IHDR" width:u32 height:u32 ...
constexpr size_t HeaderChunkAt = 8;
// Qt's limit on what one picture may allocate, in megabytes: above the
// largest picture we accept, so that our own checks are the ones that bite.
constexpr int AllocationLimitMB = 512;

uint32_t BigEndian(const TPictureBytes& b, size_t at)
{
    return static_cast<uint32_t>(b.U8(at)) << 24 | b.U8(at + 1) << 16 | b.U8(at + 2) << 8 | b.U8(at + 3);
}

}

QImage DecodePng(std::string_view bytes)
{
    TPictureBytes b(bytes, "PNG");
    if (DetectImageFile(bytes) != TPictureKind::Png)
        b.Fail("not a PNG");
    if (BigEndian(b, HeaderChunkAt) != 13 || b.Slice(HeaderChunkAt + 4, 4) != "IHDR")
        b.Fail("PNG has no header");
    CheckCompressedSize(BigEndian(b, HeaderChunkAt + 8), BigEndian(b, HeaderChunkAt + 12), bytes.size(), "PNG");
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(AllocationLimitMB);
    QImage image = reader.read();
    if (image.isNull())
        b.Fail("bad PNG: " + reader.errorString().toStdString());
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
