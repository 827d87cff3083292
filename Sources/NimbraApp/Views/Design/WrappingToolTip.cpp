/*
 * Replaces a widget's plain tooltip with a rich-text one by filtering its tooltip events.
 */
#include "NimbraApp/Views/Design/WrappingToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace {

class WrappingToolTipFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), WrappingToolTip::wrapped(widget->toolTip()), widget);
        // Consuming the event keeps the widget from handling it too and showing the plain text.
        return true;
    }
};

} // namespace

QString WrappingToolTip::wrapped(const QString& plain)
{
    if (plain.isEmpty())
        return plain;
    // Escaping makes "<" or "&" appear literally instead of being read as markup.
    return QStringLiteral("<p>") + plain.toHtmlEscaped() + QStringLiteral("</p>");
}

// The widget is the filter's parent, so the filter is deleted with it.
void WrappingToolTip::install(QWidget* widget) { widget->installEventFilter(new WrappingToolTipFilter(widget)); }
