/*
 * Builds five controls on Qt widgets: a text box, a check box, a pair of arrows that steps a
 * number, a date or time picker and a progress bar. User input goes from the widget into its
 * control, which updates its own fields and then calls the program's handler. Values set in code
 * go the other way, and the check box and the picker block the widget's signals meanwhile, so that
 * the write does not come back as input. The arrows and their buddy text box share one number, and
 * a change on either side reaches the other. In the picker FDateTime is the value that counts: the
 * box shows it, and typed digits are put together here rather than by Qt.
 */
#include "platform/gui/edit_controls.h"

#include "platform/core/format_settings.h"
#include "platform/core/integer_text.h"
#include "platform/core/services.h"
#include "platform/gui/actions.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/control_style.h"
#include "platform/gui/controls_start.h"
#include "platform/loop/timer.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QWheelEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QProgressBar>
#include <QValidator>

#include <algorithm>
#include <vector>

namespace {

// Typing and pasting stop at MaxLength: what goes past it is cut from what
// was just inserted (before the caret). A text already longer, set in
// code, may still be shortened.
class TMaxLengthValidator final : public QValidator {
public:
    TMaxLengthValidator(TEdit& edit, QObject* parent)
        : QValidator(parent)
        , FEdit(edit)
    {
    }
    State validate(QString& input, int& pos) const override
    {
        // A maximum of 0 means no limit.
        int max = FEdit.GetMaxLength();
        if (max == 0)
            return Acceptable;
        // GetText still holds the text from before this edit, so a text that is already too long
        // sets its own limit: it may shrink or keep its length, but not grow.
        int limit = std::max(max, static_cast<int>(QString::fromStdString(FEdit.GetText()).size()));
        int excess = static_cast<int>(input.size()) - limit;
        if (excess <= 0)
            return Acceptable;
        // With a maximum of 5, pasting "XYZ" into "abcd" after the "b" gives "abXYZcd" with the
        // caret at 5. The excess is 2, so "YZ" goes, leaving "abXcd" and the caret at 3.
        int cut = std::min(excess, pos);
        input.remove(pos - cut, cut);
        pos -= cut;
        // Fewer characters before the caret than the excess leave the text too long; Invalid then
        // makes the line edit refuse the whole change.
        return input.size() <= limit ? Acceptable : Invalid;
    }

private:
    TEdit& FEdit;
};

// The line edit behind a TEdit. It lets the control see keys, the wheel and painting first, and
// falls back on the plain line edit where there is no control or the control leaves the event
// alone.
class TEditWindow final : public TControlWindow<QLineEdit>, public IPasswordCharWindow {
public:
    char32_t PasswordChar() const override
    {
        auto* edit = static_cast<const TEdit*>(Control);
        return edit ? edit->GetPasswordChar() : 0;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        auto* edit = static_cast<TEdit*>(Control);
        std::string text;
        TAlignment alignment = taLeftJustify;
        bool own = false;
        if (edit)
            CallGuarded([&] { own = edit->PaintedText(text, alignment); });
        // Without a text of the control's own the line edit paints itself, caret and selection
        // included. The code below draws just the panel and the text.
        if (!own) {
            TControlWindow<QLineEdit>::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionFrame frame;
        initStyleOption(&frame);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
        QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this).marginsRemoved(textMargins());
        // The line edit's own inner margin, so that the shown text stands
        // where the edit text stands.
        r.adjust(2, 0, -2, 0);
        Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
            : alignment == taCenter                            ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter.setFont(font());
        painter.drawText(r, static_cast<int>(horizontal | Qt::AlignVCenter), QString::fromStdString(text));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        auto* edit = static_cast<TEdit*>(Control);
        if (!edit) {
            TControlWindow<QLineEdit>::keyPressEvent(event);
            return;
        }
        WORD code = VirtualKeyOf(event->key(), event->modifiers());
        if (code != 0) {
            // The handler gets the code by reference and swallows the key by setting it to 0. A
            // change to another non-zero code has no effect, as the event goes on with its
            // original key.
            CallGuarded([&] { edit->KeyDown(code, ShiftStateOf(event->modifiers())); });
            if (code == 0) {
                event->accept();
                return;
            }
        }
        // The clipboard commands go through the control, which may refuse
        // them.
        if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
            bool paste = event->matches(QKeySequence::Paste);
            CallGuarded([&] {
                if (paste)
                    edit->PasteFromClipboard();
                else
                    edit->CutToClipboard();
            });
            // Returning here also keeps the control character of the shortcut, such as Ctrl+V,
            // from reaching KeyPress.
            event->accept();
            return;
        }
        // Counted in whole code points, so a character that takes two UTF-16 units still reaches
        // KeyPress as one key. Keys without text, such as the arrows, skip this part.
        QList<uint> typed = event->text().toUcs4();
        if (typed.size() == 1) {
            char32_t original = typed.front();
            char32_t key = original;
            CallGuarded([&] { edit->KeyPress(key); });
            if (key == 0) {
                event->accept();
                return;
            }
            if (key != original) {
                // A replaced printable character is typed in its place.
                if (key >= 0x20)
                    insert(QString::fromUcs4(&key, 1));
                // The original key is used up even when the replacement is a control character,
                // which is not inserted.
                event->accept();
                return;
            }
        }
        TControlWindow<QLineEdit>::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        auto* edit = static_cast<TEdit*>(Control);
        if (!edit || !hasFocus()) {
            FWheel = 0;
            event->ignore();
            return;
        }
        // One step per notch (120 units); a fine-grained wheel adds up.
        FWheel += event->angleDelta().y();
        // Division rounds towards zero, so both directions keep their remainder: three turns of 50
        // add up to 150, which gives one notch and leaves 30 for the next event.
        const int notches = FWheel / 120;
        FWheel -= notches * 120;
        // A turn of less than a notch counts as used, so that a parent does not scroll while the
        // steps add up here.
        bool used = notches == 0;
        if (notches != 0)
            CallGuarded([&] { used = edit->MouseWheel(ShiftStateOf(event->modifiers()), notches); });
        if (used)
            event->accept();
        else
            event->ignore();
    }

private:
    int FWheel { 0 };
};

