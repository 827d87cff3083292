#include "NimbraApp/Views/Design/EnvironmentRefresh.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace EnvironmentRefresh {

bool environmentMayHaveChanged(const QEvent* event)
{
    return event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::Polish;
}

void refreshFromEnvironment(QWidget* root)
{
    // A widget's refresh may replace widgets below it, so each is checked before it is told.
    QList<QPointer<QWidget>> widgets{root};
    for (QWidget* widget : root->findChildren<QWidget*>())
        widgets.append(widget);
    for (const QPointer<QWidget>& widget : widgets) {
        if (!widget)
            continue;
        QEvent event(DesignEnvironment::changeEventType());
        QCoreApplication::sendEvent(widget, &event);
    }
}

} // namespace EnvironmentRefresh
