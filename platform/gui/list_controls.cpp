#include "platform/gui/list_controls.h"

#include "platform/core/exception.h"
#include "platform/core/text_case.h"
#include "platform/gui/application.h"
#include "platform/gui/control_bridge.h"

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

#include <algorithm>

namespace {

// Up to this many columns of buttons in a radio group.
constexpr int MaxColumns = 16;

template<typename Base>
TControlWindow<Base>* MakeWindow(bool clicksOnRelease = false)
{
    InitApplication();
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
        if (event->type() == QEvent::Show)
            if (auto* combo = static_cast<TComboBox*>(Control))
                CallGuarded([combo] { combo->WidgetShown(); });
        return TControlWindow<QComboBox>::event(event);
    }
    void showPopup() override
    {
        if (auto* combo = static_cast<TComboBox*>(Control))
            CallGuarded([combo] { combo->WidgetDroppedDown(); });
        GiveListItsFont();
        TControlWindow<QComboBox>::showPopup();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange && !FListHasFont) {
            FFontLate = true;
            QWidget::changeEvent(event);
            return;
        }
        TControlWindow<QComboBox>::changeEvent(event);
    }

private:
    void GiveListItsFont()
    {
        FListHasFont = true;
        if (!FFontLate)
            return;
        FFontLate = false;
        QEvent change(QEvent::FontChange);
        TControlWindow<QComboBox>::changeEvent(&change);
    }

    bool FListHasFont { false };
    bool FFontLate { false };
};

// The height of a group box's caption strip: the frame starts halfway down it.
int CaptionHeight(const QWidget* box) { return QFontMetrics(box->font()).height(); }

}

const std::string& TItemList::GetString(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Text;
}

TObject* TItemList::GetObject(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TItemList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EInvalidOperation("List index " + std::to_string(index) + " is outside the " + std::to_string(GetCount()) + " items");
}

void TItemList::Changed(TItemChange change, int index)
{
    if (OnChange)
        OnChange(change, index);
}

void TItemList::SetString(int index, const std::string& text)
{
    CheckIndex(index);
    if (FSorted) {
        // The retitled item moves to its place.
        TObject* object = FItems[static_cast<size_t>(index)].Object;
        Delete(index);
        AddObject(text, object);
        return;
    }
    FItems[static_cast<size_t>(index)].Text = text;
    Changed(icChanged, index);
}

void TItemList::SetObject(int index, TObject* object)
{
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Object = object;
}

int TItemList::AddObject(const std::string& text, TObject* object)
{
    int index = GetCount();
    if (FSorted) {
        auto it = std::upper_bound(FItems.begin(), FItems.end(), text,
            [](const std::string& t, const TItem& item) { return AnsiCompareText(t, item.Text) < 0; });
        index = static_cast<int>(it - FItems.begin());
    }
    FItems.insert(FItems.begin() + index, TItem { text, object });
    Changed(icInserted, index);
    return index;
}

void TItemList::Insert(int index, const std::string& text, TObject* object)
{
    if (FSorted)
        throw EInvalidOperation("Cannot insert into a sorted list");
    if (index < 0 || index > GetCount())
        throw EInvalidOperation("List index " + std::to_string(index) + " is outside 0.." + std::to_string(GetCount()));
    FItems.insert(FItems.begin() + index, TItem { text, object });
    Changed(icInserted, index);
}

void TItemList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
    Changed(icDeleted, index);
}

void TItemList::Clear()
{
    FItems.clear();
    Changed(icCleared, -1);
}

void TItemList::Assign(const TItemList& source)
{
    if (&source == this)
        return;
    Clear();
    for (const TItem& item : source.FItems)
        AddObject(item.Text, item.Object);
}

int TItemList::IndexOf(const std::string& text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems[static_cast<size_t>(i)].Text, text))
            return i;
    return -1;
}

int TItemList::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (FItems[static_cast<size_t>(i)].Object == object)
            return i;
    return -1;
}

void TItemList::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    if (!sorted)
        return;
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    Changed(icCleared, -1);
}

