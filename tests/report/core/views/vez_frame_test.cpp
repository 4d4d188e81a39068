/*
 * Tests how a frame and its four side lines work together: values set on the frame spread to the
 * sides, and a side is written out only when it departs from what a reader would assume. Two
 * written forms are covered, the template attributes made by the serializer and the delta that
 * Diff makes against a twin; they differ in how styles are spelled and how strictly widths are
 * compared. Assign is checked for frames, formats and highlights, including sources of another
 * class.
 */
#include "report/core/model/vez_frame.h"

#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_shape.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

namespace {

class Frames : public testing::Test {
protected:
    void SetUp() override { RegisterTestReportClasses(); }

    // Returns the attributes as text, so a test can look for one by name; the leading space in
    // some searches keeps a name from matching inside a longer one.
    static std::string Attributes(TObject* object)
    {
        TvezXMLSerializer serializer(nullptr);
        return serializer.ObjToXML(object);
    }

    TTestReport FReport;
};

TEST_F(Frames, TheFramesColourStyleAndWidthSetEverySide)
{
    TvezFrame frame;
    // The sides start with values of their own, so the setters of the frame must overwrite them
    // and not just fill in defaults.
    frame.GetLeftLine().SetColor(clRed);
    frame.GetTopLine().SetStyle(TvezFrameStyle::fsDot);
    frame.GetRightLine().SetWidth(3);
    frame.SetColor(clBlue);
    frame.SetStyle(TvezFrameStyle::fsDash);
    frame.SetWidth(2);
    for (TvezFrameLine* line : { &frame.GetLeftLine(), &frame.GetTopLine(), &frame.GetRightLine(), &frame.GetBottomLine() }) {
        EXPECT_EQ(line->GetColor(), clBlue);
        EXPECT_EQ(line->GetStyle(), TvezFrameStyle::fsDash);
        EXPECT_EQ(line->GetWidth(), 2);
        EXPECT_EQ(line->GetFrame(), &frame);
    }
}

TEST_F(Frames, ATemplateWritesASideOnlyWhereItDiffersFromItsFrame)
{
    auto* shape = new TvezShapeView(&FReport);
    TvezFrame& frame = shape->GetFrame();
    frame.SetStyle(TvezFrameStyle::fsDot);
    // The top side now agrees with the frame and is left out; the bottom one differs and is
    // written.
    frame.GetTopLine().SetStyle(TvezFrameStyle::fsDot);
    frame.GetBottomLine().SetStyle(TvezFrameStyle::fsDouble);
    frame.GetLeftLine().SetWidth(1.00000001L);
    // A shadow width of 4 is the default, so no attribute is expected for it.
    frame.SetShadowWidth(4);
    // The sides are a bit mask: left is 1 and bottom 8, which gives the 9 expected below.
    frame.SetTyp(ftLeft | ftBottom);
    const std::string xml = Attributes(shape);
    EXPECT_NE(xml.find(" Frame.Style=\"fsDot\""), std::string::npos) << xml;
    EXPECT_NE(xml.find(" Frame.Typ=\"9\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Frame.TopLine.Style"), std::string::npos) << xml;
    EXPECT_NE(xml.find(" Frame.BottomLine.Style=\"fsDouble\""), std::string::npos) << xml;
    // A line's width is compared exactly.
    EXPECT_NE(xml.find(" Frame.LeftLine.Width="), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Frame.ShadowWidth"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Frame.Width"), std::string::npos) << xml;

    // Read back, the sides are as they were; a later change of the frame's
    // style reaches the side that followed it.
    auto* copy = new TvezShapeView(&FReport);
    copy->Assign(shape);
    EXPECT_EQ(copy->GetFrame().GetTopLine().GetStyle(), TvezFrameStyle::fsDot);
    EXPECT_EQ(copy->GetFrame().GetBottomLine().GetStyle(), TvezFrameStyle::fsDouble);
    EXPECT_NEAR(static_cast<double>(copy->GetFrame().GetLeftLine().GetWidth()), 1.00000001, 1e-12);
    EXPECT_EQ(copy->GetFrame().GetTyp(), ftLeft | ftBottom);
    copy->GetFrame().SetStyle(TvezFrameStyle::fsDash);
    EXPECT_EQ(copy->GetFrame().GetTopLine().GetStyle(), TvezFrameStyle::fsDash);
}

