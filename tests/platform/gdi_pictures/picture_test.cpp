/*
 * Builds small pictures in memory and drives them through detection, loading, drawing, copying and
 * saving. DetectPicture is checked on raw bytes alone, while TPicture and ImageFromBytes must also
 * decode them and report sizes and pixels. The refusal tests start from a valid picture, damage
 * one property, and then check both the error and that the earlier picture is still there.
 * Expected colours and sizes are worked out by hand from the bytes, so a change to a builder has
 * to be matched in the tables that use it.
 */
#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/image_bytes.h"
#include "platform/gdi/picture.h"
#include "tests/support/picture_files.h"
#include "tests/support/picture_support.h"
#include "tests/support/temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// These are 0xRRGGBB, the order QImage uses once alpha is masked off. A TColor keeps red in its
// lowest byte, so values from GetPixel must be compared with the cl constants or with swapped
// numbers.
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Green = 0x00FF00;
constexpr uint32_t Blue = 0x0000FF;
constexpr uint32_t White = 0xFFFFFF;

// Rows are given top first: red and green above, blue and white below. Four different colours make
// a flipped, mirrored or channel-swapped picture show up in the pixel checks.
std::string TwoByTwo() { return Bitmap24({ { Red, Green }, { Blue, White } }); }

// A JPEG of 8 x 8 pixels, its left half red and its right half blue, as
// the toolkit writes it.
std::string SmallJpeg()
{
    // Sixteen pixels wide, so the change of colour at x = 8 falls on the edge between two 8 x 8
    // blocks and compression barely smears it.
    TBitmap b(16, 8);
    b.GetCanvas().GetBrush().SetColor(clRed);
    b.GetCanvas().FillRect(Rect(0, 0, 8, 8));
    b.GetCanvas().GetBrush().SetColor(clBlue);
    b.GetCanvas().FillRect(Rect(8, 0, 16, 8));
    return PictureFileBytes(b, ".jpg");
}

// The offset of the frame's height field in a JPEG (after its marker,
// length and precision), or npos.
size_t JpegSizeAt(const std::string& jpeg)
{
    // Only the baseline frame marker is looked for; a JPEG with another kind of frame gives npos.
    // The marker takes two bytes, the length two and the precision one, hence the 5.
    size_t at = jpeg.find("\xFF\xC0");
    return at == std::string::npos ? at : at + 5;
}

// Changes only the size the header claims and leaves the compressed data alone, so the picture
// promises more or fewer pixels than it holds. The frame must exist: with npos the writes would
// fall outside the string, which is why the caller asserts the offset first.
std::string WithJpegSize(std::string jpeg, unsigned width, unsigned height)
{
    size_t at = JpegSizeAt(jpeg);
    // JPEG stores numbers high byte first, and height before width: 60000 is 0xEA60 and becomes EA
    // 60.
    jpeg[at] = static_cast<char>(height >> 8);
    jpeg[at + 1] = static_cast<char>(height & 0xFF);
    jpeg[at + 2] = static_cast<char>(width >> 8);
    jpeg[at + 3] = static_cast<char>(width & 0xFF);
    return jpeg;
}

std::string Png(TBitmap& b) { return PictureFileBytes(b, ".png"); }

// Overwrites the claimed size and leaves the pixel data and the chunk's checksum as they were. The
// string must already hold a full PNG header, as nothing here checks its length.
std::string WithPngSize(std::string png, uint32_t width, uint32_t height)
{
    // A PNG opens with an 8-byte signature, a 4-byte chunk length and the 4 letters IHDR, so width
    // sits at 16 and height at 20, both high byte first. For 5000, 0x1388, the shifts 24, 16, 8
    // and 0 write 00 00 13 88.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return png;
}

