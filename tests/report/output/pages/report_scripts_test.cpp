// Report scripts working with the report's own objects, end to end: a small
// template over the events table, its handlers in PascalScript (and the
// same in C++Script), built by the band engine into real prepared pages.
#include "config/file_data.h"
#include "platform/core/string_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/gdi/picture.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report_data_sets.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/model/vez_variables.h"
#include "report/core/text/engine_resources.h"
#include "report/core/xml/xml_item.h"
#include "report/script/runtime/script.h"
#include "tests/app/events_fixture.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/number_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Where pictures for a person to look at go.
std::string GrabScriptFile(const std::string& name)
{
    // Without VESK_GRAB_DIR the pictures go to the test framework's temporary directory. The
    // string TempDir returns lives until the end of this full expression, so its characters are
    // copied before it is gone. The directory itself is not created here.
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

// A page 100 x 80 mm: a title band with the text "Head" and a data band
// "Master" over three rows of the events table ("Events"), whose text
// "Row" shows the line number and whose text "Note" a script may fill.
class ReportScripts : public testing::Test {
public:
    // Runs before each test, so each starts with a fresh report. The data set must be bound to the
    // filled table and added to the report before Master takes it as its source.
    void SetUp() override
    {
        FillEvents(Data, 3);
        Source = std::make_unique<TvezDBDataset>(nullptr);
        Source->SetName("EventsDS");
        Source->SetUserName("Events");
        Source->SetDataSet(Data.cdsEvents);
        Report = std::make_unique<TvezReport>(nullptr);
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        // Tests keep raw pointers such as Note and Page and use them again after a build, so the
        // template's objects have to outlive PrepareReport.
        Report->GetEngineOptionsObject().SetReloadAfterPrepare(false);
        Report->GetDataSets().Add(Source.get());
        Page = new TvezReportPage(Report.get());
        Page->SetName("Page1");
        Page->SetPaperWidth(100);
        Page->SetPaperHeight(80);
        Page->SetLeftMargin(0);
        Page->SetRightMargin(0);
        Page->SetTopMargin(0);
        Page->SetBottomMargin(0);
        Title = Band<TvezReportTitle>("Title", 0, 20);
        Head = Memo(Title, "Head", "");
        Master = Band<TvezMasterData>("Master", 30, 20);
        Master->SetDataSet(Source.get());
        Memo(Master, "Row", "[Line]");
        Note = Memo(Master, "Note", "");
        // Row covers 0 to 50 across the band, so a left edge of 60 keeps the two texts apart.
        Note->SetLeft(60);
    }
    void TearDown() override
    {
        // The report holds a plain pointer to the data source, so it goes first and the source
        // after it.
        Report.reset();
        Source.reset();
    }

    template<typename T>
    T* Band(const std::string& name, Extended top, Extended height)
    {
        // The band is made on Page, so a test that wants it on another page has to move it with
        // SetParent afterwards. The name matters too, as scripts address the object by it.
        auto* band = new T(Page);
        band->SetName(name);
        band->SetBounds(0, top, 300, height);
        return band;
    }
    TvezMemoView* Memo(TvezComponent* parent, const std::string& name, const std::string& text)
    {
        auto* memo = new TvezMemoView(parent);
        memo->SetName(name);
        // A height of 18 fits inside the bands of 20, so a text alone does not ask for a taller
        // band.
        memo->SetBounds(0, 0, 50, 18);
        SetMemo(memo, text);
        return memo;
    }
    // Builds with the script; true when the build succeeded.
    bool Build(const std::string& language, const std::string& script)
    {
        // Replaces both the language and the whole script, so several builds can follow each other
        // on one report. Handler names on the bands are not touched; a caller that drops a handler
        // from the script must clear its name as well.
        TStringList lines;
        lines.SetText(script);
        Report->SetScriptLanguage(language);
        Report->SetScriptText(lines);
        return Report->PrepareReport();
    }
    // The cast to a reference throws when the report holds preview pages of another class, so a
    // test fails there instead of reading the wrong type.
    TvezPreviewPages& Pages() { return dynamic_cast<TvezPreviewPages&>(*Report->GetPreviewPages()); }
    // Pages count from 0. An object printed once per row gives one entry per row, in the order in
    // which GetAllObjects lists them, so the size of the result also tells how many rows the page
    // got.
    Strings TextsOn(int page, const std::string& object)
    {
        Strings texts;
        auto built = Pages().GetPage(page);
        for (TvezComponent* o : built->GetAllObjects())
            if (o->GetName() == object)
                texts.push_back(MemoText(o));
        return texts;
    }
    // Copies the messages out, so a test can compare the whole list and catch an extra error as
    // well as a missing one.
    Strings Errors() const
    {
        Strings lines;
        for (int i = 0; i < Report->GetErrors().Count(); ++i)
            lines.push_back(Report->GetErrors().Get(i));
        return lines;
    }

    // Members are built in this order and destroyed in reverse, so the engine is there before the
    // data, the source and the report, and goes after them.
    TStartedEngine Engine;
    TFileData Data { nullptr };
    std::unique_ptr<TvezDBDataset> Source;
    std::unique_ptr<TvezReport> Report;
    // These raw pointers are never deleted by the fixture: the objects hang under Report and must
    // not be used after TearDown resets it.
    TvezReportPage* Page {};
    TvezReportTitle* Title {};
    TvezMemoView* Head {};
    TvezMasterData* Master {};
    TvezMemoView* Note {};
};

// One edge case: the template's changes, a handler in both languages and
// what the prepared pages show. The data band's OnBeforePrint is
// "MasterOnBeforePrint" whenever the script declares it.
struct TScriptCase {
    const char* Name;
    const char* HeadText;
    const char* Pascal;
    const char* Cpp;
    // Gets the result of the build instead of having it checked beforehand, because one case
    // expects a failure and another ignores the result. The fixture's members are public so that
    // these functions can reach them.
    std::function<void(ReportScripts& t, bool built)> Check;
};

// The fixture already derives from testing::Test, so only the parameter interface is added. The
// parameter is the script language.
class ScriptCases : public ReportScripts, public testing::WithParamInterface<std::string> {
};

// Both scripts of a case must do the same, since one Check judges them both. An ASSERT in a Check
// leaves only that function, so the remaining cases still run.
const TScriptCase ScriptCaseTable[] = {
    { "NewPage in a data band's OnBeforePrint starts the page before the band", "",
      "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
      "begin\r\n  if Report.GetDataset('Events').RecNo = 1 then Engine.NewPage;\r\nend;\r\nbegin\r\nend.",
      "void MasterOnBeforePrint(TvezComponent Sender)\r\n"
      "{\r\n  if (Report.GetDataset(\"Events\").RecNo == 1) Engine.NewPage();\r\n}\r\n{}",
      [](ReportScripts& t, bool built) {
          ASSERT_TRUE(built);
          ASSERT_EQ(t.Pages().GetCount(), 2);
          // RecNo counts from 0 while [Line] counts from 1: the condition RecNo = 1 holds for the
          // second row, which therefore opens the second page and takes row 3 along.
          EXPECT_EQ(t.TextsOn(0, "Row"), (Strings { "1" }));
          EXPECT_EQ(t.TextsOn(1, "Row"), (Strings { "2", "3" }));
      } },
    { "the report variable Total set through Variables is shown by a text object", "[Total]",
      "begin\r\n  Report.Variables['Total'] := 5;\r\nend.", "{\r\n  Report.Variables[\"Total\"] = 5;\r\n}",
      [](ReportScripts& t, bool built) {
          ASSERT_TRUE(built);
          // The main block runs before the title is printed, so the expression in Head already
          // finds the value.
          EXPECT_EQ(t.TextsOn(0, "Head"), (Strings { "5" }));
      } },
    { "a data source's indexed Value gives the field of the current record", "",
      "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
      "begin\r\n  Note.Text := Report.GetDataset('Events').Value['EventString'];\r\nend;\r\nbegin\r\nend.",
      "void MasterOnBeforePrint(TvezComponent Sender)\r\n"
      "{\r\n  Note.Text = Report.GetDataset(\"Events\").Value[\"EventString\"];\r\n}\r\n{}",
      [](ReportScripts& t, bool built) {
          ASSERT_TRUE(built);
          EXPECT_EQ(t.TextsOn(0, "Note"),
                    (Strings { "Доступ предоставлен", "Доступ предоставлен", "Отказ в доступе по номеру карты" }));
      } },
    { "a field the source lacks records dbFldNotFound", "",
      "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
      "begin\r\n  Note.Text := VarToStr(Report.GetDataset('Events').Value['Nothing']);\r\nend;\r\nbegin\r\nend.",
      "void MasterOnBeforePrint(TvezComponent Sender)\r\n"
      "{\r\n  Note.Text = VarToStr(Report.GetDataset(\"Events\").Value[\"Nothing\"]);\r\n}\r\n{}",
      [](ReportScripts& t, bool built) {
          EXPECT_FALSE(built);
          const Strings errors = t.Errors();
          ASSERT_EQ(errors.size(), 1u) << t.Report->GetErrors().GetText();
          // The text is looked up in the resources instead of being spelled out here, so a
          // reworded message does not break the case. The next check asks for the data source and
          // the field in the same line.
          EXPECT_NE(errors[0].find(vezResources().Get("dbFldNotFound")), std::string::npos) << errors[0];
          EXPECT_NE(errors[0].find("Events.\"Nothing\""), std::string::npos) << errors[0];
      } },
    { "Lines.Count of a text object counts its lines", "one\r\ntwo\r\nthree",
      "begin\r\n  Note.Text := IntToStr(Head.Lines.Count);\r\nend.",
      "{\r\n  Note.Text = IntToStr(Head.Lines.Count);\r\n}",
      [](ReportScripts& t, bool built) {
          ASSERT_TRUE(built);
          // The main block writes into the template's Note once, and all three rows then print
          // that text. Head's text has two line breaks, which makes 3 lines.
          EXPECT_EQ(t.TextsOn(0, "Note"), (Strings { "3", "3", "3" }));
      } },
    { "DayOf, MonthOf and YearOf of a leap day", "",
      "var d: TDateTime;\r\nbegin\r\n  d := EncodeDate(2024, 2, 29);\r\n"
      "  Note.Text := IntToStr(DayOf(d)) + '.' + IntToStr(MonthOf(d)) + '.' + IntToStr(YearOf(d));\r\nend.",
      "TDateTime d;\r\n{\r\n  d = EncodeDate(2024, 2, 29);\r\n"
      "  Note.Text = IntToStr(DayOf(d)) + \".\" + IntToStr(MonthOf(d)) + \".\" + IntToStr(YearOf(d));\r\n}",
      [](ReportScripts& t, bool built) {
          ASSERT_TRUE(built);
          // The date exists only because 2024 is a leap year. IntToStr adds no leading zero, hence
          // 2 and not 02 for the month.
          EXPECT_EQ(t.TextsOn(0, "Note"), (Strings { "29.2.2024", "29.2.2024", "29.2.2024" }));
      } },
    { "Terminated set to True ends the build after the current record", "",
      "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
      "begin\r\n  if Report.GetDataset('Events').RecNo = 1 then Report.Terminated := True;\r\n"
      "  Note.Text := IntToStr(Report.GetDataset('Events').RecNo);\r\nend;\r\nbegin\r\nend.",
      "void MasterOnBeforePrint(TvezComponent Sender)\r\n"
      "{\r\n  if (Report.GetDataset(\"Events\").RecNo == 1) Report.Terminated = true;\r\n"
      "  Note.Text = IntToStr(Report.GetDataset(\"Events\").RecNo);\r\n}\r\n{}",
      [](ReportScripts& t, bool) {
          // The flag is set while the second row is being prepared. That row is still placed, the
          // third is not, so Row shows 1 and 2.
          ASSERT_EQ(t.Pages().GetCount(), 1);
          EXPECT_EQ(t.TextsOn(0, "Row"), (Strings { "1", "2" }));
          // Setting it stops the handler too: the second row keeps the
          // first one's note.
          EXPECT_EQ(t.TextsOn(0, "Note"), (Strings { "0", "0" }));
      } },
};

TEST_P(ScriptCases, EdgeCasesBuildIntoThePreparedPages)
{
    const std::string language = GetParam();
    // All cases run on one report within one test, so whatever a script leaves in the template has
    // to be undone at the start of the next round.
    for (const TScriptCase& c : ScriptCaseTable) {
        SCOPED_TRACE(c.Name);
        // Scripts write into the template's texts, so both are set anew; otherwise a Note filled
        // by one case would show up in the next.
        SetMemo(Head, c.HeadText);
        SetMemo(Note, "");
        // Drops Total, which the variable case adds, before another script is built.
        Report->GetVariables().Clear();
        const std::string script = language == "PascalScript" ? c.Pascal : c.Cpp;
        // Cases with only a main block get an empty name, which also removes the name the case
        // before may have left on the band.
        Master->OnBeforePrint = script.find("MasterOnBeforePrint") != std::string::npos ? "MasterOnBeforePrint" : "";
        const bool built = Build(language, script);
        c.Check(*this, built);
    }
}

// Runs the whole table twice, once for each language. The values must match the names the report
// accepts as script language, and the test compares against the first one to pick the script.
INSTANTIATE_TEST_SUITE_P(Languages, ScriptCases, testing::Values("PascalScript", "C++Script"));

// --- the engine's members, the outline

TEST_F(ReportScripts, NewColumnMovesTheNextRowToTheSecondColumn)
{
    Page->SetColumns(2);
    Page->SetColumnWidth(150);
    Master->OnBeforePrint = "MasterOnBeforePrint";
    ASSERT_TRUE(Build("PascalScript", "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                      "begin\r\n  if Report.GetDataset('Events').RecNo = 1 then Engine.NewColumn;\r\n"
                                      "end;\r\nbegin\r\nend."))
        << Report->GetErrors().GetText();
    // One page shows that the row moved sideways and did not start a new page.
    ASSERT_EQ(Pages().GetCount(), 1);
    auto page = Pages().GetPage(0);
    std::vector<Extended> lefts;
    for (TvezComponent* o : page->GetAllObjects())
        if (o->GetName() == "Row")
            lefts.push_back(o->GetAbsLeft());
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_GT(lefts[1], lefts[0]);
    // NewColumn is called for the second row only; the third simply follows below it and so has
    // the same left edge.
    EXPECT_DOUBLE_EQ(lefts[2], lefts[1]);
}

TEST_F(ReportScripts, ShowBandFreeSpaceAndStopReportAnswerTheScript)
{
    // No other band refers to this one, so it appears only when the script calls ShowBand. The
    // single entry expected below would become two if the engine also printed it by itself.
    auto* extra = Band<TvezChild>("Extra", 60, 20);
    Memo(extra, "ExtraText", "extra");
    Title->OnAfterPrint = "TitleOnAfterPrint";
    Master->OnBeforePrint = "MasterOnBeforePrint";
    ASSERT_TRUE(Build("PascalScript", "procedure TitleOnAfterPrint(Sender: TvezComponent);\r\n"
                                      "begin\r\n  Engine.ShowBand(Extra);\r\nend;\r\n"
                                      "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                      "begin\r\n  Note.Text := FloatToStr(Engine.FreeSpace);\r\n"
                                      "  if Report.GetDataset('Events').RecNo = 1 then Engine.StopReport;\r\n"
                                      "end;\r\nbegin\r\nend."))
        << Report->GetErrors().GetText();
    EXPECT_EQ(TextsOn(0, "ExtraText"), (Strings { "extra" }));
    // Each row takes 20 pixels of what is left below the title and the
    // extra band.
    const Strings free = TextsOn(0, "Note");
    // StopReport is called before the second row is printed, yet that row is still finished. Notes
    // therefore exist for RecNo 0 and 1 and none for 2.
    ASSERT_EQ(free.size(), 2u) << "the build stops after the second row";
    // An upper limit only: the page's 80 mm in pixels less 20 for the title and 20 for the extra
    // band. The exact step of 20 from row to row is checked next.
    EXPECT_LT(NumberIn(free[0]), 80 * vez01cm - 40 + 0.01);
    EXPECT_NEAR(NumberIn(free[0]) - NumberIn(free[1]), 20, 0.01);
}

TEST_F(ReportScripts, AnAnchorAddedOnOnePageIsFoundFromAnother)
{
    Master->OnBeforePrint = "MasterOnBeforePrint";
    ASSERT_TRUE(Build("PascalScript",
                      "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                      "var n: Integer;\r\n"
                      "begin\r\n  n := Report.GetDataset('Events').RecNo;\r\n"
                      "  if n = 0 then Engine.AddAnchor('first');\r\n"
                      "  if n = 1 then begin Engine.NewPage; Engine.AddAnchor('second'); end;\r\n"
                      "  if n = 2 then Note.Text := IntToStr(Engine.GetAnchorPage('first')) + ','\r\n"
                      "    + IntToStr(Engine.GetAnchorPage('second'));\r\n"
                      "end;\r\nbegin\r\nend."))
        << Report->GetErrors().GetText();
    // GetAnchorPage counts pages from 1, TextsOn from 0. Row 1 sets its anchor on the first page,
    // row 2 opens the second page and sets the other, and row 3 reads both from there. Page index
    // 1 thus holds the empty note of row 2 and the "1,2" of row 3.
    EXPECT_EQ(TextsOn(1, "Note"), (Strings { "", "1,2" }));
}

TEST_F(ReportScripts, OutlineEntriesNestUnderTheRowsTheScriptAdds)
{
    Master->OnBeforePrint = "MasterOnBeforePrint";
    // AddItem makes the new entry the current one, so Detail lands below the row. LevelUp goes
    // back to the row, so Sibling is put beside Detail and not under it. Without LevelRoot at the
    // start, the next row would nest under the entries of the one before.
    ASSERT_TRUE(Build("PascalScript", "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                      "begin\r\n  Outline.LevelRoot;\r\n"
                                      "  Outline.AddItem('Row ' + IntToStr(Report.GetDataset('Events').RecNo + 1));\r\n"
                                      "  Outline.AddItem('Detail');\r\n  Outline.LevelUp;\r\n"
                                      "  Outline.AddItem('Sibling');\r\nend;\r\nbegin\r\nend."))
        << Report->GetErrors().GetText();
    TvezXMLItem* outline = Pages().RootChild("outline");
    ASSERT_TRUE(outline);
    Strings entries;
    // Walks depth first, a parent before its children, with two more spaces per level, so the flat
    // list shows the nesting. It is a std::function captured by reference because the lambda has
    // to call itself.
    std::function<void(TvezXMLItem*, const std::string&)> walk = [&](TvezXMLItem* item, const std::string& indent) {
        for (int i = 0; i < item->GetCount(); ++i) {
            TvezXMLItem* child = item->GetItems(i);
            entries.push_back(indent + child->GetName() + " " + child->GetProp("text", TvezXMLCodePage::Cp1251) + " p"
                              + child->GetProp("page", TvezXMLCodePage::Cp1251) + " y"
                              + child->GetProp("top", TvezXMLCodePage::Cp1251));
            walk(child, indent + "  ");
        }
    };
    walk(outline, "");
    // Each entry stands where the row is placed: the title takes 20 pixels.
    EXPECT_EQ(entries, (Strings { "item Row 1 p0 y20", "  item Detail p0 y20", "  item Sibling p0 y20",
                                  "item Row 2 p0 y40", "  item Detail p0 y40", "  item Sibling p0 y40",
                                  "item Row 3 p0 y60", "  item Detail p0 y60", "  item Sibling p0 y60" }));
}

// --- the script's names carry the class types' values

TEST_F(ReportScripts, ADiagonalSetByTheScriptIsDrawnAsTheDiagonal)
{
    auto* shape = new TvezShapeView(Master);
    shape->SetName("Mark");
    // Lies within the band's height of 20, one pixel below its top, and to the right of both
    // texts, so nothing else is drawn over it.
    shape->SetBounds(120, 1, 18, 18);
    shape->GetFrame().SetColor(clBlack);
    Master->OnBeforePrint = "MasterOnBeforePrint";
    ASSERT_TRUE(Build("PascalScript", "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                      "begin\r\n  Mark.Shape := skDiagonal1;\r\n"
                                      "  Report.PreviewOptions.Buttons := [pbPrint, pbTools, pbRefresh];\r\n"
                                      "end;\r\nbegin\r\nend."))
        << Report->GetErrors().GetText();
    // The script's set names three buttons, but the result equals the first two: pbRefresh is
    // accepted by the script and adds nothing to the value.
    EXPECT_EQ(Report->GetPreviewOptions().GetButtons(), pbPrint | pbTools);
    auto page = Pages().GetPage(0);
    // The cast gives null for a missing object as well as for one of another class, so one
    // assertion covers both.
    auto* drawn = dynamic_cast<TvezShapeView*>(page->FindObject("Mark"));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->GetShape(), TvezShapeKind::skDiagonal1);

    // The page as the preview draws it, and beside it what a diagonal of
    // that size looks like drawn directly.
    const TPoint size = Pages().GetPageSize(0);
    // Half the page is enough, as only the first row is compared. The scale of 1 and the zero
    // offset make one report pixel one bitmap pixel, which the coordinates below rely on.
    TBitmap picture(size.X, size.Y / 2);
    Pages().DrawPage(0, picture.GetCanvas(), 1, 1, 0, 0);
    picture.SaveToFile(GrabScriptFile("report_script_diagonal.png"));
    TvezShapeView expected(nullptr);
    expected.SetShape(TvezShapeKind::skDiagonal1);
    expected.SetBounds(0, 0, 18, 18);
    expected.GetFrame().SetColor(clBlack);
    TBitmap alone(18, 18);
    expected.Draw(alone.GetCanvas(), 1, 1, 0, 0);
    // The first row starts below the title's 20 pixels, and the shape sits 1 pixel into it, so its
    // first line of pixels is at 21.
    const int top = 20 + 1;
    // Compares only whether each of the 18 x 18 pixels is black, so differing backgrounds of the
    // two bitmaps do not matter.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_EQ(picture.GetPixel(120 + x, top + y) == clBlack, alone.GetPixel(x, y) == clBlack)
                << "at " << x << "," << y;
}