// Watches a window on behalf of a control: clicks inside it, a show, keys.
class TWatcher final : public QObject {
public:
    // Must be set before the watcher is installed, as each event calls it. Returning true keeps
    // the event from the watched object.
    std::function<bool(QEvent*)> Handle;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        bool used = false;
        CallGuarded([&] { used = Handle(event); });
        return used;
    }
};

QDateTime ToQDateTime(TDateTime value)
{
    TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.MSec));
}

TDateTime FromQDateTime(const QDateTime& value)
{
    QDate d = value.date();
    QTime t = value.time();
    TDateTime result = 0;
    // A date or time that cannot be encoded, such as that of an invalid QDateTime, becomes 0.
    if (!TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), result))
        return 0;
    return result;
}

// The number in a buddy's text; false for anything else. The buddy shows
// its number as typed, and blanks after it are no part of it.
bool ParseInt(const std::string& text, int& value)
{
    // Blanks are cut from the end alone: "42  " is read as "42". An empty or all-blank text has no
    // last character to find and is no number.
    size_t last = text.find_last_not_of(' ');
    return last != std::string::npos && TryReadInteger(std::string_view(text).substr(0, last + 1), value);
}

}

std::string QtDateTimeFormat(const std::string& format)
{
    std::string result;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"' || c == '\'') {
            size_t close = format.find(c, i + 1);
            if (close == std::string::npos)
                close = format.size();
            // Text in either kind of quote comes out in Qt's single quotes, with inner ones
            // doubled: "o'clock" in double quotes becomes 'o''clock'. A quote that is never closed
            // takes in the rest of the format.
            std::string literal = format.substr(i + 1, close - i - 1);
            result += '\'';
            for (char l : literal)
                result += l == '\'' ? std::string("''") : std::string(1, l);
            result += '\'';
            i = close;
        } else if (c == 'n') {
            // Minutes are "n" in the program's formats and "m" in Qt's, so "hh:nn:ss" becomes
            // "HH:mm:ss".
            result += 'm';
        } else if (c == 'h') {
            // Hours are counted to 24 in every format the program uses.
            result += 'H';
        } else {
            result += c;
        }
    }
    return result;
}