// Rows of an 8-bit run-length picture of 4 x 2: two runs, a literal row.
std::string RunLengthBitmap()
{
    // The length is passed explicitly because the data holds zero bytes, which would otherwise end
    // the string. A pair with a non-zero count repeats an index: 02 01 gives two pixels of index
    // 1. A count of 0 is an escape: 00 00 ends the row, 00 04 starts four literal indices, and 00
    // 01 ends the picture.
    const std::string rle("\x02\x01\x02\x02\x00\x00" // bottom row: 1 1 2 2, end of row
                          "\x00\x04\x02\x01\x01\x02\x00\x00\x00\x01", // top row: literal 2 1 1 2, end
        16);
    // Index 1 is red and 2 is green, so the bottom row reads red, red, green, green and the top
    // row green, red, red, green. Compression 1 marks 8-bit run-length data.
    return BitmapFile(InfoHeader(4, 2, 8, 1, 3), Colours({ White, Red, Green }), rle);
}

// Drops the alpha byte, so opaque red 0xFFFF0000 compares equal to Red.
uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TColor Pixel(TBitmap& b, int x, int y) { return b.GetPixel(x, y); }

// Close enough for a JPEG's colours.
bool Near(uint32_t a, uint32_t b)
{
    // Each channel is compared on its own and may differ by up to 24: 0xE8 against 0xFF is 23
    // apart and passes, 0xE6 is 25 apart and fails. The casts to int matter, since an unsigned
    // difference would wrap round instead of going negative. Either channel order works if both
    // arguments use the same one.
    for (int shift : { 0, 8, 16 })
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

}

TEST(PictureDetection, FindsEachKindByItsFirstBytes)
{
    std::string bmp = TwoByTwo();
    // A blob header is these four bytes followed by the length of the picture, 8 bytes in all,
    // which is why the expected offset is 8.
    std::string blob = std::string("\x01\x00\x00\x01", 4);
    PutU32(blob, static_cast<uint32_t>(bmp.size()));
    std::string wrongBlob = blob;
    // One more than the real length. Detection must compare the stored length with the bytes that
    // follow, not just recognise the four leading bytes.
    SetU32(wrongBlob, 4, static_cast<uint32_t>(bmp.size() + 1));
    TBitmap small(2, 2);
    struct TCase {
        const char* name;
        std::string bytes;
        TPictureKind kind;
        size_t offset;
    };
    // The letters BM alone do not make a bitmap. Followed by zeros they are even classed as an
    // icon, and the refusal test below expects that input to fail later with an icon error.
    // Detection is therefore only a first guess: two bytes suffice for a JPEG, though loading them
    // fails. A PNG is None here although ImageFromBytes reads it.
    const TCase cases[] = {
        { "bitmap", bmp, TPictureKind::Bitmap, 0 },
        { "JPEG", SmallJpeg(), TPictureKind::Jpeg, 0 },
        { "two bytes of JPEG", "\xFF\xD8", TPictureKind::Jpeg, 0 },
        { "placeable metafile", PlaceableMetafile(192, 96), TPictureKind::Metafile, 0 },
        { "enhanced metafile", EnhancedMetafile(5080, 2540), TPictureKind::EnhMetafile, 0 },
        { "icon", IconFile({ MonoIconImage(16, Red) }), TPictureKind::Icon, 0 },
        { "13 bytes starting BM", "BMnot a bmp", TPictureKind::None, 0 },
        { "13 bytes starting BM, zeros after", std::string("BM\0\0\0\0\0\0\0\0\0\0\0", 13), TPictureKind::Icon, 0 },
        { "blob header of the right length", blob + bmp, TPictureKind::Bitmap, 8 },
        { "blob header of a wrong length", wrongBlob + bmp, TPictureKind::None, 0 },
        { "PNG", Png(small), TPictureKind::None, 0 },
        { "empty", "", TPictureKind::None, 0 },
        { "text", "plain text, no picture", TPictureKind::None, 0 },
    };
    for (const auto& c : cases) {
        TPictureProbe probe = DetectPicture(c.bytes);
        EXPECT_EQ(probe.Kind, c.kind) << c.name;
        EXPECT_EQ(probe.Offset, c.offset) << c.name;
    }
}

