#include "NimbraApp/Views/Design/CardSurface.h"

#include <QVBoxLayout>

CardSurface::CardSurface(bool fillsHeight, QWidget* parent)
    : GlassPanel(true, parent), layout_(new QVBoxLayout(this)), fillsHeight_(fillsHeight)
{
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
    if (fillsHeight)
        layout_->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, fillsHeight ? QSizePolicy::Expanding : QSizePolicy::Maximum);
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
}
