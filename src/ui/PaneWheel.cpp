/*
 * An event filter sits on a pane's body widget and its descendants and passes their wheel events
 * to the pane's vertical scroll bar; the bar lies outside the body, so what it is sent does not
 * come back through the filter.
 */
#include "ui/PaneWheel.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class TPaneWheelFilter : public QObject {
public:
    explicit TPaneWheelFilter(QScrollArea* pane) : QObject(pane), FPane(pane) {}

    // Recurses through the whole subtree; children that are not widgets are skipped along with
    // whatever they hold.
    void Watch(QObject* o)
    {
        if (!o->isWidgetType())
            return;
        o->installEventFilter(this);
        for (QObject* child : o->children())
            Watch(child);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            Watch(static_cast<QChildEvent*>(event)->child());
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        // The pane's own scroll bar is handed the turn of the wheel.
        QScrollBar* bar = FPane->verticalScrollBar();
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The copy keeps the position relative to the widget first hit.
        QWheelEvent copy(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                         wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
        QCoreApplication::sendEvent(bar, &copy);
        // True ends delivery here, so the widget under the pointer never sees the turn.
        return true;
    }

private:
    QScrollArea* FPane;
};

} // namespace

void ScrollPaneOnWheel(QScrollArea* pane)
{
    auto* filter = new TPaneWheelFilter(pane);
    if (QWidget* body = pane->widget())
        filter->Watch(body);
}