TEST(Picture, LoadsEachKindWithItsPixelSize)
{
    // 16-bit 5-5-5 pixels: a red and a blue one; 32-bit with masks: green.
    std::string p16 = std::string("\x00\x7C\x1F\x00", 4);
    // Compression 3 means that three channel masks follow the header, here red, green and blue
    // from the top byte down. The pixel bytes 00 00 FF 00 read as 0x00FF0000, which fits the green
    // mask. The usual layout would give red, so the case fails if the masks are ignored.
    std::string fields = InfoHeader(1, 1, 32, 3);
    PutU32(fields, 0xFF000000);
    PutU32(fields, 0x00FF0000);
    PutU32(fields, 0x0000FF00);
    // The 12-byte header has 16-bit fields: width 2, height 1, one plane, one bit per pixel. Its
    // palette entries take three bytes, blue first, so FF 00 00 is blue and 00 00 FF is red. The
    // pixel byte 0x40 starts with bits 0 and 1, giving blue, then red.
    std::string coreHeader;
    PutU32(coreHeader, 12);
    PutU16(coreHeader, 2);
    PutU16(coreHeader, 1);
    PutU16(coreHeader, 1);
    PutU16(coreHeader, 1);
    // A negative height means the first stored row is the top one. Each row is three bytes, blue
    // first, plus one of padding to reach four: 00 00 FF 00 is red and 00 FF 00 00 is green.
    std::string topDown = BitmapFile(InfoHeader(1, -2, 24, 0), {}, std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8));
    struct TCase {
        const char* name;
        std::string bytes;
        TPictureKind kind;
        int width;
        int height;
        std::vector<std::tuple<int, int, uint32_t>> pixels;
    };
    // Metafile sizes are physical and turned into pixels at 96 per inch: 2880 units at 1440 per
    // inch are 2 inches, so 192 pixels, and 5080 hundredths of a millimetre are 50.8 mm, also 2
    // inches. Of an icon's pictures the larger one is taken. In the 4-bit case the byte 0x10 holds
    // index 1, then index 0.
    const TCase cases[] = {
        { "24-bit bitmap", TwoByTwo(), TPictureKind::Bitmap, 2, 2, { { 0, 0, Red }, { 1, 0, Green }, { 0, 1, Blue } } },
        { "8-bit run-length bitmap", RunLengthBitmap(), TPictureKind::Bitmap, 4, 2,
            { { 0, 1, Red }, { 3, 1, Green }, { 0, 0, Green }, { 1, 0, Red } } },
        { "4-bit bitmap", BitmapFile(InfoHeader(2, 1, 4, 0, 2), Colours({ Blue, Green }), std::string("\x10\0\0\0", 4)),
            TPictureKind::Bitmap, 2, 1, { { 0, 0, Green }, { 1, 0, Blue } } },
        { "16-bit bitmap", BitmapFile(InfoHeader(2, 1, 16, 0), {}, p16), TPictureKind::Bitmap, 2, 1,
            { { 0, 0, Red }, { 1, 0, Blue } } },
        { "32-bit bitmap with masks", BitmapFile(fields, {}, std::string("\x00\x00\xFF\x00", 4)), TPictureKind::Bitmap, 1,
            1, { { 0, 0, Green } } },
        { "bitmap with the oldest header", BitmapFile(coreHeader, std::string("\xFF\0\0\0\0\xFF", 6), std::string("\x40\0\0\0", 4)),
            TPictureKind::Bitmap, 2, 1, { { 0, 0, Blue }, { 1, 0, Red } } },
        { "top-down bitmap", topDown, TPictureKind::Bitmap, 1, 2, { { 0, 0, Red }, { 0, 1, Green } } },
        { "JPEG", SmallJpeg(), TPictureKind::Jpeg, 16, 8, { { 1, 1, Red }, { 14, 6, Blue } } },
        { "icon of two sizes", IconFile({ MonoIconImage(16, Red), MonoIconImage(32, Blue) }), TPictureKind::Icon, 32, 32,
            { { 31, 0, Blue } } },
        { "placeable metafile", PlaceableMetafile(2880, 1440, 1440), TPictureKind::Metafile, 192, 96, {} },
        { "enhanced metafile", EnhancedMetafile(5080, 2540), TPictureKind::EnhMetafile, 192, 96, {} },
    };
    // GetBytes must return the input unchanged, so loading keeps the original file and not a
    // re-encoded one. Metafiles list no pixels, as only their size is checked here.
    for (const auto& c : cases) {
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromBytes(c.bytes, c.name)) << c.name;
        EXPECT_EQ(picture.GetKind(), c.kind) << c.name;
        EXPECT_EQ(picture.GetWidth(), c.width) << c.name;
        EXPECT_EQ(picture.GetHeight(), c.height) << c.name;
        EXPECT_EQ(picture.GetBytes(), c.bytes) << c.name;
        for (auto [x, y, rgb] : c.pixels)
            EXPECT_TRUE(Near(Rgb(picture.Image(), x, y), rgb))
                << c.name << " at " << x << "," << y << ": " << std::hex << Rgb(picture.Image(), x, y);
    }
}

