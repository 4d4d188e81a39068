/*
 * Drives the time zones page through its own pickers and check boxes and compares the
 * configuration behind it. Edits stay in a frame until OK writes them to the zone, while Cancel
 * loads the frame from the zone again. The tests use that second path to bring values set directly
 * in the configuration onto the page. Zones, frames, intervals and days are counted from zero in
 * the code, but from one in captions and control names.
 */
#include "forms/form_translate.h"
#include "app/time_zone_frame.h"
#include "app/time_zones_edit_form.h"
#include "config/file_data.h"
#include "platform/core/text_codec.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"

#include <QDateTimeEdit>

#include <functional>
#include <QTest>

namespace {

// Zone and Frame take the same zero-based number, so Frame(5) edits Zone(5), which the page
// captions as zone 6.
class TimeZonesEditFormTest : public TPageTest<TTimeZonesEditForm> {
protected:
    TTZCacheItem& Zone(uint32_t id) { return *data.FTimeZones->Find(id); }
    TfrmTZ& Frame(int i) { return *static_cast<TfrmTZ*>(page->GetFrame(i)); }
    // The user sets a time in the picker's box.
    static void Type(TDateTimePicker* picker, int h, int m, int s = 0) { picker->Editor()->setTime(QTime(h, m, s)); }
    // Adds up the flags, which gives the number of changed zones as long as each flag is 0 or 1.
    int ModifiedZones()
    {
        int n = 0;
        for (uint32_t id = 0; id < TimeZoneCount; ++id)
            n += Zone(id).FModified;
        return n;
    }
};

}

TEST_F(TimeZonesEditFormTest, SixteenFramesCaptionedByZoneNumber)
{
    EXPECT_EQ(page->FEditorKind, ekTimeZones);
    EXPECT_EQ(page->panTitle->GetCaption(), "  Временные зоны");
    ASSERT_EQ(page->GetFrameCount(), 16);
    EXPECT_EQ(Frame(0).lCaption->GetCaption(), "Номер временной зоны: 1");
    EXPECT_EQ(Frame(15).lCaption->GetCaption(), "Номер временной зоны: 16");
    EXPECT_EQ(Frame(15).GetHeight(), 122);
    EXPECT_EQ(Frame(2).lInterval[1]->GetCaption(), "Временной интервал 2:   с");
    EXPECT_EQ(Frame(2).lTo[3]->GetCaption(), "по");
    EXPECT_EQ(Frame(2).lDay[6]->GetCaption(), "Вс.");
    EXPECT_EQ(Frame(2).cbDay[2][6]->GetName(), "cb3_7");
    // The holiday boxes carry on the numbering after the seven days: row index 3 is 4, and type
    // index 1 is 7 + 2 = 9.
    EXPECT_EQ(Frame(2).cbHoliday[3][1]->GetName(), "cb4_9");
    EXPECT_EQ(Frame(2).dtEnd[0]->GetName(), "dt1e");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Frame(i).GetColor(), i % 2 == 0 ? clInactiveCaptionText : clBtnHighlight) << i;
    page->SetBounds(0, 0, 623, 566);
    GrabToPng(*page, "time_zones_edit_form.png");
}