int ItemIndexAfter(int itemIndex, TItemChange change, int index)
{
    if (itemIndex < 0)
        return -1;
    switch (change) {
    case icInserted:
        return index <= itemIndex ? itemIndex + 1 : itemIndex;
    case icDeleted:
        if (index == itemIndex)
            return -1;
        return index < itemIndex ? itemIndex - 1 : itemIndex;
    case icChanged:
        return itemIndex;
    case icCleared:
        break;
    }
    return -1;
}

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        InitApplication();
        return new TComboWindow();
    }())
{
    FItems.OnChange = [this](TItemChange change, int index) { ItemsChanged(change, index); };
    QObject::connect(QBox(), &QComboBox::currentIndexChanged, [this](int index) { CallGuarded([&] { WidgetIndexChanged(index); }); });
    SetColor(clWindow);
    // An editable box's line edit is made when the box is first shown or
    // handed out: most boxes are made lists at once, and a page holds
    // hundreds of them.
    FEditorPending = true;
    SetDropDownCount(FDropDownCount);
    SetBounds(0, 0, 145, 21);
}

QComboBox* TComboBox::QBox() const { return static_cast<QComboBox*>(GetWidget()); }

QComboBox* TComboBox::Box() const
{
    const_cast<TComboBox*>(this)->WidgetShown();
    return QBox();
}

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

void TComboBox::SetStyle(TComboBoxStyle style)
{
    FStyle = style;
    FEditorPending = false;
    QSignalBlocker quiet(QBox());
    QBox()->setEditable(style == csDropDown);
    if (QLineEdit* line = QBox()->lineEdit()) {
        // The box keeps its line edit while it stays editable: watch it once.
        if (!line->property("vesk.watched").toBool()) {
            line->setProperty("vesk.watched", true);
            QObject::connect(line, &QLineEdit::textEdited, QBox(), [this](const QString& text) {
                CallGuarded([&] { WidgetTextEdited(text.toStdString()); });
            });
        }
        line->setText(QString::fromStdString(GetText()));
    }
    ShowIndex();
}

void TComboBox::SetDropDownCount(int count)
{
    FDropDownCount = std::max(1, count);
    QBox()->setMaxVisibleItems(FDropDownCount);
}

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
        for (int i = 0; i < FItems.GetCount(); ++i)
            QBox()->addItem(QString::fromStdString(FItems.GetString(i)));
        break;
    }
    FItemIndex = ItemIndexAfter(FItemIndex, change, index);
    ShowIndex();
}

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
    FItemIndex = match >= 0 && FItems.GetString(match) == GetText() ? match : -1;
    QBox()->setCurrentIndex(FItemIndex);
    QBox()->setEditText(QString::fromStdString(GetText()));
}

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

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, MakeWindow<QListWidget>())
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
    FItemIndex = ItemIndexAfter(FItemIndex, change, index);
    ShowIndex();
}

