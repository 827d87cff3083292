/*
 * Fetches the update feed, picks a release newer than the running version and stores its archive
 * once length and signature agree. Each check or download sets busy_, calls the fetch function and
 * ends in a finish method, which clears busy_ before it emits a result, so one transfer runs at a
 * time. A single-shot timer drives automatic checks and is armed again after each one. Both
 * automatic settings are read from the settings file whenever they are needed, with no copy held
 * here.
 */
#include "NimbraApp/Platform/FeedUpdateChecker.h"

#include "NimbraApp/Platform/UpdateSignature.h"
#include "NimbraApp/ViewModels/PreferenceValues.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Limits the time without any bytes arriving, not the whole transfer, so a large archive may take
// longer.
constexpr int transferTimeoutMs = 30000;

// Over https only, following redirects only to https, and stopping once the body grows too large.
void fetchOverNetwork(QNetworkAccessManager* network, const QUrl& url, qint64 maximumBytes, FeedUpdateChecker::FetchDone done)
{
    if (!UpdateFeed::isHttpsWithHost(url)) {
        done(std::nullopt, QStringLiteral("Updates are fetched over https only."));
        return;
    }
    QNetworkRequest request(url);
    // The URL is https by now, so this policy refuses a redirect that drops to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = network->get(request);
    // Stops an oversized transfer early instead of buffering it to the end. The abort makes the
    // reply finish with an error, so done is still called from the handler below. A body of
    // exactly maximumBytes passes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maximumBytes](qint64 received, qint64) {
        if (received > maximumBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, maximumBytes, done = std::move(done)] {
        // The reply is still emitting its signal here, so it may only be deleted once control is
        // back in the event loop.
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError)
            done(std::nullopt, reply->errorString());
        else if (body.size() > maximumBytes)
            done(std::nullopt, QStringLiteral("The download is larger than allowed."));
        else
            done(body, QString());
    });
}

// Decides whether a name from a feed URL may become a file name: "app.tar.gz" passes, while an
// empty name, "..", a hidden file or anything holding a slash or a null character does not.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

FeedUpdateChecker::FeedUpdateChecker(Options options, QObject* parent)
    : SoftwareUpdateService(parent), options_(std::move(options))
{
    // Must come before the first read of a setting, because the getters dereference this pointer
    // unchecked.
    if (!options_.settings)
        qFatal("FeedUpdateChecker: the options hold no settings file");
    timer_.setSingleShot(true);
    // Arms the next check even when this one was skipped because a transfer was running. The day
    // is counted from the timer firing, not from the end of the check.
    connect(&timer_, &QTimer::timeout, this, [this] {
        checkForUpdates();
        scheduleAutomaticCheck(automaticIntervalSeconds);
    });
    if (automaticallyChecksForUpdates())
        scheduleAutomaticCheck(firstAutomaticCheckDelaySeconds);
}

FeedUpdateChecker::~FeedUpdateChecker() = default;

std::unique_ptr<FeedUpdateChecker> FeedUpdateChecker::live(const QUrl& feedURL, const QString& publicKeyBase64,
                                                           const QString& currentVersion)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    auto checker = std::make_unique<FeedUpdateChecker>(Options{
        feedURL,
        UpdateSignature::publicKey(publicKeyBase64),
        currentVersion,
        SettingsFile::open(QDir(config).filePath(QStringLiteral("Korvane/updates.ini"))),
        FileURL::fromPath(QDir(cache).filePath(QStringLiteral("Korvane/updates"))),
        {},
    });
    // The manager needs the checker as its parent, so fetch can only be filled in after
    // construction. The constructor may already have started the timer, but that fires from the
    // event loop, long after fetch is set.
    QNetworkAccessManager* network = new QNetworkAccessManager(checker.get());
    checker->options_.fetch = [network](const QUrl& url, qint64 maximumBytes, FetchDone done) {
        fetchOverNetwork(network, url, maximumBytes, std::move(done));
    };
    return checker;
}

bool FeedUpdateChecker::automaticallyChecksForUpdates() const
{
    // A setting without a readable value counts as off, so automatic checks need an explicit
    // choice.
    return PreferenceValues::readBool(*options_.settings, automaticChecksKey).value_or(false);
}

void FeedUpdateChecker::setAutomaticallyChecksForUpdates(bool enabled)
{
    // Store first: scheduleAutomaticCheck reads the setting back and would start nothing while it
    // still says off.
    options_.settings->setValue(automaticChecksKey, enabled);
    if (enabled)
        scheduleAutomaticCheck(firstAutomaticCheckDelaySeconds);
    else
        timer_.stop();
}

