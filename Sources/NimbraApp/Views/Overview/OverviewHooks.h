#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Overview/OverviewDashboardModel.h"
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

// What the overview screen asks of the main window. Every callback is called on the GUI thread.
struct OverviewActions {
    // Opens a category's screen, focused on the candidate when one is given.
    std::function<void(CleanupCategoryKind, std::optional<QUuid>)> onOpen;
    // The window's review-all action: the cleanup sheet for every category.
    std::function<void()> onReview;
    std::function<void()> onOpenSettings;
};

// What the overview reads beyond the store, each optional.
struct OverviewSources {
    // The volume that holds the home folder. Unset: the overview reads it once, when it is made,
    // from the mount table (VolumeIdentityProbe) for the store's home folder.
    std::optional<VolumeIdentity> volumeIdentity;
    // Builds the hardware-health card for these options; the card belongs to the caller's type but
    // is owned by the overview (re-made when the options change). Unset: the card's place stays
    // empty.
    std::function<QWidget*(const OverviewDashboardModel::HealthCardOptions&, std::function<void()> onOpenApps)> makeHardwareHealthCard;
};