TEdit::TEdit(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        auto* window = new TEditWindow();
        window->ClicksOnRelease = true;
        return window;
    }())
{
    Edit()->setValidator(new TMaxLengthValidator(*this, Edit()));
    // textEdited comes from the user's edits and not from setText, so a text set in code reaches
    // Change once, through CaptionChanged.
    QObject::connect(Edit(), &QLineEdit::textEdited,
        [this](const QString& text) { CallGuarded([&] { WidgetTextEdited(text.toStdString()); }); });
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

QLineEdit* TEdit::Edit() const { return static_cast<QLineEdit*>(GetWidget()); }

void TEdit::CaptionChanged()
{
    Edit()->setText(QString::fromStdString(GetCaption()));
    Change();
}

void TEdit::WidgetTextEdited(const std::string& text)
{
    if (text == GetText())
        return;
    // The widget already shows this text. Sending it back through CaptionChanged would call
    // setText, which moves the caret to the end.
    StoreCaption(text);
    Change();
}

void TEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TEdit::KeyPress(char32_t& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TEdit::PasteFromClipboard()
{
    Edit()->paste();
}

void TEdit::CutToClipboard()
{
    Edit()->cut();
}

bool TEdit::GetModified() const { return Edit()->isModified(); }

// Qt clears this flag on setText, so code that sets the text and wants it marked as modified has
// to do so afterwards.
void TEdit::SetModified(bool value) { Edit()->setModified(value); }

void TEdit::SetAlignment(TAlignment alignment)
{
    FAlignment = alignment;
    Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
        : alignment == taCenter                            ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    Edit()->setAlignment(horizontal | Qt::AlignVCenter);
}

void TEdit::SetEditRect(const TRect& rect)
{
    // Just the left and right edges count. With a client width of 121, a rectangle from 4 to 101
    // gives margins of 4 and 20. The right margin is worked out from the present width, so a later
    // resize needs a new call.
    Edit()->setTextMargins(std::max(0, rect.Left), 0, std::max(0, GetClientWidth() - rect.Right), 0);
}

void TEdit::ColorChanged()
{
    QPalette palette = Edit()->palette();
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    Edit()->setPalette(palette);
}

void TEdit::SetPasswordChar(char32_t ch)
{
    // Stored before the style-change event below is sent, because PasswordChar is asked for it
    // while that event is being handled.
    FPasswordChar = ch;
    Edit()->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
    // The box asks the style for its password character when the style
    // changes; the program's style answers with this one.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(Edit(), &changed);
}

bool TEdit::GetReadOnly() const { return Edit()->isReadOnly(); }

void TEdit::SetReadOnly(bool value) { Edit()->setReadOnly(value); }

int TEdit::GetSelStart() const
{
    // With a selection the caret may stand at its far end, so the start is taken from the
    // selection itself.
    return Edit()->hasSelectedText() ? Edit()->selectionStart() : Edit()->cursorPosition();
}

// Moving the caret drops the selection, so the start has to be set before the length.
void TEdit::SetSelStart(int start) { Edit()->setCursorPosition(std::max(0, start)); }

int TEdit::GetSelLength() const { return Edit()->hasSelectedText() ? Edit()->selectionLength() : 0; }

void TEdit::SetSelLength(int length)
{
    int start = GetSelStart();
    Edit()->setSelection(start, std::max(0, length));
}

std::string TEdit::GetSelText() const { return Edit()->selectedText().toStdString(); }

void TEdit::SelectAll() { Edit()->selectAll(); }

TCheckBox::TCheckBox(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        return new TControlWindow<QCheckBox>();
    }())
{
    // clicked is sent for a click by the user and not for setChecked, so values set in code do not
    // arrive here.
    QObject::connect(Box(), &QCheckBox::clicked, [this](bool checked) { CallGuarded([&] { WidgetClicked(checked); }); });
    SetParentColor(true);
    SetBounds(0, 0, 97, 17);
}

QCheckBox* TCheckBox::Box() const { return static_cast<QCheckBox*>(GetWidget()); }

void TCheckBox::CaptionChanged() { Box()->setText(QString::fromStdString(GetCaption())); }

void TCheckBox::ShowChecked(bool checked)
{
    FChecked = checked;
    QSignalBlocker quiet(Box());
    Box()->setChecked(checked);
}

void TCheckBox::SetChecked(bool checked)
{
    // Setting the value it already has does nothing; a real change made in code runs Click just as
    // the user's click does.
    if (checked == FChecked)
        return;
    ShowChecked(checked);
    Click();
}

void TCheckBox::WidgetClicked(bool checked)
{
    FChecked = checked;
    Click();
}

void TCheckBox::ActionChanged(TAction& action)
{
    TWinControl::ActionChanged(action);
    // Takes over the action's state through ShowChecked, without Click, so that an update from the
    // action does not count as a click.
    ShowChecked(action.GetChecked());
}

namespace {

// A held arrow steps again after this pause, then at this pace.
constexpr int RepeatDelayMs = 400;
constexpr int RepeatIntervalMs = 100;

class TUpDownWindow final : public TControlWindow<QWidget> {
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        auto* upDown = static_cast<TUpDown*>(Control);
        if (upDown && event->button() == Qt::LeftButton) {
            QPoint p = event->position().toPoint();
            CallGuarded([&] { upDown->WidgetPressed(p.x(), p.y()); });
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // The button is not looked at: whichever one goes up ends the repeat.
        if (auto* upDown = static_cast<TUpDown*>(Control))
            CallGuarded([&] { upDown->WidgetReleased(); });
    }
};

}

TUpDown::TUpDown(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        auto* window = new TUpDownWindow();
        window->PaintsItself = true;
        return window;
    }())
{
    FRepeat = std::make_unique<TTimer>(nullptr);
    FRepeat->SetEnabled(false);
    FRepeat->OnTimer = [this](TObject*) {
        // The first tick comes after the long delay set by WidgetPressed; from then on the short
        // interval holds. The timer stops itself when no arrow is down or the control has been
        // disabled meanwhile.
        FRepeat->SetInterval(RepeatIntervalMs);
        if (FPressed < 0 || !GetEnabled())
            FRepeat->SetEnabled(false);
        else
            Step(static_cast<TUDBtnType>(FPressed));
    };
    SetBounds(0, 0, 16, 24);
}

// The watcher filters the buddy's window and its handler refers to this object, so it must not
// outlive it. Deleting it also ends the connections made with it as their context.
TUpDown::~TUpDown() { delete FWatcher; }

void TUpDown::SetMin(int value)
{
    FMin = value;
    SetPosition(FPosition);
}

void TUpDown::SetMax(int value)
{
    FMax = value;
    SetPosition(FPosition);
}

int TUpDown::GetPosition() const { return FPosition; }

void TUpDown::SetPosition(int value)
{
    // The lower bound is applied last and wins when the two cross: with a minimum of 10 and a
    // maximum of 5 the position is 10.
    value = std::max(FMin, std::min(FMax, value));
    bool changed = value != FPosition;
    FPosition = value;
    // The buddy may show something else for the same position, such as "07" or "abc" while it is
    // 7; setting 7 again then rewrites it as "7".
    if (changed || (FAssociate && FAssociate->GetText() != std::to_string(FPosition)))
        ShowInBuddy();
}

