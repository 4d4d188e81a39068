#include "report/output/pages/output_startup.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/image_list.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"
#include "report/output/pages/vez_gzip.h"
#include "tests/report/output/pages/zstream_support.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The output layer started for one test, with the program resource
// "PreviewButtons" holding bytes in place of the program's own.
class TStartedOutput final {
public:
    explicit TStartedOutput(std::string bytes)
    {
        vezOutputInitialize();
        vezSetResourceFinder([bytes](const std::string& name, std::string& found) {
            if (name != "PreviewButtons")
                return false;
            found = bytes;
            return true;
        });
    }
    ~TStartedOutput()
    {
        vezOutputFinalize();
        vezSetResourceFinder(nullptr);
    }
};

// A strip of seven 16-pixel images as the engine's container holds it.
std::string PackedStrip()
{
    TBitmap strip(16 * 7, 16);
    Fill(strip, clWhite);
    TTempFolder folder("vez-strip");
    strip.SaveToFile(folder.File("strip.png"));
    std::ifstream in(folder.File("strip.png"), std::ios::binary);
    std::stringstream png;
    png << in.rdbuf();
    TMemoryStream source;
    PutBytes(source, png.str());
    TMemoryStream packed;
    vezCompressStream(source, packed, TvezCompressionLevel::gzMax, "PreviewButtons.png");
    return packed.Bytes();
}

TEST(OutputStartup, PreviewImagesLoadThroughTheContainer)
{
    TStartedOutput output(PackedStrip());
    TvezResources resources;
    EXPECT_EQ(resources.GetPreviewButtonImages()->GetCount(), 7);
    EXPECT_EQ(resources.GetImageError(), "");
}

TEST(OutputStartup, ADamagedContainerGivesTheEnginesDecompressionError)
{
    std::string packed = PackedStrip();
    packed[packed.size() - 8] ^= 0x40;
    TStartedOutput output(packed);
    TvezResources resources;
    EXPECT_EQ(resources.GetPreviewButtonImages()->GetCount(), 0);
    EXPECT_EQ(resources.GetImageError(), "Ошибка распаковки данных");
}

// The program's own pictures: the strip of the preview's 25 buttons; and
// the report opens its pages in the preview window.
TEST(OutputStartup, TheProgramCarriesThePreviewPicturesAndWindow)
{
    vezOutputInitialize();
    TvezResources resources;
    EXPECT_EQ(resources.GetPreviewButtonImages()->GetCount(), 25);
    EXPECT_EQ(resources.GetImageError(), "");
    EXPECT_TRUE(vezPreviewFormClass());
    vezOutputFinalize();
    EXPECT_FALSE(vezPreviewFormClass());
}

}
