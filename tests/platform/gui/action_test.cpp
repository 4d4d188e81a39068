/*
 * Checks that actions drive the controls and menu items linked to them, and that menus keep their
 * items and Qt entries in step. The tests build a TCommandForm, whose actions each append their
 * name to Executed when run, so that one log shows what ran and in which order. A test changes an
 * action, or clicks a linked control, and then compares both the wrapper's own state and the Qt
 * object behind it. Tests that send shortcuts first make the form the active window through
 * ShowActive.
 */
#include "platform/gui/gui.h"
#include "tests/support/gui_support.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QImage>
#include <QSet>
#include <QToolButton>

#include <memory>

namespace {

// The main window's way of carrying commands: an action list, a tool bar
// whose buttons drop popup menus, and a check box and a button on actions.
class TCommandForm final : public TForm {
public:
    // The order matters: MakeAction hands ActionList1 to every action, so the list is made first,
    // and the actions exist before the items and controls that link to them. Menu items go in as
    // New, line, Exit, Cards, which gives the indexes 0 to 3 the menu tests count on.
    TCommandForm()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 400, 200);
        ActionList1 = new TActionList(this);
        actFileNew = MakeAction("actFileNew", "Новый", ShortCut('N', ssCtrl));
        actEditCards = MakeAction("actEditCards", "Карточки", scNone);
        // Function key codes run in sequence, so VK_F1 + 3 is F4; the menu text test expects
        // "Alt+F4" from it.
        actFileExit = MakeAction("actFileExit", "Выход", ShortCut(VK_F1 + 3, ssAlt));
        mnuFile = new TPopupMenu(this);
        miNew = AddItem(mnuFile->GetItems(), actFileNew);
        // A null action leaves the item linked to nothing; the "-" caption below is what turns it
        // into a line.
        miLine = AddItem(mnuFile->GetItems(), nullptr);
        miLine->SetCaption("-");
        miExit = AddItem(mnuFile->GetItems(), actFileExit);
        miCards = AddItem(mnuFile->GetItems(), actEditCards);
        ToolBar1 = new TToolBar(this);
        ToolBar1->SetParent(this);
        ToolBar1->SetShowCaptions(true);
        ToolButton1 = new TToolButton(this);
        ToolButton1->SetParent(ToolBar1);
        ToolButton1->SetCaption("&Файл");
        ToolButton1->SetDropdownMenu(mnuFile);
        butCards = new TToolButton(this);
        butCards->SetParent(ToolBar1);
        // The check style lets the button stay down, so that it can show the checked state of
        // actEditCards.
        butCards->SetStyle(tbsCheck);
        butCards->SetAction(actEditCards);
        cbCards = new TCheckBox(this);
        cbCards->SetParent(this);
        cbCards->SetTop(60);
        cbCards->SetAction(actEditCards);
        butNew = new TButton(this);
        butNew->SetParent(this);
        butNew->SetTop(90);
        butNew->SetAction(actFileNew);
    }

    TAction* MakeAction(const char* name, const char* caption, TShortCut shortCut)
    {
        auto* a = new TAction(ActionList1);
        a->SetName(name);
        a->SetCategory("File");
        a->SetCaption(caption);
        a->SetShortCut(shortCut);
        // The lambda keeps the name pointer, not a copy of the text, so callers must pass strings
        // that outlive the action, as the literals in the constructor do. The sender has to be the
        // action itself even when a button or a menu item set it off.
        a->OnExecute = [this, name](TObject* sender) {
            Executed.push_back(name);
            EXPECT_EQ(dynamic_cast<TAction*>(sender)->GetName(), name);
        };
        return a;
    }

    // Appends an item at the end of the parent. The form is passed as owner, while the parent
    // decides the place in the menu; a null action is allowed and gives a plain item.
    TMenuItem* AddItem(TMenuItem* parent, TAction* action)
    {
        auto* item = new TMenuItem(this);
        item->SetAction(action);
        parent->Add(item);
        return item;
    }

    TActionList* ActionList1;
    TAction* actFileNew;
    TAction* actEditCards;
    TAction* actFileExit;
    TPopupMenu* mnuFile;
    TMenuItem* miNew;
    TMenuItem* miLine;
    TMenuItem* miExit;
    TMenuItem* miCards;
    TToolBar* ToolBar1;
    TToolButton* ToolButton1;
    TToolButton* butCards;
    TCheckBox* cbCards;
    TButton* butNew;
    // Names of the actions run so far, oldest first; it is not cleared between steps, so expected
    // lists grow within a test.
    std::vector<std::string> Executed;
};

// Activation is settled by the window system some time after the request, so the events are pumped
// until Qt reports this form as active. Callers must check the result, since key shortcuts are
// matched against the active window.
bool ShowActive(TForm& form)
{
    form.Show();
    WidgetOf(form)->activateWindow();
    return PumpUntil([&] { return QApplication::activeWindow() == WidgetOf(form); });
}

}

