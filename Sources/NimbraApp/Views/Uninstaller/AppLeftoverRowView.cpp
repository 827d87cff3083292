/*
 * Builds a leftover's row, paints it and turns mouse and keyboard input into requests to its
 * owner. The child widgets are made once from the item, and later calls only change their state
 * and texts. A click or key press goes through activate() to the owner's callback, and the row
 * looks different only once the owner answers with setState(). Texts are read again when the
 * design environment changes, since the language comes from there. The tick box and the reveal
 * button may be absent, so code that uses them tests for null.
 */
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"


#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/FittingLayout.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/LeftoverAccessibility.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The name, path and note of a row. It asks for a readable width rather than its whole text on
// one line, so the row keeps its badges beside it only where that width is left.
class LeftoverTextColumn : public QWidget {
public:
    using QWidget::QWidget;
    static constexpr int readableWidth = 200;

    [[nodiscard]] QSize sizeHint() const override { return {readableWidth, QWidget::sizeHint().height()}; }
};

} // namespace

// The order matters: build() creates the widgets that setState() and refreshTexts() then fill. The
// name, path, note and size labels are used without a null test, so neither may run before it.
AppLeftoverRowView::AppLeftoverRowView(AppLeftoverItem item, bool isSelected, bool isDisabled,
                                       std::function<void(bool)> onToggle, std::function<void()> onReveal, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), selected_(isSelected), disabled_(isDisabled), onToggle_(std::move(onToggle)),
      onReveal_(std::move(onReveal))
{
    LeftoverAccessibility::installFactory();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    build();
    setState(isSelected, isDisabled);
    refreshTexts();
}

// Looked up on each call instead of stored, so a changed environment is picked up by the next text
// that is made.
AppLanguage AppLeftoverRowView::language() const { return DesignEnvironment::of(this).language; }

void AppLeftoverRowView::build()
{
    using AppFont::TextStyle;
    leading_ = new QWidget(this);
    leading_->setFixedWidth(20);
    auto* leading = new QHBoxLayout(leading_);
    leading->setContentsMargins(0, 0, 0, 0);
    // The item does not change after construction, so a row has either a lock or a tick box for
    // its whole life. For a locked item check_ stays null.
    if (item_.isSharedLocked) {
        leading->addWidget(new SymbolView(QStringLiteral("lock.fill"), ThemeSurface::secondaryText(),
                                          AppFont::pixelSize(TextStyle::body), leading_),
                           0, Qt::AlignCenter);
    } else {
        check_ = new CategoryCheckBox(QString(), leading_);
        // The row takes the keyboard focus and speaks for the box.
        check_->setFocusPolicy(Qt::NoFocus);
        leading->addWidget(check_, 0, Qt::AlignCenter);
        connect(check_, &QCheckBox::clicked, this, [this] {
            // A QCheckBox has already flipped itself when clicked arrives. It is put back to what
            // the owner last set, and only then is the owner asked. With selected_ false, a click
            // ticks the box, this line unticks it, and activate() asks for true; the tick returns
            // only if the owner calls setState(true, ...).
            check_->setChecked(selected_);
            activate();
        });
    }

    auto* texts = new LeftoverTextColumn(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    name_ = new StyledLabel(TextStyle::body, QFont::Medium, ThemeSurface::primaryText(), texts);
    name_->setElideMode(Qt::ElideMiddle);
    column->addWidget(name_);
    auto* pathLine = new QHBoxLayout;
    pathLine->setSpacing(4);
    // The first case that fits wins, so a package that also needs administrator rights still gets
    // the box symbol.
    const QString symbol = item_.isExclusivePackage() ? QStringLiteral("shippingbox")
                         : item_.requiresAdmin      ? QStringLiteral("lock.shield")
                                                    : QStringLiteral("folder");
    pathSymbol_ = new SymbolView(symbol, ThemeSurface::secondaryText(), AppFont::pixelSize(TextStyle::caption), texts);
    path_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), texts);
    path_->setElideMode(Qt::ElideMiddle);
    pathLine->addWidget(pathSymbol_);
    pathLine->addWidget(path_, 1);
    column->addLayout(pathLine);
    note_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), texts);
    note_->setWrapping(true);
    column->addWidget(note_);
    // The note wraps, so the height of the column depends on its width. The flag makes the layout
    // ask for that height; the row's own policy needs it too, further down.
    QSizePolicy textPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    textPolicy.setHeightForWidth(true);
    texts->setSizePolicy(textPolicy);
    // Far below the readable width in the size hint, so the column can still shrink and shorten
    // its texts in a very narrow pane.
    texts->setMinimumWidth(60);

    // Without a callback no button is made, and reveal_ stays null. arrangeParts() counts its
    // entries by that, so this has to come before it.
    if (onReveal_) {
        reveal_ = new UninstallerIconButton(QStringLiteral("folder"), UninstallerIconButton::Style::revealOnHover, this);
        connect(reveal_, &QAbstractButton::clicked, this, &AppLeftoverRowView::reveal);
    }
    badgeBox_ = new QWidget(this);
    badges_ = new QHBoxLayout(badgeBox_);
    badges_->setContentsMargins(0, 0, 0, 0);
    badges_->setSpacing(4);
    badgeBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    size_ = new StyledLabel(TextStyle::body, QFont::Medium, ThemeSurface::primaryText(), this);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for "999.9 MB"; a longer text widens the label, which is never shortened.
    size_->setMinimumWidth(64);
    size_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    arrangeParts(texts);
    setMinimumHeight(44);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Badges depend on the item alone, so they are made once here and setState() leaves them as
    // they are.
    rebuildBadges();
}