void TUpDown::ShowInBuddy()
{
    // Callers set FPosition first: the new text comes back through BuddyTextChanged, which then
    // reads the same number.
    if (FAssociate)
        FAssociate->SetText(std::to_string(FPosition));
}

void TUpDown::SetAlignButton(TUDAlignButton align)
{
    // The side is used when a buddy is attached. Changing it later does not move arrows that are
    // already placed.
    FAlignButton = align;
}

void TUpDown::SetOrientation(TUDOrientation orientation)
{
    FOrientation = orientation;
    Invalidate();
}

void TUpDown::SetAssociate(TEdit* edit)
{
    // Attaching the same buddy again must not narrow it a second time.
    if (edit == FAssociate)
        return;
    // Takes the event filter off the former buddy and cuts both connections to it.
    delete FWatcher;
    FWatcher = nullptr;
    FAssociate = edit;
    if (!edit)
        return;
    // The buddy gives up the room the arrows take, on the side they sit.
    int width = GetWidth();
    SetParent(edit->GetParent());
    edit->SetWidth(std::max(0, edit->GetWidth() - width));
    // With arrows 16 wide, an edit at 10 with a width of 100 shrinks to 84. Arrows on the right
    // then stand at 94; on the left they stand at 10 and the edit moves to 26.
    if (FAlignButton == udRight) {
        SetBounds(edit->GetLeft() + edit->GetWidth(), edit->GetTop(), width, edit->GetHeight());
    } else {
        SetBounds(edit->GetLeft(), edit->GetTop(), width, edit->GetHeight());
        edit->SetLeft(edit->GetLeft() + width);
    }
    auto* watcher = new TWatcher();
    watcher->Handle = [this](QEvent* event) {
        if (event->type() == QEvent::Wheel)
            return BuddyWheel(*static_cast<QWheelEvent*>(event));
        if (event->type() != QEvent::KeyPress)
            return false;
        return BuddyKeyPressed(static_cast<QKeyEvent*>(event)->key());
    };
    WidgetOf(edit)->installEventFilter(watcher);
    FWatcher = watcher;
    // The buddy may go first: the up-down forgets it then.
    QObject::connect(WidgetOf(edit), &QObject::destroyed, watcher, [this] {
        // This runs as a slot bound to the watcher, so the watcher is deleted later and not in the
        // middle of its own call.
        FAssociate = nullptr;
        FWatcher->deleteLater();
        FWatcher = nullptr;
    });
    // textChanged also reports text set in code, which textEdited would leave out, so the position
    // follows both.
    QObject::connect(edit->Edit(), &QLineEdit::textChanged, watcher, [this] { BuddyTextChanged(); });
    // The position wins at first: whatever the edit held is replaced by it.
    ShowInBuddy();
}

void TUpDown::BuddyTextChanged()
{
    int value = 0;
    // The text stays as typed and the position alone is limited: "150" with a maximum of 100 gives
    // a position of 100. A text that is no number leaves the last position standing.
    if (FAssociate && ParseInt(FAssociate->GetText(), value))
        FPosition = std::max(FMin, std::min(FMax, value));
}

bool TUpDown::BuddyKeyPressed(int qtKey)
{
    // Returning false lets the key go on to the edit; a handled arrow key is kept from it.
    if (!FArrowKeys || !GetEnabled())
        return false;
    if (qtKey == Qt::Key_Up)
        Step(btNext);
    else if (qtKey == Qt::Key_Down)
        Step(btPrev);
    else
        return false;
    return true;
}

bool TUpDown::BuddyWheel(QWheelEvent& event)
{
    // Only the buddy with the focus steps; else the wheel goes on to the
    // window under it.
    if (!FAssociate || !WidgetOf(FAssociate)->hasFocus() || !GetEnabled()) {
        FWheel = 0;
        return false;
    }
    FWheel += event.angleDelta().y();
    // Each full notch is a step of its own, with its own OnChanging and OnClick; what is left,
    // less than 120 either way, waits for the next event.
    for (; FWheel >= 120; FWheel -= 120)
        Step(btNext);
    for (; FWheel <= -120; FWheel += 120)
        Step(btPrev);
    event.accept();
    return true;
}

void TUpDown::Step(TUDBtnType button)
{
    bool allow = true;
    // Asked before anything changes, so a refusal leaves the position and the buddy untouched and
    // sends no OnClick.
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    // Computed wide: a step near the ends of int must not overflow.
    long long next = static_cast<long long>(FPosition) + (button == btNext ? FIncrement : -static_cast<long long>(FIncrement));
    // Wrapping goes right to the other end and carries nothing over: in 0 to 100, a step of 5 from
    // 98 gives 103 and so 0, or 100 without FWrap.
    if (next > FMax)
        next = FWrap ? FMin : FMax;
    if (next < FMin)
        next = FWrap ? FMax : FMin;
    FPosition = static_cast<int>(next);
    ShowInBuddy();
    // Sent for each step that was allowed, even when the position was already at its limit and
    // stayed there.
    ArrowClicked(button);
}

void TUpDown::ArrowClicked(TUDBtnType button)
{
    if (OnClick)
        OnClick(this, button);
}

void TUpDown::SetEnabled(bool enabled)
{
    TWinControl::SetEnabled(enabled);
    // The arrows are drawn in another colour when disabled, so they need repainting.
    Invalidate();
}

