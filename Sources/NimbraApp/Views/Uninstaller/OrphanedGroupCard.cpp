/*
 * Draws one group of leftover items as a card with a check box, a header that expands it and a row
 * for each item. The card does not decide its own state: clicks go out through the optional
 * callbacks in the actions, and the result comes back through setState, which updates the check
 * box, the rows and the expansion together. The widgets are built once from the group given to the
 * constructor, and later calls only change their state and texts.
 */
#include "NimbraApp/Views/Uninstaller/OrphanedGroupCard.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

OrphanedGroupCard::OrphanedGroupCard(OrphanedAppGroup group, Actions actions, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), actions_(std::move(actions))
{
    // The widgets must exist first, because refreshTexts writes into them without checking for
    // null.
    build();
    refreshTexts();
}

AppLanguage OrphanedGroupCard::language() const { return DesignEnvironment::of(this).language; }

void OrphanedGroupCard::build()
{
    using AppFont::TextStyle;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    check_ = new CategoryCheckBox(QString(), this);
    // Qt has already flipped the box when clicked arrives, so it is set back to the last known
    // selection and the wanted value is passed on. With 2 of 3 items selected, a click sends true
    // while the box stays clear until setState brings all three. The clicked signal is not sent by
    // setChecked, so this does not call itself.
    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        check_->setChecked(allSelected(group_, selected_));
        if (actions_.onToggleGroup)
            actions_.onToggleGroup(on);
    });
    header->addWidget(check_);

    auto* label = new QWidget;
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    name_ = new StyledLabel(TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), label);
    name_->setElideMode(Qt::ElideRight);
    id_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), label);
    // Eliding in the middle keeps both the start and the end of a long identifier readable.
    id_->setElideMode(Qt::ElideMiddle);
    names->addWidget(name_);
    names->addWidget(id_);
    line->addLayout(names, 1);
    summary_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText(), label);
    line->addWidget(summary_);
    chevron_ = new SymbolView(QStringLiteral("chevron.down"), ThemeSurface::secondaryText(), AppFont::pixelSize(TextStyle::caption), label);
    line->addWidget(chevron_);
    // The names, summary and chevron are the content of one button that takes all the width beside
    // the check box, so that whole area toggles the expansion.
    expand_ = new PlainButton(this);
    expand_->setContent(label);
    connect(expand_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onToggleExpand)
            actions_.onToggleExpand();
    });
    header->addWidget(expand_, 1);
    column->addLayout(header);

    items_ = new QWidget(this);
    auto* rows = new QVBoxLayout(items_);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(8);
    for (const AppLeftoverItem& item : group_.items) {
        // Each callback holds its own copy of the item. Being a direct child of items_ is what
        // lets rows() find the row later.
        rows->addWidget(new AppLeftoverRowView(
            item, false, false,
            [this, item](bool on) {
                if (actions_.onToggleItem)
                    actions_.onToggleItem(item, on);
            },
            [this, item] {
                if (actions_.onReveal)
                    actions_.onReveal(item);
            },
            items_));
    }
    column->addWidget(items_);
    // The fixed vertical policy holds the card to its size hint, so spare height in the parent
    // layout does not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OrphanedGroupCard::setState(const QSet<QUuid>& selectedIDs, bool isDisabled, bool isExpanded)
{
    // Kept for the check box's click handler, which restores the box from this set.
    selected_ = selectedIDs;
    disabled_ = isDisabled;
    expanded_ = isExpanded;
    check_->setChecked(allSelected(group_, selectedIDs));
    // Disabling covers the check box and the rows; the expand button stays usable, so the items
    // can still be looked at.
    check_->setEnabled(!isDisabled);
    for (AppLeftoverRowView* row : rows())
        row->setState(selectedIDs.contains(row->item().id), isDisabled);
    // A hidden widget takes no room in the layout, so collapsing also shrinks the card.
    items_->setVisible(isExpanded);
    refreshTexts();
}

bool OrphanedGroupCard::allSelected(const OrphanedAppGroup& group, const QSet<QUuid>& selectedIDs)
{
    // std::all_of is true for an empty range, which would show a group without items as fully
    // selected.
    if (group.items.empty())
        return false;
    return std::all_of(group.items.begin(), group.items.end(),
                       [&](const AppLeftoverItem& item) { return selectedIDs.contains(item.id); });
}

QString OrphanedGroupCard::summary(const OrphanedAppGroup& group, AppLanguage language)
{
    const auto count = qsizetype(group.items.size());
    // English has a singular and a plural, as in "1 item" and "3 items"; Vietnamese uses one word
    // for both.
    const QString word = language.text(count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"), QStringLiteral(" mục"));
    return QString::number(count) + word + QStringLiteral(" · ") + UninstallerLook::sizeText(group.totalBytes(), language);
}

QString OrphanedGroupCard::summaryText() const { return summary_->fullText(); }

QString OrphanedGroupCard::chevronSymbol() const { return chevron_->symbol(); }

std::vector<AppLeftoverRowView*> OrphanedGroupCard::rows() const
{
    // The rows are looked up among the children of items_ on each call, so there is no second list
    // to keep in step.
    const QList<AppLeftoverRowView*> found = items_->findChildren<AppLeftoverRowView*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

void OrphanedGroupCard::refreshTexts()
{
    const AppLanguage language = this->language();
    // The label gets a one-line form of the name, while the tooltip keeps the name as it was
    // given.
    name_->setFullText(oneLineText(group_.displayName));
    name_->setToolTip(group_.displayName);
    id_->setFullText(group_.id);
    id_->setToolTip(group_.id);
    summary_->setFullText(summary(group_, language));
    chevron_->setSymbol(expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), ThemeSurface::secondaryText());
    check_->setAccessibleName(language.text(QStringLiteral("Select all in "), QStringLiteral("Chọn tất cả trong ")) + group_.displayName);
    // The spoken name repeats the summary, so the size and count are heard along with the group's
    // name.
    expand_->setAccessibleName(group_.displayName + QStringLiteral(", ") + summary(group_, language));
    // Expanded or collapsed is what the button's value would say; Qt widgets speak it as part of
    // the description.
    expand_->setAccessibleDescription(expanded_ ? language.text(QStringLiteral("Expanded"), QStringLiteral("Đang mở"))
                                                : language.text(QStringLiteral("Collapsed"), QStringLiteral("Thu gọn")));
}

void OrphanedGroupCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(18);
    painter.fillPath(shape.path(rect()), Qt::white);
    const bool increased = UninstallerLook::increasedContrast(this);
    // The border is stroked inside the shape because painting beyond the widget's rectangle would
    // be clipped.
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), UninstallerLook::borderColor(increased),
                                     UninstallerLook::borderWidth(increased));
}

bool OrphanedGroupCard::event(QEvent* event)
{
    // Polish arrives before the card is first shown, so the texts written in the constructor are
    // renewed with the language in force by then. Later changes come as the environment's own
    // event.
    if (event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::Polish)
        refreshTexts();
    return QWidget::event(event);
}