// --- what a script must not do while the report is being built

TEST_F(ReportScripts, MisusesDuringTheBuildEndItWithOneErrorLine)
{
    // Gives the scripts a band to move and a second parent to move Note to.
    auto* extra = Band<TvezChild>("Extra", 60, 20);
    Memo(extra, "ExtraText", "extra");
    struct Case {
        const char* Name;
        const char* Body;
        const char* Error;
    };
    // Each body is put into the handler below, so it runs in the middle of a build. The message
    // starts with the member the script used.
    const Case cases[] = {
        { "Clear of a page", "Page1.Clear;", "Clear cannot be called while the report is being built" },
        { "Parent of a band", "Extra.Parent := nil;", "Parent cannot be called while the report is being built" },
        { "Parent of a text", "Note.Parent := Extra;", "Parent cannot be called while the report is being built" },
        { "Clear of the report", "Report.Clear;", "Clear cannot be called while the report is being built" },
        { "LoadFromFile", "Report.LoadFromFile('none.vez');",
          "LoadFromFile cannot be called while the report is being built" },
        { "ShowReport", "Report.ShowReport;", "ShowReport cannot be called while the report is being built" },
        { "LoadFromStream",
          "s := TMemoryStream.Create;\r\n  try\r\n    Page1.LoadFromStream(s);\r\n  finally\r\n    s.Free;\r\n"
          "  end;",
          "LoadFromStream cannot be called while the report is being built" },
        { "Lines set to nil", "Note.Lines := nil;", "TvezCustomMemoView.Lines cannot be set to nil" },
    };
    Master->OnBeforePrint = "MasterOnBeforePrint";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The stream variable is declared for every case though only LoadFromStream uses it, so
        // that one frame fits all bodies.
        EXPECT_FALSE(Build("PascalScript", std::string("procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                                       "var s: TMemoryStream;\r\nbegin\r\n  ")
                                               + c.Body + "\r\nend;\r\nbegin\r\nend."));
        const Strings errors = Errors();
        // The handler would run for three rows; a single line shows that the first refusal ended
        // the build.
        ASSERT_EQ(errors.size(), 1u) << Report->GetErrors().GetText();
        EXPECT_NE(errors[0].find(c.Error), std::string::npos) << errors[0];
        // The template is as it was.
        EXPECT_EQ(Report->FindObject("Extra")->GetParent(), Page);
        EXPECT_EQ(Note->GetParent(), Master);
        // The three are Title, Master and Extra. As the cases share one template, a call that got
        // through would also spoil the cases after it.
        EXPECT_EQ(Page->GetObjects().size(), 3u);
    }
}

