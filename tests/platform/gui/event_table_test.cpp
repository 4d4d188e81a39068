/*
 * Records which events the controls raise when a value changes in code and when the user changes
 * it. Each row of the table gets a fresh form holding one control of every kind, performs one
 * action on it and returns a piece of the resulting state as text. All handlers write to the
 * form's log, and the row passes only if the log matches its list of events exactly, in order, and
 * the state matches too. Rows switch handler answers through flags on the form or replace a
 * handler for their own run.
 */
#include "platform/core/format_settings.h"
#include "platform/gui/gui.h"
#include "tests/support/gui_support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One of each control with an event, every handler writing to one log, on
// a shown form so that simulated input reaches it.
class TEventRig final : public TForm {
public:
    // Controls get their starting values before the handlers are attached, since some setters
    // raise events: selecting a radio item in code, for one, would log a click. Show comes last,
    // when everything is in place to take simulated input.
    TEventRig()
        : TForm(nullptr)
    {
        SetBounds(0, 0, 600, 400);
        edit = Place(new TEdit(this), "edit", 8, 8);
        edit2 = Place(new TEdit(this), "edit2", 8, 36);
        check = Place(new TCheckBox(this), "check", 8, 64);
        check->SetCaption("Карта активна");
        combo = Place(new TComboBox(this), "combo", 8, 92);
        // A list to choose from without free typing, so the Down key moves the selection.
        combo->SetStyle(csDropDownList);
        for (const char* item : { "Всегда", "Никогда", "1" })
            combo->GetItems().Add(item);
        combo->SetItemIndex(0);
        list = Place(new TListBox(this), "list", 8, 120);
        for (const char* item : { "Считыватель", "Клавиатура", "Считыватель с клавиатурой" })
            list->GetItems().Add(item);
        radio = Place(new TRadioGroup(this), "radio", 200, 8);
        for (const char* item : { "Импульсный", "Потенциальный", "Третий" })
            radio->GetItems().Add(item);
        radio->SetItemIndex(0);
        buddy = Place(new TEdit(this), "buddy", 200, 130);
        upDown = Place(new TUpDown(this), "upDown", 0, 0);
        upDown->SetMax(255);
        // Done before the buddy's OnChange is attached, so whatever text the link puts there is
        // not logged.
        upDown->SetAssociate(buddy);
        picker = Place(new TDateTimePicker(this), "picker", 200, 160);
        // A fixed date keeps the stepping row independent of the day the test runs: one step up
        // must give 13.12.2026.
        picker->SetDate(EncodeDate(2026, 12, 12));
        pages = Place(new TPageControl(this), "pages", 400, 8);
        for (const char* caption : { "Дата", "События" }) {
            // The form owns the sheet; SetPageControl is what puts it among the tabs. The first
            // sheet is the active one when a row starts.
            auto* sheet = new TTabSheet(this);
            sheet->SetCaption(caption);
            sheet->SetPageControl(pages);
        }
        Log.clear();
        edit->OnChange = Note("edit.OnChange");
        edit->OnKeyPress = [this](TObject*, char32_t& key) {
            // The cast keeps a single byte, which is enough for the ASCII keys that the rows type.
            Log.push_back("edit.OnKeyPress " + std::string(1, static_cast<char>(key)));
        };
        edit->OnEnter = Note("edit.OnEnter");
        edit->OnExit = Note("edit.OnExit");
        edit2->OnEnter = Note("edit2.OnEnter");
        edit2->OnExit = Note("edit2.OnExit");
        check->OnClick = Note("check.OnClick");
        combo->OnClick = Note("combo.OnClick");
        combo->OnChange = Note("combo.OnChange");
        combo->OnDropDown = Note("combo.OnDropDown");
        list->OnClick = Note("list.OnClick");
        radio->OnClick = Note("radio.OnClick");
        buddy->OnChange = Note("buddy.OnChange");
        upDown->OnChanging = [this](TObject*, bool& allow) {
            Log.push_back("upDown.OnChanging");
            // The flag is read at each call, so a row can still change the answer after the rig is
            // built.
            allow = AllowUpDown;
        };
        upDown->OnClick = [this](TObject*, TUDBtnType button) {
            // The upper arrow is btNext. A step down at Min still logs OnChanging and this click,
            // though the position stays 0 and the buddy's text does not change.
            Log.push_back(button == btNext ? "upDown.OnClick next" : "upDown.OnClick prev");
        };
        picker->OnChange = Note("picker.OnChange");
        picker->OnDropDown = Note("picker.OnDropDown");
        pages->OnChanging = [this](TObject*, bool& allow) {
            Log.push_back("pages.OnChanging");
            // Read at the moment of the tab click, like the up-down's flag.
            allow = AllowPage;
        };
        pages->OnChange = Note("pages.OnChange");
        Show();
    }

