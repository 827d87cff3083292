#include "NimbraApp/Views/Settings/PanelDetailCheckBox.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int indicatorSide = int(CategoryCheckBox::indicatorSide);
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

PanelDetailCheckBox::PanelDetailCheckBox(const QString& title, QWidget* parent) : QCheckBox(title, parent)
{
    setFont(AppFont::font(AppFont::TextStyle::subheadline));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect PanelDetailCheckBox::titleRect(int width) const
{
    const int left = indicatorSide + titleSpacing;
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width - left), 100000), textFlags, text());
    return {left, 0, std::max(1, width - left), bounds.height()};
}

QSize PanelDetailCheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {indicatorSide + titleSpacing + metrics.horizontalAdvance(text()), std::max(indicatorSide, metrics.height())};
}

QSize PanelDetailCheckBox::minimumSizeHint() const
{
    // Down to the longest word; the title wraps below that.
    int longest = 0;
    const QFontMetrics metrics(font());
    for (const QString& word : text().split(u' ', Qt::SkipEmptyParts))
        longest = std::max(longest, metrics.horizontalAdvance(word));
    return {indicatorSide + titleSpacing + longest, std::max(indicatorSide, metrics.height())};
}

int PanelDetailCheckBox::heightForWidth(int width) const { return std::max(indicatorSide, titleRect(width).height()); }

void PanelDetailCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int firstLine = QFontMetrics(font()).height();
    const QRectF box(0, std::max(0, (firstLine - indicatorSide) / 2), indicatorSide, indicatorSide);
    CategoryCheckBox::paintIndicator(painter, box, checkState(), true, SettingsLook::increasedContrast(this));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeSurface::withOpacity(ThemeSurface::accent(), 0.6), 1.5));
        painter.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4.5, 4.5);
    }
    painter.setPen(ThemeSurface::primaryText());
    painter.setFont(font());
    painter.drawText(titleRect(width()), textFlags, text());
}

bool PanelDetailCheckBox::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        update();
    return QCheckBox::event(event);
}
