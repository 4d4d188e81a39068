/*
 * Answers desktop questions through Qt: cursors, the active form, screen areas, control positions,
 * popups and beeps. Cursors go by number: positive ones are looked up in a table that
 * SetCursorEntry fills, the others map to fixed Qt shapes, and CursorOf turns either kind into a
 * QCursor. SetScreenCursor remembers the current number and shows it as Qt's application-wide
 * override, which EntryChanged refreshes when that number's entry is replaced. Controls and Qt
 * widgets are matched with WidgetOf and TControl::FromWidget.
 */
#include "platform/gui/desktop.h"

#include "platform/gui/cursor_shapes.h"

#include "platform/gui/controls.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "platform/core/exception.h"
#include "platform/gui/widget_access.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <typeinfo>

namespace {

// A registered cursor: one of the platform's shapes, or a picture.
struct TCursorEntry {
    TCursorShape Shape { csArrow };
    // A null image means Shape decides the cursor; otherwise the picture wins and Shape is not
    // used.
    QImage Picture;
    TPoint HotSpot;
};

std::map<int, TCursorEntry>& Entries()
{
    static std::map<int, TCursorEntry> entries;
    return entries;
}

// The number last set, where 0 stands for no override.
int ScreenCursor = 0;

Qt::CursorShape QtShape(TCursorShape shape)
{
    switch (shape) {
    case csArrow:
        return Qt::ArrowCursor;
    case csHourGlass:
        return Qt::WaitCursor;
    case csPointingHand:
        return Qt::PointingHandCursor;
    case csClosedHand:
        return Qt::ClosedHandCursor;
    case csOpenHand:
        return Qt::OpenHandCursor;
    case csCross:
        return Qt::CrossCursor;
    case csIBeam:
        return Qt::IBeamCursor;
    case csForbidden:
        return Qt::ForbiddenCursor;
    }
    // Reached only by a value outside the cases above.
    return Qt::ArrowCursor;
}

}

