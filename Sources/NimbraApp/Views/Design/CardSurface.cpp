#include "NimbraApp/Views/Design/CardSurface.h"

#include <QVBoxLayout>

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