    // Returns the control with its own type, so the constructor can create, place and store it in
    // one statement. The name matters beyond lookup: Note compares it with the start of the
    // event's label.
    template<typename T>
    T* Place(T* control, const char* name, int left, int top)
    {
        control->SetName(name);
        control->SetParent(this);
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }

    // A handler that logs its event and who sent it.
    TNotifyEvent Note(const std::string& what)
    {
        // The label is captured by value because the handler outlives the call that made it.
        return [this, what](TObject* sender) {
            auto* component = dynamic_cast<TComponent*>(sender);
            // A null sender, or one that is no component, is logged as "null".
            std::string from = component ? component->GetName() : "null";
            // The sender is written only when it is not the control named before the dot.
            // "edit.OnChange" sent by edit stays as it is, while a null sender gives
            // "edit.OnChange from null", so a wrong sender fails a row.
            Log.push_back(what + (from == what.substr(0, what.find('.')) ? "" : " from " + from));
        };
    }

    TEdit* edit;
    TEdit* edit2;
    TCheckBox* check;
    TComboBox* combo;
    TListBox* list;
    TRadioGroup* radio;
    TEdit* buddy;
    TUpDown* upDown;
    TDateTimePicker* picker;
    TPageControl* pages;
    std::vector<std::string> Log;
    bool AllowUpDown { true };
    bool AllowPage { true };
};

// The point is in the widget's own coordinates, so a click on a list item or a tab must go to the
// widget that the rectangle was measured in.
void ClickAt(QWidget* widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at); }

// Focus events need an active window, and activation is completed by the event loop. False means
// that the window did not become active in time.
bool Activate(TForm& form)
{
    WidgetOf(form)->activateWindow();
    return PumpUntil([&] { return QApplication::activeWindow() == WidgetOf(form); });
}

// What a row leaves behind, to check along with the events.
using TAct = std::function<std::string(TEventRig&)>;

struct TRow {
    const char* name;
    TAct act;
    // The complete log in order; an empty list states that the action must raise nothing.
    std::vector<std::string> events;
    // Text, so that rows can compare captions, indices, flags and dates in the same way.
    std::string state;
};

// Takes booleans as well: they convert to 1 and 0, which is how the rows write checked and visible
// states.
std::string Str(int value) { return std::to_string(value); }

}

