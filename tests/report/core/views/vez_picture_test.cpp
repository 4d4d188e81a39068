/*
 * Checks a report's picture object from stored bytes to painted pixels. Most tests build picture
 * bytes in memory, load them into a view made on the fixture's report, and compare the kind, size
 * or raised error, or a character grid of what was drawn. Others let the view fetch its picture
 * through a file link or a blob field, or pass it through the template writer and reader. Views
 * are often loaded with a small picture of known width first, so that a later width tells whether
 * the old picture was replaced, cleared or kept.
 */
#include "report/core/model/vez_picture.h"

#include "platform/data/data_set.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/text/engine_resources.h"

#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/picture.h"
#include "tests/report/core/views/view_pixels.h"
#include "tests/support/picture_files.h"
#include "tests/support/report_tree.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// GoogleTest builds a new fixture for each test, so FReport and its list of handed-over pictures
// start afresh every time.
class Pictures : public testing::Test {
protected:
    // Runs before each test in the same process, so the registration has to bear being repeated.
    void SetUp() override { RegisterTestReportClasses(); }

    TvezPictureView* Picture(Extended left, Extended top, Extended width, Extended height)
    {
        auto* picture = new TvezPictureView(&FReport);
        picture->SetBounds(left, top, width, height);
        return picture;
    }

    // Returns the view's own result: 0 for a picture that was taken, vezInvalidPictureResult for
    // bytes of no known kind. Malformed bytes of a known kind raise instead.
    static uint32_t Load(TvezPictureView& view, const std::string& bytes)
    {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing leaves the position at the end; without the rewind the view would find nothing
        // to read.
        stream.SetPosition(0);
        return view.LoadPictureFromStream(stream);
    }

    // A picture of one colour, width x height.
    static std::string Solid(int width, int height, uint32_t rgb)
    {
        // The outer vector holds the rows, so height sizes the outer one and width the inner ones.
        return Bitmap24(std::vector<std::vector<uint32_t>>(static_cast<size_t>(height),
                                                           std::vector<uint32_t>(static_cast<size_t>(width), rgb)));
    }

    // Puts eight bytes before the picture: two 16-bit words and a 32-bit length. The length is
    // passed in rather than taken from bytes, so that a case can give one that does not match.
    static std::string WithHeader(const std::string& bytes, unsigned first, unsigned second, uint32_t length)
    {
        std::string header;
        PutU16(header, first);
        PutU16(header, second);
        PutU32(header, length);
        return header + bytes;
    }

    TTestReport FReport;
};

