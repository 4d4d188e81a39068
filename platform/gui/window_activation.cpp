#include "platform/gui/window_activation.h"

#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

// Sees the state changes of one window. The form takes the new state in
// its own handling of the same event, which runs after this filter: the
// handler is called once that is done.
class TStateFilter final : public QObject {
public:
    explicit TStateFilter(std::function<void()> changed)
        : FChanged(std::move(changed))
        , FAlive(std::make_shared<bool>(true))
    {
    }
    ~TStateFilter() override { *FAlive = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            PostDeferred([alive = std::weak_ptr<bool>(FAlive), changed = FChanged] {
                if (auto flag = alive.lock(); flag && *flag)
                    changed();
            });
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FChanged;
    std::shared_ptr<bool> FAlive;
};

}

TWindowStateWatch::TWindowStateWatch(TForm& form, std::function<void()> changed)
    : FFilter(std::make_unique<TStateFilter>(std::move(changed)))
{
    WidgetOf(form)->installEventFilter(FFilter.get());
}

TWindowStateWatch::~TWindowStateWatch() = default;

TApplicationActivationWatch::TApplicationActivationWatch(std::function<void()> activated)
    : FContext(std::make_unique<QObject>())
{
    InitApplication();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, FContext.get(),
        [activated = std::move(activated)](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                CallGuarded(activated);
        });
}

TApplicationActivationWatch::~TApplicationActivationWatch() = default;

void ActivateForm(TForm& form)
{
    if (form.GetParent())
        return;
    QWidget* window = WidgetOf(form);
    // The offscreen platform of tests has no stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    window->activateWindow();
}
