#include "NimbraApp/Analytics/AnalyticsTracker.h"

#include "NimbraApp/BuildInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Only a stored Bool counts (text "true"/"false" once the INI file is reloaded); anything else
// leaves the choice at its default.
std::optional<bool> storedBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString && (value.toString() == u"true" || value.toString() == u"false"))
        return value.toString() == u"true";
    return std::nullopt;
}

qint64 unixSecondsAtLeastOne(const QDateTime& time)
{
    return std::max<qint64>(1, time.toSecsSinceEpoch());
}

} // namespace

AnalyticsTracker::AnalyticsTracker(AnalyticsConfiguration configuration, std::shared_ptr<QSettings> defaults,
                                   QString appVersion, bool defaultEnabled, Transport transport, Clock now,
                                   QUrl collectionAddress, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), defaults_(std::move(defaults)),
      appVersion_(std::move(appVersion)), transport_(std::move(transport)), now_(std::move(now)),
      collectionAddress_(std::move(collectionAddress))
{
    if (!now_)
        now_ = [] { return QDateTime::currentDateTimeUtc(); };
    if (!transport_)
        transport_ = [this](const Request& request) { sendOverNetwork(request); };
    const QDateTime start = now_();
    lastEventAt_ = start;
    sessionID_ = QString::number(unixSecondsAtLeastOne(start));
    isEnabled_ = storedBool(defaults_->value(enabledKey)).value_or(defaultEnabled);
    clientID_ = loadOrCreateClientID(*defaults_, start);
}

AnalyticsTracker::~AnalyticsTracker() = default;

std::unique_ptr<AnalyticsTracker> AnalyticsTracker::live(std::shared_ptr<QSettings> defaults)
{
    const QString version = QString::fromUtf8(BuildInfo::shortVersion).trimmed();
    return std::make_unique<AnalyticsTracker>(AnalyticsConfiguration::live(), std::move(defaults),
                                              version.isEmpty() ? QStringLiteral("dev") : version, true);
}

void AnalyticsTracker::setIsEnabled(bool enabled)
{
    if (enabled == isEnabled_)
        return;
    isEnabled_ = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void AnalyticsTracker::setEnabled(bool enabled)
{
    if (enabled == isEnabled_)
        return;
    setIsEnabled(enabled);
    defaults_->setValue(enabledKey, enabled);
}

QString AnalyticsTracker::loadOrCreateClientID(QSettings& defaults, const QDateTime& now)
{
    const QVariant stored = defaults.value(clientIDKey);
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    const quint64 random = quint64(QRandomGenerator::system()->bounded(quint32(4294967295u))) + 1;
    const QString created = QString::number(random) + u'.' + QString::number(unixSecondsAtLeastOne(now));
    defaults.setValue(clientIDKey, created);
    return created;
}

void AnalyticsTracker::track(const QString& name, const AnalyticsParams& params)
{
    if (!isEnabled_)
        return;
    if (const auto request = buildRequest(name, params))
        transport_(*request);
}

std::optional<AnalyticsTracker::Request> AnalyticsTracker::buildRequest(const QString& name, const AnalyticsParams& params,
                                                                         const std::optional<QString>& appVersion)
{
    if (!canSend())
        return std::nullopt;
    QUrl url = collectionAddress_;
    url.setPath(collectPath);
    QUrlQuery query;
    // Pre-encoded so that "&", "=" and "+" inside a value cannot change the query.
    query.addQueryItem(QStringLiteral("measurement_id"), QString::fromLatin1(QUrl::toPercentEncoding(*configuration_.measurementID)));
    query.addQueryItem(QStringLiteral("api_secret"), QString::fromLatin1(QUrl::toPercentEncoding(*configuration_.apiSecret)));
    url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;

    const QDateTime now = now_();
    const qint64 engagement = std::clamp(lastEventAt_.msecsTo(now), minimumEngagementMs, maximumEngagementMs);
    lastEventAt_ = now;

    QJsonObject eventParams{
        {QStringLiteral("session_id"), sessionID_},
        {QStringLiteral("engagement_time_msec"), engagement},
        {QStringLiteral("app_surface"), QStringLiteral("linux_app")},
        {QStringLiteral("app_version"), appVersion.value_or(appVersion_)},
    };
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        eventParams.insert(it.key(), it.value().jsonValue());
    const QJsonObject event{{QStringLiteral("name"), name}, {QStringLiteral("params"), eventParams}};
    const QJsonObject body{{QStringLiteral("client_id"), clientID_}, {QStringLiteral("events"), QJsonArray{event}}};

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(requestTimeoutMs);
    return Request{request, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

void AnalyticsTracker::sendOverNetwork(const Request& request)
{
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkReply* reply = network_->post(request.request, request.body);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
