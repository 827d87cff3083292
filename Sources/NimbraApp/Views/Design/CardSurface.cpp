#include "NimbraApp/Views/Design/CardSurface.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

CardSurface::CardSurface(bool fillsHeight, QWidget* parent)
    : GlassPanel(true, parent), layout_(new QVBoxLayout(this)), fillsHeight_(fillsHeight)
{
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
    layout_->addStretch(fillsHeight ? 1 : 0);
    setSizePolicy(QSizePolicy::Expanding, fillsHeight ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

void CardSurface::setFillsHeight(bool fillsHeight)
{
    if (fillsHeight == fillsHeight_)
        return;
    fillsHeight_ = fillsHeight;
    applyStretch();
    setSizePolicy(QSizePolicy::Expanding, fillsHeight ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

void CardSurface::setContentStretches(bool stretches)
{
    contentStretches_ = stretches;
    applyStretch();
}

void CardSurface::applyStretch()
{
    const int trailing = layout_->count() - 1;
    layout_->setStretch(trailing, fillsHeight_ && !contentStretches_ ? 1 : 0);
    if (content_ != nullptr)
        layout_->setStretch(0, fillsHeight_ && contentStretches_ ? 1 : 0);
}

void CardSurface::setContent(QWidget* content)
{
    if (content_ != nullptr) {
        layout_->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    if (content != nullptr)
        layout_->insertWidget(0, content);
    applyStretch();
}

// Content that wraps (a long note) is taller at the card's width than its plain hint says; a card
// that is as tall as its content follows that height, or its own maximum would cut lines off.
QSize CardSurface::sizeHint() const
{
    QSize hint = GlassPanel::sizeHint();
    if (!fillsHeight_ && width() > 0 && hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    return hint;
}

void CardSurface::resizeEvent(QResizeEvent* event)
{
    GlassPanel::resizeEvent(event);
    if (!fillsHeight_ && event->size().width() != event->oldSize().width() && hasHeightForWidth())
        updateGeometry();
}
