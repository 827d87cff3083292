/*
 * Shows the current sort order on a capsule button and opens a menu of the orders below it.
 * setModel() is the one way in: it replaces the title, the titles used for sizing and the whole
 * menu. Choosing an order only emits orderChosen(); the title and check mark change when
 * setModel() is called with the new state.
 */
#include "NimbraApp/Views/Category/SortMenuButton.h"
#include "NimbraApp/Views/Design/FocusRing.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int sortHorizontalPadding = 11;
constexpr int sortVerticalPadding = 5;
constexpr int iconSpacing = 5;
constexpr int buttonMinimumHeight = 30;

int menuIconSide() { return AppFont::pixelSize(AppFont::TextStyle::caption) + 3; }

} // namespace

SortMenuButton::SortMenuButton(QWidget* parent) : QAbstractButton(parent), menu_(new QMenu(this))
{
    setFont(AppFont::font(AppFont::TextStyle::subheadline, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    new FocusRing(this, FocusRing::capsule);
    // The menu opens two pixels below the button's bottom left corner. exec() runs its own event
    // loop, so this handler returns only after the menu closes.
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->exec(mapToGlobal(QPoint(0, height() + 2))); });
}

void SortMenuButton::setModel(const CategoryToolbarModel& model)
{
    setText(model.sortButtonTitle);
    titles_ = model.sortButtonTitles;
    setAccessibleName(model.sortAccessibleName);
    rebuildMenu(model);
    updateGeometry();
    update();
}

void SortMenuButton::rebuildMenu(const CategoryToolbarModel& model)
{
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // repeated calls do not pile up handlers.
    menu_->clear();
    const QIcon check(QPixmap::fromImage(SymbolCatalog::image(QStringLiteral("checkmark"), 16, ThemeSurface::primaryText())));
    for (const auto& item : model.sortItems) {
        QAction* action = menu_->addAction(item.checked ? check : QIcon(), item.title);
        // Order and checked state are captured by value because the handler runs long after the
        // model reference has gone. Picking the order already in force emits nothing.
        connect(action, &QAction::triggered, this, [this, order = item.order, checked = item.checked] {
            if (!checked)
                Q_EMIT orderChosen(order);
        });
    }
}

int SortMenuButton::contentWidth(const QString& title) const
{
    return menuIconSide() + iconSpacing + QFontMetrics(font()).horizontalAdvance(title);
}

// Width covers the current title and the widest of the stored ones. Height is at least 30: a font
// height of 18 gives 28 and is raised, while 22 gives 32.
QSize SortMenuButton::sizeHint() const
{
    int content = contentWidth(text());
    for (const QString& title : titles_)
        content = std::max(content, contentWidth(title));
    const QFontMetrics metrics(font());
    return {content + 2 * sortHorizontalPadding, std::max(buttonMinimumHeight, metrics.height() + 2 * sortVerticalPadding)};
}

void SortMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(rect()), Qt::white);
    const bool strong = DesignEnvironment::of(this).accessibility.increaseContrast;
    SurfacePainter::strokeInsideEdge(painter, capsule, rect(), strong ? ThemeSurface::borderStrong() : ThemeSurface::border(), 1);
    const int side = menuIconSide();
    // Centres a shorter title in the width kept for the longest: content of 70 in a 112 px button
    // starts at 21. If the button is too narrow, the left padding of 11 still holds.
    const int left = std::max(sortHorizontalPadding, (width() - contentWidth(text())) / 2);
    SymbolCatalog::paint(painter, QRectF(left, (height() - side) / 2.0, side, side), QStringLiteral("arrow.up.arrow.down"),
                         ThemeSurface::primaryText());
    painter.setPen(ThemeSurface::primaryText());
    painter.setFont(font());
    // The rectangle runs past the right edge, so the widget's bounds, not the rectangle, limit the
    // title.
    painter.drawText(QRect(left + side + iconSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
