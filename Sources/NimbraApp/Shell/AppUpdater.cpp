/*
 * Puts one object between the program and its update service, keeping copies of the service's
 * three flags for the views. live() reads the build's configuration, decides availability and
 * passes a factory; the constructor calls that factory only when updates are available. Afterwards
 * setters write to the service and read the result back, while the service's own changes arrive
 * through refreshCanCheck(). Both paths end in store(), which signals only real changes.
 */
#include "NimbraApp/Shell/AppUpdater.h"

#include "NimbraApp/BuildInfo.h"
#include "NimbraApp/Platform/FeedUpdateChecker.h"
#include "NimbraStatusKit/Link/MenuBarHelperLauncher.h"

#include <QUrl>

namespace {

// Null, empty and blank values all come out as nullopt.
std::optional<QString> configured(const char* value)
{
    const QString text = QString::fromUtf8(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

AppUpdater::AppUpdater(Availability availability, QString currentVersion, const SoftwareUpdateServiceFactory& makeService,
                       QObject* parent)
    : QObject(parent), availability_(availability), currentVersion_(std::move(currentVersion))
{
    if (availability_ != Availability::available || !makeService)
        return;
    service_ = makeService([] { MenuBarHelperLauncher::terminateHelper(); });
    if (!service_)
        return;
    // The first values are copied directly, without signals, since nobody can be connected to this
    // object yet.
    canCheckForUpdates_ = service_->canCheckForUpdates();
    automaticallyChecks_ = service_->automaticallyChecksForUpdates();
    automaticallyDownloads_ = service_->automaticallyDownloadsUpdates();
    // Queued, and the value read again, so that a burst of changes settles on the latest state.
    connect(service_.get(), &SoftwareUpdateService::canCheckForUpdatesChanged, this, &AppUpdater::refreshCanCheck,
            Qt::QueuedConnection);
}

AppUpdater::~AppUpdater() = default;

std::unique_ptr<AppUpdater> AppUpdater::live()
{
    const QString feed = QString::fromUtf8(BuildInfo::updateFeedURL).trimmed();
    const QString key = QString::fromUtf8(BuildInfo::updatePublicKey).trimmed();
    const QString version = appVersionDisplay(configured(BuildInfo::shortVersion), configured(BuildInfo::buildNumber));
    // The checker gets the bare short version, such as 1.4.2, not the display text 1.4.2 (57).
    // Without one it gets an empty string.
    const auto shortVersion = configured(BuildInfo::shortVersion).value_or(QString());
    return std::make_unique<AppUpdater>(detectAvailability(feed, key), version,
                                        // The feed checker never installs, so it never relaunches the program.
                                        [feed, key, shortVersion](std::function<void()>) -> std::unique_ptr<SoftwareUpdateService> {
                                            return FeedUpdateChecker::live(QUrl(feed), key, shortVersion);
                                        });
}

AppUpdater::Availability AppUpdater::detectAvailability(const QString& feedURL, const QString& publicKey)
{
    const QString feed = feedURL.trimmed();
    if (feed.isEmpty() || publicKey.trimmed().isEmpty())
        return Availability::unconfigured;
    // Strict parsing makes a malformed address invalid, where Qt's default mode would try to
    // repair it.
    return UpdateFeed::isHttpsWithHost(QUrl(feed, QUrl::StrictMode)) ? Availability::available
                                                                     : Availability::unconfigured;
}

QString AppUpdater::appVersionDisplay(const std::optional<QString>& shortVersion, const std::optional<QString>& build)
{
    const QString version = shortVersion.value_or(QString()).trimmed();
    const QString number = build.value_or(QString()).trimmed();
    // The short version decides alone: with none set, a build of 57 still gives "Dev" and the
    // number is dropped.
    if (version.isEmpty())
        return QStringLiteral("Dev");
    if (!number.isEmpty() && number != version)
        return version + QStringLiteral(" (") + number + u')';
    return version;
}

void AppUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (availability_ != Availability::available || !service_)
        return;
    service_->setAutomaticallyChecksForUpdates(enabled);
    // Read back rather than assumed: if the service keeps its old value, the field stays and no
    // signal goes out.
    store(automaticallyChecks_, service_->automaticallyChecksForUpdates(), &AppUpdater::automaticallyChecksForUpdatesChanged);
}

void AppUpdater::setAutomaticallyDownloadsUpdates(bool enabled)
{
    if (availability_ != Availability::available || !service_)
        return;
    service_->setAutomaticallyDownloadsUpdates(enabled);
    store(automaticallyDownloads_, service_->automaticallyDownloadsUpdates(), &AppUpdater::automaticallyDownloadsUpdatesChanged);
}

void AppUpdater::checkForUpdates()
{
    if (availability_ == Availability::available && canCheckForUpdates_ && service_)
        service_->checkForUpdates();
}

void AppUpdater::store(bool& field, bool value, void (AppUpdater::*signal)(bool))
{
    if (field == value)
        return;
    // Assigned before the signal, so a slot that calls the getter sees the new value.
    field = value;
    Q_EMIT(this->*signal)(value);
}

void AppUpdater::refreshCanCheck()
{
    // If the flag goes from true to false and back before the queued calls run, both read true,
    // equal to the field, and nothing is signalled.
    if (service_)
        store(canCheckForUpdates_, service_->canCheckForUpdates(), &AppUpdater::canCheckForUpdatesChanged);
}