TEST(Actions, ACheckedActionLatchesItsButtonCheckBoxAndMenuItem)
{
    TCommandForm form;
    // Going on, off and on again covers both changes, and shows that a control once released can
    // latch again.
    for (bool checked : { true, false, true }) {
        form.actEditCards->SetChecked(checked);
        EXPECT_EQ(form.butCards->GetDown(), checked);
        EXPECT_EQ(form.butCards->Button()->isChecked(), checked);
        EXPECT_EQ(form.miCards->GetChecked(), checked);
        EXPECT_EQ(form.miCards->Handle()->isChecked(), checked);
        EXPECT_EQ(form.cbCards->GetChecked(), checked);
    }
    // Latching shows the state; it runs nothing.
    EXPECT_TRUE(form.Executed.empty());
    // The three clients are butCards, miCards and cbCards.
    EXPECT_EQ(form.actEditCards->GetClientCount(), 3);
}

TEST(Actions, LinkedControlsShowTheActionAndRunItWhenClicked)
{
    TCommandForm form;
    form.Show();
    EXPECT_EQ(form.butNew->GetCaption(), "Новый");
    // In a Qt menu text, what follows the tab is shown in the shortcut column, so the item's
    // caption and its action's shortcut end up in one string.
    EXPECT_EQ(form.miNew->Handle()->text().toStdString(), "Новый\tCtrl+N");
    EXPECT_EQ(form.miExit->Handle()->text().toStdString(), "Выход\tAlt+F4");
    form.actFileNew->SetCaption("New");
    EXPECT_EQ(form.butNew->GetCaption(), "New");
    EXPECT_EQ(form.miNew->GetCaption(), "New");
    // Three routes to an action: a push button, a menu entry and a tool button. Each must log its
    // action exactly once.
    QTest::mouseClick(WidgetOf(form.butNew), Qt::LeftButton);
    form.miExit->Handle()->trigger();
    QTest::mouseClick(WidgetOf(form.butCards), Qt::LeftButton);
    EXPECT_EQ(form.Executed, (std::vector<std::string> { "actFileNew", "actFileExit", "actEditCards" }));
    // A control's own OnClick is run in place of the action.
    int own = 0;
    form.butNew->OnClick = [&](TObject*) { ++own; };
    QTest::mouseClick(WidgetOf(form.butNew), Qt::LeftButton);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(form.Executed.size(), 3u);
}