TEST_F(Frames, AssignCopiesFramesHighlightsAndFormatsAndIgnoresOtherClasses)
{
    TvezFrame source;
    source.SetColor(clRed);
    source.SetDropShadow(true);
    source.SetShadowWidth(7);
    source.SetTyp(ftTop);
    source.GetRightLine().SetWidth(5);
    TvezFrame frame;
    frame.Assign(&source);
    EXPECT_EQ(frame.GetColor(), clRed);
    EXPECT_TRUE(frame.GetDropShadow());
    EXPECT_EQ(frame.GetShadowWidth(), 7);
    EXPECT_EQ(frame.GetTyp(), ftTop);
    EXPECT_EQ(frame.GetRightLine().GetWidth(), 5);
    // The line's link back must go on naming its own frame, not the source's.
    EXPECT_EQ(frame.GetRightLine().GetFrame(), &frame);

    TvezFormat format;
    // A source of another class changes nothing and raises nothing.
    frame.Assign(&format);
    EXPECT_EQ(frame.GetColor(), clRed);
    EXPECT_EQ(format.GetDecimalSeparator(), "");
    format.SetFormatStr("%2.2f");
    format.SetKind(TvezFormatKind::fkNumeric);
    format.SetDecimalSeparator(",");
    TvezFormat other;
    other.Assign(&format);
    EXPECT_EQ(other.GetFormatStr(), "%2.2f");
    EXPECT_EQ(other.GetKind(), TvezFormatKind::fkNumeric);
    EXPECT_EQ(other.GetDecimalSeparator(), ",");
    other.Assign(&frame);
    EXPECT_EQ(other.GetFormatStr(), "%2.2f");

    TvezHighlight highlight;
    EXPECT_EQ(highlight.GetColor(), clTransparent);
    EXPECT_EQ(highlight.GetFont().GetName(), "Arial");
    EXPECT_EQ(highlight.GetFont().GetSize(), 10);
    EXPECT_EQ(highlight.GetFont().GetColor(), clRed);
    highlight.SetActive(true);
    highlight.SetColor(clYellow);
    highlight.SetCondition("Value > 0");
    highlight.GetFont().SetSize(14);
    TvezHighlight copy;
    copy.Assign(&highlight);
    // Active is left out of the copy, while colour, condition and font go over.
    EXPECT_FALSE(copy.GetActive());
    EXPECT_EQ(copy.GetColor(), clYellow);
    EXPECT_EQ(copy.GetCondition(), "Value > 0");
    EXPECT_EQ(copy.GetFont().GetSize(), 14);
    copy.Assign(&format);
    EXPECT_EQ(copy.GetColor(), clYellow);
}

TEST_F(Frames, DeltaEntries)
{
    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas in the table cannot capture.
        void (*Change)(TvezFrame&);
        std::string Expected;
    };
    // Styles are written here as numbers, not as names like in a template. Widths that differ by
    // less than 0.0001 count as equal: 1.00005 is 0.00005 away from the default 1.
    const Case cases[] = {
        { "nothing", [](TvezFrame&) { }, "" },
        { "frame colour moves the sides with it", [](TvezFrame& f) { f.SetColor(255); }, " Frame.Color=\"255\"" },
        // The frame's colour changed: a side is compared with the frame's.
        { "a side keeps its own colour",
          [](TvezFrame& f) {
              f.SetColor(255);
              // The other three sides followed the frame to 255 and need no entry; only the top,
              // at 16, does.
              f.GetTopLine().SetColor(16);
          },
          " Frame.Color=\"255\" Frame.TopLine.Color=\"16\"" },
        // The frame's colour did not change: a side against its twin's.
        { "only a side", [](TvezFrame& f) { f.GetBottomLine().SetStyle(TvezFrameStyle::fsDot); },
          " Frame.BottomLine.Style=\"2\"" },
        { "every field",
          [](TvezFrame& f) {
              f.SetDropShadow(true);
              f.SetShadowColor(clBlue);
              f.SetShadowWidth(2.5);
              f.SetTyp(ftLeft | ftTop);
              f.SetWidth(1.5);
          },
          " Frame.DropShadow=\"1\" Frame.ShadowColor=\"16711680\" Frame.ShadowWidth=\"2.5\" Frame.Typ=\"5\""
          " Frame.Width=\"1.5\"" },
        { "a width within 0.0001", [](TvezFrame& f) { f.GetLeftLine().SetWidth(1.00005L); }, "" },
    };
    for (const Case& c : cases) {
        // Both frames are made anew for each case, so the twin holds the defaults and the delta
        // shows just the one change.
        TvezFrame twin;
        TvezFrame frame;
        c.Change(frame);
        EXPECT_EQ(frame.Diff(twin), c.Expected) << c.Name;
    }
}

}
