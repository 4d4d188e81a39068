#include "platform/gui/desktop.h"

#include "platform/gui/application.h"
#include "platform/gui/controls.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <map>

namespace {

std::map<TCursor, TCursorShape>& Entries()
{
    static std::map<TCursor, TCursorShape> entries;
    return entries;
}

TCursor ScreenCursor = crDefault;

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
    return Qt::ArrowCursor;
}

Qt::CursorShape QtCursorOf(TCursor cursor)
{
    if (cursor > 0) {
        auto it = Entries().find(cursor);
        return it == Entries().end() ? Qt::ArrowCursor : QtShape(it->second);
    }
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
    case crHSplit:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

}

bool IsForegroundTask() { return QGuiApplication::applicationState() == Qt::ApplicationActive || QApplication::activeWindow(); }

TPoint CursorPos()
{
    QPoint p = QCursor::pos();
    return TPoint { p.x(), p.y() };
}

TControl* FindControlAtPos(const TPoint& screenPoint)
{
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
    if (r.isEmpty())
        r = screen->geometry();
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

TSize DialogBaseUnits()
{
    TFont font;
    QFontMetrics metrics(TCanvas::ToQFont(font));
    // The average width of the letters, rounded as the dialogs count it.
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return TSize { (width / 26 + 1) / 2, metrics.height() };
}

void MessageBeep() { QApplication::beep(); }

void SetCursorEntry(TCursor number, TCursorShape shape)
{
    Entries()[number] = shape;
    if (number == ScreenCursor && QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(QtCursorOf(number)));
}

void RemoveCursorEntry(TCursor number) { Entries().erase(number); }

bool HasCursorEntry(TCursor number) { return Entries().count(number) != 0; }

TCursorShape GetCursorEntry(TCursor number)
{
    auto it = Entries().find(number);
    return it == Entries().end() ? csArrow : it->second;
}

TCursor GetScreenCursor() { return ScreenCursor; }

void SetScreenCursor(TCursor cursor)
{
    if (cursor == ScreenCursor)
        return;
    bool hadOverride = ScreenCursor != crDefault;
    ScreenCursor = cursor;
    // The shape shows only with a GUI application; the number is kept either way.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == crDefault) {
        if (hadOverride)
            QGuiApplication::restoreOverrideCursor();
    } else if (hadOverride)
        QGuiApplication::changeOverrideCursor(QCursor(QtCursorOf(cursor)));
    else
        QGuiApplication::setOverrideCursor(QCursor(QtCursorOf(cursor)));
}
