/*
 * Exercises the page of a hundred event links, from a frame's controls to the stored link and
 * back. A link holds an event, a source, an action, a goal and an argument; the chosen event
 * decides how the source is shown, and the action decides the goal and argument. Tests either edit
 * frames as a user would or store links in the model and call ReloadFromData, and bOk then writes
 * the frames back. Most shown numbers start at one and are stored from zero, while areas and pulse
 * times are stored as shown. Several tests guard values that a frame cannot display, which an
 * Apply made for another frame must not alter.
 */
#include "forms/form_translate.h"
#include "app/link_frame.h"
#include "app/links_edit_form.h"
#include "config/file_data.h"
#include "platform/core/text_codec.h"
#include "tests/support/page_test.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <algorithm>

namespace {

constexpr int Alarm = 11;
constexpr int PowerFail = 17;
constexpr int ZoneOn = 33;
// Zero is a real event code. A link without an event holds 255, so a test for zero must not be
// used to mean "no event".
constexpr int AccessGranted = 0;

class LinksEditFormTest : public TPageTest<TLinksEditForm> {
public:
    // The result of Find is dereferenced unchecked, so the id must be that of an existing link, 0
    // to 99 here.
    TIVCacheItem& Link(uint32_t id) { return *data.FLinks->Find(id); }
    TfrmIV* Frame(int i) const { return static_cast<TfrmIV*>(page->GetFrame(i)); }
    // Choices and typing as the user makes them.
    void ChooseEvent(TfrmIV* f, int code)
    {
        // Row 0 of the list reads "Нет", so an event's row is its position in FEventCodes plus
        // one. The codes have gaps: code 33 is at position 23 and hence in row 24.
        auto& codes = f->FEventCodes;
        auto it = std::find(codes.begin(), codes.end(), code);
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_NE(it, codes.end()) << code;
        f->cbMsg->WidgetIndexChanged(static_cast<int>(it - codes.begin()) + 1);
    }
};

}

