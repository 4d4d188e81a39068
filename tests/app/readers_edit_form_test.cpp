/*
 * Checks that the four reader frames show the reader records and that Apply writes back only what
 * was changed. Many tests set a record directly, call Cancel or ReloadFromData so the frame shows
 * it, edit the controls, and then press Apply and read the record. Apply flags a changed reader
 * through FModified and calls OnModified, while values the lists or boxes cannot express leave the
 * record as it was. Other tests cover keyboard input, focus, frame selection, translation and
 * loading another configuration.
 */
#include "forms/form_translate.h"
#include "app/reader_frame.h"
#include "app/readers_edit_form.h"
#include "config/file_data.h"
#include "platform/core/text_codec.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

class ReadersEditFormTest : public TPageTest<TReadersEditForm> {
protected:
    TReadersCacheItem& Reader(uint32_t id) { return *data.FReaders->Find(id); }
    // The cast is unchecked: it relies on this page making only TfrmReader frames and on i being 0
    // to 3.
    TfrmReader& Frame(int i) { return *static_cast<TfrmReader*>(page->GetFrame(i)); }
    int ModifiedReaders()
    {
        int n = 0;
        // Adds the flags up as numbers, so the sum is a count of readers only while FModified is 0
        // or 1.
        for (uint32_t id = 0; id < ReaderCount; ++id)
            n += Reader(id).FModified;
        return n;
    }
};

}

TEST_F(ReadersEditFormTest, FourFramesCaptionedByReaderNumber)
{
    EXPECT_EQ(page->FEditorKind, ekReaders);
    EXPECT_EQ(page->GetName(), "ReadersEditForm");
    // Fatal, because the loop below uses each frame without checking that it exists.
    ASSERT_EQ(page->GetFrameCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Frame(i).lCaption->GetCaption(), "Тип считывателя " + std::to_string(i + 1) + ":");
        EXPECT_EQ(Frame(i).GetHeight(), 186);
        EXPECT_EQ(Frame(i).GetName(), "frmReader");
        EXPECT_EQ(Frame(i).GetColor(), i % 2 == 0 ? clInactiveCaptionText : clBtnHighlight);
    }
    EXPECT_FALSE(page->GetPending());
    page->SetBounds(0, 0, 623, 566);
    // The four frames take 4 * 186 = 744 pixels, more than the 566 of the page, so the range must
    // cover them all for the last one to be reachable.
    EXPECT_EQ(page->ScrollBox1->GetVertScrollBar().GetRange(), 4 * 186);
    GrabToPng(*page, "readers_edit_form.png");
}