TEST_F(ReportScripts, AScriptCatchesTheRefusalAndTheBuildGoesOn)
{
    Master->OnBeforePrint = "MasterOnBeforePrint";
    ASSERT_TRUE(Build("PascalScript", "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                      "begin\r\n  try\r\n    Page1.Clear;\r\n  except\r\n"
                                      "    Note.Text := 'refused';\r\n  end;\r\nend;\r\nbegin\r\nend."))
        << Report->GetErrors().GetText();
    // The refusal reaches the script as an exception it can catch. The handler meets it again on
    // each row, so all three rows carry the text and Page1 still has its bands.
    EXPECT_EQ(TextsOn(0, "Note"), (Strings { "refused", "refused", "refused" }));
}

// A script that runs out of memory, in the main block or in a band's
// handler, ends the build with one error line as any run-time error does;
// the program goes on and the next build runs.
TEST_F(ReportScripts, AScriptThatRunsOutOfMemoryEndsTheBuildWithOneErrorLine)
{
    // The string doubles in each round, starting from one character: 20 rounds make 1048576, the
    // size of the cap, so the endless loop is sure to hit it soon. The last statement needs no
    // semicolon, as "end" follows in both scripts.
    const std::string grow = "  s := 'x';\r\n  while True do s := s + s\r\n";
    struct Case {
        const char* Name;
        const char* Handler;
        std::string Script;
    };
    const Case cases[] = {
        { "main block", "", "var s: String;\r\nbegin\r\n" + grow + "end." },
        { "handler", "MasterOnBeforePrint",
          "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\nvar s: String;\r\nbegin\r\n" + grow
              + "end;\r\nbegin\r\nend." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Master->OnBeforePrint = c.Handler;
        {
            // The block limits the cap to the failing build. Reading the errors and the second
            // build need memory again and must run after it is lifted.
            TAllocationCap cap(1 << 20);
            EXPECT_FALSE(Build("PascalScript", c.Script));
            // Proves that the build failed because memory was refused and not, for instance,
            // because the script did not compile.
            EXPECT_GT(cap.Refused(), 0);
        }
        EXPECT_EQ(Errors(), (Strings { "Out of memory" }));

        // The next script declares no handler, so the name left by the second case has to go.
        Master->OnBeforePrint = "";
        ASSERT_TRUE(Build("PascalScript", "begin\r\n  Head.Text := 'again'\r\nend.")) << Report->GetErrors().GetText();
        EXPECT_EQ(TextsOn(0, "Head"), (Strings { "again" }));
    }
}

TEST_F(ReportScripts, ATextKeptAfterTheEngineFreedItReadsAsNil)
{
    // A subreport printed on its band puts copies of its texts into the
    // band, which the engine frees when the band is done with.
    auto* inner = new TvezReportPage(Report.get());
    inner->SetName("Inner");
    // Band always creates on the fixture's Page, so this one is moved to the inner page
    // afterwards.
    auto* rows = Band<TvezMasterData>("InnerData", 0, 20);
    rows->SetParent(inner);
    rows->SetWidth(80);
    // The band has no data set; the row count makes it print once, which gives one copied text for
    // each row of Master.
    rows->SetRowCount(1);
    Memo(rows, "Copied", "copy");
    auto* box = new TvezSubreport(Master);
    box->SetName("Box");
    box->SetBounds(100, 0, 80, 20);
    box->SetPrintOnParent(true);
    box->SetPage(inner);
    Master->SetStretched(true);
    Master->OnAfterCalcHeight = "MasterOnAfterCalcHeight";
    Master->OnBeforePrint = "MasterOnBeforePrint";
    // Kept is declared outside the handlers, so it lasts from one row to the next. It takes the
    // last object of Master, the copied text, while RecNo is 0. By the time RecNo is 1 the engine
    // has freed that copy, and the assignment must end in a script error and not touch freed
    // memory.
    EXPECT_FALSE(Build("PascalScript", "var Kept: TvezMemoView;\r\n"
                                       "procedure MasterOnAfterCalcHeight(Sender: TvezComponent);\r\n"
                                       "begin\r\n"
                                       "  if Report.GetDataset('Events').RecNo = 0 then\r\n"
                                       "    Kept := TvezMemoView(Master.Objects[Master.Objects.Count - 1]);\r\n"
                                       "end;\r\n"
                                       "procedure MasterOnBeforePrint(Sender: TvezComponent);\r\n"
                                       "begin\r\n"
                                       "  if Report.GetDataset('Events').RecNo = 1 then Kept.Text := 'late';\r\n"
                                       "end;\r\nbegin\r\nend."));
    const Strings errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << Report->GetErrors().GetText();
    EXPECT_NE(errors[0].find("called on a nil object"), std::string::npos) << errors[0];
}

TEST_F(ReportScripts, AListOfChildrenIsASnapshotThatNeverReachesAFreedChild)
{
    // Outside a build a script may empty a band; the list it read before
    // keeps its entry, which now reads as nil.
    auto* extra = Band<TvezChild>("Extra", 60, 20);
    Memo(extra, "ExtraText", "extra");
    TStringList lines;
    // After joins two counts in one number: the old list's count times 10 plus the count of a
    // newly read list. One kept entry and an emptied band give 1 * 10 + 0 = 10; a list that
    // followed the band would give 0.
    lines.SetText("var List: TList; Before, After: Integer; Freed: Boolean;\r\n"
                  "begin\r\n  List := Extra.Objects;\r\n  Before := List.Count;\r\n"
                  "  Extra.Clear;\r\n  After := List.Count;\r\n  Freed := List[0] = nil;\r\n"
                  "  After := After * 10 + Extra.Objects.Count;\r\nend.");
    Report->SetScriptText(lines);
    ASSERT_TRUE(Report->PrepareScript()) << Report->GetErrors().GetText();
    // Runs the main block alone, with no build in progress. That is why Extra.Clear is allowed
    // here, while Clear of a page is refused during a build.
    Report->GetScript().Execute();
    EXPECT_EQ(extra->GetObjects().size(), 0u);
    EXPECT_EQ(Report->GetScript().GetVariables("Before").AsInt64(), 1);
    EXPECT_EQ(Report->GetScript().GetVariables("After").AsInt64(), 10);
    EXPECT_TRUE(Report->GetScript().GetVariables("Freed").AsBoolean());
}

}