TEST_F(TimeZonesEditFormTest, AWorkingDayIntervalIsStoredInItsInterval)
{
    TfrmTZ& f = Frame(5);
    Type(f.dtBegin[1], 8, 30);
    Type(f.dtEnd[1], 17, 45);
    // Nothing but the pickers was touched, so the change alone must mark the page as pending and
    // select the frame.
    EXPECT_TRUE(page->GetPending());
    EXPECT_EQ(page->GetSelectedFrame(), &f);
    for (int d = 0; d < 7; ++d)
        f.cbDay[1][d]->SetChecked(d < 5);
    page->bOk->Click();
    TTZCacheItem& z = Zone(5);
    EXPECT_EQ(z.GetStartH(1), 8);
    EXPECT_EQ(z.GetStartM(1), 30);
    EXPECT_EQ(z.GetFinishH(1), 17);
    EXPECT_EQ(z.GetFinishM(1), 45);
    // Monday is bit 0, so Monday to Friday give 1 + 2 + 4 + 8 + 16 = 0x1F.
    EXPECT_EQ(z.FWeekMask[1], 0x1F);
    EXPECT_EQ(z.FModified, 1);
    EXPECT_EQ(ModifiedZones(), 1);
    // Two times and the day boxes were changed, yet one OK reports one modification.
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(TimeZonesEditFormTest, EachControlWritesItsOwnPartOfTheZone)
{
    struct Case {
        const char* name;
        std::function<void(TfrmTZ&)> edit;
        std::function<bool(const TTZCacheItem&)> stored;
    };
    // Each row edits a single control and names the field it must reach. In the masks the index is
    // the bit: Sunday, index 6, gives 0x40, and holiday type 2, index 1, gives 2.
    const Case cases[] = {
        { "start of interval 1", [](TfrmTZ& f) { Type(f.dtBegin[0], 0, 1); },
            [](auto& z) { return z.FStartH[0] == 0 && z.FStartM[0] == 1; } },
        { "end of interval 4", [](TfrmTZ& f) { Type(f.dtEnd[3], 23, 59); },
            [](auto& z) { return z.FFinishH[3] == 23 && z.FFinishM[3] == 59; } },
        { "Sunday of interval 3", [](TfrmTZ& f) { f.cbDay[2][6]->SetChecked(true); },
            [](auto& z) { return z.FWeekMask[2] == 0x40; } },
        { "type 1 of interval 1", [](TfrmTZ& f) { f.cbHoliday[0][0]->SetChecked(true); },
            [](auto& z) { return z.FHolidayMask[0] == 1; } },
        { "type 2 of interval 4", [](TfrmTZ& f) { f.cbHoliday[3][1]->SetChecked(true); },
            [](auto& z) { return z.FHolidayMask[3] == 2; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t id = 0; id < TimeZoneCount; ++id)
            Zone(id) = TTZCacheItem(id);
        // Reloads the frames from the zones just reset. Without it the edits of the row before
        // would still stand in frame 7 and be stored again.
        page->bCancelClick(nullptr);
        c.edit(Frame(7));
        page->EnableApply(&Frame(7));
        page->bOkClick(nullptr);
        EXPECT_TRUE(c.stored(Zone(7)));
        for (uint32_t id = 0; id < TimeZoneCount; ++id)
            EXPECT_EQ(Zone(id).FModified, id == 7 ? 1 : 0) << id;
    }
}

TEST_F(TimeZonesEditFormTest, APickerHoldingSecondsIsStoredAgainAndFlagsTheZone)
{
    Zone(2).SetStartH(0, 9);
    Zone(2).SetStartM(0, 15);
    page->bCancelClick(nullptr);
    // Hour and minute equal the stored 9:15, so only the 40 seconds differ. The zone has no place
    // for them, but OK still flags it as modified.
    Type(Frame(2).dtBegin[0], 9, 15, 40);
    page->bOk->Click();
    EXPECT_EQ(Zone(2).GetStartH(0), 9);
    EXPECT_EQ(Zone(2).GetStartM(0), 15);
    EXPECT_EQ(Zone(2).FModified, 1);
    // Without seconds the same time is no change.
    page->bCancelClick(nullptr);
    Zone(2).FModified = 0;
    Type(Frame(2).dtBegin[0], 9, 15, 0);
    // Setting the time the editor already shows emits no change signal, so the page is told of the
    // edit by hand; otherwise the OK click might never reach the comparison.
    page->EnableApply(&Frame(2));
    page->bOk->Click();
    EXPECT_EQ(Zone(2).FModified, 0);
}

TEST_F(TimeZonesEditFormTest, CancelRestoresEveryPickerToWholeMinutes)
{
    Zone(0).SetFinishH(2, 18);
    Zone(0).SetFinishM(2, 5);
    page->bCancelClick(nullptr);
    Type(Frame(0).dtEnd[2], 6, 7, 8);
    // Inverting the stored value makes this a real change whatever the zone's default is.
    Frame(0).cbDay[0][0]->SetChecked(!Zone(0).GetWeekDay(0, 0));
    page->bCancel->Click();
    int h, m, s, ms;
    // Both the picker's own time and the Qt editor's are checked, as the two could drift apart;
    // 6:07:08 must return to 18:05:00 in each.
    DecodeTime(Frame(0).dtEnd[2]->GetTime(), h, m, s, ms);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(m, 5);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(Frame(0).dtEnd[2]->Editor()->time(), QTime(18, 5, 0));
    EXPECT_EQ(Frame(0).cbDay[0][0]->GetChecked(), Zone(0).GetWeekDay(0, 0));
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(ModifiedZones(), 0);
}

TEST_F(TimeZonesEditFormTest, TranslationSetsTheLabelsAndAForeignFormatFallsBack)
{
    TLangFolder folder;
    // Keys 4 and dw2 are left out on purpose: the labels they feed must keep the built-in Russian
    // text. The %d takes the interval number, from 1 to 4.
    folder.Write("en", Utf8ToCp1251("[frmTZ]\r\n1=Time zone\r\n2=Interval %d: from\r\n3=to\r\ndw1=Mo\r\ndw7=Su\r\n5=Type 2\r\n"));
    page->frmTranslate->Translate("en");
    TfrmTZ& f = Frame(15);
    EXPECT_EQ(f.lCaption->GetCaption(), "Time zone 16");
    EXPECT_EQ(f.lInterval[0]->GetCaption(), "Interval 1: from");
    EXPECT_EQ(f.lInterval[3]->GetCaption(), "Interval 4: from");
    EXPECT_EQ(f.lTo[2]->GetCaption(), "to");
    EXPECT_EQ(f.lDay[0]->GetCaption(), "Mo");
    EXPECT_EQ(f.lDay[1]->GetCaption(), "Вт.");
    EXPECT_EQ(f.lDay[6]->GetCaption(), "Su");
    EXPECT_EQ(f.lHoliday[0]->GetCaption(), "Тип 1");
    EXPECT_EQ(f.lHoliday[1]->GetCaption(), "Type 2");
    EXPECT_FALSE(page->GetPending());
    // A translated format that asks for a text gets the built-in one.
    folder.Write("de", Utf8ToCp1251("[frmTZ]\r\n2=Intervall %s\r\n"));
    page->frmTranslate->Translate("de");
    // The caption held English text from the translation before, so this also shows that the
    // fallback replaces it.
    EXPECT_EQ(f.lInterval[1]->GetCaption(), "Временной интервал 2:   с");
}
