#pragma once

#include "NimbraApp/Platform/SoftwareUpdateService.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The program's only contact with its update mechanism. Whether updates are available is decided
// once, at construction; the mechanism exists only when they are, and until then (or for good)
// every flag reads false and the setters and the check do nothing. GUI thread only.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    // unbundled is kept for the settings texts; a build here has no bundle, so nothing yields it.
    enum class Availability { available, unbundled, unconfigured };

    AppUpdater(Availability availability, QString currentVersion, const SoftwareUpdateServiceFactory& makeService = {},
               QObject* parent = nullptr);
    ~AppUpdater() override;

    // From this build's configuration; the mechanism is the signed feed checker.
    static std::unique_ptr<AppUpdater> live();

    // available only when both values are set after trimming and the feed is an https URL with a host.
    static Availability detectAvailability(const QString& feedURL, const QString& publicKey);
    // "1.4.2 (57)", "1.4.2" when the build is empty or the same, "Dev" without a short version.
    static QString appVersionDisplay(const std::optional<QString>& shortVersion, const std::optional<QString>& build);

    [[nodiscard]] Availability availability() const { return availability_; }
    [[nodiscard]] const QString& currentVersion() const { return currentVersion_; }
    [[nodiscard]] bool canCheckForUpdates() const { return canCheckForUpdates_; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const { return automaticallyChecks_; }
    [[nodiscard]] bool automaticallyDownloadsUpdates() const { return automaticallyDownloads_; }
    // The mechanism, for views that show its results; null unless updates are available.
    [[nodiscard]] SoftwareUpdateService* service() const { return service_.get(); }

    // Each writes to the mechanism and then shows what the mechanism holds.
    void setAutomaticallyChecksForUpdates(bool enabled);
    void setAutomaticallyDownloadsUpdates(bool enabled);
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void automaticallyDownloadsUpdatesChanged(bool value);

private:
    void store(bool& field, bool value, void (AppUpdater::*signal)(bool));
    void refreshCanCheck();

    Availability availability_;
    QString currentVersion_;
    bool canCheckForUpdates_ = false;
    bool automaticallyChecks_ = false;
    bool automaticallyDownloads_ = false;
    std::unique_ptr<SoftwareUpdateService> service_;
};
