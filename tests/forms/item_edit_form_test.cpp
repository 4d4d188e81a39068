/*
 * Drives an edit page that stacks one frame for each model item and checks how edits travel
 * between the controls and the items. A change in a frame selects that frame and makes the page
 * pending; the OK button then lets the frames write to their items, and the cancel button loads
 * the controls from the items again. A small check-box frame and a page built from such frames
 * take the place of real editors, so both sides can be compared: the controls through page, the
 * items through data. Reports to the listener are counted in modifiedCalls, and error boxes are
 * collected in dialogs.
 */
#include "forms/form_translate.h"
#include "forms/item_edit_form.h"
#include "config/file_data.h"
#include "platform/core/exception.h"
#include "platform/core/text_codec.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/page_test.h"

#include <QTest>

namespace {

// A frame with one check box over a reader's use-limit flag, and a label;
// Broken makes its apply fail as a frame whose control cannot be read.
class TfrmFlag final : public TItemFrameOf<TReadersCacheItem> {
public:
    explicit TfrmFlag(TComponent* AOwner)
        : TItemFrameOf(AOwner, "frmFlag", 300, 30)
    {
        lCaption = AddLabel(this, "lCaption", "Флаг", 8, 8);
        cbFlag = AddCheckBox(this, "cbFlag", "Лимит", 100, 6, 120);
        // Key 1 is looked up in the section named after the frame, frmFlag; the Russian text is
        // the default when the language has no such entry.
        frmTranslate->OnTranslate = [this](TObject*) { lCaption->SetCaption(frmTranslate->GetText(1, "Флаг")); };
    }
    // Reads FItem without a null check, so it must not be called for a frame that has lost its
    // item.
    void LoadFromItem() override { cbFlag->SetChecked(FItem->GetUseLimit()); }
    void ApplyToItem() override
    {
        // Thrown before the item is touched, so a frame that fails leaves its item exactly as it
        // was. The item's id ends the message: reader 1 gives "... в строке 1".
        if (Broken)
            throw EConvertError("Неверное значение в строке " + std::to_string(FItem->FId));
        // Only a real difference is written and flagged. An item the user left alone keeps its
        // FModified, and a flag set earlier is not cleared here.
        if (cbFlag->GetChecked() != FItem->GetUseLimit()) {
            FItem->SetUseLimit(cbFlag->GetChecked());
            FItem->FModified = 1;
        }
    }

    TLabel* lCaption;
    TCheckBox* cbFlag;
    bool Broken { false };
};

class TFlagsEditForm final : public TItemEditForm {
public:
    TFlagsEditForm(TComponent* AOwner, TFileData* data)
        : TItemEditForm(AOwner)
        , FData(*data)
    {
        SetName("FlagsEditForm");
        SetEditorKind(ekReaders);
        // The frames are made once, here; later reloads only bind these same frames to other
        // items.
        CreateFrames<TfrmFlag>(FData.FReaders);
    }
    // Frames point straight at the items, so this has to run after items are replaced or deleted
    // and before the frames are loaded or applied again.
    void ReloadFromData() { BindFrames<TfrmFlag>(*FData.FReaders); }
    // The cast is unchecked and holds because the constructor creates no other frame type.
    TfrmFlag* Frame(int i) const { return static_cast<TfrmFlag*>(GetFrame(i)); }

private:
    // A reference, not a copy: the data must outlive the page.
    TFileData& FData;
};

class ItemEditFormTest : public TPageTest<TFlagsEditForm> {
protected:
    // The result of Find is dereferenced at once, so ask only for ids that exist; after reader 3
    // is deleted, Reader(3) must not be used.
    TReadersCacheItem& Reader(uint32_t id) { return *data.FReaders->Find(id); }
    void PlacePage(TFlagsEditForm& shown) override { shown.SetBounds(0, 0, 400, 300); }
};

}

