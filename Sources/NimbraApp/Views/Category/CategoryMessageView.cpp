/*
 * Builds a centred message card once and then refills it for each new message. The constructor
 * creates every part except the button, whose class depends on the content and which setContent
 * creates or replaces. Parts that a message does not need are hidden rather than removed, so the
 * layout closes up around them. Clicks on whichever button is current come out through the view's
 * own signal, so listeners need not follow replacements.
 */
#include "NimbraApp/Views/Category/CategoryMessageView.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Two concentric tinted circles with the category's symbol.
class Emblem : public QWidget {
public:
    // The fixed size matches the coordinates in paintEvent, which are written for a 64 by 64
    // square.
    explicit Emblem(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }
    void set(const QString& symbol, const QColor& colour)
    {
        symbol_ = symbol;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeSurface::withOpacity(colour_, 0.10));
        painter.drawEllipse(QRectF(0, 0, 64, 64));
        painter.setBrush(ThemeSurface::withOpacity(colour_, 0.16));
        // Centred by equal margins: 64 - 2 * 9 = 46 for the inner circle, and 64 - 2 * 21 = 22 for
        // the symbol.
        painter.drawEllipse(QRectF(9, 9, 46, 46));
        SymbolCatalog::paint(painter, QRectF(21, 21, 22, 22), symbol_, colour_);
    }

private:
    QString symbol_;
    QColor colour_;
};

} // namespace

CategoryMessageView::CategoryMessageView(QWidget* parent) : GlassPanel(true, parent)
{
    using AppFont::TextStyle;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 22, 22, 22);
    outer->setSpacing(12);
    // This stretch and its twin at the end share the spare height equally, which centres the parts
    // vertically.
    outer->addStretch(1);
    // The emblem and the plain symbol both sit in the layout, and setContent shows exactly one of
    // them.
    emblem_ = new Emblem(this);
    outer->addWidget(emblem_, 0, Qt::AlignHCenter);
    symbol_ = new SymbolView(QString(), ThemeSurface::secondaryText(), 40, this);
    outer->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = new StyledLabel(TextStyle::title3, QFont::DemiBold, ThemeSurface::primaryText(), this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWrapping(true);
    outer->addWidget(title_);
    description_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText(), this);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWrapping(true);
    outer->addWidget(description_);
    buttonHolder_ = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttonHolder_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(buttonHolder_, 0, Qt::AlignHCenter);
    warnings_ = new WarningsDisclosure({}, this);
    outer->addWidget(warnings_);
    outer->addStretch(1);
}

void CategoryMessageView::setContent(const Content& content)
{
    // Compared before content_ is overwritten, since it needs the previous style. The null test
    // forces a button on the first call, even when the style equals the default.
    const bool buttonStyleChanged = button_ == nullptr || content.primaryButton != content_.primaryButton;
    content_ = content;
    emblem_->setVisible(content.emblemColour.has_value());
    symbol_->setVisible(!content.emblemColour.has_value());
    // The member is declared as a plain QWidget because Emblem is local to this file; the
    // constructor always stores an Emblem there, so the cast holds.
    if (content.emblemColour)
        static_cast<Emblem*>(emblem_)->set(content.symbol, *content.emblemColour);
    else
        symbol_->setSymbol(content.symbol, ThemeSurface::secondaryText());
    title_->setFullText(content.title);
    description_->setFullText(content.description);
    if (buttonStyleChanged) {
        // On the first call this deletes null, which does nothing. Later it also takes the old
        // button out of the row and drops its connection, so the new button must be added and
        // connected again.
        delete button_;
        if (content.primaryButton)
            button_ = new PrimaryGlassButton(QString(), false, buttonHolder_);
        else
            button_ = new GlassPillButton(QString(), buttonHolder_);
        buttonHolder_->layout()->addWidget(button_);
        connect(button_, &QAbstractButton::clicked, this, &CategoryMessageView::buttonClicked);
    }
    // Applied on every call, because a button kept from the last message still has that message's
    // text, symbol and enabled state.
    button_->setText(content.buttonTitle);
    button_->setSymbol(content.buttonSymbol);
    button_->setEnabled(content.buttonEnabled);
    button_->updateGeometry();
    // An empty title hides the holder, not the button, so the button exists from the first
    // setContent on even when none is shown.
    buttonHolder_->setVisible(!content.buttonTitle.isEmpty());
    warnings_->setWarnings(content.warnings);
}