// A metafile a script records (a line and a text on its canvas), assigned
// to a picture object, is kept with the prepared page and drawn stretched
// into the object: twice the frame's size here, both ways.
TEST_F(ReportScripts, AMetafileRecordedByTheScriptShowsScaledInAPictureObject)
{
    // The picture is 80 high, so the title is made taller than its usual 20 to hold it.
    Title->SetHeight(90);
    auto* picture = new TvezPictureView(Title);
    picture->SetName("Pic");
    // Exactly twice the frame of 100 x 40 that the script records, so a frame point (x, y) is
    // expected at (100 + 2x, 2y) on the page.
    picture->SetBounds(100, 0, 200, 80);
    // The canvas must be freed before Assign, since a metafile canvas hands over its recording
    // when it is destroyed. The metafile is freed right after Assign, so the picture object has to
    // keep the content by itself.
    ASSERT_TRUE(Build("PascalScript", "var mf: TMetafile; c: TMetafileCanvas;\r\n"
                                      "begin\r\n"
                                      "  mf := TMetafile.Create; mf.Width := 100; mf.Height := 40;\r\n"
                                      "  c := TMetafileCanvas.Create(mf, 0);\r\n"
                                      "  c.Pen.Color := clRed; c.MoveTo(0, 30); c.LineTo(100, 30);\r\n"
                                      "  c.Brush.Style := bsClear; c.Font.Name := 'Arial'; c.Font.Color := clBlue;\r\n"
                                      "  c.Font.Height := -12; c.TextOut(5, 2, 'MMMM');\r\n"
                                      "  c.Free;\r\n"
                                      "  Pic.Picture.Assign(mf);\r\n"
                                      "  mf.Free;\r\n"
                                      "end."))
        << Report->GetErrors().GetText();
    auto page = Pages().GetPage(0);
    auto* built = dynamic_cast<TvezPictureView*>(page->FindObject("Pic"));
    ASSERT_TRUE(built);
    // The recording is kept as a drawing and not turned into pixels, which is what lets the text
    // grow with the object.
    EXPECT_EQ(built->GetPicture().GetKind(), TPictureKind::Drawing);

    const TPoint size = Pages().GetPageSize(0);
    TBitmap drawn(size.X, 100);
    Pages().DrawPage(0, drawn.GetCanvas(), 1, 1, 0, 0);
    drawn.SaveToFile(GrabScriptFile("report_script_metafile.png"));
    // The line: y 30 of the frame is y 60 of the object, across its width.
    for (int x : { 101, 200, 298 })
        EXPECT_EQ(drawn.GetPixel(x, 60), clRed) << x;
    // Four pixels above the line there must be no red, so the doubled line has not become a thick
    // bar.
    EXPECT_NE(drawn.GetPixel(200, 56), clRed);
    // The object ends at x 300.
    EXPECT_NE(drawn.GetPixel(305, 60), clRed) << "the line stays inside the object";
    // The text: 12 pixels high in the frame, twice that on the page, from
    // 2 x 5 = 10 pixels into the object.
    TRect ink { size.X, 100, 0, 0 };
    // The rectangle starts inside out, with its left and top at the far edges, so the first pixel
    // found sets all four sides. Stopping at y 56 keeps the search above the line at 60.
    for (int y = 0; y < 56; ++y)
        for (int x = 100; x < 300; ++x) {
            const TColor c = drawn.GetPixel(x, y);
            // Takes strongly blue pixels and also softened edges of the letters. White fails on
            // its red and green parts, the line on its missing blue.
            if (GetBValue(c) > 150 && GetRValue(c) < 120 && GetGValue(c) < 120) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                // Right and bottom are exclusive: a single pixel at x 110 gives 110 to 111 and so
                // a width of 1.
                ink.Right = std::max(ink.Right, x + 1);
                ink.Bottom = std::max(ink.Bottom, y + 1);
            }
        }
    // With no pixel found, Right is still 0 and Left the page's width, so the measures below would
    // mean nothing.
    ASSERT_GT(ink.Right, ink.Left) << "no text drawn";
    EXPECT_GE(ink.Left, 110);
    // Capitals in Arial are about 0.7 of the font height: some 17 pixels at 24, but only about 9
    // at 12. The limit of 14 separates the two.
    EXPECT_GE(ink.Height(), 14) << "the text was not drawn twice as large";
    // Four letters M take about 80 pixels at the doubled size and about 40 without it.
    EXPECT_GT(ink.Width(), 60);
}