TEST_F(ItemEditFormTest, OneFrameForEachItemStackedInIdOrderWithOddRowsShaded)
{
    ASSERT_EQ(page->GetFrameCount(), static_cast<int>(ReaderCount));
    for (int i = 0; i < page->GetFrameCount(); ++i) {
        TfrmFlag* f = page->Frame(i);
        // Ids run from 0 without gaps here, so the frame index is also the reader's id.
        EXPECT_EQ(f->FItem, &Reader(static_cast<uint32_t>(i)));
        EXPECT_EQ(f->GetHeight(), f->shSelect->GetHeight() + 2);
        EXPECT_EQ(f->GetParent(), page->ScrollBox1);
        EXPECT_FALSE(f->shSelect->GetVisible());
        // The test's name counts rows from one: frames 0 and 2 are rows 1 and 3 and get the shaded
        // colour, frames 1 and 3 the plain one.
        EXPECT_EQ(f->GetColor(), i % 2 == 0 ? clInactiveCaptionText : clBtnHighlight) << i;
        if (i > 0) {
            EXPECT_GT(f->GetTop(), page->Frame(i - 1)->GetTop());
        }
        EXPECT_EQ(f->GetWidth(), page->ScrollBox1->GetClientWidth());
    }
    // Loading the controls while the page is built must not count as an edit.
    EXPECT_FALSE(page->GetPending());
    EXPECT_FALSE(page->bCancel->GetEnabled());
    EXPECT_EQ(page->panTitle->GetHeight(), 21);
    EXPECT_EQ(page->GradPanel1->GetHeight(), 29);
    EXPECT_EQ(page->panTitle->GetCaption(), "  Считыватели");
    EXPECT_EQ(page->bOk->GetCaption(), "Применить");
    EXPECT_EQ(page->bCancel->GetCaption(), "Отменить");
    EXPECT_EQ(TItemEditForm::ShadedRowColor(), clInactiveCaptionText);
    GrabToPng(*page, "item_edit_form.png");
}

TEST_F(ItemEditFormTest, AChangeMakesThePagePendingAndSelectsItsFrame)
{
    Click(page->Frame(2)->cbFlag);
    EXPECT_TRUE(page->Frame(2)->cbFlag->GetChecked());
    EXPECT_TRUE(page->GetPending());
    EXPECT_TRUE(page->bCancel->GetEnabled());
    EXPECT_EQ(page->GetSelectedFrame(), page->Frame(2));
    EXPECT_TRUE(page->Frame(2)->shSelect->GetVisible());
    // Nothing reaches the model before Apply.
    EXPECT_FALSE(Reader(2).GetUseLimit());
    EXPECT_EQ(Reader(2).FModified, 0);
}

TEST_F(ItemEditFormTest, ApplyWritesOnlyChangedItemsAndTellsTheMainWindowOnce)
{
    Click(page->Frame(1)->cbFlag);
    Click(page->Frame(3)->cbFlag);
    page->bOk->Click();
    EXPECT_TRUE(Reader(1).GetUseLimit());
    EXPECT_TRUE(Reader(3).GetUseLimit());
    EXPECT_EQ(Reader(0).FModified, 0);
    EXPECT_EQ(Reader(1).FModified, 1);
    EXPECT_EQ(Reader(2).FModified, 0);
    EXPECT_EQ(Reader(3).FModified, 1);
    // Two items were written by one Apply, yet the listener hears of it once, not once per item.
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ItemEditFormTest, ApplyWithNothingChangedStillReportsItemsFlaggedEarlier)
{
    // Nothing flagged: nothing to report.
    page->EnableApply(page->Frame(0));
    page->bOk->Click();
    EXPECT_EQ(modifiedCalls, 0);
    // Flagged by hand while no control differs from its item. The report thus depends on the
    // items' flags, not on whether this Apply wrote something.
    Reader(2).FModified = 1;
    page->EnableApply(page->Frame(0));
    page->bOk->Click();
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ItemEditFormTest, CommitEditsAppliesOnlyAPendingPage)
{
    // A clean page: the model is not touched, even where a control differs.
    page->Frame(0)->cbFlag->SetChecked(true);
    // Setting the check box from code counts as a change too, so the page is pending by now.
    // Disabling both buttons makes it clean again while the control still differs from the item.
    page->bOk->SetEnabled(false);
    page->bCancel->SetEnabled(false);
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_FALSE(Reader(0).GetUseLimit());
    EXPECT_EQ(modifiedCalls, 0);
    // A pending one is applied first.
    page->EnableApply(page->Frame(0));
    EXPECT_TRUE(page->CommitEdits());
    EXPECT_TRUE(Reader(0).GetUseLimit());
    EXPECT_EQ(Reader(0).FModified, 1);
    EXPECT_EQ(modifiedCalls, 1);
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ItemEditFormTest, CancelShowsTheModelAgain)
{
    // Set in the model only; frame 1 still shows the flag off. After Cancel each control follows
    // its item: frame 0 goes back to off and frame 1 is on.
    Reader(1).SetUseLimit(true);
    Click(page->Frame(0)->cbFlag);
    Click(page->Frame(1)->cbFlag);
    page->bCancel->Click();
    EXPECT_FALSE(page->Frame(0)->cbFlag->GetChecked());
    EXPECT_TRUE(page->Frame(1)->cbFlag->GetChecked());
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(Reader(0).FModified, 0);
    EXPECT_EQ(modifiedCalls, 0);
    // Showing the model is no edit: the selection stays where the user left
    // it, and no frame notifies the page.
    EXPECT_EQ(page->GetSelectedFrame(), page->Frame(1));
    int changes = 0;
    page->Frame(2)->OnItemChange = [&](TObject*) { ++changes; };
    Reader(2).SetUseLimit(true);
    page->bCancelClick(nullptr);
    EXPECT_TRUE(page->Frame(2)->cbFlag->GetChecked());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(page->GetSelectedFrame(), page->Frame(1));
    // After loading the frame reports the user's changes again.
    page->Frame(2)->cbFlag->SetChecked(false);
    EXPECT_EQ(changes, 1);
}