TEST(Picture, AnIconsMaskMakesItsPixelsSeeThrough)
{
    // Type 1 in the file's header is an icon and type 2 a cursor; both must decode alike. The mask
    // hides the left half, so x = 7 is the last transparent column and x = 8 the first opaque one.
    for (unsigned type : { 1u, 2u }) {
        QImage image;
        ASSERT_TRUE(ImageFromBytes(IconFile({ MonoIconImage(16, Red) }, type), image)) << type;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << type;
        EXPECT_EQ(qAlpha(image.pixel(7, 15)), 0) << type;
        EXPECT_EQ(image.pixel(8, 0), qRgba(255, 0, 0, 255)) << type;
    }
}

TEST(Picture, ForgedCutShortAndEmptyPicturesAreRefusedAndTheOldPictureKept)
{
    std::string bmp = TwoByTwo();
    std::string jpeg = SmallJpeg();
    ASSERT_NE(JpegSizeAt(jpeg), std::string::npos);
    TBitmap small(4, 4);
    std::string png = Png(small);
    std::string wmf = PlaceableMetafile(192, 96);
    std::string badSum = wmf;
    // The checksum is the last word of the 22-byte placeable header, at offset 20. Flipping one
    // bit breaks it and leaves the rest of the metafile intact.
    badSum[20] ^= 1;
    std::string emf = EnhancedMetafile(5080, 2540);
    std::string hugeEmf = emf;
    // Offset 48 of an enhanced metafile's header holds the file's total size in bytes, raised here
    // to almost 2 GB.
    SetU32(hugeEmf, 48, 0x7FFFFFF0);
    std::string icon = IconFile({ MonoIconImage(16, Red) });
    std::string farIcon = icon;
    // The 6-byte icon header is followed by the first directory entry, whose offset to its picture
    // lies 12 bytes in, so at 18. Arithmetic on such a large value must not wrap round and pass a
    // bounds check.
    SetU32(farIcon, 18, 0x7FFFFFF0);
    // Keeps the reserved word and the type and sets the count of pictures to zero.
    std::string noIcons = icon.substr(0, 4) + std::string("\0\0", 2);
    // The height inside an icon covers the colours and the mask together, so 60000 stands for
    // 30000 rows. The oversized claim is only in this inner header; the directory entry itself
    // says 0 x 0.
    std::string bigIcon = IconFile({ TIconImage { 0, 0, InfoHeader(30000, 60000, 32, 0) } });
    // The run-length data is just the end mark. That is well-formed, yet two bytes cannot account
    // for 16 million pixels, so the claimed size has to be weighed against the length of the data.
    std::string rle = BitmapFile(InfoHeader(4000, 4000, 8, 1, 2), Colours({ White, Red }), std::string("\x00\x01", 2));
    struct TCase {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Each error is a fragment of the expected message, so a case must fail for its own reason and
    // not an earlier one. The sizes come in pairs for that: 60000 x 60000 breaks the size limit
    // itself, while 5000 x 5000 stays within it and fails because its 75,000,000 bytes of pixels
    // are absent. The Russian texts say that the input is empty and that it is not a picture of a
    // known kind.
    const TCase cases[] = {
        { "empty", "", "пусто" },
        { "13 bytes starting BM", "BMnot a bmp!!", "это не рисунок известного вида" },
        { "13 bytes starting BM, zeros after", std::string("BM\0\0\0\0\0\0\0\0\0\0\0", 13), "not an icon" },
        { "bitmap of no width", BitmapFile(InfoHeader(0, 2, 24, 0), {}, std::string(8, '\0')), "has no pixels (0 x 2)" },
        { "bitmap of 60000 x 60000 in 54 bytes", BitmapFile(InfoHeader(60000, 60000, 24, 0), {}, {}), "too large" },
        { "bitmap of 5000 x 5000 in 54 bytes", BitmapFile(InfoHeader(5000, 5000, 24, 0), {}, {}), "truncated bitmap" },
        { "bitmap cut short", bmp.substr(0, bmp.size() - 5), "truncated bitmap" },
        { "bitmap header cut short", bmp.substr(0, 30), "truncated bitmap" },
        { "run-length bitmap of 16 Mpx in 64 bytes", rle, "forged" },
        { "run-length bitmap cut short", RunLengthBitmap().substr(0, RunLengthBitmap().size() - 6), "truncated bitmap" },
        { "JPEG cut short", jpeg.substr(0, jpeg.size() / 2), "truncated JPEG" },
        { "JPEG of 60000 x 60000", WithJpegSize(jpeg, 60000, 60000), "too large" },
        { "JPEG of 9000 x 9000 in a few hundred bytes", WithJpegSize(jpeg, 9000, 9000), "forged" },
        { "JPEG of no height", WithJpegSize(jpeg, 16, 0), "JPEG" },
        { "JPEG marker alone", "\xFF\xD8", "JPEG" },
        { "icon whose picture lies past the end", farIcon, "truncated icon" },
        { "icon of no pictures", noIcons, "icon holds no picture" },
        { "icon of 30000 x 30000", bigIcon, "too large" },
        { "icon cut short", icon.substr(0, icon.size() - 10), "truncated icon" },
        { "metafile cut short", wmf.substr(0, wmf.size() - 2), "truncated metafile" },
        { "metafile with a damaged header", badSum, "checksum" },
        { "metafile of no size", PlaceableMetafile(0, 96), "has no pixels" },
        { "enhanced metafile cut short", emf.substr(0, emf.size() - 4), "truncated enhanced metafile" },
        { "enhanced metafile claiming 2 GB", hugeEmf, "truncated enhanced metafile" },
        { "enhanced metafile of no size", EnhancedMetafile(0, 2540), "has no pixels" },
    };
    for (const auto& c : cases) {
        TPicture picture;
        picture.LoadFromBytes(bmp, "kept.bmp");
        int changes = 0;
        // Attached after the good picture is loaded, so the counter sees only the refused load and
        // must stay at 0.
        picture.OnChange = [&](TObject*) { ++changes; };
        try {
            picture.LoadFromBytes(c.bytes, "forged.pic");
            // Reached only if no exception was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EInvalidGraphic& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("\"forged.pic\""), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.error), std::string::npos) << c.name << ": " << message;
        }
        EXPECT_EQ(picture.GetBytes(), bmp) << c.name;
        EXPECT_EQ(picture.GetKind(), TPictureKind::Bitmap) << c.name;
        EXPECT_EQ(picture.GetWidth(), 2) << c.name;
        EXPECT_EQ(changes, 0) << c.name;

        // The same bytes go through the plain decoder, which reports failure by returning false. A
        // 3 x 3 image, a size none of the cases claims, shows that the output is left alone.
        QImage kept(3, 3, QImage::Format_RGB32);
        EXPECT_FALSE(ImageFromBytes(c.bytes, kept)) << c.name;
        EXPECT_EQ(kept.width(), 3) << c.name;
    }
    // A PNG, known to windows' pictures only, is checked the same way.
    QImage image;
    // The good PNG comes first, so that the width of 4 at the end proves the three failures did
    // not touch the image.
    EXPECT_TRUE(ImageFromBytes(png, image));
    EXPECT_EQ(image.width(), 4);
    EXPECT_FALSE(ImageFromBytes(WithPngSize(png, 20000, 20000), image));
    EXPECT_FALSE(ImageFromBytes(WithPngSize(png, 5000, 5000), image));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also damages the chunk before it.
    EXPECT_FALSE(ImageFromBytes(png.substr(0, png.size() - 20), image));
    EXPECT_EQ(image.width(), 4);
}

TEST(Picture, OnlyRegularFilesAreReadAndAFifoIsRefusedWithoutWaiting)
{
    TTempFolder folder("veskcfg-pic");
    std::string fifo = folder.File("picture.bmp");
    // Opening a fifo for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a loader that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string good = folder.File("good.bmp");
    WriteFileAtomic(good, TwoByTwo());
    struct TCase {
        std::string path;
        std::string error;
    };
    // The system's reason comes in the process's language, as the program
    // shows it.
    const TCase cases[] = {
        { fifo, "это не обычный файл" },
        { "/dev/zero", "это не обычный файл" },
        { folder.Path(), "это не обычный файл" },
        { folder.File("missing.bmp"), std::strerror(ENOENT) },
    };
    // The three loaders get the same bad paths. The whole message is compared for TPicture and
    // TBitmap, so the wording and the quoted path must agree between them although the exception
    // types they are caught by differ. /dev/zero matters because reading it to the end would never
    // finish.
    for (const auto& c : cases) {
        TPicture picture;
        picture.LoadFromFile(good);
        try {
            picture.LoadFromFile(c.path);
            ADD_FAILURE() << c.path << ": loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()), "Не удалось загрузить рисунок \"" + c.path + "\": " + c.error) << c.path;
        }
        EXPECT_EQ(picture.GetWidth(), 2) << c.path;

        // The good file is 2 x 2, so a width of 5 can only mean that the bitmap was left as it
        // was.
        TBitmap bitmap(5, 5);
        try {
            bitmap.LoadFromFile(c.path);
            ADD_FAILURE() << c.path << ": loaded as a bitmap";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(std::string(e.what()), "Не удалось загрузить рисунок \"" + c.path + "\": " + c.error) << c.path;
        }
        EXPECT_EQ(bitmap.GetWidth(), 5) << c.path;
        TIcon icon;
        EXPECT_THROW(icon.LoadFromFile(c.path), EInvalidOperation) << c.path;
    }
}

