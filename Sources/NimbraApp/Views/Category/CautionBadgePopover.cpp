/*
 * Builds the explanation panel once, in its constructor: a heading with a warning symbol, an
 * optional boxed note and a body text. The wording comes from CautionGuidanceText, and the note is
 * filtered against the very title and body shown around it. There is no way to change the texts
 * later, so another item or language needs a new popover. The accessors read back from the labels
 * what is displayed.
 */
#include "NimbraApp/Views/Category/CautionBadgePopover.h"

#include "NimbraApp/Views/Category/CautionGuidanceText.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/RoundedBox.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

CautionBadgePopover::CautionBadgePopover(std::optional<QString> detail, bool isPermanent, AppLanguage language,
                                         QWidget* parent)
    : QWidget(parent)
{
    using AppFont::TextStyle;
    setFixedWidth(fixedWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::cautionText(),
                                      AppFont::pixelSize(TextStyle::headline) + 2, this));
    title_ = new StyledLabel(TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), this);
    title_->setFullText(CautionGuidanceText::popoverTitle(language));
    heading->addWidget(title_, 1);
    column->addLayout(heading);

    noteBox_ = new RoundedBox(8, QMargins(8, 8, 8, 8), 0, this);
    noteBox_->setColours(ThemeSurface::cautionSoft(), ThemeSurface::cautionBorder(), 1);
    note_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::primaryText(), noteBox_);
    note_->setWrapping(true);
    noteBox_->column()->addWidget(note_);
    // The title and body say why the item waits for review; the note adds only what they do not.
    const QString shown = CautionGuidanceText::displayedNote(
        detail, language, {CautionGuidanceText::popoverTitle(language), CautionGuidanceText::popoverBody(isPermanent, language)});
    note_->setFullText(shown);
    // Hiding the box, not just its label, takes the tinted background and border away too, and the
    // column leaves no gap for a hidden widget. The explicit call also settles what noteText
    // reports.
    noteBox_->setVisible(!shown.isEmpty());
    column->addWidget(noteBox_);

    body_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), this);
    body_->setWrapping(true);
    body_->setFullText(CautionGuidanceText::popoverBody(isPermanent, language));
    column->addWidget(body_);
}

// The parent serves twice: its design environment supplies the language, and it owns the new
// popover through Qt's parent link.
QWidget* CautionBadgePopover::forBadge(const std::optional<QString>& detail, bool isPermanent, QWidget* parent)
{
    return new CautionBadgePopover(detail, isPermanent, DesignEnvironment::of(parent).language, parent);
}

// The width is fixed first because the wrapped labels' height depends on it; the layout's total
// includes the 14-pixel margins.
QSize CautionBadgePopover::sizeHint() const { return {fixedWidth, layout()->totalHeightForWidth(fixedWidth)}; }

QString CautionBadgePopover::titleText() const { return title_->fullText(); }

std::optional<QString> CautionBadgePopover::noteText() const
{
    // isHidden reflects the setVisible call in the constructor, so the answer is right even before
    // the popover is on screen. isVisible would be false until then.
    if (noteBox_->isHidden())
        return std::nullopt;
    return note_->fullText();
}

QString CautionBadgePopover::bodyText() const { return body_->fullText(); }

void CautionBadgePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeSurface::cardFill());
    painter.setPen(ThemeSurface::border());
    // A one-pixel outline drawn with drawRect extends one pixel past the rectangle's width and
    // height. At width 284 the reduced rectangle puts the right edge on column 283, the last one
    // inside the widget; without it that edge would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
