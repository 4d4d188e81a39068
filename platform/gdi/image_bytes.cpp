/*
 * Picks a decoder by looking at a picture's bytes, so a file's extension plays no part. Control
 * runs from ReadPictureFile, which fetches the bytes, to DecodeImageFile, which chooses the
 * decoder; both report a refusal as EInvalidGraphic. ImageFromBytes turns that exception into
 * false, and ImageFromFile into an EInvalidOperation that names the file.
 */
#include "platform/gdi/image_bytes.h"

#include "platform/core/file_io.h"
#include "platform/gdi/picture_decoders.h"

#include <QImage>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* NotRegularFile = "это не обычный файл";

}

QImage DecodeImageFile(std::string_view bytes)
{
    switch (DetectImageFile(bytes)) {
    case TPictureKind::Png:
        return DecodePng(bytes);
    case TPictureKind::PortableAnymap:
        return DecodePortableAnymap(bytes);
    case TPictureKind::Bitmap:
        return DecodeBitmapFile(bytes);
    case TPictureKind::Jpeg:
        return DecodeJpeg(bytes);
    case TPictureKind::Icon:
        return DecodeIconFile(bytes);
    default:
        throw EInvalidGraphic(bytes.empty() ? "пустой файл" : "это не рисунок известного вида");
    }
}

bool ImageFromBytes(const std::string& bytes, QImage& image)
{
    try {
        // The assignment happens only once decoding has returned, so a throw leaves image as it
        // was.
        image = DecodeImageFile(bytes);
        return true;
    } catch (const EInvalidGraphic&) {
        // The caller is told by the result; its picture stays.
        return false;
    }
}

std::string ReadPictureFile(const std::string& fileName)
{
    // Checked before opening: a FIFO or a device would block the reader or
    // never end.
    if (FileKindOf(fileName) == TFileKind::Other)
        throw EInvalidGraphic(NotRegularFile);
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes, MaxPictureFileSize)) {
        // The reason is taken from errno as the failed read left it, so nothing that may change
        // errno can come between the two.
        if (errno == EFBIG)
            throw EInvalidGraphic("он больше " + std::to_string(MaxPictureFileSize) + " байт");
        throw EInvalidGraphic(errno == EISDIR ? NotRegularFile : std::strerror(errno));
    }
    return bytes;
}

QImage ImageFromFile(const std::string& fileName, std::string_view kindName)
{
    try {
        return DecodeImageFile(ReadPictureFile(fileName));
    } catch (const EInvalidGraphic& e) {
        throw EInvalidOperation("Не удалось загрузить " + std::string(kindName) + " \"" + fileName + "\": " + e.what());
    }
}