// Goes through a real file to get JPEG data, the format following from the file's extension. The
// returned string is filled before the temporary folder and its file go out of scope.
std::string JpegBytes()
{
    TBitmap bitmap(8, 8);
    TTempFolder folder("veskcfg-view");
    const std::string file = folder.File("p.jpg");
    bitmap.SaveToFile(file);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes PNG data the same way as JpegBytes, for the case of a valid picture file that the view
// must still refuse.
std::string PngBytes()
{
    TBitmap bitmap(4, 4);
    TTempFolder folder("veskcfg-view");
    const std::string file = folder.File("p.png");
    bitmap.SaveToFile(file);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each case loads over a 2 x 2 picture, so a kind of None with size 0 x 0 shows that refused bytes
// cleared the old picture, not merely that none was there.
TEST_F(Pictures, TheEnginesKindsAreFoundWithAndWithoutABlobHeader)
{
    const std::string bitmap = Pictures::Solid(3, 2, 0x0000FF);
    // 2 + 11 = 13 bytes: the mark of a bitmap, but too short to count as one. The result is the
    // code for an unknown kind, while the 22 bytes of the next test raise.
    std::string thirteen = "BM";
    thirteen += std::string(11, '\x10');
    struct Case {
        const char* Name;
        std::string Bytes;
        uint32_t Result;
        TPictureKind Kind;
        int Width, Height;
    };
    // The enhanced metafile's frame is in hundredths of a millimetre: 2540 x 1270 is 1 x 0.5 inch,
    // which gives 96 x 48 pixels at 96 to the inch.
    const Case cases[] = {
        { "bitmap", bitmap, 0, TPictureKind::Bitmap, 3, 2 },
        { "bitmap after a matching header", WithHeader(bitmap, 1, 0x0100, static_cast<uint32_t>(bitmap.size())), 0,
          TPictureKind::Bitmap, 3, 2 },
        // The header is then the picture's first bytes, of no known kind.
        { "header with a wrong length", WithHeader(bitmap, 1, 0x0100, static_cast<uint32_t>(bitmap.size()) + 1),
          vezInvalidPictureResult, TPictureKind::None, 0, 0 },
        { "header with a wrong first word", WithHeader(bitmap, 2, 0x0100, static_cast<uint32_t>(bitmap.size())),
          vezInvalidPictureResult, TPictureKind::None, 0, 0 },
        { "header with a wrong second word", WithHeader(bitmap, 1, 0x0101, static_cast<uint32_t>(bitmap.size())),
          vezInvalidPictureResult, TPictureKind::None, 0, 0 },
        { "thirteen bytes of BM", thirteen, vezInvalidPictureResult, TPictureKind::None, 0, 0 },
        { "JPEG", JpegBytes(), 0, TPictureKind::Jpeg, 8, 8 },
        { "placeable metafile", PlaceableMetafile(40, 30), 0, TPictureKind::Metafile, 40, 30 },
        { "enhanced metafile", EnhancedMetafile(2540, 1270), 0, TPictureKind::EnhMetafile, 96, 48 },
        { "icon", IconFile({ MonoIconImage(16, 0xFF0000) }), 0, TPictureKind::Icon, 16, 16 },
        { "PNG is none of the engine's", PngBytes(), vezInvalidPictureResult, TPictureKind::None, 0, 0 },
        { "empty", "", vezInvalidPictureResult, TPictureKind::None, 0, 0 },
    };
    for (const Case& c : cases) {
        TvezPictureView* view = Picture(0, 0, 10, 10);
        Load(*view, Solid(2, 2, 0));
        // The first load has set the flag already. It is reset here so that the check below can
        // only pass if the second load sets it again, which it must do for refused bytes too.
        view->SetPictureChanged(false);
        EXPECT_EQ(Load(*view, c.Bytes), c.Result) << c.Name;
        EXPECT_EQ(view->GetPicture().GetKind(), c.Kind) << c.Name;
        EXPECT_EQ(view->GetPicture().GetWidth(), c.Width) << c.Name;
        EXPECT_EQ(view->GetPicture().GetHeight(), c.Height) << c.Name;
        EXPECT_TRUE(view->GetPictureChanged()) << c.Name;
        delete view;
    }
}

// The counterpart of bytes of no known kind: those clear the picture and return a code, whereas
// these are recognised by their mark, fail while being read and leave the 5 x 4 picture in place.
TEST_F(Pictures, AMalformedPictureOfAKnownKindRaisesAndKeepsTheOldOne)
{
    TvezPictureView* view = Picture(0, 0, 10, 10);
    Load(*view, Solid(5, 4, 0));
    std::string broken = "BM";
    broken += std::string(20, '\x01');
    EXPECT_THROW(Load(*view, broken), EInvalidGraphic);
    EXPECT_EQ(view->GetPicture().GetWidth(), 5);
}

// Bounds holds left, top, width and height, while the rectangles given to Painted hold left, top,
// right and bottom: an object at { 2, 2, 6, 6 } covers { 2, 2, 8, 8 }.
struct DrawCase {
    const char* Name;
    TBounds Bounds;
    bool Stretched, KeepAspectRatio, Center;
    std::string Expected;
};

// Keeping the ratio uses the smaller of the two scales. In the tall case kx = 20 / 10 = 2 and ky =
// 60 / 10 = 6, so the picture becomes 20 x 20 and centring moves it down by (60 - 20) / 2 = 20. At
// its own size in a 30 x 30 object the offset is (30 - 10) / 2 = 10. Without stretching the ratio
// flag has no effect on the expected result.
TEST_F(Pictures, AspectRatioCentringAndClippingFollowTheirFormulas)
{
    // A red square of 10 x 10 pixels on a 60 x 60 page.
    const DrawCase cases[] = {
        // Wide: ky = 2 < kx = 6, the width becomes 10 x 2, centred by 20.
        { "wide, kept and centred", { 0, 0, 60, 20 }, true, true, true,
          Painted(60, 60, { { { 20, 0, 40, 20 }, 'r' } }) },
        { "wide, kept", { 0, 0, 60, 20 }, true, true, false, Painted(60, 60, { { { 0, 0, 20, 20 }, 'r' } }) },
        { "tall, kept and centred", { 0, 0, 20, 60 }, true, true, true,
          Painted(60, 60, { { { 0, 20, 20, 40 }, 'r' } }) },
        { "stretched over all", { 0, 0, 60, 20 }, true, false, true, Painted(60, 60, { { { 0, 0, 60, 20 }, 'r' } }) },
        // At its own size: centred in the object, clipped to it.
        { "own size, centred", { 0, 0, 30, 30 }, false, true, true, Painted(60, 60, { { { 0, 0, 30, 30 }, '.' }, { { 10, 10, 20, 20 }, 'r' } }) },
        { "own size, clipped", { 2, 2, 6, 6 }, false, true, false, Painted(60, 60, { { { 2, 2, 8, 8 }, 'r' } }) },
        { "object of no width", { 5, 5, 0, 20 }, true, true, true, Painted(60, 60, {}) },
    };
    for (const DrawCase& c : cases) {
        TvezPictureView* view = Picture(c.Bounds.Left, c.Bounds.Top, c.Bounds.Width, c.Bounds.Height);
        Load(*view, Solid(10, 10, 0xFF0000));
        view->SetStretched(c.Stretched);
        view->SetKeepAspectRatio(c.KeepAspectRatio);
        view->SetCenter(c.Center);
        // The page has to be 60 x 60 like the expected grids, since the two are compared as whole
        // strings.
        auto drawn = Render(*view, 60, 60);
        EXPECT_EQ(Grid(*drawn), c.Expected) << c.Name;
        delete view;
    }
}

// The size must be taken whichever comes first, the option or the picture. Switching the option on
// while the view is empty leaves the width at 10; the load then makes it 120 x 80. With the
// picture already there, switching it on resizes at once.
TEST_F(Pictures, AutoSizeTakesThePicturesSize)
{
    TvezPictureView* view = Picture(3, 4, 10, 10);
    view->SetAutoSize(true);
    EXPECT_EQ(view->GetWidth(), 10);
    Load(*view, Solid(120, 80, 0));
    EXPECT_EQ(view->GetWidth(), 120);
    EXPECT_EQ(view->GetHeight(), 80);
    TvezPictureView* later = Picture(3, 4, 10, 10);
    Load(*later, Solid(120, 80, 0));
    EXPECT_EQ(later->GetWidth(), 10);
    later->SetAutoSize(true);
    EXPECT_EQ(later->GetWidth(), 120);
    EXPECT_EQ(later->GetHeight(), 80);
}

TEST_F(Pictures, AFileLinkLoadsARegularFileAndClearsOtherwise)
{
    TTempFolder folder("veskcfg-view");
    const std::string file = folder.File("logo.bmp");
    {
        // The inner scope closes the file, so its bytes are on disk before a view opens it.
        std::ofstream out(file, std::ios::binary);
        out << Solid(6, 5, 0xFF);
    }
    const std::string fifo = folder.File("pipe.bmp");
    // Opening a pipe for reading blocks until someone writes to it, so a view that did not check
    // for a regular file would hang the test here instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Gives the bracketed name in the link and in the tag its value.
    FReport.Values["Folder"] = TVariant(folder.Path());
    struct Case {
        std::string Link;
        int Width;
    };
    const Case cases[] = {
        { file, 6 },
        { "[Folder]/logo.bmp", 6 },
        { folder.File("missing.bmp"), 0 },
        { fifo, 0 },
        { folder.Path(), 0 },
    };
    for (const Case& c : cases) {
        TvezPictureView* view = Picture(0, 0, 10, 10);
        // A width of 0 afterwards therefore means that a link without a usable file cleared this
        // picture, and 2 would mean it was left alone.
        Load(*view, Solid(2, 2, 0));
        view->SetFileLink(c.Link);
        view->SetTagStr("[Folder]");
        // The three calls form one print cycle and their order matters. After GetData the tag
        // holds the folder's path; after AfterPrint the tag and the link are back to their
        // bracketed texts, so that the next record can work them out anew.
        view->BeforePrint();
        view->GetData();
        EXPECT_EQ(view->GetPicture().GetWidth(), c.Width) << c.Link;
        EXPECT_EQ(view->GetTagStr(), folder.Path()) << c.Link;
        view->AfterPrint();
        EXPECT_EQ(view->GetTagStr(), "[Folder]") << c.Link;
        EXPECT_EQ(view->GetFileLink(), c.Link);
        delete view;
    }
}

// Diff does more than compare: on a changed picture it also hands the view to the report's
// Pictures list and resets the flag. That is why the second call must leave the list at one entry.
TEST_F(Pictures, AChangedPictureGoesToThePictureStoreOnce)
{
    // The object to compare against. It has the same bounds as the view, so the image index is the
    // only property Diff has to write.
    TvezPictureView* twin = Picture(0, 0, 10, 10);
    TvezPictureView* view = Picture(0, 0, 10, 10);
    Load(*view, Solid(2, 2, 0));
    view->SetImageIndex(3);
    EXPECT_EQ(view->Diff(twin), "  ImageIndex=\"3\"");
    EXPECT_EQ(FReport.Pictures, std::vector<TvezPictureView*> { view });
    EXPECT_FALSE(view->GetPictureChanged());
    view->Diff(twin);
    EXPECT_EQ(FReport.Pictures.size(), 1u);
    // Without a report the flag stays for a later hand-over.
    TvezPictureView alone(nullptr);
    Load(alone, Solid(2, 2, 0));
    alone.Diff(twin);
    EXPECT_TRUE(alone.GetPictureChanged());
}

// The object at 1, 1 of size 4 x 3 covers columns 1 to 4 and rows 1 to 3. The page is yellow so
// that the white it paints can be told from an untouched page.
TEST_F(Pictures, AnEmptyPictureAreaIsWhite)
{
    TvezPictureView* view = Picture(1, 1, 4, 3);
    TBitmap page(6, 5);
    page.GetCanvas().GetBrush().SetColor(clYellow);
    page.GetCanvas().FillRect(Rect(0, 0, 6, 5));
    view->Draw(page.GetCanvas(), 1, 1, 0, 0);
    EXPECT_EQ(Grid(page), "yyyyyy\n"
                          "y....y\n"
                          "y....y\n"
                          "y....y\n"
                          "yyyyyy\n");
    EXPECT_FALSE(view->GetObjectStyle() & csDefaultDiff);
}


TEST_F(Pictures, WhileDesignedAPictureWithoutPixelsShowsThePictureImage)
{
    // Four object images of 16 x 16: yellow, the colour left out, with a
    // 4 x 4 block in the corner, red in the fourth and blue in the others.
    TBitmap strip(64, 16);
    strip.GetCanvas().GetBrush().SetColor(clYellow);
    strip.GetCanvas().FillRect(Rect(0, 0, 64, 16));
    // Only the last image, at 48 to 64 across, gets a red corner. A red block on the page thus
    // proves which image was picked, and blue would show a wrong index.
    for (int k = 0; k < 4; ++k) {
        strip.GetCanvas().GetBrush().SetColor(k == 3 ? clRed : clBlue);
        strip.GetCanvas().FillRect(Rect(16 * k, 0, 16 * k + 4, 4));
    }
    vezResources().SetObjectImages(strip, true);

    // Each call draws on a new white page, so nothing painted by an earlier state of the view can
    // remain.
    auto draw = [](TvezPictureView& view) {
        TBitmap page(26, 26);
        page.GetCanvas().GetBrush().SetColor(clWhite);
        page.GetCanvas().FillRect(Rect(0, 0, 26, 26));
        view.Draw(page.GetCanvas(), 1, 1, 0, 0);
        return Grid(page);
    };
    // The view has to be created in the designing state; the assertion below stops the test if it
    // is not, as the image is expected only then.
    auto* designed = TvezComponent::CreateDesigning<TvezPictureView>(&FReport);
    designed->SetBounds(2, 3, 20, 20);
    ASSERT_TRUE(designed->GetIsDesigning());
    // The object starts at 2, 3, so the image starts at 3, 5 and its 4 x 4 corner ends at 7, 9.
    // The rest of the image is yellow and must leave the white page showing.
    EXPECT_EQ(draw(*designed), Painted(26, 26, { { Rect(3, 5, 7, 9), 'r' } })) << "the image one pixel right, two down";

    TvezPictureView* printed = Picture(2, 3, 20, 20);
    EXPECT_EQ(draw(*printed), Painted(26, 26, {})) << "outside the designer an empty picture is only white";

    // The 2 x 2 picture fills the whole 20 x 20 object although no option was set, so stretching
    // is on by default.
    ASSERT_EQ(Load(*designed, Solid(2, 2, 0x000000)), 0u);
    EXPECT_EQ(draw(*designed), Painted(26, 26, { { Rect(2, 3, 22, 23), '#' } })) << "a picture with pixels draws itself";
    designed->GetPicture().Clear();
    EXPECT_EQ(draw(*designed), Painted(26, 26, { { Rect(3, 5, 7, 9), 'r' } })) << "and the image is back once it is cleared";
}

// Assign copies the picture's bytes unchanged for each of the five kinds, and leaves the target
// empty when the source is marked as not storing its picture.
TEST_F(Pictures, ATemplateKeepsThePictureOfEachKind)
{
    const std::string kinds[] = { Solid(3, 2, 0xFF), JpegBytes(), PlaceableMetafile(40, 30),
                                  EnhancedMetafile(2540, 1270), IconFile({ MonoIconImage(16, 0xFF0000) }) };
    for (const std::string& bytes : kinds) {
        TvezPictureView* view = Picture(0, 0, 10, 10);
        ASSERT_EQ(Load(*view, bytes), 0u);
        TvezPictureView* copy = Picture(0, 0, 10, 10);
        copy->Assign(view);
        EXPECT_EQ(copy->GetPicture().GetKind(), view->GetPicture().GetKind());
        EXPECT_EQ(copy->GetPicture().GetBytes(), view->GetPicture().GetBytes());
        // Not stored: the copy keeps none.
        view->SetIsPictureStored(false);
        TvezPictureView* bare = Picture(0, 0, 10, 10);
        bare->Assign(view);
        EXPECT_TRUE(bare->GetPicture().Empty());
        delete view;
        delete copy;
        delete bare;
    }
}

// Writes Data as a stored picture would, with bytes of the test's own.
class TRawPictureData final : public TPersistent {
public:
    explicit TRawPictureData(std::string data)
        : Data(std::move(data))
    {
    }
    // Uses the property name under which TPicture reads its data, so bytes written from here can
    // be read into a real picture. There is no read callback because this class is only ever
    // written.
    void DefineProperties(TFiler& filer) override
    {
        filer.DefineBinaryProperty(
            "Data", nullptr, [this](TStream& s) { s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); },
            true);
    }
    std::string Data;
};

// The stored form is a class name, then an optional 32-bit length, then the picture file. Data
// that fails a check must raise and leave the present picture alone; a name with nothing after it
// is valid and means an empty picture.
TEST_F(Pictures, StoredPictureDataIsCheckedBeforeUse)
{
    const std::string bitmap = Solid(2, 2, 0);
    // The first byte is the length of the name, 7 for TBitmap. The cut-short case announces 0x40,
    // that is 64 characters, but supplies four.
    const std::string name = "\x07TBitmap";
    std::string length;
    PutU32(length, static_cast<uint32_t>(bitmap.size()));
    const std::string icon = IconFile({ MonoIconImage(16, 0xFF0000) });
    struct Case {
        const char* Name;
        std::string Data;
        int Width; // -1: refused, the picture kept
    };
    const Case cases[] = {
        { "with its length", name + length + bitmap, 2 },
        { "without a length", name + bitmap, 2 },
        { "a bare icon", "\x05TIcon" + icon, 16 },
        { "name cut short", "\x40TBit", -1 },
        { "length but no file", name + length, -1 },
        { "nothing after the name", name, 0 },
        { "a file of no known kind", name + "\x01\x02\x03\x04\x05", -1 },
    };
    for (const Case& c : cases) {
        TRawPictureData raw(c.Data);
        TMemoryStream stored;
        {
            // The writer's scope ends before the stream is rewound, so anything it still holds is
            // written by then.
            TWriter writer(stored);
            writer.WriteProperties(raw);
        }
        stored.SetPosition(0);
        TPicture picture;
        // With a width of 5 beforehand, the three outcomes differ: 5 is kept, 0 is emptied and any
        // other width is newly read.
        picture.LoadFromBytes(Solid(5, 5, 0), "before");
        TReader reader(stored);
        if (c.Width < 0) {
            EXPECT_THROW(reader.ReadProperties(picture), EInvalidGraphic) << c.Name;
            EXPECT_EQ(picture.GetWidth(), 5) << c.Name;
        } else {
            reader.ReadProperties(picture);
            EXPECT_EQ(picture.GetWidth(), c.Width) << c.Name;
        }
    }
}

// Makes no assertions; it saves an image to be looked at.
TEST_F(Pictures, GrabStretchedAndCentred)
{
    // A picture of four coloured quarters in four ways.
    const std::vector<std::vector<uint32_t>> rows = { { 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00 },
                                                      { 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00 },
                                                      { 0x0000FF, 0x0000FF, 0xFFFF00, 0xFFFF00 },
                                                      { 0x0000FF, 0x0000FF, 0xFFFF00, 0xFFFF00 } };
    // Four objects of 100 pixels with gaps of 10 start at 10, 120, 230 and 340. The last ends at
    // 440, and 10 more make 450.
    TBitmap page(4 * 110 + 10, 80);
    const struct {
        bool Stretched, Keep, Center;
    } ways[] = { { true, false, false }, { true, true, false }, { true, true, true }, { false, true, true } };
    int i = 0;
    for (const auto& w : ways) {
        TvezPictureView* view = Picture(10 + 110 * i++, 10, 100, 60);
        // The 4 x 4 picture scales by 100 / 4 = 25 across and 60 / 4 = 15 down. Keeping the ratio
        // takes 15, which gives 60 x 60, centred by 20.
        Load(*view, Bitmap24(rows));
        view->SetStretched(w.Stretched);
        view->SetKeepAspectRatio(w.Keep);
        view->SetCenter(w.Center);
        // The frame on all four sides shows the object's bounds where the picture does not fill
        // them.
        view->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        view->Draw(page.GetCanvas(), 1, 1, 0, 0);
        delete view;
    }
    page.SaveToFile(GrabFile("report_pictures.png"));
}


// Three records hold a bare bitmap, one behind a matching blob header and one that is no picture.
// The view must load the first two alike and be cleared by the third.
TEST_F(Pictures, ABlobFieldGivesThePicture)
{
    const std::string bitmap = Solid(7, 3, 0xFF);
    std::string header;
    PutU16(header, 1);
    PutU16(header, 0x0100);
    PutU32(header, static_cast<uint32_t>(bitmap.size()));
    TDataSet table(nullptr);
    table.AddFieldDef("Photo", TFieldType::ftBlob);
    table.AddFieldDef("Name", TFieldType::ftString, 10);
    table.CreateDataSet();
    for (const std::string& photo : { bitmap, header + bitmap, std::string("not a picture") }) {
        table.Append();
        table.FieldByName("Photo")->SetAsString(photo);
        table.FieldByName("Name")->SetAsString("x");
        table.Post();
    }
    auto* source = new TvezDBDataset(&FReport);
    source->SetName("People");
    source->SetDataSet(&table);
    // The source has to be initialized and placed on a record before GetData can take the field's
    // value from it.
    source->Initialize();
    source->First();
    TvezPictureView* view = Picture(0, 0, 10, 10);
    view->SetDataSetName("People");
    view->SetDataField("Photo");
    view->GetData();
    EXPECT_EQ(view->GetPicture().GetWidth(), 7);
    // Both records hold a picture 7 wide. Loading one 2 wide in between makes sure that the next 7
    // comes from the second record.
    Load(*view, Solid(2, 2, 0));
    source->Next();
    view->GetData();
    EXPECT_EQ(view->GetPicture().GetWidth(), 7) << "after a blob field's header";
    source->Next();
    view->GetData();
    EXPECT_TRUE(view->GetPicture().Empty()) << "no known kind clears the picture";
    // A field that is no blob leaves the picture as it is.
    Load(*view, Solid(2, 2, 0));
    // The string field holds a value too, so the unchanged width of 2 shows that the field's type
    // decides and not whether it is empty.
    view->SetDataField("Name");
    view->GetData();
    EXPECT_EQ(view->GetPicture().GetWidth(), 2);
    // Ends the source's use of the table while the table, a local variable, still exists.
    source->Finalize();
}

}

