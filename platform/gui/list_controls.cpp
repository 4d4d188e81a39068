/*
 * Keeps combo boxes, list boxes and radio groups in step with their Qt widgets, where the
 * control's own items and item index are the authority and the widget shows a copy. An edit to the
 * items arrives through the list's OnChange, which updates the widget and then the index. A user's
 * choice travels the other way, from a Qt signal to a Widget method that stores the new state
 * before it runs the handlers. Code that writes an index or items to a widget blocks its signals
 * first, so that its own changes don't come back as a user's choice.
 */
#include "platform/gui/list_controls.h"

#include "platform/core/exception.h"
#include "platform/core/text_case.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QRadioButton>
#include <QStyle>
#include <QAbstractItemView>

#include <algorithm>

namespace {

// Up to this many columns of buttons in a radio group.
constexpr int MaxColumns = 16;

// StartControls has to run before the widget is constructed, which is why controls get their
// window from here in the constructor's initializer.
template<typename Base>
TControlWindow<Base>* MakeListWindow(bool clicksOnRelease = false)
{
    StartControls();
    auto* window = new TControlWindow<Base>();
    window->ClicksOnRelease = clicksOnRelease;
    return window;
}

// The box answers a new font by building its drop-down list, which most
// boxes of a page never show: the list takes the font when it is first
// dropped down instead.
class TComboWindow final : public TControlWindow<QComboBox> {
public:
    bool event(QEvent* event) override
    {
        // The pending line edit is made before the base class handles the show, so the box appears
        // with its edit part already in place.
        if (event->type() == QEvent::Show)
            if (auto* combo = static_cast<TComboBox*>(Control))
                CallGuarded([combo] { combo->WidgetShown(); });
        return TControlWindow<QComboBox>::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class lays out the edit part for the new size first; placing it earlier would
        // be undone by that layout.
        TControlWindow<QComboBox>::resizeEvent(event);
        if (auto* combo = static_cast<TComboBox*>(Control))
            CallGuarded([combo] { combo->WidgetPlaceEdit(); });
    }
    void showPopup() override
    {
        // The drop-down handler runs before the list opens, so items it adds or changes are in the
        // list the user sees.
        if (auto* combo = static_cast<TComboBox*>(Control))
            CallGuarded([combo] { combo->WidgetDroppedDown(); });
        GiveListItsFont();
        TControlWindow<QComboBox>::showPopup();
        PlaceList();
        // The list closes in many ways (a choice, Esc, a click elsewhere,
        // hidePopup), not all of them through hidePopup: its window hiding
        // tells them all.
        if (QWidget* list = view()->window(); list != FWatchedList && list != this) {
            // Remembering the window keeps the filter from being installed again at each drop;
            // another list window, should the view move to one, gets its own.
            FWatchedList = list;
            list->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FWatchedList && event->type() == QEvent::Hide)
            if (auto* combo = static_cast<TComboBox*>(Control))
                CallGuarded([combo] { combo->WidgetClosedUp(); });
        const bool used = TControlWindow<QComboBox>::eventFilter(watched, event);
        // The box lays out its edit part again on many occasions (a new
        // font, a new style): a place the control chose is taken again.
        if (watched == lineEdit() && !FPlacingEdit
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            if (auto* combo = static_cast<TComboBox*>(Control)) {
                // Placing the edit moves and resizes it, which sends the same events back here.
                // The flag stops that from recursing.
                FPlacingEdit = true;
                CallGuarded([combo] { combo->WidgetPlaceEdit(); });
                FPlacingEdit = false;
            }
        return used;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // Until the first drop, the combo box's own font handling is skipped by calling QWidget
        // directly, and FFontLate records that it is owed.
        if (event->type() == QEvent::FontChange && !FListHasFont) {
            FFontLate = true;
            QWidget::changeEvent(event);
            return;
        }
        TControlWindow<QComboBox>::changeEvent(event);
    }

private:
    // The control may size and move the list the box has just placed.
    void PlaceList()
    {
        auto* combo = static_cast<TComboBox*>(Control);
        QWidget* list = view()->window();
        if (!combo || list == this)
            return;
        // The right and bottom edges lie just past the list: left 10 and width 100 give Right 110,
        // where QRect::right() would say 109. Widths are therefore plain differences below.
        QRect g = list->geometry();
        TRect bounds = Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        const TRect placed = bounds;
        CallGuarded([&] { combo->WidgetListPlaced(bounds); });
        // The list is touched only if the control changed the bounds, and it keeps at least one
        // pixel each way even when they come back empty or reversed.
        if (bounds != placed)
            list->setGeometry(bounds.Left, bounds.Top, std::max(bounds.Right - bounds.Left, 1),
                              std::max(bounds.Bottom - bounds.Top, 1));
    }

    void GiveListItsFont()
    {
        // Set first, so that font changes from now on go straight to the box. However many were
        // held back, one replayed event is enough, since the box reads its current font.
        FListHasFont = true;
        if (!FFontLate)
            return;
        FFontLate = false;
        QEvent change(QEvent::FontChange);
        TControlWindow<QComboBox>::changeEvent(&change);
    }

    bool FListHasFont { false };
    bool FFontLate { false };
    bool FPlacingEdit { false };
    QWidget* FWatchedList { nullptr };
};

// The height of a group box's caption strip: the frame starts halfway down it.
int CaptionHeight(const QWidget* box) { return QFontMetrics(box->font()).height(); }

}


// The window is made inside the initializer because StartControls must come before it. The box
// starts as Qt's plain list although FStyle says csDropDown; the first SetStyle, called directly
// or through WidgetShown, makes the two agree.
TComboBox::TComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner, [] {
        StartControls();
        return new TComboWindow();
    }())
{
    FItems.OnChange = [this](TItemChange change, int index) { ItemsChanged(change, index); };
    QObject::connect(QBox(), &QComboBox::currentIndexChanged, [this](int index) { CallGuarded([&] { WidgetIndexChanged(index); }); });
    SetColor(clWindow);
    WheelOnlyWhenFocused(*QBox());
    // An editable box's line edit is made when the box is first shown or
    // handed out: most boxes are made lists at once, and a page holds
    // hundreds of them.
    FEditorPending = true;
    SetDropDownCount(FDropDownCount);
    SetBounds(0, 0, 145, 21);
}