void TUpDown::WidgetPressed(int x, int y)
{
    // The upper half, or the right half of a horizontal pair, steps up. WidgetPainted splits the
    // control at the same middle, and the two have to agree.
    bool first = FOrientation == udVertical ? y < GetHeight() / 2 : x >= GetWidth() / 2;
    TUDBtnType button = first ? btNext : btPrev;
    FPressed = button;
    // FPressed is already set, so the arrow is painted as pressed before the step and its handlers
    // run.
    Repaint();
    FRepeat->SetInterval(RepeatDelayMs);
    FRepeat->SetEnabled(true);
    Step(button);
}

void TUpDown::WidgetReleased()
{
    FRepeat->SetEnabled(false);
    FPressed = -1;
    Invalidate();
}

void TUpDown::PaintArrow(TCanvas& canvas, const TRect& box, bool towardsStart, bool pressed)
{
    TRect r = box;
    Frame3D(canvas, r, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, 1);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(r);
    // A small solid triangle, one line per row, centred in the button.
    canvas.GetBrush().SetColor(GetEnabled() ? clBtnText : clBtnShadow);
    // A third of the shorter side, and at least one line, so that even a tiny button shows an
    // arrow.
    int size = std::max(1, std::min(r.Width(), r.Height()) / 3);
    int cx = (r.Left + r.Right) / 2 + (pressed ? 1 : 0);
    int cy = (r.Top + r.Bottom) / 2 + (pressed ? 1 : 0);
    for (int i = 0; i < size; ++i) {
        // Line i is 2 * half + 1 pixels long. With a size of 3 the lines are 1, 3 and 5 long when
        // the tip points to the start (up or left), and 5, 3 and 1 the other way.
        int half = towardsStart ? i : size - 1 - i;
        if (FOrientation == udVertical) {
            int row = cy - size / 2 + i;
            canvas.FillRect(Rect(cx - half - 1, row, cx + half, row + 1));
        } else {
            int col = cx - size / 2 + i;
            canvas.FillRect(Rect(col, cy - half - 1, col + 1, cy + half));
        }
    }
}

void TUpDown::WidgetPainted()
{
    TPaintSession session(FCanvas, GetWidget(), GetWidget()->depth());
    FCanvas.GetBrush().SetStyle(bsSolid);
    int w = GetWidth();
    int h = GetHeight();
    if (FOrientation == udVertical) {
        // The first half is the up step in a vertical pair but the down step in a horizontal one,
        // hence the swapped buttons in the two branches.
        PaintArrow(FCanvas, Rect(0, 0, w, h / 2), true, FPressed == btNext);
        PaintArrow(FCanvas, Rect(0, h / 2, w, h), false, FPressed == btPrev);
    } else {
        PaintArrow(FCanvas, Rect(0, 0, w / 2, h), true, FPressed == btPrev);
        PaintArrow(FCanvas, Rect(w / 2, 0, w, h), false, FPressed == btNext);
    }
}

namespace {

// The day of date at the time of day of time. Days before 1899-12-30 are
// negative with the time still counted forward from midnight, so the two
// are put together from their parts, not added.
TDateTime DayAtTime(TDateTime date, TDateTime time)
{
    // For -1.25, which is 1899-12-29 at 6:00, and a time of 0.5 the result is -1.5, noon of that
    // same day. Adding -1 and 0.5 would give noon of the next day.
    TDateTimeParts day;
    TDateTimeParts clock;
    // If either value cannot be decoded, date is returned with the time it had.
    if (!TryDecodeDateTime(date, day) || !TryDecodeDateTime(time, clock))
        return date;
    return EncodeDateTime(day.Year, day.Month, day.Day, clock.Hour, clock.Minute, clock.Second, clock.MSec);
}

}

TDateTimePicker::TDateTimePicker(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        auto* window = new TControlWindow<QDateTimeEdit>();
        window->ClicksOnRelease = true;
        return window;
    }())
{
    QDateTimeEdit* editor = Editor();
    editor->setTimeSpec(Qt::LocalTime);
    WheelOnlyWhenFocused(*editor);
    QObject::connect(editor, &QDateTimeEdit::dateTimeChanged, [this] { CallGuarded([this] { WidgetDateTimeEdited(); }); });
    // Clicks on the text land on the box's inner line edit.
    auto* clicks = new TWatcher();
    clicks->setParent(editor);
    clicks->Handle = [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Click();
        return false;
    };
    if (auto* line = editor->findChild<QLineEdit*>())
        line->installEventFilter(clicks);
    auto* keys = new TWatcher();
    keys->setParent(editor);
    keys->Handle = [this](QEvent* event) {
        // Leaving the box or clicking in it ends the number being typed; the event itself goes on
        // as usual.
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::MouseButtonPress) {
            EndTyping();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // Arrow and function keys carry no text and are left to the box.
        QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1)
            return false;
        bool taken = false;
        CallGuarded([&] { taken = WidgetKeyTyped(text.at(0).unicode()); });
        return taken;
    };
    editor->installEventFilter(keys);
    if (auto* line = editor->findChild<QLineEdit*>())
        line->installEventFilter(keys);
    // The calendar pop-up is made by the box the first time it opens (a
    // form's pickers would otherwise each build a calendar at start-up that
    // most users never open); its showing is watched from its creation.
    auto* popups = new TWatcher();
    popups->setParent(editor);
    popups->Handle = [this](QEvent* event) {
        // The box gets other children too; a widget that is a window of its own is taken as the
        // pop-up.
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow())
                WatchPopup(static_cast<QWidget*>(child));
        }
        return false;
    };
    editor->installEventFilter(popups);
    SetColor(clWindow);
    // Zero means no limit, but Qt's box has a minimum of its own in 1752; this call moves it down
    // to the year 100.
    SetMinDate(0);
    SetBounds(0, 0, 186, 21);
    // A new picker stands at today's date with the time at midnight.
    FDateTime = DateOf(Now());
    ApplyFormat();
}

