#include "NimbraApp/Views/Design/ContentBox.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"

#include <QVBoxLayout>

ContentBox::ContentBox(int padding, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
}

void ContentBox::setContent(QWidget* content)
{
    if (content_ != nullptr) {
        layout_->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    if (content != nullptr)
        layout_->addWidget(content);
}

bool ContentBox::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
