#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"

CleanupUninstallConfirmSummary::CleanupUninstallConfirmSummary(CleanupSheetMode mode, QWidget* parent)
    : QWidget(parent), mode_(std::move(mode))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
}