TEST(Actions, ShortcutsRunEnabledActionsOnly)
{
    TCommandForm form;
    ASSERT_TRUE(ShowActive(form));
    QTest::keyClick(WidgetOf(form), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(WidgetOf(form), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.Executed, (std::vector<std::string> { "actFileNew", "actFileExit" }));
    // A disabled action ignores its key, and a direct Execute call reports false; neither adds to
    // the log.
    form.actFileNew->SetEnabled(false);
    QTest::keyClick(WidgetOf(form), Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(form.actFileNew->Execute());
    // The shortcut can move to another key.
    form.actFileNew->SetEnabled(true);
    form.actFileNew->SetShortCut(ShortCut('O', ssCtrl));
    // After the move Ctrl+N must do nothing and Ctrl+O must run the action, so these two keys add
    // a single "actFileNew" as the third entry.
    QTest::keyClick(WidgetOf(form), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(WidgetOf(form), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(form.Executed, (std::vector<std::string> { "actFileNew", "actFileExit", "actFileNew" }));
}

TEST(Actions, ADisabledActionDisablesItsControlsAndMenuItems)
{
    TCommandForm form;
    form.actFileNew->SetEnabled(false);
    EXPECT_FALSE(form.butNew->GetEnabled());
    EXPECT_FALSE(WidgetOf(form.butNew)->isEnabled());
    EXPECT_FALSE(form.miNew->GetEnabled());
    EXPECT_FALSE(form.miNew->Handle()->isEnabled());
    // Clicks made from code must respect the disabled state too, not just those that come from the
    // user through Qt.
    form.miNew->Click();
    form.butNew->Click();
    EXPECT_TRUE(form.Executed.empty());
    form.actFileNew->SetEnabled(true);
    EXPECT_TRUE(form.butNew->GetEnabled());
    EXPECT_TRUE(form.miNew->Handle()->isEnabled());
    // The isVisible of a QAction is a flag of its own, so the menu need not be open for this
    // check.
    form.actFileNew->SetVisible(false);
    EXPECT_FALSE(form.miNew->Handle()->isVisible());
    EXPECT_FALSE(form.butNew->GetVisible());
}

TEST(Actions, AFreedActionLeavesItsControlsAsTheyAre)
{
    TCommandForm form;
    form.actEditCards->SetChecked(true);
    delete form.actEditCards;
    // The links must be cleared when the action goes, or the clicks below would reach a deleted
    // object.
    EXPECT_EQ(form.butCards->GetAction(), nullptr);
    EXPECT_EQ(form.miCards->GetAction(), nullptr);
    EXPECT_TRUE(form.butCards->GetDown());
    // Three actions were made, and the freed one has left the list.
    EXPECT_EQ(form.ActionList1->GetActionCount(), 2);
    // A click of a button whose action has gone runs nothing.
    form.butCards->Click();
    form.miCards->Click();
    EXPECT_TRUE(form.Executed.empty());
}

TEST(Menus, SeparatorsSubmenusAndOwnership)
{
    TCommandForm form;
    QMenu* menu = form.mnuFile->Handle();
    // This list is a copy taken now; later checks ask the menu again to see inserted and removed
    // entries.
    QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_FALSE(entries[0]->isSeparator());
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_TRUE(form.miLine->IsLine());
    // A submenu: an item holding items.
    auto* recent = new TMenuItem(&form);
    recent->SetCaption("Последние");
    form.mnuFile->GetItems()->Insert(1, recent);
    // Made without an owner, so only the parent item it is added to can free it.
    auto* first = new TMenuItem(nullptr);
    first->SetCaption("config.vsk");
    int clicks = 0;
    first->OnClick = [&](TObject* sender) {
        ++clicks;
        EXPECT_EQ(sender, first);
    };
    recent->Add(first);
    EXPECT_EQ(menu->actions().at(1), recent->Handle());
    // Adding the first child is what gives the item a Qt submenu.
    ASSERT_NE(recent->Handle()->menu(), nullptr);
    EXPECT_EQ(recent->Handle()->menu()->actions().at(0), first->Handle());
    first->Handle()->trigger();
    EXPECT_EQ(clicks, 1);
    // The item already lies inside "recent", so taking "recent" in would close a loop.
    EXPECT_THROW(first->Add(recent), EInvalidOperation);
    // Moving an item takes it from its old parent.
    form.mnuFile->GetItems()->Add(first);
    EXPECT_EQ(recent->GetCount(), 0);
    EXPECT_EQ(first->GetParent(), form.mnuFile->GetItems());
    // Back under "recent", so that deleting "recent" below must free it as well.
    recent->Add(first);
    // A parent frees the items it holds; an item freed first leaves it.
    QPointer<QAction> firstHandle = first->Handle();
    delete form.miLine;
    // Four items plus "recent" made five; without the line four are left, and three once "recent"
    // is deleted.
    EXPECT_EQ(form.mnuFile->GetItems()->GetCount(), 4);
    delete recent;
    EXPECT_TRUE(firstHandle.isNull());
    EXPECT_EQ(menu->actions().size(), 3);
}

// Styles draw a separator's text as a heading: the "-" that marks the line
// showed as a stray item of its own.
TEST(Menus, ASeparatorIsALineWithoutTheDash)
{
    TCommandForm form;
    QMenu* menu = form.mnuFile->Handle();
    QAction* line = form.miLine->Handle();
    EXPECT_TRUE(line->isSeparator());
    EXPECT_TRUE(line->text().isEmpty());
    // Polishing and sizing make the menu lay out its entries, so their geometry can be read
    // without opening it.
    menu->ensurePolished();
    menu->adjustSize();
    QRect item = menu->actionGeometry(menu->actions().at(0));
    QRect separator = menu->actionGeometry(line);
    EXPECT_LT(separator.height(), item.height() / 2);
    QImage picture = menu->grab().toImage();
    // A menu's line is one colour across, with no text in it.
    int y = separator.center().y();
    QSet<QRgb> colours;
    // Starts 8 pixels in to pass the frame and stops before 60, or at the picture's edge. A drawn
    // dash or letter on this row would add a second colour.
    for (int x = separator.left() + 8; x < separator.left() + 60 && x < picture.width(); ++x)
        colours.insert(picture.pixel(x, y));
    EXPECT_EQ(colours.size(), 1);
}

TEST(Menus, ToolButtonsDropTheirMenuOnAUsersClick)
{
    TCommandForm form;
    form.Show();
    QToolButton* button = form.ToolButton1->Button();
    EXPECT_EQ(button->menu(), form.mnuFile->Handle());
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    bool shown = false;
    int popups = 0;
    form.mnuFile->OnPopup = [&](TObject*) { ++popups; };
    // The menu runs its own loop while open: look at it from inside and
    // close it, as the user would.
    PostDeferred([&] {
        shown = QApplication::activePopupWidget() == form.mnuFile->Handle();
        form.mnuFile->Handle()->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !form.mnuFile->Handle()->isVisible(); }));
    EXPECT_TRUE(shown);
    // Text buttons are as wide as their captions, side by side.
    EXPECT_GT(form.ToolButton1->GetWidth(), form.ToolBar1->GetButtonWidth());
    EXPECT_EQ(form.butCards->GetLeft(), form.ToolButton1->GetWidth());
    // Dropping the menu from a tool button does not raise OnPopup; the Popup call below does.
    EXPECT_EQ(popups, 0);
    form.mnuFile->Popup(10, 10);
    EXPECT_EQ(popups, 1);
    // Popup returns with the menu still open, so the test closes it by hand.
    EXPECT_TRUE(form.mnuFile->Handle()->isVisible());
    form.mnuFile->Handle()->close();
}