TEST(Picture, FilesTheToolkitWritesLoadBackThroughTheCheckedDecoders)
{
    // Blocks of 8 x 8, which a JPEG keeps apart.
    TBitmap source(16, 8);
    source.GetCanvas().GetBrush().SetColor(clRed);
    source.GetCanvas().FillRect(Rect(0, 0, 8, 8));
    source.GetCanvas().GetBrush().SetColor(clBlue);
    source.GetCanvas().FillRect(Rect(8, 0, 16, 8));
    TTempFolder folder("veskcfg-pic");
    // The extension chooses the format on saving. Pixels are compared with a tolerance in all
    // three because the JPEG loses some precision.
    for (const char* extension : { ".bmp", ".png", ".jpg" }) {
        std::string file = folder.File(std::string("p") + extension);
        source.SaveToFile(file);
        TBitmap loaded;
        loaded.LoadFromFile(file);
        // An assertion and not an expectation: a picture of the wrong size ends the test before
        // pixels such as x = 14 are read.
        ASSERT_EQ(loaded.GetWidth(), 16) << extension;
        EXPECT_EQ(loaded.GetHeight(), 8) << extension;
        EXPECT_TRUE(Near(static_cast<uint32_t>(loaded.GetPixel(1, 1)), 0x0000FF)) << extension; // red as a TColor
        EXPECT_TRUE(Near(static_cast<uint32_t>(loaded.GetPixel(14, 6)), 0xFF0000)) << extension; // blue
    }
}

