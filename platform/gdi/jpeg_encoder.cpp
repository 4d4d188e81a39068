/*
 * Compresses a QImage to JPEG in memory with libjpeg, in two layers. EncodeJpeg prepares opaque
 * RGB rows and owns everything that has a destructor; Encode talks to libjpeg and may be left by
 * longjmp. A fatal libjpeg error travels from ExitEncoderWithError to the setjmp in Encode, comes
 * back as false, and is thrown as EInvalidGraphic from EncodeJpeg.
 */
#include "platform/gdi/jpeg_encoder.h"

#include "platform/gdi/picture_format.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct TJpegEncoderErrors {
    // Must stay the first member: the handlers get a pointer to the manager and cast it to the
    // whole struct.
    jpeg_error_mgr Manager {};
    std::jmp_buf Jump {};
    char Message[JMSG_LENGTH_MAX] {};
};

void ExitEncoderWithError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJpegEncoderErrors*>(info->err);
    errors->Manager.format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Warnings and trace messages are dropped, as they do not stop the encoding.
void IgnoreMessage(j_common_ptr, int) { }

// Only plain C types live in this frame: longjmp skips no destructor. The
// rows are 8-bit RGB triples; buffer and size receive memory libjpeg
// allocated with malloc, which the caller frees.
bool Encode(const QImage& rgb, int quality, TJpegEncoderErrors& errors, unsigned char*& buffer, unsigned long& size)
{
    jpeg_compress_struct info {};
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = ExitEncoderWithError;
    errors.Manager.emit_message = IgnoreMessage;
    // Set before jpeg_create_compress, since that call may already fail and jump here.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The rows go in one at a time by address because QImage pads each to a multiple of four
        // bytes: a row 5 pixels wide has 15 bytes of colour and takes 16.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}

std::string EncodeJpeg(const QImage& image, int quality)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw EInvalidGraphic("Пустой рисунок нельзя записать в JPEG");
    QImage rgb;
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        // The painter ends with this block, before rgb is read.
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB888);
    }
    TJpegEncoderErrors errors;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = Encode(rgb, std::clamp(quality, 1, 100), errors, buffer, size);
    std::string bytes;
    if (done && buffer)
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (!done)
        throw EInvalidGraphic(std::string("Не удалось записать рисунок в JPEG: ") + errors.Message);
    return bytes;
}
