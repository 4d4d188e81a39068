/*
 * Checks the engine, preview and print options through their template form. OptionAttributes turns
 * an object into attribute text and Apply reads such text into another object, so most tests set
 * values, serialize and compare strings. Since only part of the state is written, properties that
 * are left out get checks of their own through getters.
 */
#include "report/core/model/vez_options.h"

#include "report/core/model/vez_serializer.h"
#include "report/core/text/engine_resources.h"

#include <gtest/gtest.h>

namespace {

std::string OptionAttributes(TObject* object)
{
    TvezXMLSerializer serializer(nullptr);
    return serializer.ObjToXML(object);
}

void Apply(const std::string& text, TObject* object)
{
    // Any attribute the serializer rejects ends up in its error list, so a test that applies text
    // also proves that every name and value in it was accepted.
    TvezXMLSerializer serializer(nullptr);
    serializer.XMLToObj(text, object);
    EXPECT_EQ(serializer.GetErrorList().Count(), 0) << serializer.GetErrorList().GetText();
}

TEST(EngineOptions, SilentModeIsAViewOfNewSilentMode)
{
    TvezEngineOptions options;
    EXPECT_FALSE(options.GetSilentMode());
    options.SetSilentMode(true);
    EXPECT_TRUE(options.GetSilentMode());
    EXPECT_EQ(options.GetNewSilentMode(), TvezSilentMode::simSilent);
    // Only simSilent reads as silent; simReThrow gives False through the older property.
    options.SetNewSilentMode(TvezSilentMode::simReThrow);
    EXPECT_FALSE(options.GetSilentMode());
    // Switching the flag off always lands on simMessageBoxes, so the simReThrow set just before is
    // lost.
    options.SetSilentMode(false);
    EXPECT_EQ(options.GetNewSilentMode(), TvezSilentMode::simMessageBoxes);

    // In a template the older flag comes first, so the newer one decides.
    options.SetNewSilentMode(TvezSilentMode::simSilent);
    EXPECT_EQ(OptionAttributes(&options), " SilentMode=\"True\" NewSilentMode=\"simSilent\"");
    TvezEngineOptions read;
    // Attributes are applied in the order of the text: the first sets simSilent, the second
    // replaces it with simReThrow.
    Apply(" SilentMode=\"True\" NewSilentMode=\"simReThrow\"", &read);
    EXPECT_EQ(read.GetNewSilentMode(), TvezSilentMode::simReThrow);
}

TEST(EngineOptions, AssignAndClearLeaveWhatTheyDoNotCopy)
{
    TvezEngineOptions source;
    source.SetConvertNulls(false);
    source.SetDoublePass(true);
    source.SetMaxMemSize(64);
    source.SetPrintIfEmpty(false);
    source.SetNewSilentMode(TvezSilentMode::simReThrow);
    source.SetTempDir("/var/tmp");
    source.SetUseFileCache(true);
    source.SetThreadSafeLoading(true);
    source.SetReloadAfterPrepare(false);
    TvezEngineOptions target;
    // The opposite of the source's value, so a copy would show.
    target.SetReloadAfterPrepare(true);
    target.Assign(&source);
    // The texts agree although the two objects differ in ThreadSafeLoading and ReloadAfterPrepare,
    // so neither of these is written to a template.
    EXPECT_EQ(OptionAttributes(&target), OptionAttributes(&source));
    EXPECT_FALSE(target.GetThreadSafeLoading());
    EXPECT_TRUE(target.GetReloadAfterPrepare());

    // Clear puts ConvertNulls and DoublePass back to their defaults but leaves the memory limit
    // and the temporary folder as Assign set them.
    target.Clear();
    EXPECT_TRUE(target.GetConvertNulls());
    EXPECT_FALSE(target.GetDoublePass());
    EXPECT_EQ(target.GetMaxMemSize(), 64);
    EXPECT_EQ(target.GetTempDir(), "/var/tmp");
}

TEST(Options, TemplateAttributesAreWhatDiffersFromTheDefaults)
{
    TvezEngineOptions engine;
    TvezPreviewOptions preview;
    TvezPrintOptions print;
    // Floats and non-empty strings are always written.
    EXPECT_EQ(OptionAttributes(&engine), "");
    EXPECT_EQ(OptionAttributes(&preview), " Zoom=\"1\"");
    // The default printer is a resource text, so it is compared with the resource and not with a
    // literal that would depend on the language.
    EXPECT_EQ(print.GetPrinter(), vezResources().Get("prDefault"));

    engine.SetMaxMemSize(5);
    engine.SetTempDir("C:\\Temp");
    // A set of buttons is written as one number: the two flags together give 16385, which is 16384
    // + 1.
    preview.SetButtons(pbPrint | pbNoEmail);
    preview.SetZoomMode(TvezZoomMode::zmPageWidth);
    preview.SetZoom(1.5);
    preview.SetModal(false);
    print.SetCopies(3);
    print.SetPrinter("Office");
    print.SetPrintPages(TvezPrintPages::ppEven);
    print.SetPagesOnSheet(4);
    EXPECT_EQ(OptionAttributes(&engine), " MaxMemSize=\"5\" TempDir=\"C:\\Temp\"");
    EXPECT_EQ(OptionAttributes(&preview), " Buttons=\"16385\" Modal=\"False\" Zoom=\"1.5\" ZoomMode=\"zmPageWidth\"");
    // PagesOnSheet was set to 4 but has no attribute, which is why the copy below still has 0.
    EXPECT_EQ(OptionAttributes(&print), " Copies=\"3\" Printer=\"Office\" PrintPages=\"ppEven\"");

    TvezEngineOptions engineCopy;
    TvezPreviewOptions previewCopy;
    TvezPrintOptions printCopy;
    Apply(OptionAttributes(&engine), &engineCopy);
    Apply(OptionAttributes(&preview), &previewCopy);
    Apply(OptionAttributes(&print), &printCopy);
    EXPECT_EQ(OptionAttributes(&engineCopy), OptionAttributes(&engine));
    EXPECT_EQ(OptionAttributes(&previewCopy), OptionAttributes(&preview));
    EXPECT_EQ(OptionAttributes(&printCopy), OptionAttributes(&print));
    EXPECT_EQ(printCopy.GetPagesOnSheet(), 0);
}

TEST(Options, PreviewClearResetsOnlyOutlineThumbnailsAndCache)
{
    TvezPreviewOptions options;
    options.SetOutlineExpand(false);
    options.SetOutlineVisible(true);
    options.SetOutlineWidth(300);
    options.SetPagesInCache(5);
    options.SetThumbnailVisible(true);
    options.SetModal(false);
    options.SetZoom(2);
    TvezPreviewOptions copy;
    // Copied before the clearing, while all the values still differ from a new object's.
    copy.Assign(&options);
    EXPECT_EQ(OptionAttributes(&copy), OptionAttributes(&options));
    options.Clear();
    // Modal and Zoom survive. Zoom would be written in any case, but with 1 if it had been reset.
    EXPECT_EQ(OptionAttributes(&options), " Modal=\"False\" Zoom=\"2\"");
}

TEST(Options, PrintClearAndAssign)
{
    TvezPrintOptions options;
    options.SetCopies(2);
    options.SetCollate(false);
    options.SetPageNumbers("1-3");
    options.SetPrinter("Office");
    options.SetPrintMode(TvezPrintMode::pmScale);
    options.SetPrintOnSheet(9);
    options.SetReverse(true);
    options.SetShowDialog(false);
    options.SetPagesOnSheet(2);
    TvezPrintOptions copy;
    copy.Assign(&options);
    EXPECT_EQ(OptionAttributes(&copy), OptionAttributes(&options));
    // Assign skips PagesOnSheet as well, so the 2 stays with the source.
    EXPECT_EQ(copy.GetPagesOnSheet(), 0);
    options.Clear();
    TvezPrintOptions fresh;
    // Compared with a new object rather than a fixed text, because the printer's default name is
    // always among the attributes.
    EXPECT_EQ(OptionAttributes(&options), OptionAttributes(&fresh));
}

}