TEST(Picture, MetafilesAreSavedBackByteForByteAndDrawnAsAPlaceholderFrame)
{
    TTempFolder folder("veskcfg-pic");
    for (const std::string& bytes : { PlaceableMetafile(2880, 1440, 1440), EnhancedMetafile(5080, 2540) }) {
        std::string in = folder.File("in.pic");
        WriteFileAtomic(in, bytes);
        TPicture picture;
        picture.LoadFromFile(in);
        std::string out = folder.File("out.pic");
        picture.SaveToFile(out);
        EXPECT_EQ(ReadFileBytes(out, 1 << 20), bytes);
        TMemoryStream stream;
        picture.SaveToStream(stream);
        EXPECT_EQ(stream.Bytes(), bytes);
        TPicture copy;
        // Loading is meant to see the whole picture, so the position goes back to the start after
        // the save.
        stream.SetPosition(0);
        copy.LoadFromStream(stream, "stream");
        EXPECT_EQ(copy.GetKind(), picture.GetKind());
        EXPECT_EQ(copy.GetBytes(), bytes);

        // Both outputs must give the same frame, since a metafile is not rendered for either of
        // them.
        for (TPictureOutput output : { TPictureOutput::Screen, TPictureOutput::Printer }) {
            TBitmap b(20, 12);
            // Yellow would show up inside the frame if the drawing filled it with the current
            // brush, and the check after Draw makes sure the caller's brush colour is put back.
            b.GetCanvas().GetBrush().SetColor(clYellow);
            picture.Draw(b.GetCanvas(), Rect(2, 3, 18, 10), output);
            EXPECT_EQ(b.GetCanvas().GetBrush().GetColor(), clYellow);
            // The right and bottom edges of a rectangle are exclusive, so (2, 3, 18, 10) covers
            // columns 2 to 17 and rows 3 to 9. The frame is one pixel wide: (3, 4), just inside,
            // and points just outside such as (1, 3) and (18, 9) keep the bitmap's white.
            const std::tuple<int, int, TColor> expected[] = {
                { 2, 3, PlaceholderFrameColor }, { 17, 3, PlaceholderFrameColor }, { 2, 9, PlaceholderFrameColor },
                { 17, 9, PlaceholderFrameColor }, { 10, 3, PlaceholderFrameColor }, { 2, 6, PlaceholderFrameColor },
                { 10, 9, PlaceholderFrameColor }, { 17, 6, PlaceholderFrameColor }, { 10, 6, clWhite }, { 3, 4, clWhite },
                { 1, 3, clWhite }, { 18, 9, clWhite }, { 10, 2, clWhite }, { 10, 10, clWhite },
            };
            for (auto [x, y, colour] : expected)
                EXPECT_EQ(Pixel(b, x, y), colour) << x << "," << y;
        }
    }
}

