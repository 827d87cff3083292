#pragma once

#include "NimbraApp/Shell/AppUpdater.h"

// An update mechanism whose answers the test sets: it may refuse the automatic-check setting, and
// its can-check flag can be flipped with the change signal.
class FakeUpdateService : public SoftwareUpdateService {
public:
    bool canCheck = true;
    bool checks = false;
    bool downloads = true;
    bool refuseChecks = false;
    int checkRequests = 0;

    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { checks = refuseChecks ? checks : enabled; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { downloads = enabled; }
    void checkForUpdates() override { ++checkRequests; }

    void flipCanCheck(bool value)
    {
        canCheck = value;
        Q_EMIT canCheckForUpdatesChanged();
    }
};
