#include "platform/gdi/dib.h"
#include "platform/gdi/picture_decoders.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <algorithm>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the decoding function with the message kept here. A cut
// short file is only a warning to libjpeg (it pads the picture with grey);
// here it is an error, as the rest of the picture is missing.
struct TJpegErrors {
    jpeg_error_mgr Manager {};
    std::jmp_buf Jump {};
    char Message[JMSG_LENGTH_MAX] {};
    // The message is ours, not libjpeg's.
    bool Ours { false };
};

void ExitWithError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    errors->Manager.format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    if (level < 0 && errors->Manager.msg_code == JWRN_JPEG_EOF) {
        errors->Ours = true;
        std::snprintf(errors->Message, sizeof errors->Message, "truncated JPEG: its data ends before its last row");
        std::longjmp(errors->Jump, 1);
    }
}

// The decoded pixels, grown row by row so that a forged size is found out
// by the missing data before its whole picture is allocated.
struct TJpegResult {
    int Width { 0 };
    int Height { 0 };
    std::vector<uint32_t> Pixels;
};

uint32_t FromCmyk(const JSAMPLE* p, bool inverted)
{
    // Adobe's writers store CMYK inverted; the plain form is the rarer one.
    int c = inverted ? p[0] : 255 - p[0];
    int m = inverted ? p[1] : 255 - p[1];
    int y = inverted ? p[2] : 255 - p[2];
    int k = inverted ? p[3] : 255 - p[3];
    return qRgb(c * k / 255, m * k / 255, y * k / 255);
}

// Only plain C types live in this frame: longjmp skips no destructor.
// Returns false with errors.Message set on failure.
bool Decode(const unsigned char* data, unsigned long size, TJpegErrors& errors, TJpegResult& result)
{
    jpeg_decompress_struct info {};
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = ExitWithError;
    errors.Manager.emit_message = OnMessage;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    // Checked before libjpeg allocates anything for the picture's size
    // (a progressive picture keeps all its coefficients at once).
    try {
        CheckCompressedSize(info.image_width, info.image_height, size, "JPEG");
    } catch (const EInvalidGraphic& e) {
        errors.Ours = true;
        std::snprintf(errors.Message, sizeof errors.Message, "%s", e.what());
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    bool inverted = info.saw_Adobe_marker;
    result.Width = static_cast<int>(info.output_width);
    result.Height = static_cast<int>(info.output_height);
    // One row, in libjpeg's own pool: freed with the decompressor however
    // decoding ends.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
        info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, rows, 1);
        size_t start = result.Pixels.size();
        result.Pixels.resize(start + info.output_width);
        const JSAMPLE* p = rows[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, p += info.output_components)
            result.Pixels[start + x] = cmyk ? FromCmyk(p, inverted) : (0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}

QImage DecodeJpeg(std::string_view bytes)
{
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xD8)
        throw EInvalidGraphic("not a JPEG");
    TJpegErrors errors;
    TJpegResult result;
    if (!Decode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
            errors, result))
        throw EInvalidGraphic(errors.Ours ? std::string(errors.Message) : "bad JPEG: " + std::string(errors.Message));
    QImage image = AllocatePicture(result.Width, result.Height, QImage::Format_RGB32);
    for (int y = 0; y < result.Height; ++y)
        std::copy_n(result.Pixels.data() + size_t(y) * result.Width, result.Width,
            reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}
