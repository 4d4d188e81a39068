#include "platform/gui/scroll_bar.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace {

// The classic look of a bar: a raised thumb over a hatched trough. In the
// toolkit's own look the trough is drawn darker than the thumb, and a user
// took the trough beside the thumb for the thumb, at the wrong end and
// moving the wrong way. One style object serves every bar; the toolkit's
// look stays where this one is missing.
QStyle* ClassicBarStyle()
{
    static QStyle* style = [] {
        QStyle* made = QStyleFactory::create(QStringLiteral("Windows"));
        if (made)
            made->setParent(QCoreApplication::instance());
        return made;
    }();
    return style;
}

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
        StartControls();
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
    if (QStyle* classic = ClassicBarStyle())
        bar->setStyle(classic);
    // A bar keeps the system's button colours whatever its parent is
    // painted in: on the preview's grey the thumb and the trough were one
    // grey.
    ColorChanged();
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