// The box's window goes after this part of the picker, and its focus leaving
// as it goes (the page it stood on going first) would otherwise reach the
// watchers' handlers of a picker that is no more.
TDateTimePicker::~TDateTimePicker()
{
    // The search goes through all levels, so it also finds the watcher placed on the pop-up.
    // TWatcher declares no Q_OBJECT, which is why dynamic_cast and not qobject_cast picks it out.
    for (QObject* child : Editor()->findChildren<QObject*>())
        if (auto* watcher = dynamic_cast<TWatcher*>(child))
            delete watcher;
}

QDateTimeEdit* TDateTimePicker::Editor() const { return static_cast<QDateTimeEdit*>(GetWidget()); }

void TDateTimePicker::ApplyFormat()
{
    QDateTimeEdit* editor = Editor();
    const std::string& format = FKind == dtkDate ? FormatSettings().ShortDateFormat : FormatSettings().LongTimeFormat;
    editor->setDisplayFormat(QString::fromStdString(QtDateTimeFormat(format)));
    editor->setCalendarPopup(FKind == dtkDate);
    ShowValue();
}

void TDateTimePicker::WatchPopup(QWidget* popup)
{
    const QString watchName = QStringLiteral("openingWatcher");
    // The named child marks a pop-up that is already watched; a second watcher would report each
    // opening twice.
    if (popup->findChild<QObject*>(watchName, Qt::FindDirectChildrenOnly))
        return;
    auto* shows = new TWatcher();
    shows->setObjectName(watchName);
    shows->setParent(popup);
    shows->Handle = [this](QEvent* event) {
        if (event->type() == QEvent::Show)
            WidgetDroppedDown();
        return false;
    };
    popup->installEventFilter(shows);
}

void TDateTimePicker::ShowValue()
{
    // Without the block, setDateTime would come back through WidgetDateTimeEdited as if the user
    // had made the change, and end the typing in progress.
    QSignalBlocker quiet(Editor());
    Editor()->setDateTime(ToQDateTime(FDateTime));
}

void TDateTimePicker::ColorChanged()
{
    QPalette palette = Editor()->palette();
    palette.setColor(QPalette::Base, TCanvas::ToQColor(GetColor()));
    Editor()->setPalette(palette);
}

void TDateTimePicker::SetKind(TDateTimeKind kind)
{
    if (kind == FKind)
        return;
    FKind = kind;
    ApplyFormat();
}

TDateTime TDateTimePicker::Limited(TDateTime value) const
{
    // Limits compare whole days and 0 means none. The time of day is kept: with a minimum of
    // 45000, the value 44999.75 becomes 45000.75.
    if (FMinDate != 0 && DateOf(value) < DateOf(FMinDate))
        value = DayAtTime(FMinDate, value);
    if (FMaxDate != 0 && DateOf(value) > DateOf(FMaxDate))
        value = DayAtTime(FMaxDate, value);
    return value;
}

void TDateTimePicker::SetDateTime(TDateTime value)
{
    // A value set in code is limited and shown but does not call OnChange.
    FDateTime = Limited(value);
    ShowValue();
}

TDateTime TDateTimePicker::GetDate() const { return DateOf(FDateTime); }

// The day is replaced and the time of day stays; SetTime does the reverse.
void TDateTimePicker::SetDate(TDateTime value) { SetDateTime(DayAtTime(value, FDateTime)); }

TDateTime TDateTimePicker::GetTime() const { return TimeOf(FDateTime); }

void TDateTimePicker::SetTime(TDateTime value) { SetDateTime(DayAtTime(FDateTime, value)); }

void TDateTimePicker::SetMinDate(TDateTime value)
{
    FMinDate = value;
    QSignalBlocker quiet(Editor());
    // Moving the limit can make the box change its own value, hence the blocked signals.
    // SetDateTime below then fits the picker's value to the new limit and shows it.
    Editor()->setMinimumDate(value != 0 ? ToQDateTime(value).date() : QDate(100, 1, 1));
    SetDateTime(FDateTime);
}

void TDateTimePicker::SetMaxDate(TDateTime value)
{
    FMaxDate = value;
    QSignalBlocker quiet(Editor());
    Editor()->setMaximumDate(value != 0 ? ToQDateTime(value).date() : QDate(9999, 12, 31));
    SetDateTime(FDateTime);
}

