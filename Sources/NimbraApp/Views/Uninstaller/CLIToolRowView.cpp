/*
 * Draws one package as a single checkable button and reports a press through a callback.
 * setValues() copies the record, the selected flag and the callback into the row and fills the
 * labels, while the fill and border are worked out from the stored state at each paint. The row
 * does not select itself: the owner decides and calls setValues() again to show the change. As a
 * row can be handed another package, setValues() overwrites whatever depends on the old one.
 */
#include "NimbraApp/Views/Uninstaller/CLIToolRowView.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

CLIToolRowView::CLIToolRowView(QWidget* parent) : QAbstractButton(parent)
{
    using AppFont::TextStyle;
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    auto* symbolFrame = new QWidget(this);
    // The fixed frame keeps the texts starting at the same x, 8 + 18 + 8 = 34, whichever symbol it
    // holds.
    symbolFrame->setFixedWidth(18);
    auto* symbolRow = new QHBoxLayout(symbolFrame);
    symbolRow->setContentsMargins(0, 0, 0, 0);
    symbol_ = new SymbolView(QStringLiteral("terminal"), ThemeSurface::tertiaryText(), AppFont::pixelSize(TextStyle::caption),
                             symbolFrame);
    symbolRow->addWidget(symbol_, 0, Qt::AlignCenter);
    row->addWidget(symbolFrame);

    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    name_ = new StyledLabel(TextStyle::subheadline, QFont::Medium, ThemeSurface::primaryText(), texts);
    // Cut in the middle, so both the start and the end of a long name stay readable.
    name_->setElideMode(Qt::ElideMiddle);
    managerTag_ = new CapsuleLabel(UninstallerLook::tag(), texts);
    linkedTag_ = new CapsuleLabel(UninstallerLook::tag(), texts);
    line->addWidget(name_, 0);
    line->addWidget(managerTag_);
    line->addWidget(linkedTag_);
    line->addStretch(1);
    column->addLayout(line);
    version_ = new StyledLabel(TextStyle::caption2, QFont::Normal, ThemeSurface::secondaryText(), texts);
    version_->setElideMode(Qt::ElideRight);
    column->addWidget(version_);
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An explicit minimum replaces the one the labels would ask for, so a narrow list shortens the
    // texts instead of widening the row.
    texts->setMinimumWidth(40);
    row->addWidget(texts, 1);
    row->addSpacing(4);
    size_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), this);
    row->addWidget(size_);
    // Mouse events pass through the children to the button, so a press on a label counts as a
    // press on the row. The loop sees only the children made so far; one added later needs the
    // same attribute.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click flips a checkable button's state, so it is set back to what the owner last gave.
        // It comes before onSelect_, so it cannot undo a state the callback brings.
        setChecked(selected_);
        if (onSelect_)
            onSelect_();
    });
}

void CLIToolRowView::setValues(const CLIToolRecord& record, bool isSelected, std::function<void()> onSelect,
                               AppLanguage language)
{
    // Stored before the labels are filled, as symbolName() below reads record_.
    record_ = record;
    selected_ = isSelected;
    onSelect_ = std::move(onSelect);
    setChecked(isSelected);
    symbol_->setSymbol(symbolName(), ThemeSurface::tertiaryText());
    name_->setFullText(record.name);
    name_->setToolTip(record.name);
    managerTag_->setText(displayName(record.manager));
    linkedTag_->setText(linkedText(language));
    // Hidden, not removed, so the row can show the tag again for its next package.
    linkedTag_->setVisible(record.isLinked);
    version_->setFullText(record.version);
    size_->setFullText(UninstallerLook::sizeText(record.allocatedBytes, language));
    setAccessibleName(accessibilityText(record, language));
    update();
}

QString CLIToolRowView::linkedText(AppLanguage language)
{
    return language.text(QStringLiteral("linked"), QStringLiteral("liên kết"));
}

QString CLIToolRowView::accessibilityText(const CLIToolRecord& record, AppLanguage language)
{
    // The optional parts bring their own leading comma, so none is left hanging: an unlocked,
    // linked package ends in its size and ", linked".
    QString text = record.name + QStringLiteral(", ") + displayName(record.manager)
        + language.text(QStringLiteral(", version "), QStringLiteral(", phiên bản ")) + record.version + QStringLiteral(", ")
        + UninstallerLook::sizeText(record.allocatedBytes, language);
    if (record.lockReason)
        text += QStringLiteral(", ") + language.text(QStringLiteral("locked"), QStringLiteral("đã khóa")) + QStringLiteral(", ")
            + CoreMessageLocalizer::translateNote(*record.lockReason, language);
    if (record.isLinked)
        text += QStringLiteral(", ") + linkedText(language);
    return text;
}

QString CLIToolRowView::symbolName() const
{
    return record_.lockReason ? QStringLiteral("lock.fill") : QStringLiteral("terminal");
}

QStringList CLIToolRowView::tagTexts() const
{
    QStringList texts{managerTag_->text()};
    // Asks the record, not the tag's visibility, which is also false while the window is hidden.
    if (record_.isLinked)
        texts << linkedTag_->text();
    return texts;
}

QColor CLIToolRowView::fill() const
{
    // Selection wins over hover, so a selected row keeps its fill under the pointer.
    if (selected_)
        return ThemeSurface::rowSelected();
    if (hovered_)
        return ThemeSurface::rowHover();
    return DesignEnvironment::of(this).accessibility.reduceTransparency ? ThemeSurface::cardFill() : QColor(Qt::transparent);
}

QColor CLIToolRowView::borderColour() const
{
    // Transparent has an alpha of 0, which paintEvent() takes as no stroke at all.
    if (!selected_)
        return Qt::transparent;
    return UninstallerLook::increasedContrast(this) ? ThemeSurface::borderStrong()
                                                    : ThemeSurface::withOpacity(ThemeSurface::accent(), 0.35);
}

// The 1.0 of an unselected row goes unused: its border is transparent, and a focused row takes its
// width from paintEvent().
qreal CLIToolRowView::borderWidth() const { return selected_ && UninstallerLook::increasedContrast(this) ? 1.5 : 1.0; }

// Raises only the height: a layout hint of 38 becomes 44, one of 50 stays 50.
QSize CLIToolRowView::sizeHint() const { return layout()->sizeHint().expandedTo({0, 44}); }

QSize CLIToolRowView::minimumSizeHint() const { return layout()->minimumSize().expandedTo({0, 44}); }

void CLIToolRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(10);
    painter.fillPath(shape.path(rect()), fill());
    // Keyboard focus takes over the border, so an unselected row shows it too.
    const QColor border = hasFocus() ? ThemeSurface::accent() : borderColour();
    if (border.alpha() > 0)
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), border, hasFocus() ? 1.5 : borderWidth());
}

void CLIToolRowView::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // fill() reads this flag at paint time, so a change needs a repaint to show.
    hovered_ = true;
    update();
}

void CLIToolRowView::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

bool CLIToolRowView::event(QEvent* event)
{
    // A repaint is enough for the colours, which are looked up while painting. The texts stay as
    // they are until setValues() brings another language.
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}