TEST(EventTable, WhichEventsFireForChangesInCodeAndByTheUser)
{
    const TRow rows[] = {
        // Edits: every change of the text, from wherever it comes.
        { "edit text set in code", [](TEventRig& r) { r.edit->SetText("Иванов"); return r.edit->GetText(); },
            { "edit.OnChange" }, "Иванов" },
        { "edit same text set again", [](TEventRig& r) { r.edit->SetText(""); return r.edit->GetText(); }, {}, "" },
        { "edit typed", [](TEventRig& r) { QTest::keyClicks(WidgetOf(r.edit), "12"); return r.edit->GetText(); },
            { "edit.OnKeyPress 1", "edit.OnChange", "edit.OnKeyPress 2", "edit.OnChange" }, "12" },
        { "edit key dropped by OnKeyPress",
            [](TEventRig& r) {
                // Replaces the rig's logging handler, which is why this row expects no OnKeyPress
                // entries. Setting the key to zero drops the "x", so only "4" and "2" change the
                // text.
                r.edit->OnKeyPress = [](TObject*, char32_t& key) {
                    if (key < '0' || key > '9')
                        key = 0;
                };
                QTest::keyClicks(WidgetOf(r.edit), "4x2");
                return r.edit->GetText();
            },
            { "edit.OnChange", "edit.OnChange" }, "42" },
        { "edit MaxLength stops typing",
            [](TEventRig& r) {
                // The limit acts after OnKeyPress: "d" and "e" are still reported to the handler
                // but no longer change the text.
                r.edit->SetMaxLength(3);
                QTest::keyClicks(WidgetOf(r.edit), "abcde");
                return r.edit->GetText();
            },
            { "edit.OnKeyPress a", "edit.OnChange", "edit.OnKeyPress b", "edit.OnChange", "edit.OnKeyPress c", "edit.OnChange",
                "edit.OnKeyPress d", "edit.OnKeyPress e" },
            "abc" },
        { "edit MaxLength keeps a text set in code whole",
            [](TEventRig& r) {
                // The limit holds for typing only. The six letters set in code stay, and Backspace
                // takes off the last one although the five left are still over the limit.
                r.edit->SetMaxLength(3);
                r.edit->SetText("Петров");
                // Counted in characters: 6 is the end of the six-letter word, which is longer than
                // that in UTF-8 bytes.
                r.edit->SetSelStart(6);
                QTest::keyClick(WidgetOf(r.edit), Qt::Key_Backspace);
                return r.edit->GetText();
            },
            { "edit.OnChange", "edit.OnKeyPress \b", "edit.OnChange" }, "Петро" },
        // Check boxes: every change of Checked.
        { "check set in code", [](TEventRig& r) { r.check->SetChecked(true); return Str(r.check->GetChecked()); },
            { "check.OnClick" }, "1" },
        { "check set to what it is", [](TEventRig& r) { r.check->SetChecked(false); return Str(r.check->GetChecked()); },
            {}, "0" },
        { "check clicked", [](TEventRig& r) { ClickAt(WidgetOf(r.check), QPoint(6, 8)); return Str(r.check->GetChecked()); },
            { "check.OnClick" }, "1" },
        { "check Space", [](TEventRig& r) { QTest::keyClick(WidgetOf(r.check), Qt::Key_Space); return Str(r.check->GetChecked()); },
            { "check.OnClick" }, "1" },
        // Lists: only the user's choice.
        { "combo index set in code", [](TEventRig& r) { r.combo->SetItemIndex(2); return r.combo->GetText(); }, {}, "1" },
        { "combo index out of range", [](TEventRig& r) { r.combo->SetItemIndex(3); return Str(r.combo->GetItemIndex()); },
            {}, "-1" },
        { "combo index below range", [](TEventRig& r) { r.combo->SetItemIndex(-5); return Str(r.combo->GetItemIndex()); },
            {}, "-1" },
        { "combo chosen with a key",
            [](TEventRig& r) {
                // From item 0, selected by the rig, to item 1.
                QTest::keyClick(WidgetOf(r.combo), Qt::Key_Down);
                return r.combo->GetText();
            },
            { "combo.OnClick", "combo.OnChange" }, "Никогда" },
        { "combo opened by the user",
            [](TEventRig& r) {
                ClickAt(WidgetOf(r.combo), QPoint(10, 10));
                // Read before the list is closed again below; otherwise the state would always be
                // 0.
                bool shown = r.combo->Box()->view()->isVisible();
                r.combo->Box()->hidePopup();
                return Str(shown);
            },
            { "combo.OnDropDown" }, "1" },
        { "combo items cleared", [](TEventRig& r) { r.combo->GetItems().Clear(); return Str(r.combo->GetItemIndex()); },
            {}, "-1" },
        { "list index set in code", [](TEventRig& r) { r.list->SetItemIndex(1); return Str(r.list->GetItemIndex()); }, {}, "1" },
        { "list index out of range", [](TEventRig& r) { r.list->SetItemIndex(9); return Str(r.list->GetItemIndex()); }, {}, "-1" },
        { "list item clicked",
            [](TEventRig& r) {
                QListWidget* w = r.list->List();
                // The item's rectangle is in viewport coordinates, so the click goes to the
                // viewport and not to the list widget around it.
                ClickAt(w->viewport(), w->visualItemRect(w->item(2)).center());
                return Str(r.list->GetItemIndex());
            },
            { "list.OnClick" }, "2" },
        // Radio groups: every change of ItemIndex.
        { "radio index set in code", [](TEventRig& r) { r.radio->SetItemIndex(1); return Str(r.radio->GetItemIndex()); },
            { "radio.OnClick" }, "1" },
        { "radio index out of range", [](TEventRig& r) { r.radio->SetItemIndex(3); return Str(r.radio->GetItemIndex()); },
            { "radio.OnClick" }, "-1" },
        { "radio button clicked",
            [](TEventRig& r) {
                // Close to the left edge, where the round mark of the button is drawn.
                ClickAt(r.radio->Button(2), QPoint(6, 6));
                return Str(r.radio->GetItemIndex());
            },
            { "radio.OnClick" }, "2" },
        { "radio selected button clicked again", [](TEventRig& r) { ClickAt(r.radio->Button(0), QPoint(6, 6)); return Str(r.radio->GetItemIndex()); },
            {}, "0" },
        // Up-downs: only the user's steps; the buddy shows every position.
        { "up-down position set in code", [](TEventRig& r) { r.upDown->SetPosition(7); return r.buddy->GetText(); },
            { "buddy.OnChange" }, "7" },
        { "up-down position past Max", [](TEventRig& r) { r.upDown->SetPosition(300); return r.buddy->GetText(); },
            { "buddy.OnChange" }, "255" },
        { "up-down upper arrow clicked", [](TEventRig& r) { ClickAt(WidgetOf(r.upDown), QPoint(4, 2)); return Str(r.upDown->GetPosition()); },
            { "upDown.OnChanging", "buddy.OnChange", "upDown.OnClick next" }, "1" },
        { "up-down lower arrow at Min", [](TEventRig& r) { ClickAt(WidgetOf(r.upDown), QPoint(4, r.upDown->GetHeight() - 2)); return Str(r.upDown->GetPosition()); },
            { "upDown.OnChanging", "upDown.OnClick prev" }, "0" },
        { "up-down step refused",
            [](TEventRig& r) {
                // The refusal must stop everything after OnChanging: no new position, no text in
                // the buddy and no OnClick.
                r.AllowUpDown = false;
                ClickAt(WidgetOf(r.upDown), QPoint(4, 2));
                return Str(r.upDown->GetPosition());
            },
            { "upDown.OnChanging" }, "0" },
        { "up-down Up in the buddy", [](TEventRig& r) { QTest::keyClick(WidgetOf(r.buddy), Qt::Key_Up); return r.buddy->GetText(); },
            { "upDown.OnChanging", "buddy.OnChange", "upDown.OnClick next" }, "1" },
        { "number typed into the buddy", [](TEventRig& r) { r.buddy->SetText("42"); return Str(r.upDown->GetPosition()); },
            { "buddy.OnChange" }, "42" },
        // Date pickers: only the user's edits and openings.
        { "picker date set in code", [](TEventRig& r) { r.picker->SetDate(EncodeDate(2027, 1, 2)); return FormatDateTime("dd.MM.yyyy", r.picker->GetDate()); },
            {}, "02.01.2027" },
        { "picker stepped by the user",
            [](TEventRig& r) {
                // The step acts on the day, so the 12th becomes the 13th.
                QTest::keyClick(WidgetOf(r.picker), Qt::Key_Up);
                return FormatDateTime("dd.MM.yyyy", r.picker->GetDate());
            },
            { "picker.OnChange" }, "13.12.2026" },
        { "picker opened by the user",
            [](TEventRig& r) {
                QDateTimeEdit* e = r.picker->Editor();
                // Six pixels in from the right edge at half height, which lands on the arrow that
                // opens the calendar.
                ClickAt(e, QPoint(e->width() - 6, e->height() / 2));
                bool shown = e->calendarWidget()->isVisible();
                // The calendar sits in a popup window of its own; hiding that window closes the
                // whole popup before the rig is destroyed.
                e->calendarWidget()->window()->hide();
                return Str(shown);
            },
            { "picker.OnDropDown" }, "1" },
        // Page controls: only the user's choice of a tab, which OnChanging may refuse.
        { "page set in code", [](TEventRig& r) { r.pages->SetActivePageIndex(1); return Str(r.pages->GetActivePageIndex()); }, {}, "1" },
        { "tab clicked", [](TEventRig& r) { ClickAt(r.pages->TabBar(), r.pages->TabBar()->tabRect(1).center()); return Str(r.pages->GetActivePageIndex()); },
            { "pages.OnChanging", "pages.OnChange" }, "1" },
        { "tab change refused",
            [](TEventRig& r) {
                r.AllowPage = false;
                ClickAt(r.pages->TabBar(), r.pages->TabBar()->tabRect(1).center());
                // Two digits, the page and the tab. Both must be 0: the tab bar may not stay on
                // the refused tab while the old page is showing.
                return Str(r.pages->GetActivePageIndex()) + Str(r.pages->TabBar()->currentIndex());
            },
            { "pages.OnChanging" }, "00" },
        // Focus: between controls of one window.
        { "focus moves between edits",
            [](TEventRig& r) {
                // Without an active window the focus events would not come, so the row fails with
                // a readable state. The explicit std::string keeps both returns of the lambda the
                // same type.
                if (!Activate(r))
                    return std::string("window not active");
                r.edit->SetFocus();
                // Taking the focus here also makes the first edit log its exit, ahead of the
                // second one's enter.
                r.edit2->SetFocus();
                return Str(r.edit2->Focused());
            },
            { "edit.OnEnter", "edit.OnExit", "edit2.OnEnter" }, "1" },
        // Handlers are plain functions: a window may call one itself.
        { "handler called with a null sender", [](TEventRig& r) { r.edit->OnChange(nullptr); return r.edit->GetText(); },
            { "edit.OnChange from null" }, "" },
    };
    for (const TRow& row : rows) {
        // A new rig for every row, so text, handlers and flags changed by one row cannot reach the
        // next.
        TEventRig rig;
        std::string state = row.act(rig);
        // Expectations that do not stop the loop: one run reports all failing rows, each by its
        // name.
        EXPECT_EQ(rig.Log, row.events) << row.name;
        EXPECT_EQ(state, row.state) << row.name;
    }
}