QComboBox* TComboBox::QBox() const { return static_cast<QComboBox*>(GetWidget()); }

// Code that takes the box from here may use its line edit, so a pending one is made first. Methods
// of this class that can do without it call QBox instead.
QComboBox* TComboBox::Box() const
{
    const_cast<TComboBox*>(this)->WidgetShown();
    return QBox();
}

// Applies the style already stored; SetStyle clears the pending flag, so later calls do nothing.
void TComboBox::WidgetShown()
{
    if (FEditorPending)
        SetStyle(FStyle);
}

void TComboBox::ColorChanged()
{
    QPalette palette = QBox()->palette();
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    QBox()->setPalette(palette);
}

// Switches the box between editable and list, then puts text, read-only state, index and edit
// position back, since making the box editable creates a fresh line edit. Signals are blocked
// meanwhile, so no handler runs.
void TComboBox::SetStyle(TComboBoxStyle style)
{
    FStyle = style;
    FEditorPending = false;
    QSignalBlocker quiet(QBox());
    QBox()->setEditable(style == csDropDown);
    if (QLineEdit* line = QBox()->lineEdit()) {
        // The box keeps its line edit while it stays editable: watch it once.
        if (!line->property("vesk.watched").toBool()) {
            // The mark sits on the line edit itself and goes with it: a box turned into a list and
            // back has a new, unmarked line edit, which is connected again.
            line->setProperty("vesk.watched", true);
            line->installEventFilter(QBox());
            QObject::connect(line, &QLineEdit::textEdited, QBox(), [this](const QString& text) {
                CallGuarded([&] { WidgetTextEdited(text.toStdString()); });
            });
        }
        line->setText(QString::fromStdString(GetText()));
        line->setReadOnly(FEditReadOnly);
    }
    ShowIndex();
    WidgetPlaceEdit();
}

void TComboBox::SetEditBounds(const TRect& bounds)
{
    FEditBounds = bounds;
    WidgetPlaceEdit();
}

// Runs after each layout the box makes of its edit part. An empty rectangle, the initial state, or
// a box without a line edit leaves things as Qt placed them.
void TComboBox::WidgetPlaceEdit()
{
    QLineEdit* line = QBox()->lineEdit();
    if (!line || FEditBounds.Right <= FEditBounds.Left || FEditBounds.Bottom <= FEditBounds.Top)
        return;
    line->setGeometry(FEditBounds.Left, FEditBounds.Top, FEditBounds.Right - FEditBounds.Left,
                      FEditBounds.Bottom - FEditBounds.Top);
}

