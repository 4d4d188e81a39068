#include "platform/gui/scroll_bar.h"

#include "platform/gui/application.h"
#include "platform/gui/control_bridge.h"

#include <QScrollBar>

#include <algorithm>

namespace {

TScrollCode CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return scLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return scLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return scPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return scPageDown;
    case QAbstractSlider::SliderToMinimum:
        return scTop;
    case QAbstractSlider::SliderToMaximum:
        return scBottom;
    case QAbstractSlider::SliderMove:
        return scTrack;
    default:
        return scEndScroll;
    }
}

}

TScrollBar::TScrollBar(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        InitApplication();
        return new TControlWindow<QScrollBar>();
    }())
{
    QScrollBar* bar = Bar();
    bar->setFocusPolicy(Qt::NoFocus);
    // Every action is reported and then undone: the program places the
    // thumb itself once it has handled the scroll.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
        if (action == QAbstractSlider::SliderNoAction)
            return;
        int pos = bar->sliderPosition();
        bar->setSliderPosition(FPosition);
        CallGuarded([&] { WidgetScrolled(CodeOf(action), pos); });
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, bar] {
        int pos = bar->sliderPosition();
        CallGuarded([&] { WidgetScrolled(scPosition, pos); });
    });
    SetKind(sbHorizontal);
    ShowParams();
}

QScrollBar* TScrollBar::Bar() const { return static_cast<QScrollBar*>(GetWidget()); }

void TScrollBar::SetKind(TScrollBarKind kind)
{
    FKind = kind;
    Bar()->setOrientation(kind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    SetBounds(GetLeft(), GetTop(), kind == sbHorizontal ? 121 : 17, kind == sbHorizontal ? 17 : 121);
}

void TScrollBar::SetParams(int min, int max, int page, int position)
{
    FMin = min;
    FMax = std::max(min, max);
    const long long span = static_cast<long long>(FMax) - FMin + 1;
    FPageSize = static_cast<int>(std::clamp<long long>(page, 0, span));
    FPosition = std::clamp(position, FMin, LastPosition());
    ShowParams();
}

int TScrollBar::LastPosition() const
{
    if (FPageSize <= 0)
        return FMax;
    return static_cast<int>(std::max<long long>(FMin, static_cast<long long>(FMax) - FPageSize + 1));
}

void TScrollBar::ShowParams()
{
    QScrollBar* bar = Bar();
    QSignalBlocker quiet(bar);
    // Qt's maximum is the last position of the thumb, not of the range.
    bar->setRange(FMin, LastPosition());
    bar->setPageStep(std::max(FPageSize, 1));
    bar->setSingleStep(1);
    bar->setValue(FPosition);
}

void TScrollBar::WidgetScrolled(TScrollCode code, int position)
{
    if (OnScroll)
        OnScroll(this, code, position);
}
