/*
 * Wraps a Qt list widget as a list box whose items the control paints itself. Qt keeps the texts,
 * the item data, the selection and the scrolling. The window class passes presses, keys and focus
 * changes to the control's Widget methods, mostly after the list has handled them, and the
 * delegate asks the control for item sizes and painting. These calls go through CallGuarded.
 * Changes the program makes to items or selection run with the list's signals blocked, so that
 * selection reports come from the user's actions. A change that affects item sizes ends in
 * Relayout.
 */
#include "platform/gui/custom_list_box.h"

#include "platform/core/exception.h"
#include "platform/core/text_case.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/drag.h"
#include "platform/gui/controls_start.h"

#include <QAbstractItemDelegate>
#include <QListWidget>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

// The window of a list box: every item is painted by the control, and the
// presses, double clicks, typed characters and focus changes reach it after
// the list's own handling.
class TListBoxWindow final : public TControlWindow<QListWidget> {
public:
    // Null when the window has no control any more, so the event handlers test it before use.
    TCustomListBox* Box() const { return static_cast<TCustomListBox*>(Control); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (OwnPress(event))
            return;
        TControlWindow<QListWidget>::mousePressEvent(event);
        // Tested after the list's handling, which can already have run selection handlers.
        if (!Box())
            return;
        // The view gets its viewport's events: these are client coordinates.
        QPoint p = event->position().toPoint();
        TMouseButton button = MouseButtonOf(event->button());
        TShiftState shift = ShiftStateOf(event->modifiers());
        CallGuarded([&] { Box()->WidgetMousePressed(button, shift, p.x(), p.y()); });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt sends the second press of a double click as this event and not as a press, so a list
        // dragged automatically has to get its press from here too, before the double click is
        // reported.
        if (OwnPress(event)) {
            if (Box())
                CallGuarded([&] { Box()->WidgetDoubleClicked(); });
            return;
        }
        TControlWindow<QListWidget>::mouseDoubleClickEvent(event);
        if (Box())
            CallGuarded([&] { Box()->WidgetDoubleClicked(); });
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        TControlWindow<QListWidget>::keyPressEvent(event);
        QString text = event->text();
        // Keys without text, such as the arrows, and combinations with Ctrl or Alt are left to the
        // list's own handling.
        if (!Box() || text.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return;
        // Converted to whole code points, so a character that takes two UTF-16 units arrives as
        // one key.
        char32_t key = text.toUcs4().value(0);
        CallGuarded([&] { Box()->WidgetCharTyped(key); });
        event->accept();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        TControlWindow<QListWidget>::focusInEvent(event);
        if (Box())
            CallGuarded([&] { Box()->WidgetFocusChanged(true); });
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        TControlWindow<QListWidget>::focusOutEvent(event);
        if (Box())
            CallGuarded([&] { Box()->WidgetFocusChanged(false); });
    }
    // A left press of a list dragged automatically is the control's own,
    // which runs the list's handling itself when it wants it (and not
    // while a drag already holds the mouse).
    bool OwnPress(QMouseEvent* event)
    {
        if (!Box() || event->button() != Qt::LeftButton || Box()->GetDragMode() != dmAutomatic || Box()->Dragging())
            return false;
        QPoint p = event->position().toPoint();
        TShiftState shift = ShiftStateOf(event->modifiers());
        CallGuarded([&] { Box()->WidgetLeftButtonDown(shift, p.x(), p.y()); });
        return true;
    }

public:
    // The list's own handling of a press or release.
    void DefaultPress(QMouseEvent* event) { TControlWindow<QListWidget>::mousePressEvent(event); }
    // Calls QListWidget directly and passes over TControlWindow, while DefaultPress goes through
    // it.
    void DefaultRelease(QMouseEvent* event) { QListWidget::mouseReleaseEvent(event); }

protected:
    // Typing selects by the item's first letters in a standard list; the
    // kit's lists give their characters a meaning of their own.
    void keyboardSearch(const QString&) override {}
    // An item the control gives a tip of its own shows it while the mouse
    // rests on it.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip && Box()) {
            auto* help = static_cast<QHelpEvent*>(event);
            if (QListWidgetItem* item = itemAt(help->pos())) {
                std::string hint;
                const int index = row(item);
                // The hint stays empty when the control has none for the item, and the event then
                // takes its usual way below.
                CallGuarded([&] { hint = Box()->WidgetItemHint(index); });
                if (!hint.empty()) {
                    // Given the item's rectangle, Qt hides the tip as soon as the mouse leaves the
                    // item.
                    QToolTip::showText(help->globalPos(), QString::fromStdString(hint), viewport(),
                        visualItemRect(item));
                    return true;
                }
            }
        }
        return TControlWindow<QListWidget>::viewportEvent(event);
    }
};