// One line when the texts keep a readable width beside the badges; else the badges go below the
// size, so a narrow pane cuts nothing off.
void AppLeftoverRowView::arrangeParts(QWidget* texts)
{
    using Entry = FittingLayout::Entry;
    // The entries are indexes into the order of the addWidget() calls below. With a reveal button
    // the parts are 0 leading, 1 texts, 2 reveal, 3 badges and 4 size; without it the badges are 2
    // and the size is 3.
    const bool withReveal = reveal_ != nullptr;
    const int badges = withReveal ? 3 : 2;
    const int size = badges + 1;
    FittingLayout::Row line{Entry::item(0), Entry::item(1)};
    if (withReveal)
        line.push_back(Entry::item(2));
    // Copied before the size is appended, because the two arrangements part here: the wide line
    // puts the badges before the size, the narrow one leaves them for its second line.
    FittingLayout::Row wide = line;
    wide.push_back(Entry::item(badges));
    wide.push_back(Entry::item(size));
    line.push_back(Entry::item(size));
    auto* layout = new FittingLayout({{wide}, 12, 0}, {{line, {Entry::flexible(0), Entry::item(badges)}}, 12, 6}, this);
    layout->setContentsMargins(12, 9, 12, 9);
    // This order must match the indexes worked out above, or the parts change places.
    layout->addWidget(leading_);
    layout->addWidget(texts);
    if (withReveal)
        layout->addWidget(reveal_);
    layout->addWidget(badgeBox_);
    layout->addWidget(size_);
}

bool AppLeftoverRowView::showsBadgesBelow() const
{
    // An item without badges has its box hidden, so the answer is false for it however narrow the
    // row is.
    const auto* fitting = qobject_cast<const FittingLayout*>(layout());
    return fitting != nullptr && !fitting->isWide() && !badgeBox_->isHidden();
}

