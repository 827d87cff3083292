/*
 * Builds a callout with a symbol, a text and a button that starts a new scan through the store.
 * The wording and the button's enabled state come from DashboardBannerModel, worked out from the
 * store's scanning and cleaning states and the current language. refresh() applies them at
 * construction, when either state changes and when an event may have changed the environment.
 */
#include "NimbraApp/Views/Overview/PartialScanNote.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/DashboardBannerModel.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>

PartialScanNote::PartialScanNote(CleanerStore* store, QWidget* parent)
    : CalloutBox(ThemeSurface::accent(), 0.06, parent), store_(store)
{
    auto* content = new QWidget;
    auto* line = OverviewStyle::row(content, 12);
    line->addWidget(new SymbolView(QStringLiteral("info.circle"), ThemeSurface::accent(), AppFont::pixelSize(AppFont::TextStyle::body) + 2,
                                   content));
    note_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::primaryText(), true);
    line->addWidget(note_, 1);
    button_ = new GlassPillButton(QString(), content);
    connect(button_, &QAbstractButton::clicked, this, [this] { store_->startScan(); });
    line->addWidget(button_);
    setContent(content);
    connect(store_, &CleanerStore::isScanningChanged, this, &PartialScanNote::refresh);
    connect(store_, &CleanerStore::isCleaningChanged, this, &PartialScanNote::refresh);
    // The label and button are created without their final texts, so this first call fills them
    // in.
    refresh();
}

void PartialScanNote::refresh()
{
    const DashboardBannerModel::Note note =
        DashboardBannerModel::partialScanNote(store_->isScanning(), store_->isCleaning(), OverviewStyle::language(this));
    note_->setText(note.title);
    button_->setText(note.buttonTitle);
    button_->setEnabled(note.buttonEnabled);
    // A new title can need a different width, so the layout is told to ask for the button's size
    // again.
    button_->updateGeometry();
}

QString PartialScanNote::noteText() const { return note_->text(); }

bool PartialScanNote::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return CalloutBox::event(event);
}
