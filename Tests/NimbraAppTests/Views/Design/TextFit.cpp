#include "NimbraAppTests/Views/Design/TextFit.h"

#include "NimbraApp/Views/Design/CapsuleLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>

#include <optional>

namespace TextFit {
namespace {

// Text extents are rounded to whole pixels on both sides of the comparison.
constexpr int tolerance = 1;

QString nameOf(const QWidget& widget)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char('#') + widget.objectName();
    return name;
}

bool isRichText(const QLabel& label)
{
    return label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

QRect textRoom(const QLabel& label)
{
    const int margin = label.margin();
    QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label.indent() > 0)
        room.setWidth(room.width() - label.indent());
    return room;
}

QSize textExtent(const QLabel& label, int roomWidth)
{
    if (isRichText(label)) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label.font());
        document.setHtml(label.text());
        if (label.wordWrap())
            document.setTextWidth(roomWidth);
        return {int(std::ceil(label.wordWrap() ? document.idealWidth() : document.size().width())),
                int(std::ceil(document.size().height()))};
    }
    const QFontMetrics metrics(label.font());
    const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    const int width = label.wordWrap() ? roomWidth : 1 << 20;
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, label.text()).size();
}

std::optional<QString> labelCut(const QLabel& label)
{
    const QRect room = textRoom(label);
    const QSize need = textExtent(label, room.width());
    if (need.width() > room.width() + tolerance)
        return QStringLiteral("needs %1 px of width, has %2").arg(need.width()).arg(room.width());
    if (need.height() > room.height() + tolerance)
        return QStringLiteral("needs %1 px of height, has %2").arg(need.height()).arg(room.height());
    return std::nullopt;
}

// Pills and buttons draw their text on one line and are exactly as wide as text and padding.
std::optional<QString> paintedCut(const QWidget& widget)
{
    const QSize need = widget.sizeHint();
    if (widget.width() + tolerance < need.width())
        return QStringLiteral("is %1 px wide, its text needs %2").arg(widget.width()).arg(need.width());
    if (widget.height() + tolerance < need.height())
        return QStringLiteral("is %1 px high, its text needs %2").arg(widget.height()).arg(need.height());
    return std::nullopt;
}

const QAbstractScrollArea* scrollAreaOfViewport(const QWidget& widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget ? area : nullptr;
}

bool canScrollTo(const QAbstractScrollArea& area, const QRect& rect, const QRect& viewport)
{
    const bool vertical = rect.top() < viewport.top() || rect.bottom() > viewport.bottom();
    const bool horizontal = rect.left() < viewport.left() || rect.right() > viewport.right();
    return (!vertical || area.verticalScrollBar()->isVisible()) && (!horizontal || area.horizontalScrollBar()->isVisible());
}

std::optional<QString> clipCut(const QWidget& widget, const QWidget& root)
{
    QRect rect = widget.rect();
    const QWidget* child = &widget;
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr && child != &root;
         child = parent, parent = parent->parentWidget()) {
        rect.translate(child->pos());
        if (parent->rect().contains(rect))
            continue;
        const QAbstractScrollArea* area = scrollAreaOfViewport(*parent);
        if (area == nullptr || !canScrollTo(*area, rect, parent->rect()))
            return QStringLiteral("lies partly outside %1").arg(nameOf(*parent));
        rect = rect.intersected(parent->rect());
        if (rect.isEmpty())
            return std::nullopt; // scrolled out of view entirely
    }
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> check(const QWidget& widget, const QWidget& root)
{
    std::optional<QString> reason;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
        if (text.isEmpty())
            return std::nullopt;
        reason = labelCut(*label);
    } else if (const auto* capsule = qobject_cast<const CapsuleLabel*>(&widget)) {
        text = capsule->text();
        if (text.isEmpty())
            return std::nullopt;
        reason = paintedCut(widget);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
        if (text.isEmpty())
            return std::nullopt;
        reason = paintedCut(widget);
    } else {
        return std::nullopt;
    }
    if (!reason)
        reason = clipCut(widget, root);
    if (!reason)
        return std::nullopt;
    return std::pair{text, *reason};
}

} // namespace

std::vector<Cut> cutTexts(const QWidget& root)
{
    std::vector<Cut> cuts;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        if (const auto found = check(*widget, root))
            cuts.push_back({nameOf(*widget), found->first, found->second});
    }
    return cuts;
}

std::string describe(const std::vector<Cut>& cuts)
{
    QStringList lines;
    for (const Cut& cut : cuts)
        lines << QStringLiteral("%1 \"%2\" %3").arg(cut.widget, cut.text, cut.reason);
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace TextFit
