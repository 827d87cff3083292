/*
 * Shows the uninstaller's tabs as buttons on one capsule and reports presses without switching
 * tabs itself. A click emits tabPressed, and the owner answers with setState, which refreshes
 * titles, badges, checked flags and positions together. The buttons are placed by hand from their
 * size hints, so their content must be set before layoutButtons runs. The bar then paints the
 * capsule and the active plate beneath its child buttons.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerTabBarView.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int capsulePadding = 4;
constexpr int tabSpacing = 4;
constexpr int tabBadgeSpacing = 6;

// The enumerator's value is the index into buttons_, so the values must start at 0 and run without
// gaps.
size_t tabIndexOf(UninstallerTab tab) { return size_t(tab); }

} // namespace

// One tab: its title and, when there is one, its count badge, at its ideal size. The bar draws
// the white plate behind the active tab.
class UninstallerTabButton : public QAbstractButton {
public:
    explicit UninstallerTabButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFont(AppFont::font(AppFont::TextStyle::subheadline, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        FocusRing::clickOnReturn(this);
    }

    void setBadge(std::optional<int> badge)
    {
        // A badge changes the ideal width. The bar has no layout object, so the button moves only
        // when the bar next runs layoutButtons.
        badge_ = badge;
        updateGeometry();
        update();
    }
    [[nodiscard]] const std::optional<int>& badge() const { return badge_; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        qreal width = metrics.horizontalAdvance(text());
        qreal height = metrics.height();
        if (badge_) {
            const QSize badge = badgeSize();
            width += tabBadgeSpacing + badge.width();
            height = std::max<qreal>(height, badge.height());
        }
        // The 28 is 14 on either side, matching the 14 at which paintEvent starts the text. A
        // title 60.3 wide with a badge 18 wide gives 60.3 + 6 + 18 = 84.3, rounded up to 85, and
        // 113 in all.
        return {qCeil(width) + 28, qCeil(height) + 12};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = isChecked();
        const QFontMetricsF metrics(font());
        const qreal textWidth = metrics.horizontalAdvance(text());
        painter.setFont(font());
        painter.setPen(active ? ThemeSurface::primaryText() : ThemeSurface::secondaryText());
        // One extra unit of width keeps rounding from clipping the end of the title.
        painter.drawText(QRectF(14, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(ThemeSurface::accent(), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(SurfaceShape::capsule().insideStrokePath(rect(), 1.5));
        }
        if (!badge_)
            return;
        const CapsuleLabel::Look look = UninstallerLook::countBadge(active);
        const QSize size = badgeSize();
        // Uses the same text width, gap and badge size as sizeHint. If one of them changed in only
        // one place, the badge would lose its right margin or run out of the button.
        const QRectF box(14 + textWidth + tabBadgeSpacing, (height() - size.height()) / 2.0, size.width(), size.height());
        painter.fillPath(SurfaceShape::capsule().path(box), look.fill);
        painter.setFont(look.font);
        painter.setPen(look.text);
        painter.drawText(box, Qt::AlignCenter, QString::number(*badge_));
    }

private:
    [[nodiscard]] QSize badgeSize() const
    {
        // Either look serves for measuring, since countBadge varies only the colours.
        const CapsuleLabel::Look look = UninstallerLook::countBadge(false);
        const QFontMetricsF metrics(look.font);
        // The shown callers check badge_ first, so the 0 is only a fallback for an absent badge.
        return {qCeil(metrics.horizontalAdvance(QString::number(badge_.value_or(0)))) + 2 * look.horizontalPadding,
                qCeil(metrics.height()) + 2 * look.verticalPadding};
    }

    std::optional<int> badge_;
};

UninstallerTabBarView::UninstallerTabBarView(QWidget* parent) : QWidget(parent)
{
    for (const UninstallerTab tab : UninstallerTabs::allCases) {
        auto* button = new UninstallerTabButton(this);
        button->setObjectName(QStringLiteral("uninstaller-tab-") + rawValue(tab));
        // The lambda holds its own copy of `tab`, so each button reports the tab it was made for
        // after the loop has moved on.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { Q_EMIT tabPressed(tab); });
        buttons_[tabIndexOf(tab)] = button;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the buttons titles and positions before the owner's first call. The argument is state_
    // itself, so the assignment inside setState changes nothing.
    setState(state_, AppLanguage::english);
}

QAbstractButton* UninstallerTabBarView::button(UninstallerTab tab) const { return buttons_[tabIndexOf(tab)]; }

std::optional<int> UninstallerTabBarView::badgeCount(UninstallerTab tab, const State& state)
{
    // Zero is treated differently by tab. No installed applications means no badge, while the
    // other two show a 0 once their scan or load is done, which tells an empty result from one not
    // yet known.
    switch (tab) {
    case UninstallerTab::installed:
        return state.installedApps > 0 ? std::optional<int>(state.installedApps) : std::nullopt;
    case UninstallerTab::orphaned:
        return state.hasScannedOrphaned ? std::optional<int>(state.orphanedGroups) : std::nullopt;
    case UninstallerTab::commandLine:
        return state.cliToolsLoaded ? std::optional<int>(state.cliToolRecords) : std::nullopt;
    }
    // Reached only if `tab` holds a value outside the enumerators handled above.
    return std::nullopt;
}

void UninstallerTabBarView::setState(const State& state, AppLanguage language)
{
    state_ = state;
    for (const UninstallerTab tab : UninstallerTabs::allCases) {
        UninstallerTabButton* button = buttons_[tabIndexOf(tab)];
        const std::optional<int> badge = badgeCount(tab, state);
        button->setText(title(tab, language));
        button->setBadge(badge);
        button->setChecked(tab == state.activeTab);
        // The name carries the count a sighted user reads from the badge.
        button->setAccessibleName(badge ? title(tab, language) + QStringLiteral(", ") + QString::number(*badge)
                                        : title(tab, language));
    }
    // Texts and badges are final by now, so the size hints are current. The parent hears of the
    // new ideal size, and the buttons are placed at once because a changed title need not cause a
    // resize event.
    updateGeometry();
    layoutButtons();
    update();
}

QSize UninstallerTabBarView::sizeHint() const
{
    // Padding at both ends plus a gap between neighbours. Three buttons 100, 90 and 80 wide give 8
    // + 4 * 2 + 270 = 286, and with the tallest at 30 the height is 38.
    int width = 2 * capsulePadding + tabSpacing * (int(buttons_.size()) - 1);
    int height = 0;
    for (const auto* button : buttons_) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    return {width, height + 2 * capsulePadding};
}

// Follows the ideal size and not the widget's own, so the capsule stays at the top left and does
// not stretch if the bar is given more room.
QRect UninstallerTabBarView::capsuleRect() const { return QRect(QPoint(0, 0), sizeHint()); }

void UninstallerTabBarView::layoutButtons()
{
    int x = capsulePadding;
    for (auto* button : buttons_) {
        const QSize size = button->sizeHint();
        // Every button gets the height of the tallest: a capsule of 38 less 8 leaves 30. A tab
        // without a badge is therefore as high as one with a badge, and the plate keeps its height
        // when the active tab changes.
        button->setGeometry(x, capsulePadding, size.width(), capsuleRect().height() - 2 * capsulePadding);
        x += size.width() + tabSpacing;
    }
}

void UninstallerTabBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void UninstallerTabBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool increased = UninstallerLook::increasedContrast(this);
    const SurfaceShape capsule = SurfaceShape::capsule();
    const QRectF outer = capsuleRect();
    painter.fillPath(capsule.path(outer), ThemeSurface::cardSubtleFill());
    SurfacePainter::strokeInsideEdge(painter, capsule, outer, UninstallerLook::borderColor(increased),
                                     UninstallerLook::borderWidth(increased));
    // The plate takes the active button's current geometry, so it is right only after
    // layoutButtons has placed the buttons. A parent paints before its children, which leaves the
    // title and badge on top of the plate.
    const QRectF plate = buttons_[tabIndexOf(state_.activeTab)]->geometry();
    // The shadow goes first so that the white fill covers its inner part. The alpha is int(15.3) =
    // 15 of 255.
    SurfacePainter::paintShadow(painter, capsule, plate, QColor(15, 23, 42, int(0.06 * 255)), 4, QPointF(0, 1));
    painter.fillPath(capsule.path(plate), Qt::white);
    SurfacePainter::strokeInsideEdge(painter, capsule, plate, UninstallerLook::borderColor(increased),
                                     UninstallerLook::borderWidth(increased));
}

bool UninstallerTabBarView::event(QEvent* event)
{
    // Contrast affects only the colours and stroke widths read in paintEvent, so the buttons need
    // no new layout.
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
