#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"

#include <QWidget>

// The confirm step's summary of an uninstall, batch uninstall, orphaned-leftover removal or
// package removal. A category cleanup has its own summary, so for the cleanup mode this block is
// empty and takes no space. The blocks of the other modes come with the uninstaller's store state;
// until then the block is empty in every mode. GUI thread only.
class CleanupUninstallConfirmSummary : public QWidget {
    Q_OBJECT
public:
    explicit CleanupUninstallConfirmSummary(CleanupSheetMode mode, QWidget* parent = nullptr);

    [[nodiscard]] const CleanupSheetMode& mode() const { return mode_; }

private:
    CleanupSheetMode mode_;
};