void TDateTimePicker::WidgetDateTimeEdited()
{
    TDateTime shown = FromQDateTime(Editor()->dateTime());
    // The part the box does not show stays as it was.
    TDateTime value = FKind == dtkDate ? DayAtTime(shown, FDateTime) : DayAtTime(FDateTime, shown);
    if (value == FDateTime)
        return;
    // The box changed the value itself (an arrow key, the calendar): what
    // was typed before no longer stands for it.
    EndTyping();
    // Stored before OnChange, so that the handler reads the new value.
    FDateTime = value;
    if (OnChange)
        OnChange(this);
}

namespace {

// One field of a picker as typing fills it: which part of the value it
// is, its largest value and how many digits complete it.
struct TTypedField {
    QDateTimeEdit::Section Section;
    int Part;
    int Largest;
    int Digits;
};

// Where each part of the value is kept while typing: day, month and year
// of a date; hours, minutes and seconds of a time.
constexpr int tpDay = 0;
constexpr int tpMonth = 1;
constexpr int tpYear = 2;
constexpr int tpHour = 0;
constexpr int tpMinute = 1;
constexpr int tpSecond = 2;

// A year typed with one or two digits is one of this century, as the
// program reads a short year everywhere.
constexpr int ShortYearBase = 2000;

std::vector<TTypedField> TypedFields(const QDateTimeEdit& editor, TDateTimeKind kind)
{
    // The fields follow the order in which the format shows them, so the next index is the next
    // field on the screen. Sections that cannot be typed here, such as a weekday name, are left
    // out.
    std::vector<TTypedField> fields;
    for (int i = 0; i < editor.sectionCount(); ++i) {
        QDateTimeEdit::Section section = editor.sectionAt(i);
        if (kind == dtkTime) {
            if (section == QDateTimeEdit::HourSection)
                fields.push_back({ section, tpHour, 23, 2 });
            else if (section == QDateTimeEdit::MinuteSection)
                fields.push_back({ section, tpMinute, 59, 2 });
            else if (section == QDateTimeEdit::SecondSection)
                fields.push_back({ section, tpSecond, 59, 2 });
        } else if (section == QDateTimeEdit::DaySection) {
            fields.push_back({ section, tpDay, 31, 2 });
        } else if (section == QDateTimeEdit::MonthSection) {
            fields.push_back({ section, tpMonth, 12, 2 });
        } else if (section == QDateTimeEdit::YearSection) {
            fields.push_back({ section, tpYear, 9999, 4 });
        }
    }
    return fields;
}

bool IsFieldSeparator(char32_t key)
{
    // Each of these is taken whatever separator the format itself shows.
    return key == U':' || key == U'.' || key == U' ' || key == U'/' || key == U'-' || key == U',';
}

}

void TDateTimePicker::EndTyping()
{
    // -1 matches no field, so the next digit starts a new number. FTypedDate may keep its old
    // value, because it is read just while FTypedDateKept is set.
    FTypedField = -1;
    FTypedDigits = 0;
    FTypedValue = 0;
    FTypedDay = 0;
    FTypedDateKept = false;
}

