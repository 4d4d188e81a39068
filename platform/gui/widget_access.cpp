/*
 * Saves what a control's widget draws as a PNG file, polishing its style first and throwing on
 * failure.
 */
#include "platform/gui/widget_access.h"

#include "platform/core/exception.h"

#include <QPixmap>
#include <QWidget>

void GrabToPng(TControl& control, const std::string& fileName)
{
    QWidget* widget = WidgetOf(control);
    widget->ensurePolished();
    if (!widget->grab().save(QString::fromStdString(fileName), "PNG"))
        throw EInvalidOperation("Cannot save the picture \"" + fileName + "\"");
}