void TComboBox::SetEditReadOnly(bool value)
{
    FEditReadOnly = value;
    if (QLineEdit* line = QBox()->lineEdit())
        line->setReadOnly(value);
}

void TComboBox::SetDropDownCount(int count)
{
    FDropDownCount = std::max(1, count);
    QBox()->setMaxVisibleItems(FDropDownCount);
}

void TComboBox::SetDropDownWidth(int width)
{
    // Zero lifts the minimum, and negative widths count as zero.
    FDropDownWidth = std::max(0, width);
    QBox()->view()->setMinimumWidth(FDropDownWidth);
}

int TComboBox::ItemsWidth() const
{
    const QFontMetrics metrics(QBox()->view()->font());
    int widest = 0;
    // With a widest text of 120, a frame of 1 and a scroll bar of 15, the result is 120 + 2 + 16 +
    // 15 = 153.
    for (int i = 0; i < QBox()->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(QBox()->itemText(i)));
    // The list's frame, the item's margins and a scroll bar beside them.
    const int margins = 2 * QBox()->view()->frameWidth() + 16 + QBox()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return widest + margins;
}

// Runs after FItems has changed, so an inserted or changed text can be read at index. The widget
// must get the same change at the same place, because both sides use one numbering.
void TComboBox::ItemsChanged(TItemChange change, int index)
{
    QSignalBlocker quiet(QBox());
    switch (change) {
    case icInserted:
        QBox()->insertItem(index, QString::fromStdString(FItems.GetString(index)));
        break;
    case icDeleted:
        QBox()->removeItem(index);
        break;
    case icChanged:
        QBox()->setItemText(index, QString::fromStdString(FItems.GetString(index)));
        break;
    case icCleared:
        QBox()->clear();
        // Reads the items back after emptying the box: none after a clear, all of them after a
        // change to the whole list.
        for (int i = 0; i < FItems.GetCount(); ++i)
            QBox()->addItem(QString::fromStdString(FItems.GetString(i)));
        break;
    }
    // Qt moves its own index too, for one by choosing the first item added to an empty box. The
    // control's index is worked out separately and then imposed on the box.
    FItemIndex = ItemIndexAfter(FItemIndex, change, index);
    ShowIndex();
}

// Brings the box and the text in line with FItemIndex. A chosen item gives its text; without one,
// a list's text becomes empty while an editable box has its text written back, since setting index
// -1 can empty the line.
void TComboBox::ShowIndex()
{
    QSignalBlocker quiet(QBox());
    QBox()->setCurrentIndex(FItemIndex);
    if (FItemIndex >= 0)
        StoreCaption(FItems.GetString(FItemIndex));
    else if (FStyle == csDropDownList)
        StoreCaption("");
    // An editable box keeps what was typed when nothing is chosen.
    if (FStyle == csDropDown && FItemIndex < 0)
        QBox()->setEditText(QString::fromStdString(GetText()));
}

void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= FItems.GetCount())
        index = -1;
    FItemIndex = index;
    ShowIndex();
}

void TComboBox::CaptionChanged()
{
    if (FStyle == csDropDownList) {
        // A list shows only its items: the text chooses one, or none.
        FItemIndex = FItems.IndexOf(GetText());
        ShowIndex();
        return;
    }
    QSignalBlocker quiet(QBox());
    int match = FItems.IndexOf(GetText());
    // An editable box needs an exact match: "red" beside the item "Red" stays as typed, with index
    // -1.
    FItemIndex = match >= 0 && FItems.GetString(match) == GetText() ? match : -1;
    // The index goes first because setting it rewrites the line; the text is then put back over
    // it.
    QBox()->setCurrentIndex(FItemIndex);
    QBox()->setEditText(QString::fromStdString(GetText()));
}

// A choice the control already knows is ignored. Otherwise index and text are stored before Click
// and OnChange, so both handlers read the new choice.
void TComboBox::WidgetIndexChanged(int index)
{
    if (index == FItemIndex || index < -1 || index >= FItems.GetCount())
        return;
    FItemIndex = index;
    StoreCaption(index >= 0 ? FItems.GetString(index) : "");
    Click();
    if (OnChange)
        OnChange(this);
}

