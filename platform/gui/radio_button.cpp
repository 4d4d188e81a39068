/*
 * Wraps a Qt radio button as a control and brings the user's click and checking in code to the
 * same Click call.
 */
#include "platform/gui/radio_button.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QRadioButton>
#include <QSignalBlocker>

TRadioButton::TRadioButton(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        // Must come first, as Qt needs its application object before any widget.
        StartControls();
        return new TControlWindow<QRadioButton>();
    }())
{
    QObject::connect(Button(), &QRadioButton::clicked, [this](bool) { CallGuarded([&] { Click(); }); });
    SetParentColor(true);
    SetBounds(0, 0, 113, 17);
}

QRadioButton* TRadioButton::Button() const { return static_cast<QRadioButton*>(GetWidget()); }

bool TRadioButton::GetChecked() const { return Button()->isChecked(); }

void TRadioButton::SetChecked(bool checked)
{
    if (checked == GetChecked())
        return;
    {
        QSignalBlocker quiet(Button());
        Button()->setChecked(checked);
    }
    // Unchecking in code stays silent; setting the present state again has already returned above.
    if (checked)
        Click();
}

void TRadioButton::CaptionChanged() { Button()->setText(QString::fromStdString(GetCaption())); }