TEST(Picture, StretchesPixelsOnTheScreenAndResamplesThemForAPrinter)
{
    TPicture picture;
    picture.LoadFromBytes(TwoByTwo(), "two.bmp");
    TBitmap screen(4, 4);
    picture.Draw(screen.GetCanvas(), Rect(0, 0, 4, 4), TPictureOutput::Screen);
    TBitmap printer(4, 4);
    picture.Draw(printer.GetCanvas(), Rect(0, 0, 4, 4), TPictureOutput::Printer);
    // On the screen each pixel becomes a 2 x 2 block.
    EXPECT_EQ(Pixel(screen, 0, 0), clRed);
    // Doubling maps a target pixel to half its coordinates, rounded down: (1, 1) comes from (0,
    // 0), and (1, 3) from (0, 1), the blue one. Colours must match exactly, so no smoothing is
    // allowed here.
    EXPECT_EQ(Pixel(screen, 1, 1), clRed);
    EXPECT_EQ(Pixel(screen, 2, 0), clLime);
    EXPECT_EQ(Pixel(screen, 1, 3), clBlue);
    EXPECT_EQ(Pixel(screen, 3, 3), clWhite);
    // On paper the pixels inside a block blend with their neighbours.
    EXPECT_EQ(Pixel(printer, 0, 0), clRed);
    EXPECT_NE(Pixel(printer, 1, 0), clRed);
    // The neighbour to the right is green, so blending has to add some green to this red. Being
    // merely different from red would not prove that.
    EXPECT_GT(GetGValue(Pixel(printer, 1, 0)), 0);
    // An empty picture or rectangle draws nothing.
    TBitmap untouched(4, 4);
    TPicture().Draw(untouched.GetCanvas(), Rect(0, 0, 4, 4), TPictureOutput::Screen);
    // Left and right are both 3, so the width is zero. The pixel tested next is the one a stray
    // column would hit.
    picture.Draw(untouched.GetCanvas(), Rect(3, 3, 3, 4), TPictureOutput::Screen);
    EXPECT_EQ(Pixel(untouched, 3, 3), clWhite);
}