TEST_F(Pictures, ATemplateKeepsTheDataSourceAViewIsBoundTo)
{
    // Reading the template back creates objects from their class names, so the view and data set
    // classes must be registered before the load.
    vezRegisterViewClasses();
    vezRegisterDataSetClasses();
    // Each view bound to a source of the report, one made before the views
    // and one after them, and a third to a source the report lacks: the
    // reference is written by the source's name and found again once the
    // whole tree is read.
    TTestReport report;
    report.SetName("Report1");
    auto* page = new TTestReportPage(&report);
    page->SetName("Page1");
    auto* before = new TvezUserDataSet(&report);
    before->SetName("EventsSource");
    // Differs from the component's name on purpose: the file refers to the source as EventsSource,
    // while GetDataSetName gives this user name.
    before->SetUserName("События");
    auto* band = new TTestBand(page);
    band->SetName("Band1");
    const char* names[] = { "Picture1", "Picture2", "Picture3", "Picture4" };
    std::vector<TvezPictureView*> views;
    for (const char* name : names) {
        auto* view = new TvezPictureView(band);
        view->SetName(name);
        view->SetDataField("Photo");
        views.push_back(view);
    }
    auto* after = new TvezUserDataSet(&report);
    after->SetName("CardsSource");
    after->SetUserName("Cards");
    views[0]->SetDataSet(before);
    views[1]->SetDataSet(after);
    // Binds by name alone. No source answers to it, so the view keeps the text and has no data
    // set, before saving and after loading.
    views[2]->SetDataSetName("Missing");
    TMemoryStream saved;
    report.SaveToStream(saved);
    const std::string xml = saved.Bytes();
    EXPECT_NE(xml.find("DataSet=\"EventsSource\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("DataSet=\"CardsSource\""), std::string::npos) << xml;

    TTestReport copy;
    saved.SetPosition(0);
    copy.LoadFromStream(saved);
    EXPECT_EQ(copy.GetErrors().Count(), 0) << copy.GetErrors().GetText();
    auto* events = dynamic_cast<TvezUserDataSet*>(copy.FindObject("EventsSource"));
    auto* cards = dynamic_cast<TvezUserDataSet*>(copy.FindObject("CardsSource"));
    ASSERT_TRUE(events && cards);
    struct TExpected {
        const char* Name;
        TvezDataSet* Source;
        std::string SourceName;
    };
    const TExpected expected[] = {
        { "Picture1", events, "События" },
        { "Picture2", cards, "Cards" },
        { "Picture3", nullptr, "Missing" },
        { "Picture4", nullptr, "" },
    };
    for (const TExpected& e : expected) {
        auto* view = dynamic_cast<TvezPictureView*>(copy.FindObject(e.Name));
        ASSERT_NE(view, nullptr) << e.Name;
        EXPECT_EQ(view->GetDataSet(), e.Source) << e.Name;
        EXPECT_EQ(view->GetDataSetName(), e.SourceName) << e.Name;
        // All four views have the field Photo, yet only the first two count as bound to a field:
        // the field's name is not enough without a source.
        EXPECT_EQ(view->IsDataField(), e.Source != nullptr) << e.Name;
    }
    TMemoryStream again;
    copy.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), xml) << "read and written again, the template is the same";
    // The copy's reference lets go of its source like any other.
    delete cards;
    // The cast needs no check of its own, as the loop above has already asserted that Picture2 is
    // found.
    EXPECT_EQ(dynamic_cast<TvezPictureView*>(copy.FindObject("Picture2"))->GetDataSet(), nullptr);
}
