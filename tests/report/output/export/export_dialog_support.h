/*
 * Walks a form's components and checks each control's place within its parent and, for check
 * boxes, radio buttons, labels and group boxes, the room its caption needs in the widget's own
 * font.
 */
#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"

#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

// Every control lies inside its parent, and every caption fits its control
// in the font the window really shows (check boxes and radio buttons leave
// room for their mark; the hint wraps within its height).
inline void ExpectNothingClipped(TForm& form)
{
    for (int i = 0; i < form.GetComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(form.GetComponent(i));
        if (!control)
            continue;
        SCOPED_TRACE(control->GetName());
        TWinControl* parent = control->GetParent();
        // A missing parent ends the whole function, not only this turn of the loop, so the
        // remaining controls go unchecked.
        ASSERT_NE(parent, nullptr);
        TRect inside = parent->GetClientRect();
        TRect bounds = control->GetBoundsRect();
        EXPECT_GE(bounds.Left, inside.Left);
        EXPECT_GE(bounds.Top, inside.Top);
        EXPECT_LE(bounds.Right, inside.Right);
        EXPECT_LE(bounds.Bottom, inside.Bottom);
        QWidget* widget = WidgetOf(*control);
        QFontMetrics metrics(widget->font());
        QString text = QString::fromStdString(control->GetCaption());
        if (dynamic_cast<TCheckBox*>(control) || dynamic_cast<TRadioButton*>(control)) {
            EXPECT_LE(metrics.horizontalAdvance(text) + 22, control->GetWidth()) << control->GetCaption();
        } else if (auto* label = dynamic_cast<TLabel*>(control)) {
            // The height of 10000 lets the text wrap freely at the label's width, so the rectangle
            // shows the height it truly needs. A single word too wide to wrap is caught by the
            // width check.
            QRect room(0, 0, label->GetWidth(), 10000);
            QRect needed = metrics.boundingRect(room, Qt::TextWordWrap, text);
            EXPECT_LE(needed.height(), label->GetHeight()) << control->GetCaption();
            EXPECT_LE(needed.width(), label->GetWidth()) << control->GetCaption();
        } else if (dynamic_cast<TGroupBox*>(control)) {
            EXPECT_LE(metrics.horizontalAdvance(text) + 16, control->GetWidth());
        }
    }
}

