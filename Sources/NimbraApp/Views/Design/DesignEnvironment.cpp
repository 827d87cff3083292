#include "NimbraApp/Views/Design/DesignEnvironment.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

DesignEnvironment* attachedTo(const QWidget* widget)
{
    return widget->findChild<DesignEnvironment*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

DesignEnvironment::DesignEnvironment(QWidget* root) : QObject(root), root_(root) {}

DesignEnvironment* DesignEnvironment::install(QWidget* root)
{
    if (DesignEnvironment* existing = attachedTo(root))
        return existing;
    return new DesignEnvironment(root);
}

const DesignContext& DesignEnvironment::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (const DesignEnvironment* environment = attachedTo(w))
            return environment->context_;
    static const DesignContext defaults;
    return defaults;
}

QEvent::Type DesignEnvironment::changeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void DesignEnvironment::setContext(DesignContext context)
{
    context_ = std::move(context);
    broadcast();
}

void DesignEnvironment::setAccessibility(const AccessibilitySettings& settings)
{
    if (settings == context_.accessibility)
        return;
    context_.accessibility = settings;
    broadcast();
}

void DesignEnvironment::setLanguage(AppLanguage language)
{
    if (language == context_.language)
        return;
    context_.language = language;
    broadcast();
}

void DesignEnvironment::broadcast()
{
    if (root_) {
        // A widget may replace widgets below it when it hears of the change, so each is checked
        // before it is told.
        QList<QPointer<QWidget>> widgets{root_.data()};
        for (QWidget* widget : root_->findChildren<QWidget*>())
            widgets.append(widget);
        for (const QPointer<QWidget>& widget : widgets) {
            if (!widget)
                continue;
            QEvent event(changeEventType());
            QCoreApplication::sendEvent(widget, &event);
        }
        if (root_)
            root_->update();
    }
    Q_EMIT changed();
}
