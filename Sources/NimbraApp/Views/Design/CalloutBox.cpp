#include "NimbraApp/Views/Design/CalloutBox.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QPainter>
#include <QVBoxLayout>

CalloutBox::CalloutBox(const QColor& tint, double fillOpacity, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), tint_(tint), fillOpacity_(fillOpacity)
{
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void CalloutBox::setContent(QWidget* content)
{
    if (content_ != nullptr) {
        layout_->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    if (content != nullptr)
        layout_->addWidget(content);
}

void CalloutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SurfacePainter::paintCallout(painter, rect(), tint_, fillOpacity_, DesignEnvironment::of(this).accessibility.increaseContrast);
}

bool CalloutBox::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