TEST_F(ReadersEditFormTest, TheFrameShowsEveryFieldOfItsReader)
{
    TReadersCacheItem& r = Reader(2);
    r.FType = 3;
    r.FProgram = 5;
    // Sets all eight flag bits: five appear as ticked boxes, the other three as the second row of
    // a two-way list.
    r.FFlags = 0xFF;
    r.FHOTime = 10;
    r.FLockerTime = 20;
    r.FLockerDelay = 30;
    r.FAreaEnter = 40;
    r.FAreaExit = 255;
    // Makes the frames read the records again; without it they would show the values from before
    // the lines above. The handler is called directly, so it does not matter whether the button is
    // enabled.
    page->bCancelClick(nullptr);
    TfrmReader& f = Frame(2);
    // Types count from 1 and list rows from 0, so type 3 is row 2. Programs count from 0 like the
    // rows, so 5 stays 5.
    EXPECT_EQ(f.cbType->GetItemIndex(), 2);
    EXPECT_EQ(f.cbProgram->GetItemIndex(), 5);
    EXPECT_EQ(f.cbProgram->GetText(), "Шлюз / 2 считывателя");
    for (TCheckBox* c : { f.cbUseLimit, f.cbDoorContact, f.cbAPB, f.cbMaskHO, f.cbMaskFO })
        EXPECT_TRUE(c->GetChecked()) << c->GetName();
    for (TComboBox* c : { f.cbDoorLock, f.cbTypeDoorLock, f.cbTypeExitButton })
        EXPECT_EQ(c->GetItemIndex(), 1) << c->GetName();
    EXPECT_EQ(f.Edit1->GetText(), "10");
    EXPECT_EQ(f.Edit2->GetText(), "20");
    EXPECT_EQ(f.Edit3->GetText(), "30");
    EXPECT_EQ(f.Edit4->GetText(), "40");
    EXPECT_EQ(f.Edit5->GetText(), "255");
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ReadersEditFormTest, EachControlWritesItsOwnFieldAndFlagsOnlyItsReader)
{
    // One control to check: edit changes it in the frame, and stored tells whether the record then
    // holds the expected value.
    struct Case {
        const char* name;
        std::function<void(TfrmReader&)> edit;
        std::function<bool(const TReadersCacheItem&)> stored;
    };
    // The flag cases compare the whole of FFlags with a single bit, so a control that also touched
    // another bit would fail. Choosing row 1 of cbType must store type 2, as types start at 1.
    const Case cases[] = {
        { "type keypad", [](TfrmReader& f) { Choose(f.cbType, 1); }, [](auto& r) { return r.FType == 2; } },
        { "program", [](TfrmReader& f) { Choose(f.cbProgram, 6); }, [](auto& r) { return r.FProgram == 6; } },
        { "use limit", [](TfrmReader& f) { f.cbUseLimit->SetChecked(true); }, [](auto& r) { return r.FFlags == 0x01; } },
        { "door contact", [](TfrmReader& f) { f.cbDoorContact->SetChecked(true); }, [](auto& r) { return r.FFlags == 0x02; } },
        { "anti-passback", [](TfrmReader& f) { f.cbAPB->SetChecked(true); }, [](auto& r) { return r.FFlags == 0x04; } },
        { "potential lock", [](TfrmReader& f) { Choose(f.cbDoorLock, 1); }, [](auto& r) { return r.FFlags == 0x08; } },
        { "held open masked", [](TfrmReader& f) { f.cbMaskHO->SetChecked(true); }, [](auto& r) { return r.FFlags == 0x10; } },
        { "forced open masked", [](TfrmReader& f) { f.cbMaskFO->SetChecked(true); }, [](auto& r) { return r.FFlags == 0x20; } },
        { "door contact NC", [](TfrmReader& f) { Choose(f.cbTypeDoorLock, 1); }, [](auto& r) { return r.FFlags == 0x40; } },
        { "exit button NC", [](TfrmReader& f) { Choose(f.cbTypeExitButton, 1); }, [](auto& r) { return r.FFlags == 0x80; } },
        { "held open time", [](TfrmReader& f) { f.udHOTime->SetPosition(17); }, [](auto& r) { return r.FHOTime == 17; } },
        { "lock time", [](TfrmReader& f) { f.udLockerTime->SetPosition(0); }, [](auto& r) { return r.FLockerTime == 0; } },
        { "lock delay", [](TfrmReader& f) { f.udLockerDelay->SetPosition(255); }, [](auto& r) { return r.FLockerDelay == 255; } },
        { "area entered", [](TfrmReader& f) { f.udAreaEnter->SetPosition(3); }, [](auto& r) { return r.FAreaEnter == 3; } },
        { "area left", [](TfrmReader& f) { f.udAreaExit->SetPosition(4); }, [](auto& r) { return r.FAreaExit == 4; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own data and page, so nothing stored or flagged by one can help or
        // spoil the next.
        TFileData fresh(nullptr);
        for (uint32_t id = 0; id < ReaderCount; ++id) {
            TReadersCacheItem& r = *fresh.FReaders->Find(id);
            // Starting values that every edit moves away from: type 1 is row 0, no flag is set,
            // and times and areas of 1 differ from both 0 and 255. They are set before the page is
            // built, so its frames show them from the start.
            r.FType = 1;
            r.FFlags = 0;
            r.FHOTime = r.FLockerTime = r.FLockerDelay = r.FAreaEnter = r.FAreaExit = 1;
        }
        TReadersEditForm readers(nullptr, &fresh);
        int calls = 0;
        readers.OnModified = [&](TObject*) { ++calls; };
        auto& frame = *static_cast<TfrmReader*>(readers.GetFrame(1));
        c.edit(frame);
        // Marks the page as pending by hand. The case is about what Apply stores, so it does not
        // depend on each control reporting a change made from code.
        readers.EnableApply(&frame);
        readers.bOkClick(nullptr);
        const TReadersCacheItem& r = *fresh.FReaders->Find(1);
        EXPECT_TRUE(c.stored(r));
        EXPECT_EQ(r.FModified, 1);
        // The edit was made in frame 1, so the other three readers must stay unflagged.
        for (uint32_t id : { 0u, 2u, 3u })
            EXPECT_EQ(fresh.FReaders->Find(id)->FModified, 0) << id;
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(readers.GetPending());
    }
}

TEST_F(ReadersEditFormTest, ChoosingTheExitButtonNcSetsBitSevenAndEnablesApply)
{
    Reader(0).FFlags = 0;
    page->bCancelClick(nullptr);
    Choose(Frame(0).cbTypeExitButton, 1);
    EXPECT_TRUE(page->GetPending());
    // Choosing from the list also selects the frame it belongs to, without a click on the frame
    // itself.
    EXPECT_EQ(page->GetSelectedFrame(), &Frame(0));
    page->bOk->Click();
    EXPECT_EQ(Reader(0).FFlags, 0x80);
    EXPECT_EQ(Reader(0).FModified, 1);
    EXPECT_EQ(ModifiedReaders(), 1);
    EXPECT_EQ(modifiedCalls, 1);
}

TEST_F(ReadersEditFormTest, ATypeOfZeroShowsNoTypeAndApplyLeavesIt)
{
    Reader(3).FType = 0;
    page->bCancelClick(nullptr);
    // Type 0 less 1 gives row -1, which is a list with nothing chosen.
    EXPECT_EQ(Frame(3).cbType->GetItemIndex(), -1);
    // Nothing was edited, so the page is made pending by hand to let the Apply really run over the
    // empty list.
    page->EnableApply(&Frame(3));
    page->bOk->Click();
    EXPECT_EQ(Reader(3).FType, 0);
    EXPECT_EQ(Reader(3).FModified, 0);
}

// A type or algorithm the lists have no row for showed nothing, and the next
// Apply wrote "no row" over it: type 0, algorithm 255.
TEST_F(ReadersEditFormTest, ValuesTheListsCannotShowSurviveAnApply)
{
    Reader(1).FType = 9;
    Reader(1).FProgram = 12;
    page->bCancelClick(nullptr);
    EXPECT_EQ(Frame(1).cbType->GetItemIndex(), -1);
    EXPECT_EQ(Frame(1).cbProgram->GetItemIndex(), -1);
    // A real edit of the same reader, so that Apply has to write this record while both lists show
    // no row. Negating the stored flag makes it a change whatever the flag was.
    Frame(1).cbAPB->SetChecked(!Reader(1).GetAPB());
    page->bOk->Click();
    EXPECT_EQ(Reader(1).FType, 9);
    EXPECT_EQ(Reader(1).FProgram, 12);
    EXPECT_EQ(Reader(1).FModified, 1); // for the anti-passback flag
}

TEST_F(ReadersEditFormTest, TimeBoxesTakeDigitsOnlyAndArrowsEnableApply)
{
    TfrmReader& f = Frame(1);
    // Emptied first, so that the result comes from the typed keys alone: of "a1x2-" only 1 and 2
    // are taken.
    f.Edit1->SetText("");
    QTest::keyClicks(f.Edit1->Edit(), "a1x2-");
    EXPECT_EQ(f.Edit1->GetText(), "12");
    EXPECT_TRUE(page->GetPending());
    page->bCancel->Click();
    EXPECT_EQ(f.Edit1->GetText(), std::to_string(Reader(1).FHOTime));
    EXPECT_FALSE(page->GetPending());
    // An arrow key in the box steps the value and enables Apply.
    int before = f.udLockerTime->GetPosition();
    QTest::keyClick(f.Edit2->Edit(), Qt::Key_Up);
    // The up-down and its box are tied together, so a key pressed in the box moves the position of
    // the up-down.
    EXPECT_EQ(f.udLockerTime->GetPosition(), before + 1);
    EXPECT_TRUE(page->GetPending());
    page->bOk->Click();
    EXPECT_EQ(Reader(1).FLockerTime, before + 1);
    // A number typed past the range is stored as 255 and shown so.
    f.Edit3->SetText("");
    // All three are digits, so the box accepts them as typed; the limit is applied by Apply, which
    // also puts the stored value back into the box.
    QTest::keyClicks(f.Edit3->Edit(), "300");
    page->bOk->Click();
    EXPECT_EQ(Reader(1).FLockerDelay, 255);
    EXPECT_EQ(f.Edit3->GetText(), "255");
}

TEST_F(ReadersEditFormTest, RegressionABoxEmptiedByBackspaceKeepsTheStoredValue)
{
    Reader(1).FHOTime = 30;
    Reader(1).FAreaEnter = 125;
    page->ReloadFromData();
    TfrmReader& f = Frame(1);
    for (TEdit* box : { f.Edit1, f.Edit4 }) {
        box->SetFocus();
        QTest::keyClick(box->Edit(), Qt::Key_End);
        // Stops after four presses, enough for the three digits of "125", so a box that cannot be
        // emptied fails the assertion below instead of looping for ever.
        for (int i = 0; i < 4 && !box->GetText().empty(); ++i)
            QTest::keyClick(box->Edit(), Qt::Key_Backspace);
        ASSERT_EQ(box->GetText(), "");
    }
    // Emptying a box does make the page pending, although Apply then finds nothing to store.
    EXPECT_TRUE(page->GetPending());
    page->bOk->Click();
    EXPECT_EQ(Reader(1).FHOTime, 30);
    EXPECT_EQ(Reader(1).FAreaEnter, 125);
    // An empty box counts as no new value rather than as 0: the record stays unflagged, and both
    // boxes show the stored 30 and 125 again.
    EXPECT_EQ(Reader(1).FModified, 0);
    EXPECT_EQ(f.Edit1->GetText(), "30");
    EXPECT_EQ(f.Edit4->GetText(), "125");
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ReadersEditFormTest, AnUpDownClickPutsTheCaretIntoItsBox)
{
    page->SetBounds(0, 0, 623, 566);
    WidgetOf(page)->activateWindow();
    // A widget gets the keyboard focus only in the active window, and activation may arrive later
    // through the event loop, so the test waits for it.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == WidgetOf(page); }));
    TfrmReader& f = Frame(0);
    f.Edit4->SetText("7");
    // The step must start from the 7 just set in the box, not from an older position, which is why
    // 8 is expected below.
    f.udAreaEnter->Step(btNext);
    EXPECT_TRUE(PumpUntil([&] { return f.Edit4->Focused(); }));
    // No text is selected, so the next key typed adds to the number instead of replacing it.
    EXPECT_EQ(f.Edit4->GetSelLength(), 0);
    EXPECT_EQ(f.Edit4->GetText(), "8");
    EXPECT_EQ(page->GetSelectedFrame(), &f);
    EXPECT_TRUE(page->GetPending());
}

TEST_F(ReadersEditFormTest, ClicksOnLabelsBoxesAndTheFlagsGroupSelectTheFrame)
{
    Click(Frame(1).Label3);
    EXPECT_EQ(page->GetSelectedFrame(), &Frame(1));
    Click(Frame(2).rbFlags);
    EXPECT_EQ(page->GetSelectedFrame(), &Frame(2));
    Click(Frame(3).Edit5);
    EXPECT_EQ(page->GetSelectedFrame(), &Frame(3));
    // Calls what the list runs when it drops down, so no popup has to be opened and closed.
    Frame(0).cbProgram->WidgetDroppedDown();
    EXPECT_EQ(page->GetSelectedFrame(), &Frame(0));
    // Selecting a frame is not an edit, so Apply must not become available through it.
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ReadersEditFormTest, TranslationReplacesTextsAndKeepsWhatEachListShows)
{
    TLangFolder folder;
    folder.Write("en", Utf8ToCp1251("[MainForm]\r\n23=Readers\r\n"
                                    "[frmReader]\r\n1=Reader type\r\n2=Pass algorithm:\r\n7= Flags: \r\n"
                                    "16=Reader\r\n17=Keypad\r\n18=Reader with keypad\r\n19=Exit area:\r\n"
                                    "20=Door contact NC\r\nwa0=Door / reader / button\r\nwa4=Mantrap\r\n"));
    // Chosen so that each list shows a row the language file translates: type 2 is row 1,
    // "Keypad", and program 4 is "Mantrap". This shows that the choice survives its texts being
    // replaced.
    Reader(2).FType = 2;
    Reader(2).FProgram = 4;
    Reader(2).SetDoorContactType(true);
    page->bCancelClick(nullptr);
    page->frmTranslate->Translate("en");
    TfrmReader& f = Frame(2);
    EXPECT_EQ(page->panTitle->GetCaption(), "  Readers");
    // The file gives only "Reader type"; the frame adds its own number and the colon.
    EXPECT_EQ(f.lCaption->GetCaption(), "Reader type 3:");
    EXPECT_EQ(Frame(0).lCaption->GetCaption(), "Reader type 1:");
    EXPECT_EQ(f.Label2->GetCaption(), "Pass algorithm:");
    EXPECT_EQ(f.rbFlags->GetCaption(), " Flags: ");
    EXPECT_EQ(f.cbType->GetItemIndex(), 1);
    EXPECT_EQ(f.cbType->GetText(), "Keypad");
    EXPECT_EQ(f.cbProgram->GetItemIndex(), 4);
    EXPECT_EQ(f.cbProgram->GetText(), "Mantrap");
    EXPECT_EQ(f.cbProgram->GetItems()[0], "Door / reader / button");
    // The file has no wa1, so this row keeps its Russian text among the translated ones.
    EXPECT_EQ(f.cbProgram->GetItems()[1], "Дверь / 2 считывателя");
    EXPECT_EQ(f.cbTypeDoorLock->GetText(), "Door contact NC");
    // Key 19 names the exit area and the second lock type alike.
    EXPECT_EQ(f.Label6->GetCaption(), "Exit area:");
    EXPECT_EQ(f.cbDoorLock->GetItems()[1], "Exit area:");
    EXPECT_EQ(f.Label1->GetCaption(), "Время удержания двери открытой, сек:");
    EXPECT_FALSE(page->GetPending());
    // Nothing was changed: an Apply now stores nothing.
    page->EnableApply(&f);
    page->bOk->Click();
    EXPECT_EQ(ModifiedReaders(), 0);
    // Going back must part the two texts that key 19 had made alike, the lock type and the exit
    // area.
    page->frmTranslate->Translate("ru");
    EXPECT_EQ(f.lCaption->GetCaption(), "Тип считывателя 3:");
    EXPECT_EQ(f.cbDoorLock->GetItems()[1], "Замок потенциальный");
    EXPECT_EQ(f.Label6->GetCaption(), "Номер зоны выхода:");
    EXPECT_EQ(f.cbProgram->GetText(), "Тамбур / 2 считывателя / 2 кнопки");
}

TEST_F(ReadersEditFormTest, ReloadAfterOpenShowsTheFilesReaders)
{
    // The bytes come from a separate configuration that is destroyed before they are loaded, so
    // the page can get the new values only through the load.
    std::string bytes = [] {
        TFileData other(nullptr);
        other.FReaders->Find(3)->FAreaEnter = 99;
        other.FReaders->Find(3)->FType = 2;
        return other.SaveToBytes();
    }();
    // Leaves the page pending before the load, to show that the reload clears that state as well.
    page->EnableApply(&Frame(0));
    ASSERT_TRUE(data.LoadFromBytes(bytes, "readers.vsk"));
    page->ReloadFromData();
    // The frame must point at the record now held by data; if the load replaced the records, a
    // pointer kept from before would no longer be valid.
    EXPECT_EQ(Frame(3).FItem, &Reader(3));
    EXPECT_EQ(Frame(3).Edit4->GetText(), "99");
    EXPECT_EQ(Frame(3).cbType->GetItemIndex(), 1);
    EXPECT_EQ(Frame(3).lCaption->GetCaption(), "Тип считывателя 4:");
    EXPECT_FALSE(page->GetPending());
}