class TListBoxDelegate final : public QAbstractItemDelegate {
public:
    // The list is the delegate's Qt parent and deletes it, since setItemDelegate does not take
    // ownership.
    explicit TListBoxDelegate(TCustomListBox* box)
        : QAbstractItemDelegate(box->List())
        , FBox(box)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TOwnerDrawState state = OwnerDrawStateOf(option);
        QRect r = option.rect;
        // Built from the width and height because QRect's right() and bottom() name the last pixel
        // inside, while this rectangle ends one past it: left 0 and width 50 give right() 49 but
        // Right 50.
        TRect rect = Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        if (!FBox->GetMultiColumn())
            FBox->SpanClientWidth(rect);
        CallGuarded([&] { FBox->WidgetPaintItem(painter, rect, index.row(), state); });
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The height that remains if measuring the item throws.
        int height = 16;
        CallGuarded([&] { height = FBox->WidgetItemHeight(index.row()); });
        return QSize(FBox->WidgetItemWidth(), height);
    }

private:
    TCustomListBox* FBox;
};

}

TOwnerDrawState OwnerDrawStateOf(const QStyleOptionViewItem& option)
{
    TOwnerDrawState state = 0;
    if (option.state & QStyle::State_Selected)
        state |= odSelected;
    if (option.state & QStyle::State_HasFocus)
        state |= odFocused;
    // Qt marks enabled items and the draw state marks disabled ones, so this test is the other way
    // round.
    if (!(option.state & QStyle::State_Enabled))
        state |= odDisabled;
    return state;
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        // Runs within the base class's initialiser, because Qt needs its application object before
        // the first widget is made.
        StartControls();
        return new TListBoxWindow();
    }())
{
    List()->setItemDelegate(new TListBoxDelegate(this));
    List()->setSelectionMode(QAbstractItemView::SingleSelection);
    List()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    List()->setUniformItemSizes(true);
    List()->setFlow(QListView::TopToBottom);
    // Lays the items out again when the window is resized, which changes how many fit in a column
    // when there are several columns.
    List()->setResizeMode(QListView::Adjust);
    // A window losing its items while the control goes reports to nobody.
    auto* window = static_cast<TListBoxWindow*>(List());
    // The lambda captures the window as well, so that it can test Control before it touches the
    // list box itself.
    QObject::connect(List(), &QListWidget::itemSelectionChanged, [this, window] {
        if (window->Control)
            CallGuarded([&] { WidgetSelectionChanged(); });
    });
    FCanvas.GetFont().Assign(GetFont());
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

// The cast holds because the constructor makes a TListBoxWindow, which is a QListWidget.
QListWidget* TCustomListBox::List() const { return static_cast<QListWidget*>(GetWidget()); }

int TCustomListBox::GetCount() const { return List()->count(); }

bool TCustomListBox::GetString(int index, std::string& text) const
{
    if (index < 0 || index >= GetCount())
        return false;
    text = List()->item(index)->text().toStdString();
    return true;
}

// A binary search for the place after the last item that does not sort behind text, so equal texts
// stay in the order they were added. In a, b, b, c a new b tries index 2, then 3, and goes in at
// 3. The items must already be in AnsiCompareText order.
int TCustomListBox::SortedPlace(const std::string& text) const
{
    int low = 0;
    int high = GetCount();
    while (low < high) {
        int mid = (low + high) / 2;
        std::string other;
        GetString(mid, other);
        if (AnsiCompareText(text, other) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

int TCustomListBox::InsertAt(int index, const std::string& text)
{
    {
        // Silences only the list's own signals; its model still tells the view about the new item.
        // The block ends before StringAdded, which therefore runs with signals working again.
        QSignalBlocker quiet(List());
        auto* item = new QListWidgetItem(QString::fromStdString(text));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
        List()->insertItem(index, item);
    }
    StringAdded(index);
    return index;
}

int TCustomListBox::AddString(const std::string& text) { return InsertAt(FSorted ? SortedPlace(text) : GetCount(), text); }

// Puts the text where it is told, whether or not the list is sorted. With 3 items, -1 and 3 both
// append, while 4 is refused with -1.
int TCustomListBox::InsertString(int index, const std::string& text)
{
    if (index == -1)
        index = GetCount();
    if (index < 0 || index > GetCount())
        return -1;
    return InsertAt(index, text);
}

bool TCustomListBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Called while the item can still be read; StringDeleted follows once it is gone and later
    // items have moved up by one.
    StringDeleting(index);
    {
        QSignalBlocker quiet(List());
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete List()->takeItem(index);
    }
    StringDeleted(index);
    return true;
}

void TCustomListBox::ResetContent()
{
    // Called before clearing, while the items can still be read. StringDeleting and StringDeleted
    // are not called for the single items.
    ContentResetting();
    QSignalBlocker quiet(List());
    List()->clear();
}

intptr_t TCustomListBox::GetItemData(int index) const
{
    // The result -1 also stands for no such item, so a caller that stores -1 as data cannot tell
    // the two apart.
    if (index < 0 || index >= GetCount())
        return -1;
    return static_cast<intptr_t>(List()->item(index)->data(Qt::UserRole).toLongLong());
}

bool TCustomListBox::SetItemData(int index, intptr_t data)
{
    if (index < 0 || index >= GetCount())
        return false;
    List()->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

void TCustomListBox::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    // Switching sorting off leaves the items in the order they have.
    if (!sorted || GetCount() < 2)
        return;
    // Stable: equal texts keep their order, and each item keeps its data.
    QSignalBlocker quiet(List());
    // The items taken out belong to nobody but this vector until addItem gives them back to the
    // list.
    std::vector<QListWidgetItem*> items;
    while (List()->count() > 0)
        items.push_back(List()->takeItem(0));
    std::stable_sort(items.begin(), items.end(), [](QListWidgetItem* a, QListWidgetItem* b) {
        return AnsiCompareText(a->text().toStdString(), b->text().toStdString()) < 0;
    });
    for (QListWidgetItem* item : items)
        List()->addItem(item);
}

void TCustomListBox::SetStyle(TListBoxStyle style)
{
    FStyle = style;
    // With uniform sizes Qt measures one item and uses its size for the rest, which would be wrong
    // where CNMeasureItem gives each item its own height.
    List()->setUniformItemSizes(style != lbOwnerDrawVariable);
    Relayout();
}

void TCustomListBox::SetSelection(TListBoxSelection selection)
{
    FSelection = selection;
    QSignalBlocker quiet(List());
    switch (selection) {
    case lbsSingle:
        List()->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case lbsMultiple:
        List()->setSelectionMode(QAbstractItemView::MultiSelection);
        break;
    case lbsExtended:
        List()->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    }
}

void TCustomListBox::SetBorder(bool border)
{
    FBorder = border;
    List()->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

int TCustomListBox::GetItemHeight() const
{
    // A height of 0 means that the items follow the font.
    if (FItemHeight > 0)
        return FItemHeight;
    return QFontMetrics(TCanvas::ToQFont(const_cast<TCustomListBox*>(this)->GetFont())).height();
}

void TCustomListBox::SetItemHeight(int height)
{
    // Negative heights are ignored; 0 is accepted and goes back to the font's height.
    if (height < 0 || height == FItemHeight)
        return;
    FItemHeight = height;
    Relayout();
}

void TCustomListBox::SetColumnWidth(int width)
{
    FColumnWidth = std::max(0, width);
    Relayout();
}

void TCustomListBox::SetMultiColumn(bool multiColumn)
{
    FMultiColumn = multiColumn;
    // Columns are filled top to bottom and scrolled sideways.
    List()->setWrapping(multiColumn);
    Relayout();
}

void TCustomListBox::SetHorizontalExtent(int extent)
{
    extent = std::max(0, extent);
    if (extent == FHorizontalExtent)
        return;
    FHorizontalExtent = extent;
    // With several columns the extent is only stored, as the item width comes from the column
    // width then; SetMultiColumn lays out again and picks it up.
    if (!FMultiColumn)
        Relayout();
}

int TCustomListBox::GetHorizontalPosition() const { return List()->horizontalScrollBar()->value(); }

void TCustomListBox::SetHorizontalPosition(int position) { List()->horizontalScrollBar()->setValue(position); }

// The largest scroll position, not the width of the contents: 0 when everything fits.
int TCustomListBox::GetHorizontalRange() const { return List()->horizontalScrollBar()->maximum(); }

// Makes the view ask the delegate for item sizes again and repaint. Needed after a change to
// anything WidgetItemHeight or WidgetItemWidth depends on.
void TCustomListBox::Relayout()
{
    List()->doItemsLayout();
    List()->viewport()->update();
}

// Calls do not add up: one call with true ends any number with false, and repaints what changed in
// between.
void TCustomListBox::SetRedraw(bool redraw)
{
    List()->setUpdatesEnabled(redraw);
    if (redraw)
        List()->viewport()->update();
}

int TCustomListBox::GetItemIndex() const { return List()->currentRow(); }

void TCustomListBox::SetItemIndex(int index)
{
    // A selection set by the program is not reported through SelectionChanged.
    QSignalBlocker quiet(List());
    if (index < 0 || index >= GetCount()) {
        List()->setCurrentRow(-1);
        if (FSelection == lbsSingle)
            List()->clearSelection();
        return;
    }
    // With single selection the current item is also the selected one. In the other modes only the
    // current item moves, and the selected items stay as they are.
    if (FSelection == lbsSingle)
        List()->setCurrentRow(index);
    else
        List()->setCurrentRow(index, QItemSelectionModel::NoUpdate);
}

// Gives 1 for selected, 0 for not selected and -1 for an index outside the list.
int TCustomListBox::GetSel(int index) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    return List()->item(index)->isSelected() ? 1 : 0;
}

bool TCustomListBox::SetSel(int index, bool selected)
{
    if (index < 0 || index >= GetCount())
        return false;
    QSignalBlocker quiet(List());
    List()->item(index)->setSelected(selected);
    return true;
}

int TCustomListBox::GetSelCount() const { return static_cast<int>(List()->selectedItems().size()); }

int TCustomListBox::GetTopIndex() const
{
    if (GetCount() == 0)
        return 0;
    // Asks for the item just inside the top left corner; 0 is returned when no item lies there.
    QModelIndex top = List()->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void TCustomListBox::SetTopIndex(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Near the end of the list the scroll range runs out first, and the item then stands below the
    // top.
    List()->scrollToItem(List()->item(index), QAbstractItemView::PositionAtTop);
}

bool TCustomListBox::GetItemRect(int index, TRect& rect) const
{
    if (index < 0 || index >= GetCount())
        return false;
    QRect r = List()->visualItemRect(List()->item(index));
    rect = Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    // Widened just as the delegate does before painting, so that the rectangle matches what is
    // drawn. It is in client coordinates and can lie outside the visible part.
    if (!FMultiColumn)
        SpanClientWidth(rect);
    return true;
}

// Extends an item to the window's edge so that its background fills the row, and leaves wider ones
// alone. Reading left to right in a client width of 117, a right edge of 40 becomes 117 and one of
// 300 stays.
void TCustomListBox::SpanClientWidth(TRect& rect) const
{
    // Items narrower than the window start at its reading edge.
    if (UseRightToLeftReading())
        rect.Left = std::min(rect.Left, 0);
    else
        rect.Right = std::max(rect.Right, GetClientWidth());
}

void TCustomListBox::SetBiDiMode(TBiDiMode mode)
{
    if (mode == FBiDiMode)
        return;
    FBiDiMode = mode;
    List()->setLayoutDirection(mode == bdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    Relayout();
}

// The viewport is the area inside the frame and the scroll bars, where the items are and to which
// mouse positions refer.
int TCustomListBox::GetClientWidth() const { return List()->viewport()->width(); }

int TCustomListBox::GetClientHeight() const { return List()->viewport()->height(); }

void TCustomListBox::ColorChanged()
{
    QPalette palette = List()->palette();
    // Qt's item views fill their background with the Base colour.
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    List()->setPalette(palette);
}

void TCustomListBox::FontChanged()
{
    TWinControl::FontChanged();
    FCanvas.GetFont().Assign(GetFont());
    // Without a fixed item height the rows take theirs from the font.
    Relayout();
}

void TCustomListBox::CNDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    // The colours are not put back afterwards, because PaintItemOn sets them anew before each
    // item.
    if (state & odSelected) {
        FCanvas.GetBrush().SetColor(clHighlight);
        FCanvas.GetFont().SetColor(clHighlightText);
    }
    // Filled before the text is looked up, so that an index without an item still gets its
    // background.
    FCanvas.FillRect(rect);
    std::string text;
    if (!GetString(index, text))
        return;
    // The text keeps 2 pixels from the edge where reading starts: the right one here, the left one
    // otherwise.
    if (UseRightToLeftReading()) {
        TRect box = Rect(rect.Left, rect.Top, rect.Right - 2, rect.Bottom);
        FCanvas.DrawText(text, box, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT | DT_RTLREADING);
    } else {
        FCanvas.TextOut(rect.Left + 2, rect.Top, text);
    }
}

void TCustomListBox::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TCustomListBox::PaintItemOn(QImage& image, const TRect& rect, int index, TOwnerDrawState state)
{
    // The last argument places the rectangle's corner at the image's origin, so CNDrawItem can
    // draw in list coordinates. For an item at top 32, text drawn at y 32 lands in the image's row
    // 0.
    TPaintSession session(FCanvas, &image, List()->depth(), TPoint { rect.Left, rect.Top });
    // Font, brush and pen start the same for every item, whatever drawing the one before left
    // behind.
    FCanvas.GetFont().Assign(GetFont());
    FCanvas.GetBrush().SetStyle(bsSolid);
    FCanvas.GetBrush().SetColor(GetColor());
    FCanvas.GetPen().SetStyle(psSolid);
    FCanvas.GetPen().SetColor(clBlack);
    CNDrawItem(index, rect, state);
}

// The painter must be a QPainter, since it is cast back without a check. The item is drawn on an
// image of its own, which is then copied to its place in the list.
void TCustomListBox::WidgetPaintItem(void* painter, const TRect& rect, int index, TOwnerDrawState state)
{
    int width = rect.Right - rect.Left;
    int height = rect.Bottom - rect.Top;
    // An empty rectangle would give a null image, on which nothing can be painted.
    if (width <= 0 || height <= 0)
        return;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Prefilled, so that pixels CNDrawItem leaves alone show the control's colour and not leftover
    // memory.
    image.fill(TCanvas::ToQColor(GetColor()));
    PaintItemOn(image, rect, index, state);
    static_cast<QPainter*>(painter)->drawImage(rect.Left, rect.Top, image);
}

void TCustomListBox::PaintItemTo(TBitmap& bitmap, const TRect& rect, int index, TOwnerDrawState state)
{
    int depth = 32;
    QImage* image = bitmap.PaintDevice(depth);
    if (!image || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    // Drawn apart and laid onto the bitmap: the item's own coordinates start
    // at the rectangle's corner.
    QImage item(rect.Right - rect.Left, rect.Bottom - rect.Top, QImage::Format_ARGB32_Premultiplied);
    item.fill(TCanvas::ToQColor(GetColor()));
    PaintItemOn(item, rect, index, state);
    QPainter painter(image);
    painter.drawImage(rect.Left, rect.Top, item);
}

int TCustomListBox::WidgetItemHeight(int index)
{
    // CNMeasureItem is given the common height as its starting value; whatever comes out, the row
    // is at least 1 pixel high.
    int height = GetItemHeight();
    if (FStyle == lbOwnerDrawVariable)
        CNMeasureItem(index, height);
    return std::max(1, height);
}

// Without an extent an item in a single column is 1 pixel wide, so no sideways scrolling arises,
// and SpanClientWidth widens it for painting. An extent of 300 in a client width of 117 makes the
// list scroll.
int TCustomListBox::WidgetItemWidth() const
{
    if (FMultiColumn)
        return std::max(1, FColumnWidth);
    return std::max(1, FHorizontalExtent);
}

void TCustomListBox::WidgetSelectionChanged() { SelectionChanged(); }

void TCustomListBox::WidgetMousePressed(TMouseButton button, TShiftState shift, int x, int y) { MouseDown(button, shift, x, y); }

void TCustomListBox::WidgetDoubleClicked() { DblClick(); }

std::string TCustomListBox::WidgetItemHint(int index) { return ItemHint(index); }

void TCustomListBox::WidgetLeftButtonDown(TShiftState shift, int x, int y) { LeftButtonDown(shift, x, y); }

// The list's handling comes first, as in the window's mousePressEvent, so MouseDown already finds
// the new selection.
void TCustomListBox::LeftButtonDown(TShiftState shift, int x, int y)
{
    DefaultLeftButtonDown(shift, x, y);
    MouseDown(mbLeft, shift, x, y);
}

namespace {

// Carries Shift, Ctrl and Alt back to Qt, whose list handling uses Shift and Ctrl to extend or
// toggle an extended selection.
Qt::KeyboardModifiers ModifiersOf(TShiftState shift)
{
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

}

void TCustomListBox::DefaultLeftButtonDown(TShiftState shift, int x, int y)
{
    QPoint local(x, y);
    QMouseEvent event(QEvent::MouseButtonPress, local, List()->viewport()->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, ModifiersOf(shift));
    // Handed straight to the list's own handling. Sent as a normal event it would reach OwnPress
    // again, which would call LeftButtonDown once more.
    static_cast<TListBoxWindow*>(List())->DefaultPress(&event);
}

void TCustomListBox::DefaultLeftButtonUp(TShiftState shift, int x, int y)
{
    QPoint local(x, y);
    // The left button is named as the one that changed, with no button still held, as Qt describes
    // a real release.
    QMouseEvent event(QEvent::MouseButtonRelease, local, List()->viewport()->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, ModifiersOf(shift));
    static_cast<TListBoxWindow*>(List())->DefaultRelease(&event);
}

TPoint TCustomListBox::MouseClientPos() const
{
    // The position may lie outside the client area, so the result can be negative or larger than
    // the window.
    TPoint screen = LastMousePos();
    QPoint p = List()->viewport()->mapFromGlobal(QPoint(screen.X, screen.Y));
    return TPoint { p.x(), p.y() };
}

void TCustomListBox::WidgetCharTyped(char32_t key) { KeyPress(key); }

void TCustomListBox::WidgetFocusChanged(bool focused) { FocusChanged(focused); }