// Follows the user's typing without touching the widget, which already shows the text. The index
// names an item only while the text equals it exactly, and OnChange runs without a click.
void TComboBox::WidgetTextEdited(const std::string& text)
{
    if (text == GetText())
        return;
    StoreCaption(text);
    int match = FItems.IndexOf(text);
    FItemIndex = match >= 0 && FItems.GetString(match) == text ? match : -1;
    if (OnChange)
        OnChange(this);
}

void TComboBox::WidgetDroppedDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TComboBox::WidgetClosedUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

bool TComboBox::GetDroppedDown() const { return QBox()->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool value)
{
    if (value == GetDroppedDown())
        return;
    // The close handler isn't called here: hiding the list reaches it through the window's event
    // filter.
    if (!value)
        QBox()->hidePopup();
    else if (QBox()->isVisible())
        QBox()->showPopup();
}

// From here on each edit of FItems is passed to the widget, and row changes made by the user come
// back through WidgetRowChanged.
TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, MakeListWindow<QListWidget>())
{
    FItems.OnChange = [this](TItemChange change, int index) { ItemsChanged(change, index); };
    List()->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(List(), &QListWidget::currentRowChanged, [this](int row) { CallGuarded([&] { WidgetRowChanged(row); }); });
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

QListWidget* TListBox::List() const { return static_cast<QListWidget*>(GetWidget()); }

void TListBox::ColorChanged()
{
    QPalette palette = List()->palette();
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    List()->setPalette(palette);
}

void TListBox::ItemsChanged(TItemChange change, int index)
{
    QSignalBlocker quiet(List());
    switch (change) {
    case icInserted:
        List()->insertItem(index, QString::fromStdString(FItems.GetString(index)));
        break;
    case icDeleted:
        // takeItem only removes the item and leaves it to the caller, so it is deleted here.
        delete List()->takeItem(index);
        break;
    case icChanged:
        List()->item(index)->setText(QString::fromStdString(FItems.GetString(index)));
        break;
    case icCleared:
        List()->clear();
        for (int i = 0; i < FItems.GetCount(); ++i)
            List()->addItem(QString::fromStdString(FItems.GetString(i)));
        break;
    }
    // Removing the current row makes Qt pick a neighbour; the control's index becomes -1 instead,
    // and ShowIndex shows that.
    FItemIndex = ItemIndexAfter(FItemIndex, change, index);
    ShowIndex();
}

void TListBox::ShowIndex()
{
    QSignalBlocker quiet(List());
    List()->setCurrentRow(FItemIndex);
    // The current row and the selection are separate in Qt, so the highlight is cleared as well.
    if (FItemIndex < 0)
        List()->clearSelection();
}

void TListBox::SetItemIndex(int index)
{
    if (index < -1 || index >= FItems.GetCount())
        index = -1;
    FItemIndex = index;
    ShowIndex();
}

// Rows the control already holds or that name no item are passed over. The index is stored before
// Click so that the handler reads the new row.
void TListBox::WidgetRowChanged(int row)
{
    if (row == FItemIndex || row < -1 || row >= FItems.GetCount())
        return;
    FItemIndex = row;
    Click();
}

TGroupBox::TGroupBox(TComponent* AOwner)
    : TWinControl(AOwner, MakeListWindow<QGroupBox>(true))
{
    SetParentColor(true);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::CaptionChanged() { static_cast<QGroupBox*>(GetWidget())->setTitle(QString::fromStdString(GetCaption())); }

// The area left for aligned controls lies below the caption and 2 pixels inside each edge. A
// client area of 0, 0, 185, 105 with a caption 13 high leaves 2, 15, 183, 103.
TRect TGroupBox::GetAlignRect() const
{
    TRect r = GetClientRect();
    r.Top += CaptionHeight(GetWidget());
    InflateRect(r, -2, -2);
    return r;
}

TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TWinControl(AOwner, MakeListWindow<QGroupBox>(true))
{
    // The group is a child of the box and is freed with it.
    FGroup = new QButtonGroup(GetWidget());
    FItems.OnChange = [this](TItemChange change, int) {
        // An insertion or deletion shifts the positions behind it, and a button's id is its item's
        // position, so the buttons are made anew. A changed text needs only new labels.
        if (change == icCleared || change == icDeleted || change == icInserted)
            RebuildButtons();
        else
            for (int i = 0; i < FItems.GetCount(); ++i)
                static_cast<QRadioButton*>(FButtons[static_cast<size_t>(i)])->setText(QString::fromStdString(FItems.GetString(i)));
    };
    QObject::connect(FGroup, &QButtonGroup::idClicked, [this](int id) { CallGuarded([&] { WidgetButtonClicked(id); }); });
    SetParentColor(true);
    SetBounds(0, 0, 185, 105);
}

QGroupBox* TRadioGroup::Box() const { return static_cast<QGroupBox*>(GetWidget()); }

QWidget* TRadioGroup::Button(int index) const
{
    // Called for its check alone: it throws for a bad index before the vector is read unchecked.
    FItems.GetString(index);
    return FButtons[static_cast<size_t>(index)];
}

void TRadioGroup::CaptionChanged() { Box()->setTitle(QString::fromStdString(GetCaption())); }

// Replaces the buttons by one per item, then restores the check mark and the layout. A deleted
// button leaves the group by itself, so the ids can start again at 0.
void TRadioGroup::RebuildButtons()
{
    for (QWidget* b : FButtons)
        delete b;
    FButtons.clear();
    for (int i = 0; i < FItems.GetCount(); ++i) {
        auto* button = new QRadioButton(QString::fromStdString(FItems.GetString(i)), Box());
        FGroup->addButton(button, i);
        // A child added to a box already on screen stays hidden until it is shown.
        button->show();
        FButtons.push_back(button);
    }
    // The selection stays while its index still names an item.
    if (FItemIndex >= FItems.GetCount())
        FItemIndex = -1;
    // The selection goes by position, not by item: with index 1 chosen, deleting item 0 leaves
    // index 1, now on the item that followed. No click runs for this.
    ShowIndex();
    ArrangeButtons();
}

// With 5 buttons in 2 columns, perColumn rounds up to 3, so 0 to 2 stand left and 3 and 4 right.
// In a box 185 wide and 105 high with a caption of 13, top is 15, width 84 and height 28, which
// puts button 4 at 92, 43. Without buttons perColumn would be 0 and the division would fail, hence
// the early return.
void TRadioGroup::ArrangeButtons()
{
    int count = static_cast<int>(FButtons.size());
    if (count == 0)
        return;
    int perColumn = (count + FColumns - 1) / FColumns;
    int top = CaptionHeight(Box()) + 2;
    int width = std::max(0, (GetWidth() - 16) / FColumns);
    int height = std::max(1, (GetHeight() - top - 4) / perColumn);
    for (int i = 0; i < count; ++i) {
        int left = 8 + (i / perColumn) * width;
        int y = top + (i % perColumn) * height;
        FButtons[static_cast<size_t>(i)]->setGeometry(left, y, width, height);
    }
}

void TRadioGroup::ShowIndex()
{
    QSignalBlocker quiet(FGroup);
    // An exclusive group cannot clear its last checked button.
    FGroup->setExclusive(false);
    for (int i = 0; i < static_cast<int>(FButtons.size()); ++i)
        static_cast<QRadioButton*>(FButtons[static_cast<size_t>(i)])->setChecked(i == FItemIndex);
    // Exclusive again, so that a user's click unchecks the other buttons.
    FGroup->setExclusive(true);
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= FItems.GetCount())
        index = -1;
    // Setting the present index runs no click, and neither does an invalid one when nothing is
    // chosen, as it has become -1 by now.
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    ShowIndex();
    Click();
}

void TRadioGroup::SetColumns(int columns)
{
    // The lower limit matters to ArrangeButtons, which divides by the column count.
    FColumns = std::clamp(columns, 1, MaxColumns);
    ArrangeButtons();
}

void TRadioGroup::SizeChanged()
{
    ArrangeButtons();
    TWinControl::SizeChanged();
}

// The caption's height depends on the font and sets where the first row starts, so the buttons are
// placed again.
void TRadioGroup::FontChanged()
{
    TWinControl::FontChanged();
    ArrangeButtons();
}

// Qt has already moved the check mark, so only the index is stored. Clicking the chosen button
// again runs nothing.
void TRadioGroup::WidgetButtonClicked(int index)
{
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    Click();
}
