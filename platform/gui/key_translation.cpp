/*
 * Turns Qt key events into the key codes, shift flags and characters that the windows' handlers
 * work with. The code lookup goes by key alone, and a second form looks at the keypad modifier
 * first. The two character functions read the event's text and fall back on the key where the text
 * can't serve.
 */
#include "platform/gui/key_translation.h"

#include <QKeyEvent>

WORD VirtualKeyOf(int qtKey)
{
    // Both sets number the letters in a row, so the distance from A carries over: Key_C is 2 past
    // Key_A and gives 'C'.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<WORD>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<WORD>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<WORD>(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    // Qt reports Shift+Tab as Backtab; the handlers get VK_TAB and tell the two apart by ssShift.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

WORD VirtualKeyOf(int qtKey, unsigned qtModifiers)
{
    // Must come before the plain lookup, which has no case for plus or minus and would return 0.
    if (qtModifiers & Qt::KeypadModifier) {
        if (qtKey == Qt::Key_Plus)
            return VK_ADD;
        if (qtKey == Qt::Key_Minus)
            return VK_SUBTRACT;
    }
    return VirtualKeyOf(qtKey);
}

TShiftState ShiftStateOf(unsigned qtModifiers)
{
    TShiftState shift = 0;
    if (qtModifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (qtModifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (qtModifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

char32_t TypedCharOf(const QKeyEvent& event)
{
    int qtKey = event.key();
    // Counts from 1, so Ctrl+A gives 1 and Ctrl+C gives 3, whatever text the event carries.
    if ((event.modifiers() & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<char32_t>(qtKey - Qt::Key_A + 1);
    // Counted in whole code points: a character that takes two UTF-16 units is still one.
    QList<uint> typed = event.text().toUcs4();
    return typed.size() == 1 ? static_cast<char32_t>(typed.front()) : 0;
}

char32_t AcceleratorCharOf(const QKeyEvent& event)
{
    // Control characters, the space and Delete (0x7F) are no accelerators, so such text falls
    // through to the key.
    QList<uint> typed = event.text().toUcs4();
    if (typed.size() == 1 && typed.front() > 0x20 && typed.front() != 0x7F)
        return static_cast<char32_t>(typed.front());
    // Below Qt's special keys a key's code is its character.
    const int qtKey = event.key();
    return qtKey > 0x20 && qtKey < Qt::Key_Escape && qtKey != 0x7F ? static_cast<char32_t>(qtKey) : 0;
}