// The way the owner answers a request. The box is connected through clicked, which setChecked()
// does not emit, so setting the state here does not ask the owner again.
void AppLeftoverRowView::setState(bool isSelected, bool isDisabled)
{
    selected_ = isSelected;
    disabled_ = isDisabled;
    if (check_ != nullptr) {
        check_->setChecked(isSelected);
        check_->setEnabled(!isDisabled);
    }
    setCursor(canToggle() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void AppLeftoverRowView::refreshTexts()
{
    const AppLanguage language = this->language();
    name_->setFullText(oneLineText(item_.displayName));
    name_->setToolTip(item_.url.path());
    // A narrow row shortens the place between folder names and keeps why it is the app's whole.
    path_->setKeepsWholeWords(true);
    // The ending to keep must be the same text that pathText() ends with, so both use the same
    // separator and reasonText().
    path_->setKeptEnding(QStringLiteral(" · ") + reasonText());
    path_->setFullText(pathText());
    // The whole line.
    path_->setToolTip(item_.isExclusivePackage() ? pathText() : item_.url.path() + QStringLiteral(" · ") + reasonText());
    // An empty note hides its label, so that it takes no line in the column.
    const QString note = noteText();
    note_->setFullText(note);
    note_->setToolTip(note);
    note_->setVisible(!note.isEmpty());
    size_->setFullText(sizeText());
    if (check_ != nullptr)
        check_->setAccessibleName(language.text(QStringLiteral("Select "), QStringLiteral("Chọn ")) + item_.displayName);
    if (reveal_ != nullptr) {
        reveal_->setToolTip(AppRowView::revealTitle(language));
        reveal_->setAccessibleName(AppRowView::revealTitle(language));
    }
    // Both texts contain translated words, so they are set again with the visible ones.
    setAccessibleName(accessibleLabel());
    setAccessibleDescription(accessibleHint());
}

void AppLeftoverRowView::rebuildBadges()
{
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are deleted.
    while (QLayoutItem* old = badges_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    using Kind = StatusBadge::Kind;
    // A locked item shows the lock badge alone, even if it needs administrator rights or carries a
    // caution.
    if (item_.isSharedLocked) {
        badges_->addWidget(new StatusBadge(Kind::locked, std::nullopt, false, badgeBox_));
    } else {
        if (item_.requiresAdmin)
            badges_->addWidget(new StatusBadge(Kind::admin, std::nullopt, false, badgeBox_));
        if (item_.safety == SafetyLevel::caution)
            badges_->addWidget(new StatusBadge(Kind::caution, item_.note, false, badgeBox_));
    }
    // The box is hidden when empty, which showsBadgesBelow() relies on.
    badgeBox_->setVisible(badges_->count() > 0);
}

QStringList AppLeftoverRowView::badgeKinds() const
{
    QStringList kinds;
    for (int index = 0; index < badges_->count(); ++index) {
        // The cast is used without a null test because rebuildBadges() puts nothing but
        // StatusBadge widgets into this layout.
        const auto* badge = qobject_cast<StatusBadge*>(badges_->itemAt(index)->widget());
        switch (badge->kind()) {
        case StatusBadge::Kind::locked: kinds << QStringLiteral("locked"); break;
        case StatusBadge::Kind::admin: kinds << QStringLiteral("admin"); break;
        case StatusBadge::Kind::caution: kinds << QStringLiteral("caution"); break;
        default: kinds << QStringLiteral("other"); break;
        }
    }
    return kinds;
}

// Joins the place and the reason, for example "~/.config/foo · Name match".
QString AppLeftoverRowView::pathText() const
{
    // A package is named by its package manager rather than by where its record lies.
    const QString place = item_.isExclusivePackage() ? CoreMessageLocalizer::translateNote(item_.folder, language())
                                                     : displayPath(item_.url);
    return place + QStringLiteral(" · ") + reasonText();
}

QString AppLeftoverRowView::reasonText() const
{
    // A package of other applications says which: that is why it goes with this one.
    if (!item_.otherApplications.empty())
        return AppRemovalText::otherApplicationsReason(item_, language());
    // One that only starts the program that goes says so: that is why it goes by default.
    if (const QString starts = AppRemovalText::startsProgramReason(item_, language()); !starts.isEmpty())
        return starts;
    // The general label comes last, when neither of the more telling reasons above applies.
    return evidenceLabel(item_, language());
}

QString AppLeftoverRowView::noteText() const
{
    // Tested first, so that a locked package still explains why it is kept.
    if (item_.isSharedLocked)
        return lockedNote(item_, language());
    // The group of packages says it once for all of them.
    if (item_.isExclusivePackage())
        return {};
    return translatedNote(item_, language()).value_or(QString());
}

QString AppLeftoverRowView::sizeText() const { return UninstallerLook::sizeText(item_.allocatedBytes, language()); }

// Passes the wanted state and leaves selected_ alone. An owner that refuses the request therefore
// has nothing to undo.
void AppLeftoverRowView::activate()
{
    if (canToggle() && onToggle_)
        onToggle_(!selected_);
}

// Shared by the button and the context menu. The test matters because calling an empty
// std::function throws.
void AppLeftoverRowView::reveal()
{
    if (onReveal_)
        onReveal_();
}

QStringList AppLeftoverRowView::menuTitles() const
{
    return onReveal_ ? QStringList{AppRowView::revealTitle(language())} : QStringList{};
}

QColor AppLeftoverRowView::fill() const
{
    // Selection wins over hover, and a selected row keeps its fill while it is disabled. A locked
    // row has the plain fill in either case.
    if (selected_ && !item_.isSharedLocked)
        return ThemeSurface::rowSelected();
    if (hovered_ && !item_.isSharedLocked && !disabled_)
        return ThemeSurface::rowHover();
    return ThemeSurface::cardSubtleFill();
}

QColor AppLeftoverRowView::borderColour() const
{
    // Increased contrast comes before the selection tint, so there a selected row differs by its
    // fill and its tick, not by its border.
    if (UninstallerLook::increasedContrast(this))
        return ThemeSurface::borderStrong();
    return selected_ && !item_.isSharedLocked ? ThemeSurface::withOpacity(ThemeSurface::accent(), 0.35) : ThemeSurface::border();
}

qreal AppLeftoverRowView::borderWidth() const { return UninstallerLook::borderWidth(UninstallerLook::increasedContrast(this)); }

void AppLeftoverRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(10);
    // The fill goes first, so that the edge is drawn over it. Keyboard focus replaces both the
    // colour and the width of the border.
    painter.fillPath(shape.path(rect()), fill());
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), hasFocus() ? ThemeSurface::accent() : borderColour(),
                                     hasFocus() ? 1.5 : borderWidth());
}

void AppLeftoverRowView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Releasing outside the row does nothing, so a press can be cancelled by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void AppLeftoverRowView::keyPressEvent(QKeyEvent* event)
{
    // These keys are consumed even when the row cannot be toggled. The others go to QWidget, which
    // lets the parent handle them.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppLeftoverRowView::setHovered(bool hovered)
{
    // The single place where hover changes, so that the fill and the reveal button stay in step.
    hovered_ = hovered;
    if (reveal_ != nullptr)
        reveal_->setShown(hovered);
    update();
}

void AppLeftoverRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void AppLeftoverRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void AppLeftoverRowView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!onReveal_)
        return;
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    QMenu menu(this);
    connect(menu.addAction(AppRowView::revealTitle(language())), &QAction::triggered, this, &AppLeftoverRowView::reveal);
    menu.exec(event->globalPos());
}

bool AppLeftoverRowView::event(QEvent* event)
{
    // Polish arrives before the first showing, when the row has its place in the widget tree. The
    // texts from the constructor are read again then, as the environment is looked up through the
    // widget.
    if (event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::Polish) {
        refreshTexts();
        update();
    }
    return QWidget::event(event);
}
