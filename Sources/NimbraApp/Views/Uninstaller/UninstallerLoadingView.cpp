/*
 * Stacks a spinner over a wrapping label and keeps the text available to both the eye and
 * accessibility.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerLoadingView.h"

#include "NimbraApp/Views/Design/ActivitySpinner.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QVBoxLayout>

UninstallerLoadingView::UninstallerLoadingView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 16);
    column->setSpacing(8);
    // This stretch and the equal one after the label share the spare height, which keeps the pair
    // centred vertically.
    column->addStretch(1);
    spinner_ = new ActivitySpinner(20, this);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    label_ = new StyledLabel(AppFont::TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText(), this);
    label_->setWrapping(true);
    label_->setAlignment(Qt::AlignHCenter);
    column->addWidget(label_);
    column->addStretch(1);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The label may wrap, so the view's height has to follow from its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void UninstallerLoadingView::setText(const QString& text)
{
    label_->setFullText(text);
    // The view itself carries the text as its name, so it must be set along with the label.
    setAccessibleName(text);
}

QString UninstallerLoadingView::text() const { return label_->fullText(); }
