/*
 * Builds a caution callout with a lock symbol, a title, a detail text and a button that calls the
 * store's openPrivacySettings host function. The constructor creates the labels and the button
 * without their texts and ends with refresh(), which fills them from DashboardBannerModel in the
 * current language. event() runs refresh() again when the design environment may have changed, so
 * the texts follow it without new widgets.
 */
#include "NimbraApp/Views/Overview/FullDiskAccessBanner.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/DashboardBannerModel.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FullDiskAccessBanner::FullDiskAccessBanner(CleanerStore* store, QWidget* parent)
    : CalloutBox(ThemeSurface::caution(), 0.08, parent), store_(store)
{
    auto* content = new QWidget;
    auto* line = OverviewStyle::row(content, 12);
    line->addWidget(new SymbolView(QStringLiteral("lock.shield"), ThemeSurface::caution(),
                                   AppFont::pixelSize(AppFont::TextStyle::title3) + 2, content));
    message_ = new QWidget(content);
    auto* texts = OverviewStyle::column(message_, 2);
    title_ = OverviewStyle::label(message_, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    detail_ = OverviewStyle::label(message_, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::secondaryText(), true);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    line->addWidget(message_, 1);
    button_ = new GlassPillButton(QString(), content);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Does nothing when the store is already destroyed or its host supplies no such function.
        if (store_ && store_->host().openPrivacySettings)
            store_->host().openPrivacySettings();
    });
    line->addWidget(button_);
    setContent(content);
    refresh();
}

void FullDiskAccessBanner::refresh()
{
    const DashboardBannerModel::Note note = DashboardBannerModel::fullDiskAccess(OverviewStyle::language(this));
    title_->setText(note.title);
    detail_->setText(note.detail);
    // The container gets title and detail joined by a space, so assistive tools can read both as
    // one name.
    message_->setAccessibleName(note.title + QLatin1Char(' ') + note.detail);
    button_->setText(note.buttonTitle);
    // A new title changes the button's ideal width, so the row has to ask for its size again.
    button_->updateGeometry();
}

QString FullDiskAccessBanner::titleText() const { return title_->text(); }

bool FullDiskAccessBanner::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return CalloutBox::event(event);
}