bool FeedUpdateChecker::automaticallyDownloadsUpdates() const
{
    return PreferenceValues::readBool(*options_.settings, automaticDownloadsKey).value_or(false);
}

void FeedUpdateChecker::setAutomaticallyDownloadsUpdates(bool enabled)
{
    options_.settings->setValue(automaticDownloadsKey, enabled);
}

void FeedUpdateChecker::checkForUpdates()
{
    // A call that is turned away here emits no checkFinished.
    if (busy_ || !options_.fetch)
        return;
    setBusy(true);
    // The reply may arrive after this object is gone; the guarded pointer then turns the callback
    // into a no-op.
    QPointer<FeedUpdateChecker> self(this);
    options_.fetch(options_.feedURL, maximumFeedBytes, [self](std::optional<QByteArray> body, QString error) {
        if (self)
            self->finishCheck(std::move(body), error);
    });
}

void FeedUpdateChecker::finishCheck(std::optional<QByteArray> body, const QString& error)
{
    // Must precede the signals and the automatic download, since downloadUpdate returns at once
    // while busy_ is set.
    setBusy(false);
    const auto releases = body ? UpdateFeed::parse(*body) : std::nullopt;
    if (!releases) {
        Q_EMIT checkFinished({UpdateCheckResult::Status::failed, std::nullopt,
                              body ? QStringLiteral("The update feed could not be read.") : error});
        return;
    }
    const auto newest = UpdateFeed::newestAfter(*releases, options_.currentVersion);
    if (!newest) {
        Q_EMIT checkFinished({UpdateCheckResult::Status::upToDate, std::nullopt, QString()});
        return;
    }
    Q_EMIT checkFinished({UpdateCheckResult::Status::updateAvailable, newest, QString()});
    // If a slot of checkFinished has already started a download, busy_ is set again and this call
    // does nothing.
    if (automaticallyDownloadsUpdates())
        downloadUpdate(*newest);
}

void FeedUpdateChecker::downloadUpdate(const UpdateRelease& release)
{
    if (busy_ || !options_.fetch)
        return;
    setBusy(true);
    QPointer<FeedUpdateChecker> self(this);
    // The announced length can lower the limit but not raise it: 123 allows 123 bytes, while no
    // length, or one above 1 << 30, allows 1 << 30.
    const qint64 limit = release.archiveLength.value_or(maximumArchiveBytes);
    options_.fetch(release.archiveURL, std::min(limit, maximumArchiveBytes),
                   [self, release](std::optional<QByteArray> body, QString error) {
                       if (self)
                           self->finishDownload(release, std::move(body), error);
                   });
}

void FeedUpdateChecker::finishDownload(const UpdateRelease& release, std::optional<QByteArray> body, const QString& error)
{
    setBusy(false);
    if (!body) {
        Q_EMIT downloadFailed(error);
        return;
    }
    // The fetch limit stops a body longer than announced; this also catches a shorter one. Without
    // a configured public key every download ends here, before anything is written.
    const bool lengthMatches = !release.archiveLength || *release.archiveLength == body->size();
    if (!lengthMatches || !options_.publicKey || !UpdateSignature::verify(*body, release.signature, *options_.publicKey)) {
        Q_EMIT downloadFailed(QStringLiteral("The downloaded update is not signed by Korvane's key."));
        return;
    }
    const FileURL destination = archiveDestination(release);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier archive of that name untouched. The folder has to exist before open.
    QSaveFile out(destination.path());
    if (!QDir().mkpath(options_.downloadFolder.path()) || !out.open(QIODevice::WriteOnly) || out.write(*body) != body->size()
        || !out.commit()) {
        Q_EMIT downloadFailed(out.errorString());
        return;
    }
    Q_EMIT downloadFinished(destination);
}

FileURL FeedUpdateChecker::archiveDestination(const UpdateRelease& release) const
{
    const QString name = release.archiveURL.fileName();
    return options_.downloadFolder.appending(isPlainFileName(name) ? name : QStringLiteral("Korvane-") + release.version);
}

void FeedUpdateChecker::setBusy(bool busy)
{
    // Signals only real changes, so listeners aren't told twice of the same state.
    if (busy_ == busy)
        return;
    busy_ = busy;
    Q_EMIT canCheckForUpdatesChanged();
}

void FeedUpdateChecker::scheduleAutomaticCheck(int delaySeconds)
{
    // Starting a running timer restarts it, so there is at most one pending check.
    if (automaticallyChecksForUpdates())
        timer_.start(std::chrono::seconds(delaySeconds));
}
