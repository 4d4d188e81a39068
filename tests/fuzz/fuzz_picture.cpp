// Arbitrary bytes through the picture detector and every picture decoder,
// whichever kind the detector names, and through the picture holder and the
// windows' image loader. The seeds (seeds/fuzz_picture) are small files of
// each kind: bitmaps of every depth, run-length and masked bitmaps, a JPEG,
// icons, a PNG, portable pixel maps, both Windows metafiles and a metafile
// of the program's own, with and without a run of text.
#include "platform/gdi/image_bytes.h"
#include "platform/gdi/metafile_drawing.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/picture_decoders.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string_view picture = bytes.substr(DetectPicture(bytes).Offset);
    (void)DetectImageFile(bytes);
    const auto decoders = {
        +[](std::string_view b) { (void)DecodeBitmapFile(b); },
        +[](std::string_view b) { (void)DecodeJpeg(b); },
        +[](std::string_view b) { (void)DecodeIconFile(b); },
        +[](std::string_view b) { (void)DecodePng(b); },
        +[](std::string_view b) { (void)DecodePortableAnymap(b); },
        +[](std::string_view b) { (void)MeasurePlaceableMetafile(b); },
        +[](std::string_view b) { (void)MeasureEnhancedMetafile(b); },
        +[](std::string_view b) { (void)ReadDrawing(b); },
        +[](std::string_view b) {
            TPicture holder;
            holder.LoadFromBytes(b, "fuzz");
        },
    };
    for (auto decode : decoders) {
        try {
            decode(picture);
        } catch (const EInvalidGraphic&) {
            // a picture that is not what it claims: refused, as it should be
        }
    }
    QImage image;
    (void)ImageFromBytes(std::string(bytes), image);
    return 0;
}