TEST_F(ItemEditFormTest, ClickingALabelMovesTheSelectionAndTheSelectedFrameAgainChangesNothing)
{
    // A label holds no value, so this click can select the frame but cannot edit it.
    Click(page->Frame(0)->lCaption);
    EXPECT_EQ(page->GetSelectedFrame(), page->Frame(0));
    Click(page->Frame(3)->lCaption);
    EXPECT_EQ(page->GetSelectedFrame(), page->Frame(3));
    EXPECT_FALSE(page->Frame(0)->shSelect->GetVisible());
    EXPECT_TRUE(page->Frame(3)->shSelect->GetVisible());
    Click(page->Frame(3)->lCaption);
    EXPECT_EQ(page->GetSelectedFrame(), page->Frame(3));
    EXPECT_TRUE(page->Frame(3)->shSelect->GetVisible());
    // Selecting is no change.
    EXPECT_FALSE(page->GetPending());
}

// A fault in a frame's handler used to vanish without a trace: it is shown
// like any other handler's, and the edit that raised it goes on.
TEST_F(ItemEditFormTest, ExceptionsFromTheFramesNotificationsAreShownAndTheEditGoesOn)
{
    TfrmFlag* f = page->Frame(1);
    f->OnItemChange = [](TObject*) { throw Exception("Сбой изменения"); };
    f->cbFlag->SetChecked(true);
    // The click event still ran: the frame is selected.
    EXPECT_EQ(page->GetSelectedFrame(), f);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Сбой изменения");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
    f->OnClick = [](TObject*) { throw Exception("Сбой выбора"); };
    // SelectClick runs only OnClick, which adds one box and brings the count to 2.
    EXPECT_NO_THROW(f->SelectClick(f));
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[1].Text, "Сбой выбора");
    // Both handlers throw now, and Change runs both: two more boxes, 4 in all. The first failure
    // does not keep the second handler from running.
    EXPECT_NO_THROW(f->Change(f));
    EXPECT_EQ(dialogs.Boxes.size(), 4u);
}

TEST_F(ItemEditFormTest, ReloadFromDataShowsTheNewItemsAndEndsClean)
{
    Click(page->Frame(2)->cbFlag);
    page->bOk->Click();
    // Default data with only reader 0 switched on, saved to bytes; the second data object is gone
    // before the bytes are loaded.
    std::string bytes = [&] {
        TFileData other(nullptr);
        other.FReaders->Find(0)->SetUseLimit(true);
        return other.SaveToBytes();
    }();
    ASSERT_TRUE(data.LoadFromBytes(bytes, "other.vsk"));
    // Leaves an unapplied edit in frame 1, which the reload has to discard.
    Click(page->Frame(1)->cbFlag);
    page->ReloadFromData();
    for (int i = 0; i < page->GetFrameCount(); ++i) {
        EXPECT_EQ(page->Frame(i)->FItem, &Reader(static_cast<uint32_t>(i)));
        // Only frame 0 is checked: the flag applied to reader 2 went with the old data, and the
        // click in frame 1 was dropped.
        EXPECT_EQ(page->Frame(i)->cbFlag->GetChecked(), i == 0) << i;
    }
    EXPECT_FALSE(page->GetPending());
}