TEST(Picture, AssignCopiesThePictureAndClearEmptiesIt)
{
    TPicture picture;
    int changes = 0;
    // Set before the load, so the count of 2 below is one for the load and one for Clear.
    // Assigning from this picture to another must not notify it.
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromBytes(PlaceableMetafile(192, 96), "a.wmf");
    TPicture copy;
    copy.Assign(&picture);
    EXPECT_EQ(copy.GetKind(), TPictureKind::Metafile);
    EXPECT_EQ(copy.GetBytes(), picture.GetBytes());
    EXPECT_EQ(copy.GetWidth(), 192);
    picture.Clear();
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(changes, 2);
    // An empty picture has nothing to write, so saving must throw rather than leave an empty file
    // behind.
    EXPECT_THROW(picture.SaveToFile("/tmp/never.wmf"), EInvalidOperation);
}

TEST(Picture, ABlobFieldsHeaderIsSkippedAndNotKept)
{
    std::string bmp = TwoByTwo();
    std::string blob = std::string("\x01\x00\x00\x01", 4);
    PutU32(blob, static_cast<uint32_t>(bmp.size()));
    TPicture picture;
    picture.LoadFromBytes(blob + bmp, "blob");
    EXPECT_EQ(picture.GetKind(), TPictureKind::Bitmap);
    // The 8 bytes in front are dropped for good: what is kept, and would be saved again, is the
    // bare bitmap.
    EXPECT_EQ(picture.GetBytes(), bmp);
}

TEST(ImageBytes, ReadsThePortablePixelMapsOfTheProgramsGlyphsAndRefusesForgedOnes)
{
    struct TCase {
        const char* name;
        std::string bytes;
        int width;
        int height;
        std::vector<std::tuple<int, int, uint32_t>> pixels;
    };
    // In the bitmap kinds 1 is black and 0 white, and text digits may stand without spaces. Nine
    // binary pixels need two bytes: 80 80 sets pixels 0 and 8, and the last seven bits are
    // padding. Greys with a maximum above 255 take two bytes each. Binary cases carry an explicit
    // length wherever the data holds zero bytes.
    const TCase good[] = {
        { "text bitmap", "P1\n# a glyph\n4 2\n0 1 1 0\n1001\n", 4, 2, { { 0, 0, White }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, White } } },
        { "text colours", "P3\n2 1\n255\n255 0 0  0 0 255\n", 2, 1, { { 0, 0, Red }, { 1, 0, Blue } } },
        { "binary colours", std::string("P6\n2 1\n255\n\xFF\x00\x00\x00\xFF\x00", 17), 2, 1, { { 0, 0, Red }, { 1, 0, Green } } },
        { "16-bit greys", std::string("P5 2 1 65535\n\xFF\xFF\x00\x00", 17), 2, 1, { { 0, 0, White }, { 1, 0, 0 } } },
        { "binary bitmap", std::string("P4\n9 1\n\x80\x80", 9), 9, 1, { { 0, 0, 0 }, { 1, 0, White }, { 8, 0, 0 } } },
    };
    for (const auto& c : good) {
        QImage image;
        ASSERT_TRUE(ImageFromBytes(c.bytes, image)) << c.name;
        EXPECT_EQ(image.width(), c.width) << c.name;
        EXPECT_EQ(image.height(), c.height) << c.name;
        for (auto [x, y, rgb] : c.pixels)
            EXPECT_EQ(Rgb(image, x, y), rgb) << c.name << " at " << x << "," << y;
    }
    // These are plain C strings, so an entry must not contain a zero byte, or the rest of it would
    // be lost on the way to the decoder.
    const char* bad[] = {
        "P3\n2 1\n255\n255 0 0  0 0\n", // cut short
        "P3\n2 1\n255\n255 0 0  0 0 256\n", // a sample above the largest
        "P6\n60000 60000\n255\n", // too large
        "P6\n5000 5000\n255\n\x01\x02\x03", // far more pixels than bytes
        "P2\n0 3\n255\n", // no pixels
        "P2\n2 1\n0\n0 0\n", // no sample values
        "P1\n2 1\nx y\n", // no digits
    };
    for (const char* bytes : bad) {
        // As with the other formats, a refused map must leave the caller's image untouched.
        QImage kept(3, 3, QImage::Format_RGB32);
        EXPECT_FALSE(ImageFromBytes(bytes, kept)) << bytes;
        EXPECT_EQ(kept.width(), 3) << bytes;
    }
}
