/*
 * Reads and moves the Qt scroll bar behind a control, asking for its scroll area on each call and
 * settling for 0 or no effect without one.
 */
#include "platform/gui/scrolling_control.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

int TControlScrollBar::GetPosition() const
{
    QScrollArea* area = FControl.ScrollArea();
    return area ? area->verticalScrollBar()->value() : 0;
}

void TControlScrollBar::SetPosition(int position)
{
    QScrollArea* area = FControl.ScrollArea();
    if (!area)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    // The box may be hidden, when Qt has not yet updated the bar's range.
    bar->setRange(0, std::max(0, GetRange() - FControl.GetClientHeight()));
    // QScrollBar clamps to the range just set: contents 300 high in a client area of 100 turn 250
    // into 200.
    bar->setValue(position);
}

int TControlScrollBar::GetRange() const
{
    QWidget* client = FControl.GetClientWidget();
    return client ? client->height() : 0;
}

void TControlScrollBar::SetTracking(bool tracking)
{
    FTracking = tracking;
    if (QScrollArea* area = FControl.ScrollArea())
        area->verticalScrollBar()->setTracking(tracking);
}
