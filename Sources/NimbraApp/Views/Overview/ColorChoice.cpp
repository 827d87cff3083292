#include "NimbraApp/Views/Overview/ColorChoice.h"

QColor ColorChoice::resolve(const std::function<QColor(SurfaceToken)>& tokenColor,
                            const std::function<QColor(CleanupCategoryKind)>& categoryColor) const
{
    QColor color;
    switch (source) {
    case Source::clear:
        return QColor(Qt::transparent);
    case Source::token:
        color = tokenColor(token);
        break;
    case Source::category:
        color = categoryColor(category);
        break;
    case Source::white:
        color = QColor(Qt::white);
        break;
    }
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}