TEST_F(ItemEditFormTest, FramesLeftOverByAShorterCollectionShowNothing)
{
    data.FReaders->Delete(3);
    page->ReloadFromData();
    EXPECT_EQ(page->Frame(2)->FItem, &Reader(2));
    EXPECT_EQ(page->Frame(3)->FItem, nullptr);
    Click(page->Frame(3)->cbFlag);
    // OK has to pass over frame 3, as its ApplyToItem would read through the null FItem.
    page->bOk->Click();
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(modifiedCalls, 0);
}

// A frame that cannot be applied used to be skipped without a word and the
// page went clean, which lost the user's edits in it.
TEST_F(ItemEditFormTest, AFrameThatFailsIsReportedAndThePageStaysPending)
{
    Click(page->Frame(0)->cbFlag);
    Click(page->Frame(1)->cbFlag);
    Click(page->Frame(2)->cbFlag);
    // The failing frame sits between two good ones, so reader 2 being written proves that Apply
    // goes on past a failure.
    page->Frame(1)->Broken = true;
    page->bOk->Click();
    // The others are applied.
    EXPECT_TRUE(Reader(0).GetUseLimit());
    EXPECT_TRUE(Reader(2).GetUseLimit());
    EXPECT_FALSE(Reader(1).GetUseLimit());
    EXPECT_EQ(modifiedCalls, 1);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Неверное значение в строке 1");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
    // Pending stays set and the control keeps the user's value, so the same edit can be applied
    // again below.
    EXPECT_TRUE(page->GetPending());
    EXPECT_TRUE(page->Frame(1)->cbFlag->GetChecked());
    // Once corrected the page applies cleanly.
    page->Frame(1)->Broken = false;
    page->bOk->Click();
    EXPECT_TRUE(Reader(1).GetUseLimit());
    EXPECT_FALSE(page->GetPending());
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

TEST_F(ItemEditFormTest, TranslationRetitlesThePageAndEveryFrameWithoutChangingValues)
{
    TLangFolder folder;
    folder.Write("en", Utf8ToCp1251("[MainForm]\r\n23=Readers\r\n[Global]\r\nApply=Apply\r\nCancel=Cancel\r\n"
                                    "[frmFlag]\r\n1=Flag\r\n"));
    // Cancel brings this flag into frame 1's control; translating must then leave that one check
    // and no other.
    Reader(1).SetUseLimit(true);
    page->bCancel->Click();
    page->frmTranslate->Translate("en");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Readers");
    EXPECT_EQ(page->bOk->GetCaption(), "Apply");
    EXPECT_EQ(page->bCancel->GetCaption(), "Cancel");
    for (int i = 0; i < page->GetFrameCount(); ++i) {
        EXPECT_EQ(page->Frame(i)->lCaption->GetCaption(), "Flag");
        EXPECT_EQ(page->Frame(i)->frmTranslate->GetLangTerm(), "en");
        EXPECT_EQ(page->Frame(i)->cbFlag->GetChecked(), i == 1);
    }
    EXPECT_FALSE(page->GetPending());
    // The folder holds no "ru" file, so the texts fall back to the built-in Russian ones.
    page->frmTranslate->Translate("ru");
    EXPECT_EQ(page->panTitle->GetCaption(), "  Считыватели");
    EXPECT_EQ(page->Frame(0)->lCaption->GetCaption(), "Флаг");
}

TEST(EditorTitle, TheSevenPagesAndNoOther)
{
    const char* titles[] = { "", "Карточки", "Конфигурация", "Считыватели", "Временные зоны", "Праздники",
        "Связи событий", "Операторы", "" };
    // The table index is the kind, so 3 gives the readers' title. Kinds 0 and 8 lie just outside
    // the titled range 1 to 7 and give an empty string; -1 cannot index the table and is checked
    // apart.
    for (int kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(EditorTitle(kind), titles[kind]) << kind;
    EXPECT_EQ(EditorTitle(-1), "");
}

TEST(BaseEditForm, TheBaseHasNoKindNoListenerAndMayAlwaysBeLeft)
{
    TBaseEditForm page(nullptr);
    EXPECT_EQ(page.FEditorKind, ekNone);
    EXPECT_FALSE(page.OnModified);
    // With nothing to commit the answer is still true, which lets the caller leave the page.
    EXPECT_TRUE(page.CommitEdits());
    EXPECT_FALSE(page.GetPending());
}
