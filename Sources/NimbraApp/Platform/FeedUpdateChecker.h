#pragma once

#include "NimbraApp/Platform/SoftwareUpdateService.h"
#include "NimbraApp/Platform/UpdateFeed.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

struct UpdateCheckResult {
    enum class Status { upToDate, updateAvailable, failed };
    Status status = Status::failed;
    std::optional<UpdateRelease> release;
    QString error;
};

// The update mechanism: reads the https feed, picks the newest release above this version, and on
// request (or automatically when that setting is on) downloads its archive, keeping it in the
// download folder only when its Ed25519 signature checks out. It never runs or installs anything.
// Its two automatic settings live in its own settings file. GUI thread only.
class FeedUpdateChecker : public SoftwareUpdateService {
    Q_OBJECT
public:
    // Delivers the body, or none with a reason. Called once, later, on the GUI thread.
    using FetchDone = std::function<void(std::optional<QByteArray> body, QString error)>;
    using Fetch = std::function<void(const QUrl& url, qint64 maximumBytes, FetchDone done)>;

    struct Options {
        QUrl feedURL;
        // None when the configured key is not a valid Ed25519 public key: nothing will verify.
        std::optional<QByteArray> publicKey;
        QString currentVersion;
        // Where the two automatic settings live; required (the checker stops the program without it).
        std::shared_ptr<QSettings> settings;
        FileURL downloadFolder;
        Fetch fetch;
    };

    static constexpr qint64 maximumFeedBytes = 1 << 20;
    static constexpr qint64 maximumArchiveBytes = qint64(1) << 30;
    static constexpr int automaticIntervalSeconds = 24 * 60 * 60;
    static constexpr int firstAutomaticCheckDelaySeconds = 60;
    static inline const QString automaticChecksKey = QStringLiteral("updates.automaticallyCheck");
    static inline const QString automaticDownloadsKey = QStringLiteral("updates.automaticallyDownload");

    explicit FeedUpdateChecker(Options options, QObject* parent = nullptr);
    ~FeedUpdateChecker() override;

    // The network over https only, settings in <config home>/Korvane/updates.ini, archives in
    // <cache home>/Korvane/updates.
    static std::unique_ptr<FeedUpdateChecker> live(const QUrl& feedURL, const QString& publicKeyBase64,
                                                   const QString& currentVersion);

    [[nodiscard]] bool canCheckForUpdates() const override { return !busy_; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    [[nodiscard]] bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool enabled) override;
    // Ignored while a check or a download runs.
    void checkForUpdates() override;
    void downloadUpdate(const UpdateRelease& release);

    [[nodiscard]] bool isAutomaticCheckScheduled() const { return timer_.isActive(); }

Q_SIGNALS:
    void checkFinished(const UpdateCheckResult& result);
    void downloadFinished(const FileURL& archive);
    void downloadFailed(const QString& message);

private:
    void setBusy(bool busy);
    void finishCheck(std::optional<QByteArray> body, const QString& error);
    void finishDownload(const UpdateRelease& release, std::optional<QByteArray> body, const QString& error);
    void scheduleAutomaticCheck(int delaySeconds);
    [[nodiscard]] FileURL archiveDestination(const UpdateRelease& release) const;

    Options options_;
    bool busy_ = false;
    QTimer timer_;
    QNetworkAccessManager* network_ = nullptr;
};