void TListBox::ShowIndex()
{
    QSignalBlocker quiet(List());
    List()->setCurrentRow(FItemIndex);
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

void TListBox::WidgetRowChanged(int row)
{
    if (row == FItemIndex || row < -1 || row >= FItems.GetCount())
        return;
    FItemIndex = row;
    Click();
}

TGroupBox::TGroupBox(TComponent* AOwner)
    : TWinControl(AOwner, MakeWindow<QGroupBox>(true))
{
    SetParentColor(true);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::CaptionChanged() { static_cast<QGroupBox*>(GetWidget())->setTitle(QString::fromStdString(GetCaption())); }

TRect TGroupBox::GetAlignRect() const
{
    TRect r = GetClientRect();
    r.Top += CaptionHeight(GetWidget());
    InflateRect(r, -2, -2);
    return r;
}

TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TWinControl(AOwner, MakeWindow<QGroupBox>(true))
{
    FGroup = new QButtonGroup(GetWidget());
    FItems.OnChange = [this](TItemChange change, int) {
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
    FItems.GetString(index);
    return FButtons[static_cast<size_t>(index)];
}

void TRadioGroup::CaptionChanged() { Box()->setTitle(QString::fromStdString(GetCaption())); }

void TRadioGroup::RebuildButtons()
{
    for (QWidget* b : FButtons)
        delete b;
    FButtons.clear();
    for (int i = 0; i < FItems.GetCount(); ++i) {
        auto* button = new QRadioButton(QString::fromStdString(FItems.GetString(i)), Box());
        FGroup->addButton(button, i);
        button->show();
        FButtons.push_back(button);
    }
    // The selection stays while its index still names an item.
    if (FItemIndex >= FItems.GetCount())
        FItemIndex = -1;
    ShowIndex();
    ArrangeButtons();
}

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
    FGroup->setExclusive(true);
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= FItems.GetCount())
        index = -1;
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    ShowIndex();
    Click();
}

void TRadioGroup::SetColumns(int columns)
{
    FColumns = std::clamp(columns, 1, MaxColumns);
    ArrangeButtons();
}

void TRadioGroup::SizeChanged()
{
    ArrangeButtons();
    TWinControl::SizeChanged();
}

void TRadioGroup::FontChanged()
{
    TWinControl::FontChanged();
    ArrangeButtons();
}

void TRadioGroup::WidgetButtonClicked(int index)
{
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    Click();
}

namespace {

// The window of a list box: every item is painted by the control, and the
// presses, double clicks, typed characters and focus changes reach it after
// the list's own handling.
class TListBoxWindow final : public TControlWindow<QListWidget> {
public:
    TCustomListBox* Box() const { return static_cast<TCustomListBox*>(Control); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        TControlWindow<QListWidget>::mousePressEvent(event);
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
        TControlWindow<QListWidget>::mouseDoubleClickEvent(event);
        if (Box())
            CallGuarded([&] { Box()->WidgetDoubleClicked(); });
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        TControlWindow<QListWidget>::keyPressEvent(event);
        QString text = event->text();
        if (!Box() || text.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return;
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
    // Typing selects by the item's first letters in a standard list; the
    // kit's lists give their characters a meaning of their own.
    void keyboardSearch(const QString&) override {}
};

class TListBoxDelegate final : public QAbstractItemDelegate {
public:
    explicit TListBoxDelegate(TCustomListBox* box)
        : QAbstractItemDelegate(box->List())
        , FBox(box)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TOwnerDrawState state = 0;
        if (option.state & QStyle::State_Selected)
            state |= odSelected;
        if (option.state & QStyle::State_HasFocus)
            state |= odFocused;
        if (!(option.state & QStyle::State_Enabled))
            state |= odDisabled;
        QRect r = option.rect;
        TRect rect = Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        if (!FBox->GetMultiColumn())
            rect.Right = std::max(rect.Right, FBox->List()->viewport()->width());
        CallGuarded([&] { FBox->WidgetPaintItem(painter, rect, index.row(), state); });
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        int height = 16;
        CallGuarded([&] { height = FBox->WidgetItemHeight(index.row()); });
        return QSize(FBox->WidgetItemWidth(), height);
    }

private:
    TCustomListBox* FBox;
};

}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        InitApplication();
        return new TListBoxWindow();
    }())
{
    List()->setItemDelegate(new TListBoxDelegate(this));
    List()->setSelectionMode(QAbstractItemView::SingleSelection);
    List()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    List()->setUniformItemSizes(true);
    List()->setFlow(QListView::TopToBottom);
    List()->setResizeMode(QListView::Adjust);
    // A window losing its items while the control goes reports to nobody.
    auto* window = static_cast<TListBoxWindow*>(List());
    QObject::connect(List(), &QListWidget::itemSelectionChanged, [this, window] {
        if (window->Control)
            CallGuarded([&] { WidgetSelectionChanged(); });
    });
    FCanvas.GetFont().Assign(GetFont());
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

QListWidget* TCustomListBox::List() const { return static_cast<QListWidget*>(GetWidget()); }

int TCustomListBox::GetCount() const { return List()->count(); }

bool TCustomListBox::GetString(int index, std::string& text) const
{
    if (index < 0 || index >= GetCount())
        return false;
    text = List()->item(index)->text().toStdString();
    return true;
}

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
        QSignalBlocker quiet(List());
        auto* item = new QListWidgetItem(QString::fromStdString(text));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
        List()->insertItem(index, item);
    }
    StringAdded(index);
    return index;
}

int TCustomListBox::AddString(const std::string& text) { return InsertAt(FSorted ? SortedPlace(text) : GetCount(), text); }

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
    StringDeleting(index);
    {
        QSignalBlocker quiet(List());
        delete List()->takeItem(index);
    }
    StringDeleted(index);
    return true;
}

void TCustomListBox::ResetContent()
{
    ContentResetting();
    QSignalBlocker quiet(List());
    List()->clear();
}

intptr_t TCustomListBox::GetItemData(int index) const
{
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
    if (!sorted || GetCount() < 2)
        return;
    // Stable: equal texts keep their order, and each item keeps its data.
    QSignalBlocker quiet(List());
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
    if (FItemHeight > 0)
        return FItemHeight;
    return QFontMetrics(TCanvas::ToQFont(const_cast<TCustomListBox*>(this)->GetFont())).height();
}

