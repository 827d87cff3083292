#pragma once

#include "NimbraApp/Analytics/AnalyticsConfiguration.h"
#include "NimbraApp/Analytics/AnalyticsParamValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QSettings>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Anonymous usage events, one JSON POST each, sent in the background and never retried. Lives on
// the GUI thread and is used only there; sends do not block and their results are ignored.
class AnalyticsTracker : public QObject {
    Q_OBJECT
public:
    struct Request {
        QNetworkRequest request;
        QByteArray body;
    };
    // Sends one request; nothing is reported back.
    using Transport = std::function<void(const Request&)>;
    using Clock = std::function<QDateTime()>;

    static inline const QString enabledKey = QStringLiteral("nimbra.analyticsEnabled");
    static inline const QString clientIDKey = QStringLiteral("nimbra.analyticsClientID");
    static inline const QUrl defaultCollectionAddress = QUrl(QStringLiteral("https://www.google-analytics.com"));
    static inline const QString collectPath = QStringLiteral("/mp/collect");
    static constexpr int requestTimeoutMs = 8000;
    static constexpr qint64 minimumEngagementMs = 100;
    static constexpr qint64 maximumEngagementMs = 30 * 60 * 1000;

    // Reads the clock once: the session id, the first engagement interval and a client id created
    // now all use that instant. A missing or empty client id is created and saved at once. Empty
    // transport or clock: the network and the system clock.
    AnalyticsTracker(AnalyticsConfiguration configuration, std::shared_ptr<QSettings> defaults, QString appVersion,
                     bool defaultEnabled, Transport transport = {}, Clock now = {},
                     QUrl collectionAddress = defaultCollectionAddress, QObject* parent = nullptr);
    ~AnalyticsTracker() override;

    // The build's configuration and version, enabled unless the user switched it off.
    static std::unique_ptr<AnalyticsTracker> live(std::shared_ptr<QSettings> defaults);

    [[nodiscard]] bool isEnabled() const { return isEnabled_; }
    // False when the build has no measurement id or secret: then nothing is ever sent, whatever the switch.
    [[nodiscard]] bool canSend() const { return configuration_.measurementID && configuration_.apiSecret; }
    // A plain write: notifies on change, saves nothing.
    void setIsEnabled(bool enabled);
    // The settings switch: saves the choice when it changes, does nothing otherwise.
    void setEnabled(bool enabled);

    [[nodiscard]] const QString& clientID() const { return clientID_; }
    [[nodiscard]] const QString& sessionID() const { return sessionID_; }
    [[nodiscard]] const QDateTime& lastEventAt() const { return lastEventAt_; }

    // Never fails: while disabled, or without configuration, the event is dropped.
    void track(const QString& name, const AnalyticsParams& params = {});
    // None without configuration. Moves the engagement clock even when serialisation fails later.
    std::optional<Request> buildRequest(const QString& name, const AnalyticsParams& params,
                                        const std::optional<QString>& appVersion = std::nullopt);

Q_SIGNALS:
    void isEnabledChanged(bool enabled);

private:
    static QString loadOrCreateClientID(QSettings& defaults, const QDateTime& now);
    void sendOverNetwork(const Request& request);

    bool isEnabled_ = true;
    AnalyticsConfiguration configuration_;
    QString clientID_;
    QString sessionID_;
    std::shared_ptr<QSettings> defaults_;
    QString appVersion_;
    Transport transport_;
    Clock now_;
    QUrl collectionAddress_;
    QDateTime lastEventAt_;
    QNetworkAccessManager* network_ = nullptr;
};