TEST_F(LinksEditFormTest, ANewConfigurationShowsAHundredCollapsedFramesReadingNone)
{
    EXPECT_EQ(page->FEditorKind, ekLinks);
    EXPECT_EQ(page->GetName(), "LinksEditForm");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Связи событий");
    ASSERT_EQ(page->GetFrameCount(), 100);
    for (int i = 0; i < page->GetFrameCount(); ++i) {
        SCOPED_TRACE(i);
        TfrmIV* f = Frame(i);
        EXPECT_EQ(f->GetName(), "frmIV");
        EXPECT_EQ(f->FItem, &Link(static_cast<uint32_t>(i)));
        EXPECT_EQ(f->cbMsg->GetText(), "Нет");
        // 29 is the collapsed height and 79 the height with an event chosen; the selection shape
        // is 2 less in both states.
        EXPECT_EQ(f->GetHeight(), 29);
        EXPECT_EQ(f->shSelect->GetHeight(), 27);
        EXPECT_FALSE(f->cbAction->GetVisible());
        EXPECT_FALSE(f->lSource->GetVisible());
        EXPECT_FALSE(f->eSource->GetVisible());
        EXPECT_FALSE(f->gbGoal->GetVisible());
        EXPECT_FALSE(f->shSelect->GetVisible());
        // Here the even indexes take clInactiveCaptionText, the reverse of the holidays page.
        EXPECT_EQ(f->GetColor(), i % 2 == 0 ? clInactiveCaptionText : clBtnHighlight);
    }
    EXPECT_EQ(page->GetSelectedFrame(), nullptr);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(LinksEditFormTest, TheFrameOffersTwentySevenEventsInCodeOrder)
{
    TfrmIV* f = Frame(0);
    // Codes 13, 14, 24, 25 and 27 to 32 are left out, which is why a code cannot be used as a list
    // position.
    const std::vector<int> offered { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26,
        33, 34, 35, 36 };
    EXPECT_EQ(f->FEventCodes, offered);
    // The 27 offered events plus the "Нет" row.
    ASSERT_EQ(f->cbMsg->GetItems().GetCount(), 28);
    EXPECT_EQ(f->cbMsg->GetItems()[0], "Нет");
    EXPECT_EQ(f->cbMsg->GetItems()[12], "Тревога");
    EXPECT_EQ(f->cbMsg->GetItems()[27], "Проход завершен");
    EXPECT_EQ(f->cbAction->GetItems().GetCount(), 8);
    EXPECT_EQ(f->cbObj->GetItems().GetCount(), 9);
    EXPECT_EQ(f->cbMsgOri->GetItems().GetCount(), 38);
    EXPECT_FALSE(f->cbMsgOri->GetVisible());
    // Codes and list positions, both ways.
    struct Case {
        int code;
        int index;
    };
    // Code 15 follows 12 directly in the list, hence row 14. Codes 13, 37 and 254 are not offered,
    // so they select row 0, and reading that row back gives 255: the list alone cannot preserve
    // them.
    for (Case c : { Case { 255, 0 }, Case { 0, 1 }, Case { 12, 13 }, Case { 13, 0 }, Case { 15, 14 },
             Case { 26, 23 }, Case { 36, 27 }, Case { 37, 0 }, Case { 254, 0 } }) {
        SCOPED_TRACE(c.code);
        f->SelectEventCode(c.code);
        EXPECT_EQ(f->cbMsg->GetItemIndex(), c.index);
        EXPECT_EQ(f->EventCodeOfIndex(), c.index == 0 ? 255 : c.code);
    }
    // No row at all reads as no event too, rather than indexing the codes with a negative
    // position.
    f->cbMsg->SetItemIndex(-1);
    EXPECT_EQ(f->EventCodeOfIndex(), 255);
}

TEST_F(LinksEditFormTest, EachEventShowsItsKindOfSourceWithItsRange)
{
    struct Case {
        int code;
        const char* label;
        bool numbered;
        int max;
    };
    // Readers and sensors run from 1 to 4 and time zones from 1 to 16. Controller events have no
    // number, so both the box and its up-down control are hidden.
    const Case cases[] = {
        { AccessGranted, "Считыватель:", true, 4 },
        { 26, "Считыватель:", true, 4 },
        { Alarm, "Датчик:", true, 4 },
        { PowerFail, "Контроллер", false, 4 },
        { 15, "Контроллер", false, 4 },
        { ZoneOn, "Времен. зона:", true, 16 },
        { 34, "Времен. зона:", true, 16 },
    };
    // One frame goes through all the cases in turn, so each event also has to undo the label,
    // range and visibility set by the one before.
    TfrmIV* f = Frame(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChooseEvent(f, c.code);
        EXPECT_EQ(f->lSource->GetCaption(), c.label);
        EXPECT_TRUE(f->lSource->GetVisible());
        EXPECT_EQ(f->eSource->GetVisible(), c.numbered);
        EXPECT_EQ(f->udSource->GetVisible(), c.numbered);
        EXPECT_EQ(f->udSource->GetMin(), 1);
        EXPECT_EQ(f->udSource->GetMax(), c.max);
        EXPECT_TRUE(f->cbAction->GetVisible());
        EXPECT_TRUE(f->lAction->GetVisible());
        EXPECT_EQ(f->GetHeight(), 79);
        EXPECT_EQ(f->shSelect->GetHeight(), 77);
    }
    EXPECT_TRUE(page->GetPending());
    EXPECT_EQ(page->GetSelectedFrame(), f);
    // Back to no event: collapsed again.
    Choose(f->cbMsg, 0);
    EXPECT_EQ(f->GetHeight(), 29);
    EXPECT_FALSE(f->cbAction->GetVisible());
    EXPECT_FALSE(f->lSource->GetVisible());
}

TEST_F(LinksEditFormTest, AnAlarmFromSensorTwoStoresSourceOne)
{
    TfrmIV* f = Frame(0);
    ChooseEvent(f, Alarm);
    EXPECT_EQ(f->lSource->GetCaption(), "Датчик:");
    // Sensors are shown from 1 and stored from 0, so 2 becomes 1.
    Type(f->eSource, "2");
    page->bOk->Click();
    EXPECT_EQ(Link(0).FMsg, Alarm);
    EXPECT_EQ(Link(0).FSource, 1);
    EXPECT_EQ(Link(0).FModified, 1);
    EXPECT_EQ(Link(1).FModified, 0);
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(LinksEditFormTest, AControllerEventStoresSourceZero)
{
    TfrmIV* f = Frame(3);
    ChooseEvent(f, AccessGranted);
    // The 3 remains from the reader event when the controller event hides the box. Apply must
    // store 0 and not the 2 that a hidden 3 would give.
    Type(f->eSource, "3");
    ChooseEvent(f, PowerFail);
    EXPECT_EQ(f->lSource->GetCaption(), "Контроллер");
    EXPECT_FALSE(f->eSource->GetVisible());
    page->bOk->Click();
    EXPECT_EQ(Link(3).FMsg, PowerFail);
    EXPECT_EQ(Link(3).FSource, 0);
}

TEST_F(LinksEditFormTest, ASourceTheEventHasNoNumberForIsClearedWithoutFlaggingTheLink)
{
    // The values are event, source, action, goal and argument, in that order. Source 2 has no
    // meaning for a controller event.
    TVeskLinkData stored { PowerFail, 2, 0, 0, 0 };
    data.StoreLink(5, stored);
    page->ReloadFromData();
    // Apply is enabled through frame 0, yet it writes the other frames too, so link 5 is cleaned
    // up in passing. That correction must not count as a user's change: no flag and no
    // modification call.
    page->EnableApply(Frame(0));
    page->bOk->Click();
    EXPECT_EQ(Link(5).FSource, 0);
    EXPECT_EQ(Link(5).FModified, 0);
    EXPECT_EQ(modifiedCalls, 0);
}

TEST_F(LinksEditFormTest, AStoredZoneIsShownWithinTheZoneRangeEvenAfterAReaderEvent)
{
    TfrmIV* f = Frame(7);
    // Leaves the source range at 1 to 4. The load below must widen it to 16 before setting the
    // number, or zone 11 would be cut down to 4.
    ChooseEvent(f, AccessGranted);
    EXPECT_EQ(f->udSource->GetMax(), 4);
    TVeskLinkData stored { ZoneOn, 10, 0, 0, 0 };
    data.StoreLink(7, stored);
    page->ReloadFromData();
    EXPECT_EQ(f->udSource->GetMax(), 16);
    // Stored zones count from zero, so 10 is shown as 11.
    EXPECT_EQ(f->eSource->GetText(), "11");
    EXPECT_EQ(f->cbMsg->GetText(), "Активация временной зоны");
    EXPECT_FALSE(page->GetPending());
    // Zones 1 to 16 may be typed; past 16 the box stops at 16.
    Type(f->eSource, "16");
    page->bOk->Click();
    EXPECT_EQ(Link(7).FSource, 15);
    Type(f->eSource, "17");
    page->bOk->Click();
    EXPECT_EQ(Link(7).FSource, 15);
    EXPECT_EQ(f->eSource->GetText(), "16");
}

TEST_F(LinksEditFormTest, EachActionShowsItsGoalAndArgument)
{
    struct Case {
        int action;
        bool goal;
        const char* goalLabel;
        int goalMin;
        int goalMax;
        const char* objLabel;
        bool number;
        bool modes;
    };
    // Action 5 takes an area from 0 to 255, and the other goals take 1 to 4. Action 7 follows it
    // so that the range has to narrow again. Action 6 has a test of its own.
    const Case cases[] = {
        { 0, false, "", 1, 4, "", false, false },
        { 1, true, "Номер реле:", 1, 4, "", false, false },
        { 2, true, "Номер реле:", 1, 4, "", false, false },
        { 3, true, "Номер реле:", 1, 4, "Время импульса, сек:", true, false },
        { 4, true, "Номер считывателя:", 1, 4, "Режим считывателя:", false, true },
        { 5, true, "Область (255–нет):", 0, 255, "", false, false },
        { 7, true, "Номер считывателя:", 1, 4, "", false, false },
    };
    TfrmIV* f = Frame(2);
    ChooseEvent(f, AccessGranted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Choose(f->cbAction, c.action);
        EXPECT_EQ(f->cbAction->GetItemIndex(), c.action);
        EXPECT_EQ(f->gbGoal->GetVisible(), c.goal);
        EXPECT_EQ(f->lGoal->GetVisible(), c.goal);
        EXPECT_EQ(f->eGoal->GetVisible(), c.goal);
        // A hidden goal label may keep an earlier text, so its caption is compared only when it is
        // shown.
        if (c.goal) {
            EXPECT_EQ(f->lGoal->GetCaption(), c.goalLabel);
        }
        EXPECT_EQ(f->udGoal->GetMin(), c.goalMin);
        EXPECT_EQ(f->udGoal->GetMax(), c.goalMax);
        // An empty label in the table means that the action takes no argument.
        EXPECT_EQ(f->lObj->GetVisible(), *c.objLabel != 0);
        if (*c.objLabel) {
            EXPECT_EQ(f->lObj->GetCaption(), c.objLabel);
        }
        EXPECT_EQ(f->eObj->GetVisible(), c.number);
        EXPECT_EQ(f->udObj->GetVisible(), c.number);
        EXPECT_EQ(f->cbObj->GetVisible(), c.modes);
    }
}

TEST_F(LinksEditFormTest, TheReservedActionSnapsBackToNone)
{
    TfrmIV* f = Frame(1);
    ChooseEvent(f, AccessGranted);
    // Action 3 opens the goal box first, so the check that it is hidden afterwards shows a real
    // change.
    Choose(f->cbAction, 3);
    Choose(f->cbAction, 6);
    EXPECT_EQ(f->cbAction->GetItemIndex(), 0);
    EXPECT_EQ(f->cbAction->GetText(), "Нет");
    EXPECT_FALSE(f->gbGoal->GetVisible());
    page->bOk->Click();
    EXPECT_EQ(Link(1).FAction, 0);
}

TEST_F(LinksEditFormTest, ActionsStoreTheirGoalAndArgument)
{
    struct Case {
        const char* name;
        int action;
        const char* goal;
        // Null leaves the pulse box as it is; likewise a mode of -1 leaves the reader mode alone.
        const char* pulse;
        int mode;
        int storedGoal;
        int storedObj;
    };
    // Relay 3 is stored as 2, but a pulse of 5 s stays 5 and area 17 stays 17. Input past the
    // range is limited first: relay 9 becomes 4 and is stored as 3, and a pulse of 300 becomes
    // 255.
    const Case cases[] = {
        { "pulse relay 3 for 5 s", 3, "3", "5", -1, 2, 5 },
        { "switch relay 4 on", 2, "4", nullptr, -1, 3, 0 },
        { "switch relay 1 off", 1, "1", nullptr, -1, 0, 0 },
        { "reader 2 unlocked", 4, "2", nullptr, rmUnlocked, 1, 6 },
        { "reader 4 card read", 4, "4", nullptr, rmCardRead, 3, 8 },
        { "everybody to area 255", 5, "255", nullptr, -1, 255, 0 },
        { "everybody to area 0", 5, "0", nullptr, -1, 0, 0 },
        { "everybody to area 17", 5, "17", nullptr, -1, 17, 0 },
        { "grant access at reader 1", 7, "1", nullptr, -1, 0, 0 },
        { "relay past 4", 1, "9", nullptr, -1, 3, 0 },
        { "pulse past 255 s", 3, "1", "300", -1, 0, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new configuration, and the reload brings the frames in line with
        // it before any edit.
        data.New();
        page->ReloadFromData();
        TfrmIV* f = Frame(9);
        ChooseEvent(f, Alarm);
        // The action has to come before the goal, because it sets the range: area 255 typed while
        // the limit is still 4 would be cut down.
        Choose(f->cbAction, c.action);
        Type(f->eGoal, c.goal);
        if (c.pulse)
            Type(f->eObj, c.pulse);
        if (c.mode >= 0)
            Choose(f->cbObj, c.mode);
        page->bOk->Click();
        EXPECT_EQ(Link(9).FAction, c.action);
        EXPECT_EQ(Link(9).FGoal, c.storedGoal);
        EXPECT_EQ(Link(9).FObj, c.storedObj);
        // A reload shows what was stored.
        page->ReloadFromData();
        EXPECT_EQ(f->cbAction->GetItemIndex(), c.action);
        // Areas come back as stored and other goals one higher: a stored relay 2 is shown as 3.
        EXPECT_EQ(f->udGoal->GetPosition(), c.action == 5 ? c.storedGoal : c.storedGoal + 1);
        if (c.action == 3) {
            EXPECT_EQ(f->udObj->GetPosition(), c.storedObj);
        }
        if (c.action == 4) {
            EXPECT_EQ(f->cbObj->GetItemIndex(), c.storedObj);
        }
    }
}

TEST_F(LinksEditFormTest, AStoredPulseOfZeroIsShownAsOneAndStoredAsOneByTheNextApply)
{
    // Action 3 on goal 1 with a pulse of 0, which is below the 1 that the box shows.
    TVeskLinkData stored { AccessGranted, 0, 3, 1, 0 };
    data.StoreLink(0, stored);
    page->ReloadFromData();
    EXPECT_EQ(Frame(0)->eObj->GetText(), "1");
    EXPECT_TRUE(Frame(0)->eObj->GetVisible());
    page->EnableApply(Frame(0));
    page->bOk->Click();
    EXPECT_EQ(Link(0).FObj, 1);
    // Unlike the cleared source of a controller event, this correction does flag the link as
    // modified.
    EXPECT_EQ(Link(0).FModified, 1);
}

TEST_F(LinksEditFormTest, RegressionAnEventCodeTheListDoesNotOfferIsKeptUntilTheUserChoosesNone)
{
    // Code 13 falls in a gap of the list, so the frame reads "Нет" and stays collapsed. Writing
    // back what the list shows would turn 13 into 255.
    TVeskLinkData stored { 13, 1, 2, 1, 0 };
    data.StoreLink(4, stored);
    page->ReloadFromData();
    EXPECT_EQ(Frame(4)->cbMsg->GetText(), "Нет");
    EXPECT_EQ(Frame(4)->GetHeight(), 29);
    // An Apply of another frame leaves it alone.
    page->EnableApply(Frame(0));
    page->bOk->Click();
    EXPECT_EQ(Link(4).FMsg, 13);
    EXPECT_EQ(Link(4).FSource, 1);
    EXPECT_EQ(Link(4).FAction, 2);
    EXPECT_EQ(Link(4).FGoal, 1);
    EXPECT_EQ(Link(4).FModified, 0);
    EXPECT_EQ(modifiedCalls, 0);
    // The user's "Нет" in its own frame (reached from another event, as the
    // list shows "Нет" already) stores none.
    ChooseEvent(Frame(4), AccessGranted);
    Frame(4)->cbMsg->WidgetIndexChanged(0);
    page->bOk->Click();
    EXPECT_EQ(Link(4).FMsg, 255);
    EXPECT_EQ(Link(4).FModified, 1);
    EXPECT_EQ(modifiedCalls, 1);
}

// Without an event the action's layout does not run; the goal used to be
// shown in whatever range the frame had last, so an area above 4 was
// rewritten by the next Apply of the page although nobody touched it.
TEST_F(LinksEditFormTest, TheGoalOfALinkWithoutAnEventSurvivesAnApply)
{
    // Action 5 with area 200, well outside the 1 to 4 of the other goals, on a link that has no
    // event.
    TVeskLinkData stored { NoLinkMsg, 0, 5, 200, 0 };
    data.StoreLink(6, stored);
    page->ReloadFromData();
    page->EnableApply(Frame(0));
    page->bOk->Click();
    EXPECT_EQ(Link(6).FAction, 5);
    EXPECT_EQ(Link(6).FGoal, 200);
    EXPECT_EQ(Link(6).FModified, 0);
    // Choosing an event then shows that area.
    ChooseEvent(Frame(6), AccessGranted);
    // The event makes the action's layout run, which sets the range 0 to 255, so 200 is shown
    // uncut.
    EXPECT_EQ(Frame(6)->eGoal->GetText(), "200");
}

// A reader mode the list has no row for used to be overwritten with 255
// (the "no row" index) by the next Apply; it is kept.
TEST_F(LinksEditFormTest, AReaderModeTheListCannotShowSurvivesAnApply)
{
    // The mode list has 9 rows, 0 to 8, so mode 12 matches none and the list shows no selection.
    TVeskLinkData stored { AccessGranted, 0, 4, 0, 12 };
    data.StoreLink(8, stored);
    page->ReloadFromData();
    EXPECT_EQ(Frame(8)->cbObj->GetItemIndex(), -1);
    page->EnableApply(Frame(0));
    page->bOk->Click();
    EXPECT_EQ(Link(8).FObj, 12);
    EXPECT_EQ(Link(8).FModified, 0);
}

TEST_F(LinksEditFormTest, CancelAndReloadShowTheLinksWithoutSelectingAFrame)
{
    // Shown as sensor 2, relay 3 and 5 s: source and goal gain one, the pulse does not.
    TVeskLinkData alarm { Alarm, 1, 3, 2, 5 };
    data.StoreLink(10, alarm);
    TVeskLinkData zone { ZoneOn, 3, 4, 0, rmLocked };
    data.StoreLink(11, zone);
    page->ReloadFromData();
    EXPECT_EQ(page->GetSelectedFrame(), nullptr);
    TfrmIV* f = Frame(10);
    EXPECT_EQ(f->cbMsg->GetText(), "Тревога");
    EXPECT_EQ(f->eSource->GetText(), "2");
    EXPECT_EQ(f->cbAction->GetText(), "Импульс реле");
    EXPECT_EQ(f->eGoal->GetText(), "3");
    EXPECT_EQ(f->eObj->GetText(), "5");
    EXPECT_EQ(f->GetHeight(), 79);
    EXPECT_EQ(Frame(11)->cbObj->GetText(), "Заблокирован");
    EXPECT_EQ(Frame(11)->eSource->GetText(), "4");

    Choose(f->cbMsg, 0);
    // Typing in frame 11 moves the selection there from frame 10, so Cancel has edits in two
    // frames to take back, only one of them selected.
    Type(Frame(11)->eGoal, "3");
    EXPECT_EQ(page->GetSelectedFrame(), Frame(11));
    page->bCancel->Click();
    EXPECT_EQ(f->cbMsg->GetText(), "Тревога");
    EXPECT_EQ(f->GetHeight(), 79);
    // The stored goal 0 is shown as reader 1 again.
    EXPECT_EQ(Frame(11)->eGoal->GetText(), "1");
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(Link(10).FModified, 0);
    EXPECT_EQ(Link(11).FModified, 0);
}

TEST_F(LinksEditFormTest, NumberBoxesTakeDigitsAndBackspaceOnly)
{
    TfrmIV* f = Frame(0);
    ChooseEvent(f, ZoneOn);
    // Cancel collapses the frame, and the second choice has to open it afresh with a working
    // number box.
    page->bCancel->Click();
    ChooseEvent(f, ZoneOn);
    // The letter and the minus are dropped, leaving 12. The time zone event matters here, as its
    // range reaches 16; for a reader, 12 would be limited to 4.
    Type(f->eSource, "1x-2");
    EXPECT_EQ(f->eSource->GetText(), "12");
    page->bOk->Click();
    EXPECT_EQ(Link(0).FSource, 11);
}

// A number pasted into a box used to leave the page clean, so leaving the
// page dropped it.
TEST_F(LinksEditFormTest, APastedNumberIsAnEditToo)
{
    TVeskLinkData stored { Alarm, 0, 1, 0, 0 };
    data.StoreLink(12, stored);
    page->ReloadFromData();
    EXPECT_EQ(page->GetSelectedFrame(), nullptr);
    TfrmIV* f = Frame(12);
    QApplication::clipboard()->setText("4");
    // With the old text selected the paste replaces it; otherwise the 4 would join the digits
    // already in the box.
    f->eGoal->SelectAll();
    QTest::keyClick(WidgetOf(f->eGoal), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(page->GetPending());
    EXPECT_EQ(page->GetSelectedFrame(), f);
    // Stores the edit without a click on OK. Relay 4 arrives in the model as 3.
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_EQ(Link(12).FGoal, 3);
    EXPECT_EQ(modifiedCalls, 1);
}

TEST_F(LinksEditFormTest, ALanguageSwitchRetranslatesEveryFrameAndKeepsEveryChoice)
{
    TLangFolder folder;
    // Key msg0 is the "Нет" row and the event keys are one above the code, so msg12 belongs to
    // code 11. The reader mode text comes from another section, ConfigEditForm. Many keys are left
    // out on purpose to see what happens to them.
    folder.Write("en", Utf8ToCp1251("[MainForm]\r\n26=Event links\r\n"
                                    "[frmIV]\r\n1=Event:\r\n2=Action:\r\n3= Goal: \r\nmsg0=None\r\nmsg12=Alarm\r\n"
                                    "src4=Sensor:\r\nact3=Pulse relay\r\ngoal1=Relay:\r\nobj2=Mode:\r\n"
                                    "[ConfigEditForm]\r\nrt7=Locked\r\n"));
    TVeskLinkData alarm { Alarm, 1, 3, 2, 5 };
    data.StoreLink(0, alarm);
    TVeskLinkData mode { AccessGranted, 0, 4, 0, rmLocked };
    data.StoreLink(1, mode);
    page->ReloadFromData();
    page->frmTranslate->Translate("en");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Event links");
    TfrmIV* f = Frame(0);
    EXPECT_EQ(f->lMsg->GetCaption(), "Event:");
    EXPECT_EQ(f->lAction->GetCaption(), "Action:");
    EXPECT_EQ(f->gbGoal->GetCaption(), " Goal: ");
    EXPECT_EQ(f->cbMsg->GetText(), "Alarm");
    EXPECT_EQ(f->cbMsg->GetItems()[0], "None");
    // A text missing from the file keeps its built-in Russian form.
    EXPECT_EQ(f->cbMsg->GetItems()[1], "Доступ предоставлен");
    EXPECT_EQ(f->cbMsg->GetItems().GetCount(), 28);
    EXPECT_EQ(f->lSource->GetCaption(), "Sensor:");
    EXPECT_EQ(f->cbAction->GetText(), "Pulse relay");
    EXPECT_EQ(f->lGoal->GetCaption(), "Relay:");
    EXPECT_EQ(f->eSource->GetText(), "2");
    EXPECT_EQ(f->eObj->GetText(), "5");
    EXPECT_EQ(Frame(1)->cbObj->GetText(), "Locked");
    EXPECT_EQ(Frame(1)->lObj->GetCaption(), "Mode:");
    // A frame without an event has to be translated as well.
    EXPECT_EQ(Frame(50)->cbMsg->GetText(), "None");
    EXPECT_FALSE(page->GetPending());
    // The folder holds no "ru" file, so this returns to the built-in texts.
    page->frmTranslate->Translate("ru");
    EXPECT_EQ(f->cbMsg->GetText(), "Тревога");
    EXPECT_EQ(f->lSource->GetCaption(), "Датчик:");
    EXPECT_EQ(Frame(1)->cbObj->GetText(), "Заблокирован");
    // Nothing changed in the model.
    page->EnableApply(f);
    page->bOk->Click();
    EXPECT_EQ(Link(0).FModified, 0);
    EXPECT_EQ(Link(1).FModified, 0);
}

TEST_F(LinksEditFormTest, LooksRight)
{
    // The four links show different layouts in one picture: a pulse with a time, a reader mode, an
    // area of 255, meaning none, with zone 10, and a controller event without a source number.
    TVeskLinkData alarm { Alarm, 1, 3, 2, 5 };
    data.StoreLink(0, alarm);
    TVeskLinkData mode { AccessGranted, 0, 4, 0, rmLocked };
    data.StoreLink(1, mode);
    TVeskLinkData area { ZoneOn, 9, 5, 255, 0 };
    data.StoreLink(2, area);
    TVeskLinkData power { PowerFail, 0, 2, 3, 0 };
    data.StoreLink(3, power);
    page->ReloadFromData();
    // Selecting a frame puts the selection shape into the picture as well.
    page->SelectFrame(Frame(1));
    page->SetBounds(0, 0, 623, 566);
    GrabToPng(*page, "links_edit_form.png");
}
