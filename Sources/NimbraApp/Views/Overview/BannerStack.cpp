#include "NimbraApp/Views/Overview/BannerStack.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/PointerHold.h"
#include "NimbraApp/Views/Overview/DashboardBannerModel.h"
#include "NimbraApp/Views/Overview/LowDiskAlertBanner.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/PartialScanNote.h"
#include "NimbraApp/Views/Overview/SettingsNotSavedNote.h"

#include <QVBoxLayout>

BannerStack::BannerStack(CleanerStore* store, std::function<void()> onReview, QWidget* parent,
                         SettingsFileNotices* settingsNotices)
    : QWidget(parent), store_(store), lowDisk_(new LowDiskAlertBanner(store, std::move(onReview), this)),
      partialScan_(new PartialScanNote(store, this)), settingsNotSaved_(new SettingsNotSavedNote(settingsNotices, this))
{
    auto* layout = OverviewStyle::column(this, 8);
    layout->setContentsMargins(22, 22, 22, 0);
    layout->addWidget(lowDisk_);
    layout->addWidget(partialScan_);
    layout->addWidget(settingsNotSaved_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    for (auto signal : {&CleanerStore::volumeChanged, &CleanerStore::lowDiskThresholdGBChanged, &CleanerStore::hasScannedChanged,
                        &CleanerStore::isScanningChanged, &CleanerStore::scanProgressChanged})
        connect(store_, signal, this, &BannerStack::refresh);
    connect(settingsNotSaved_, &SettingsNotSavedNote::appliesChanged, this, &BannerStack::refresh);
    refresh();
}

void BannerStack::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OverviewStyle::refreshFromEnvironment(this);
}

void BannerStack::refresh()
{
    // A banner appearing or going would push the page, and the control the pointer rests on with it.
    if (PointerHold* hold = PointerHold::activeIn(this)) {
        connect(hold, &PointerHold::released, this, &BannerStack::refresh,
                Qt::ConnectionType(Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    const ScanProgress& progress = store_->scanProgress();
    const bool partial =
        DashboardBannerModel::partialScan(store_->hasScanned(), store_->isScanning(), progress.completedSteps, progress.totalSteps);
    const DashboardBannerModel::Visibility shown =
        DashboardBannerModel::visibility(store_->isLowOnDisk(), partial, settingsNotSaved_->applies());
    lowDisk_->setConditionHolds(shown.lowDisk);
    partialScan_->setVisible(shown.partialScan);
    settingsNotSaved_->setVisible(shown.settingsNotSaved);
    // A stack without a parent yet must not show itself as a window of its own; it shows with
    // the window that takes it in (and looks again when it is placed).
    if (!shown.any())
        hide();
    else if (parentWidget() != nullptr)
        show();
}

bool BannerStack::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        refresh();
    return QWidget::event(event);
}
