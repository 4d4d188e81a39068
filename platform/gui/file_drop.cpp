/*
 * Makes a control's window a drop target by hanging an event filter on it, as a named child object
 * of the window. That child is the only record of the state: a control is a target exactly while
 * its window has one, so a second handler replaces the first instead of adding a filter. The
 * filter takes drags and drops that carry local files and lets everything else go on to the
 * window.
 */
#include "platform/gui/file_drop.h"

#include "platform/gui/widget_access.h"
#include "platform/loop/event_loop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

const char* const DropWatcherName = "fileDropWatcher";

std::vector<std::string> LocalPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    // Web addresses are skipped, so a drop of two files and one link gives two paths.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

// Takes the drag events of the window before the window's own handling (an
// edit would insert a dropped file's address as text).
class TDropWatcher final : public QObject {
public:
    TDropWatcher(QWidget* widget, TFileDropHandler handler)
        : QObject(widget)
        , Handler(std::move(handler))
        , FWasAccepting(widget->acceptDrops())
    {
        setObjectName(DropWatcherName);
        widget->setAcceptDrops(true);
        widget->installEventFilter(this);
    }
    // Puts back the acceptDrops value read at construction, so a window that took drops by itself
    // does so again.
    void Detach(QWidget* widget)
    {
        widget->removeEventFilter(this);
        widget->setAcceptDrops(FWasAccepting);
    }

    TFileDropHandler Handler;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (LocalPaths(drag->mimeData()).empty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> paths = LocalPaths(drop->mimeData());
            if (paths.empty())
                return false;
            drop->acceptProposedAction();
            // A copy is called because the handler may itself call SetFileDropTarget on this
            // control, which would replace or destroy Handler while it runs.
            TFileDropHandler handler = Handler;
            CallGuarded([&] { handler(paths); });
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool FWasAccepting;
};

TDropWatcher* WatcherOf(const TWinControl& control)
{
    // Only direct children count, or the watcher of a control nested inside this one would be
    // taken for its own.
    return WidgetOf(&control)->findChild<TDropWatcher*>(DropWatcherName, Qt::FindDirectChildrenOnly);
}

}

void SetFileDropTarget(TWinControl& control, TFileDropHandler handler)
{
    QWidget* widget = WidgetOf(&control);
    TDropWatcher* watcher = WatcherOf(control);
    if (handler) {
        if (watcher)
            watcher->Handler = std::move(handler);
        else
            new TDropWatcher(widget, std::move(handler));
    } else if (watcher) {
        watcher->Detach(widget);
        delete watcher;
    }
}

bool IsFileDropTarget(const TWinControl& control) { return WatcherOf(control) != nullptr; }