// Takes one typed character, true meaning that the box must not handle it as well. A digit extends
// the current field, and a field that can take no more passes the typing on to the next. In a
// day.month.year box "5" completes the day at once, as 50 is over 31, while "1" waits for a second
// digit.
bool TDateTimePicker::WidgetKeyTyped(char32_t key)
{
    bool digit = key >= U'0' && key <= U'9';
    if (!digit && !IsFieldSeparator(key))
        return false;
    QDateTimeEdit* editor = Editor();
    const std::vector<TTypedField> fields = TypedFields(*editor, FKind);
    if (fields.empty())
        return false;
    int parts[3] {};
    if (FKind == dtkTime) {
        int msec = 0;
        DecodeTime(FDateTime, parts[tpHour], parts[tpMinute], parts[tpSecond], msec);
    } else {
        // Goes on from the date as typed, before the limits were applied. Otherwise a half-typed
        // date outside them would be replaced by the limit, and the fields already typed would be
        // lost.
        DecodeDate(FTypedDateKept ? FTypedDate : FDateTime, parts[tpYear], parts[tpMonth], parts[tpDay]);
    }
    auto current = std::find_if(fields.begin(), fields.end(),
        [&](const TTypedField& f) { return f.Section == editor->currentSection(); });
    // When the cursor is in a section that cannot be typed, typing begins at the first field.
    size_t at = current == fields.end() ? 0 : static_cast<size_t>(current - fields.begin());
    auto* line = editor->findChild<QLineEdit*>();
    // Typing over the whole text replaces the whole value.
    if (line && line->hasSelectedText() && line->selectedText() == line->text()) {
        at = 0;
        EndTyping();
        // A time starts again from zero, so "7" over the whole text gives 7:00:00. A date has no
        // such empty value and keeps its other parts; it is read anew because EndTyping has
        // dropped the typed date.
        if (FKind == dtkTime)
            parts[tpHour] = parts[tpMinute] = parts[tpSecond] = 0;
        else
            DecodeDate(FDateTime, parts[tpYear], parts[tpMonth], parts[tpDay]);
    } else if (static_cast<int>(at) != FTypedField) {
        // The cursor has gone to another field since the last key, so digits begun elsewhere must
        // not be continued here.
        FTypedDigits = 0;
        FTypedValue = 0;
    }
    const TTypedField& field = fields[at];
    bool next = true;
    if (digit) {
        int d = static_cast<int>(key - U'0');
        int value = FTypedDigits > 0 ? FTypedValue * 10 + d : d;
        int digits = FTypedDigits + 1;
        // For hours, "2" and then "7" would make 27, which is over 23, so the 7 starts the field
        // again as a first digit.
        if (value > field.Largest) {
            // No larger value starts so: the digit begins the field again.
            value = d;
            digits = 1;
        }
        // A field is complete when it has all its digits or when one more could not fit: hour 3 is
        // complete, since 30 is over 23, but hour 2 waits.
        next = digits >= field.Digits || value * 10 > field.Largest;
        FTypedValue = value;
        // A completed field starts from nothing at the next digit, which matters in the last
        // field, where the cursor stays.
        FTypedDigits = next ? 0 : digits;
        int shown = value;
        // Typing 2024 passes through 2002, 2020 and 202 before it reaches 2024, so stopping after
        // two digits leaves a year of this century.
        if (field.Part == tpYear && FKind == dtkDate && digits <= 2)
            shown = ShortYearBase + value;
        parts[field.Part] = shown;
        // The day is remembered as typed, apart from the date, whose month may be too short for
        // it. 31 typed in February shows the month's last day, and changing the month to March
        // brings back 31.
        if (FKind == dtkDate && field.Part == tpDay)
            FTypedDay = value;
    } else {
        // A separator ends a field begun; after a field that completed
        // itself it is the separator the user sees, and stays.
        next = FTypedDigits > 0;
        FTypedDigits = 0;
    }
    // The last field has nowhere to pass the typing on to and stays current.
    if (next && at + 1 < fields.size())
        ++at;
    FTypedField = static_cast<int>(at);

    TDateTime value = FDateTime;
    if (FKind == dtkTime) {
        value = DayAtTime(FDateTime, EncodeTime(parts[tpHour], parts[tpMinute], parts[tpSecond], 0));
    } else {
        // A part typed as 0 (the first digit of "05") stands as the least
        // value until the field is complete.
        int year = std::clamp(parts[tpYear], 1, 9999);
        int month = std::clamp(parts[tpMonth], 1, 12);
        // Year and month are brought into range first, because DaysInMonth needs a real month to
        // limit the day by.
        int day = std::clamp(FTypedDay > 0 ? FTypedDay : parts[tpDay], 1, DaysInMonth(year, month));
        FTypedDate = DayAtTime(EncodeDate(year, month, day), FDateTime);
        FTypedDateKept = true;
        // The limits apply to the value alone; FTypedDate stays as typed for the next key.
        value = Limited(FTypedDate);
    }
    bool changed = value != FDateTime;
    FDateTime = value;
    ShowValue();
    // The section is selected after ShowValue has rewritten the text, so that the selection falls
    // on the new text and the next key finds this field current.
    editor->setCurrentSection(fields[at].Section);
    editor->setSelectedSection(fields[at].Section);
    // ShowValue blocks the box's signal, so the change has to be reported from here. A key that
    // changes nothing is still used up.
    if (changed && OnChange)
        OnChange(this);
    return true;
}

void TDateTimePicker::WidgetDroppedDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

TProgressBar::TProgressBar(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        StartControls();
        return new TControlWindow<QProgressBar>();
    }())
{
    Bar()->setTextVisible(false);
    Bar()->setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 150, 16);
    ShowPosition();
}

QProgressBar* TProgressBar::Bar() const { return static_cast<QProgressBar*>(GetWidget()); }

void TProgressBar::ShowPosition()
{
    // The range goes first, as QProgressBar ignores a value outside its range. A maximum below the
    // minimum counts as equal to it.
    Bar()->setRange(FMin, std::max(FMin, FMax));
    Bar()->setValue(FPosition);
}

void TProgressBar::SetMin(int value)
{
    FMin = value;
    // The position is fitted to the new range at once, so FPosition and the bar agree.
    FPosition = std::max(FMin, std::min(std::max(FMin, FMax), FPosition));
    ShowPosition();
}

void TProgressBar::SetMax(int value)
{
    FMax = value;
    FPosition = std::max(FMin, std::min(std::max(FMin, FMax), FPosition));
    ShowPosition();
}

void TProgressBar::SetPosition(int value)
{
    FPosition = std::max(FMin, std::min(std::max(FMin, FMax), value));
    ShowPosition();
}

void TProgressBar::StepIt()
{
    // Worked out wide, so that a large step or range does not overflow int.
    long long next = static_cast<long long>(FPosition) + FStep;
    long long span = static_cast<long long>(FMax) - FMin;
    // Past the end the bar starts over from the beginning.
    if (span > 0 && next > FMax)
        next = (next - FMin) % span + FMin;
    // Going back past the start continues from the end: in 0 to 100, a step of -30 from 10 gives
    // -20 and so 80. Forwards, a step of 30 from 90 gives 120 and so 20, while landing on 100
    // exactly stays there.
    if (span > 0 && next < FMin)
        next = FMax - (FMin - next) % span;
    // With an empty or reversed range neither wrap applies, and this limit alone brings the
    // position to FMin.
    FPosition = static_cast<int>(std::max<long long>(FMin, std::min<long long>(std::max(FMin, FMax), next)));
    ShowPosition();
}