namespace {

// Maps the built-in numbers, zero and below; 0 itself and unlisted numbers give the arrow.
Qt::CursorShape OwnShape(int cursor)
{
    switch (cursor) {
    case -1: // none
        return Qt::BlankCursor;
    case -3: // cross
        return Qt::CrossCursor;
    case -4: // I-beam
        return Qt::IBeamCursor;
    case -6: // size NE-SW
        return Qt::SizeBDiagCursor;
    case -7: // size N-S
    case -15: // vertical split
        return Qt::SizeVerCursor;
    case -8: // size NW-SE
        return Qt::SizeFDiagCursor;
    case -9: // size W-E
    case -14: // horizontal split
        return Qt::SizeHorCursor;
    case -10: // up arrow
        return Qt::UpArrowCursor;
    case -11: // hourglass
    case -17: // database wait
        return Qt::WaitCursor;
    case -12: // drag
    case -16: // multiple drag
        return Qt::DragMoveCursor;
    case -13: // no drop
    case -18: // no
        return Qt::ForbiddenCursor;
    case -19: // application start
        return Qt::BusyCursor;
    case -20: // help
        return Qt::WhatsThisCursor;
    case -21: // pointing hand
        return Qt::PointingHandCursor;
    case -22: // size all
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

}

QCursor CursorOf(int cursor)
{
    if (cursor <= 0)
        return QCursor(OwnShape(cursor));
    // A positive number without an entry falls back to the arrow instead of failing.
    auto it = Entries().find(cursor);
    if (it == Entries().end())
        return QCursor(Qt::ArrowCursor);
    const TCursorEntry& entry = it->second;
    if (entry.Picture.isNull())
        return QCursor(QtShape(entry.Shape));
    return QCursor(QPixmap::fromImage(entry.Picture), entry.HotSpot.X, entry.HotSpot.Y);
}

// Null when no window of the program is active, when that window belongs to no control, or when
// its control is not a form.
TForm* ActiveForm()
{
    QWidget* active = QApplication::activeWindow();
    TControl* control = active ? TControl::FromWidget(active) : nullptr;
    return control ? control->AsForm() : nullptr;
}

bool IsForegroundTask() { return QGuiApplication::applicationState() == Qt::ApplicationActive || QApplication::activeWindow(); }

TPoint CursorPos()
{
    QPoint p = QCursor::pos();
    return TPoint { p.x(), p.y() };
}

TControl* FindControlAtPos(const TPoint& screenPoint)
{
    // The widget under the point may be an inner part that no control owns, so the walk climbs the
    // parents to the nearest one that has a control.
    for (QWidget* w = QApplication::widgetAt(QPoint(screenPoint.X, screenPoint.Y)); w; w = w->parentWidget())
        if (TControl* control = TControl::FromWidget(w))
            return control;
    return nullptr;
}

TRect ScreenWorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Rect(0, 0, 0, 0);
    QRect r = screen->availableGeometry();
    // An empty available area falls back to the whole screen.
    if (r.isEmpty())
        r = screen->geometry();
    // QRect::right() is left + width - 1, so the exclusive edges are added up here: left 0 and
    // width 1920 give 1920, not 1919.
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// Uses the screen the control is on, or the primary one for a null control; an empty rectangle
// without screens.
TRect ScreenRect(const TControl* control)
{
    QScreen* screen = control ? WidgetOf(*control)->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Rect(0, 0, 0, 0);
    QRect r = screen->geometry();
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

TSize DialogBaseUnits()
{
    TFont font;
    QFontMetrics metrics(TCanvas::ToQFont(font));
    // The average width of the letters, rounded as the dialogs count it.
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters' width over 26 is twice the average, so adding 1 before halving rounds to
    // nearest: 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
    return TSize { (width / 26 + 1) / 2, metrics.height() };
}

namespace {

IBeepService* InstalledBeep = nullptr;

}

// Returns the previous service so that a caller can put it back; null restores Qt's own beep. The
// pointer is only borrowed.
IBeepService* SetBeepService(IBeepService* service)
{
    IBeepService* previous = InstalledBeep;
    InstalledBeep = service;
    return previous;
}

void MessageBeep()
{
    if (InstalledBeep)
        InstalledBeep->Beep();
    else
        QApplication::beep();
}

int VScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The thin borders the program's windows draw (bevel lines, frames) are one
// pixel on every style.
int BorderHeight() { return 1; }

bool LeftButtonHeld() { return (QApplication::mouseButtons() & Qt::LeftButton) != 0; }

namespace {

// Qt holds its own copy of the override cursor, so a replaced entry shows only once it is handed
// over again.
void EntryChanged(int number)
{
    if (number == ScreenCursor && QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(CursorOf(number));
}

}

void SetCursorEntry(int number, TCursorShape shape)
{
    Entries()[number] = TCursorEntry { shape, {}, {} };
    EntryChanged(number);
}

void SetCursorEntry(int number, const TIcon& picture, const TPoint& hotSpot)
{
    // Checked before the table is touched, so a refused picture leaves the earlier entry in place.
    if (picture.Empty())
        throw EInvalidOperation("A cursor needs a picture");
    Entries()[number] = TCursorEntry { csArrow, picture.Image(), hotSpot };
    EntryChanged(number);
}

void RemoveCursorEntry(int number) { Entries().erase(number); }

bool HasCursorEntry(int number) { return Entries().count(number) != 0; }

// Answers csArrow for a missing number and for a picture too; HasCursorEntry and
// GetCursorEntryPicture tell these apart.
TCursorShape GetCursorEntry(int number)
{
    auto it = Entries().find(number);
    return it == Entries().end() ? csArrow : it->second.Shape;
}

// On false, picture and hotSpot are left as they were.
bool GetCursorEntryPicture(int number, TIcon& picture, TPoint& hotSpot)
{
    auto it = Entries().find(number);
    if (it == Entries().end() || it->second.Picture.isNull())
        return false;
    picture.Assign(it->second.Picture);
    hotSpot = it->second.HotSpot;
    return true;
}

int GetScreenCursor() { return ScreenCursor; }

void SetScreenCursor(int cursor)
{
    if (cursor == ScreenCursor)
        return;
    bool hadOverride = ScreenCursor != 0;
    ScreenCursor = cursor;
    // The shape shows only with a GUI application; the number is kept either way.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Qt stacks override cursors, so one is pushed only when leaving 0, changed in place between
    // other numbers, and popped on returning to 0. For example 0, -11, 5, 0 pushes, changes, then
    // pops.
    if (cursor == 0) {
        if (hadOverride)
            QGuiApplication::restoreOverrideCursor();
    } else if (hadOverride)
        QGuiApplication::changeOverrideCursor(CursorOf(cursor));
    else
        QGuiApplication::setOverrideCursor(CursorOf(cursor));
}

void BringWindowToFront(TControl& window, bool restore)
{
    QWidget* w = WidgetOf(window)->window();
    // A minimized window still counts as visible in Qt, so without restore it is not shown
    // normally here.
    if (restore && w->isMinimized())
        w->showNormal();
    else if (!w->isVisible())
        w->show();
    w->raise();
    w->activateWindow();
}

TPoint ClientToScreen(const TControl& control, const TPoint& point)
{
    QPoint p = WidgetOf(control)->mapToGlobal(QPoint(point.X, point.Y));
    return TPoint { p.x(), p.y() };
}

void MakePopupWindow(TControl& control)
{
    QWidget* w = WidgetOf(control);
    // Changing the window flags hides the widget, so its visibility is saved first and put back at
    // the end.
    bool visible = w->isVisible();
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
    w->setVisible(visible);
}

void ShowPopupWindow(TControl& control, const TPoint& screenPoint)
{
    QWidget* w = WidgetOf(control);
    // Moved before it is shown, so it does not appear at its old place first.
    w->move(screenPoint.X, screenPoint.Y);
    control.SetVisible(true);
    w->raise();
}

// Qt then does not replay the press that closes the popup to the widget beneath.
void KeepPopupClosingClick(TControl& control) { WidgetOf(control)->setAttribute(Qt::WA_NoMouseReplay); }

std::string ControlClassName(const TControl& control)
{
    const char* mangled = typeid(control).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter; if demangling
    // fails, the mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// One shared bitmap, resized when the primary screen's size has changed. No screen pixels are
// copied into it here.
TBitmap& ScreenImage()
{
    static TBitmap image;
    QScreen* screen = QGuiApplication::primaryScreen();
    int width = screen ? screen->geometry().width() : 0;
    int height = screen ? screen->geometry().height() : 0;
    if (image.GetWidth() != width || image.GetHeight() != height)
        image.SetSize(width, height);
    return image;
}