void TCustomListBox::SetItemHeight(int height)
{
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
    if (!FMultiColumn)
        Relayout();
}

int TCustomListBox::GetHorizontalPosition() const { return List()->horizontalScrollBar()->value(); }

void TCustomListBox::SetHorizontalPosition(int position) { List()->horizontalScrollBar()->setValue(position); }

int TCustomListBox::GetHorizontalRange() const { return List()->horizontalScrollBar()->maximum(); }

void TCustomListBox::Relayout()
{
    List()->doItemsLayout();
    List()->viewport()->update();
}

void TCustomListBox::SetRedraw(bool redraw)
{
    List()->setUpdatesEnabled(redraw);
    if (redraw)
        List()->viewport()->update();
}

int TCustomListBox::GetItemIndex() const { return List()->currentRow(); }

void TCustomListBox::SetItemIndex(int index)
{
    QSignalBlocker quiet(List());
    if (index < 0 || index >= GetCount()) {
        List()->setCurrentRow(-1);
        if (FSelection == lbsSingle)
            List()->clearSelection();
        return;
    }
    if (FSelection == lbsSingle)
        List()->setCurrentRow(index);
    else
        List()->setCurrentRow(index, QItemSelectionModel::NoUpdate);
}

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
    QModelIndex top = List()->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void TCustomListBox::SetTopIndex(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    List()->scrollToItem(List()->item(index), QAbstractItemView::PositionAtTop);
}

bool TCustomListBox::GetItemRect(int index, TRect& rect) const
{
    if (index < 0 || index >= GetCount())
        return false;
    QRect r = List()->visualItemRect(List()->item(index));
    rect = Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    if (!FMultiColumn)
        rect.Right = std::max(rect.Right, GetClientWidth());
    return true;
}

int TCustomListBox::GetClientWidth() const { return List()->viewport()->width(); }

int TCustomListBox::GetClientHeight() const { return List()->viewport()->height(); }

void TCustomListBox::ColorChanged()
{
    QPalette palette = List()->palette();
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    List()->setPalette(palette);
}

void TCustomListBox::FontChanged()
{
    TWinControl::FontChanged();
    FCanvas.GetFont().Assign(GetFont());
    Relayout();
}

void TCustomListBox::CNDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (state & odSelected) {
        FCanvas.GetBrush().SetColor(clHighlight);
        FCanvas.GetFont().SetColor(clHighlightText);
    }
    FCanvas.FillRect(rect);
    std::string text;
    if (GetString(index, text))
        FCanvas.TextOut(rect.Left + 2, rect.Top, text);
}

void TCustomListBox::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TCustomListBox::PaintItemOn(QImage& image, const TRect& rect, int index, TOwnerDrawState state)
{
    TPaintSession session(FCanvas, &image, List()->depth(), TPoint { rect.Left, rect.Top });
    FCanvas.GetFont().Assign(GetFont());
    FCanvas.GetBrush().SetStyle(bsSolid);
    FCanvas.GetBrush().SetColor(GetColor());
    FCanvas.GetPen().SetStyle(psSolid);
    FCanvas.GetPen().SetColor(clBlack);
    CNDrawItem(index, rect, state);
}

void TCustomListBox::WidgetPaintItem(void* painter, const TRect& rect, int index, TOwnerDrawState state)
{
    int width = rect.Right - rect.Left;
    int height = rect.Bottom - rect.Top;
    if (width <= 0 || height <= 0)
        return;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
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
    int height = GetItemHeight();
    if (FStyle == lbOwnerDrawVariable)
        CNMeasureItem(index, height);
    return std::max(1, height);
}

int TCustomListBox::WidgetItemWidth() const
{
    if (FMultiColumn)
        return std::max(1, FColumnWidth);
    return std::max(1, FHorizontalExtent);
}

void TCustomListBox::WidgetSelectionChanged() { SelectionChanged(); }

void TCustomListBox::WidgetMousePressed(TMouseButton button, TShiftState shift, int x, int y) { MouseDown(button, shift, x, y); }

void TCustomListBox::WidgetDoubleClicked() { DblClick(); }

void TCustomListBox::WidgetCharTyped(char32_t key) { KeyPress(key); }

void TCustomListBox::WidgetFocusChanged(bool focused) { FocusChanged(focused); }
