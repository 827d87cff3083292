#include "NimbraApp/Analytics/AnalyticsTracker.h"

#include "TestSupport/EventLoopWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const QDateTime startTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A tracker over a fresh INI file, a clock the test moves, and a transport that keeps requests.
struct TrackerFixture {
    QTemporaryDir dir;
    std::shared_ptr<QSettings> defaults = std::make_shared<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
    QDateTime now = startTime;
    std::vector<AnalyticsTracker::Request> sent;

    std::unique_ptr<AnalyticsTracker> make(AnalyticsConfiguration configuration = AnalyticsConfiguration::fromValues("G-TEST", "secret"),
                                           bool defaultEnabled = true)
    {
        return std::make_unique<AnalyticsTracker>(
            configuration, defaults, "1.4.2", defaultEnabled, [this](const AnalyticsTracker::Request& r) { sent.push_back(r); },
            [this] { return now; });
    }

    QJsonObject lastParams() const
    {
        const QJsonObject body = QJsonDocument::fromJson(sent.back().body).object();
        return body["events"].toArray().at(0).toObject()["params"].toObject();
    }
};

TEST(AnalyticsConfigurationTests, BlankValuesCountAsAbsent)
{
    EXPECT_EQ(AnalyticsConfiguration::fromValues("  G-1 \n", "\tsecret "), (AnalyticsConfiguration{"G-1", "secret"}));
    EXPECT_EQ(AnalyticsConfiguration::fromValues("   ", ""), (AnalyticsConfiguration{std::nullopt, std::nullopt}));
}

TEST(AnalyticsTrackerTests, ClientIDIsCreatedOnceAndEachRunIsANewSession)
{
    TrackerFixture f;
    const auto first = f.make();
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]{0,9}\\.1700000000$").match(first->clientID()).hasMatch()) << first->clientID().toStdString();
    EXPECT_EQ(first->sessionID(), "1700000000");
    EXPECT_EQ(f.defaults->value(AnalyticsTracker::clientIDKey).toString(), first->clientID());

    f.defaults->sync();
    f.now = startTime.addSecs(3600);
    const auto second = f.make();
    EXPECT_EQ(second->clientID(), first->clientID());
    EXPECT_EQ(second->sessionID(), "1700003600");

    f.defaults->setValue(AnalyticsTracker::clientIDKey, "");
    EXPECT_NE(f.make()->clientID(), "");
}

TEST(AnalyticsTrackerTests, StoredChoiceCountsOnlyWhenItIsABool)
{
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), true}, {QVariant(false), false}, {QVariant("false"), false}, {QVariant("no"), true}, {QVariant(0), true},
    };
    for (const auto& [stored, expected] : cases) {
        TrackerFixture f;
        if (stored.isValid())
            f.defaults->setValue(AnalyticsTracker::enabledKey, stored);
        EXPECT_EQ(f.make()->isEnabled(), expected) << stored.toString().toStdString();
    }
    TrackerFixture off;
    EXPECT_FALSE(off.make(AnalyticsConfiguration{}, false)->isEnabled());
}

TEST(AnalyticsTrackerTests, SwitchSavesOnlyChangesAndPlainWritesSaveNothing)
{
    TrackerFixture f;
    const auto tracker = f.make();
    int changes = 0;
    QObject::connect(tracker.get(), &AnalyticsTracker::isEnabledChanged, [&changes] { ++changes; });

    tracker->setEnabled(true);
    EXPECT_FALSE(f.defaults->contains(AnalyticsTracker::enabledKey));
    EXPECT_EQ(changes, 0);

    tracker->setEnabled(false);
    EXPECT_EQ(f.defaults->value(AnalyticsTracker::enabledKey), QVariant(false));
    EXPECT_EQ(changes, 1);

    tracker->setIsEnabled(true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.defaults->value(AnalyticsTracker::enabledKey), QVariant(false));
}

TEST(AnalyticsTrackerTests, EngagementTimeIsClampedToTheAllowedRange)
{
    const std::pair<qint64, qint64> cases[] = {
        {50, 100}, {2500, 2500}, {2LL * 3600 * 1000, 1'800'000}, {-5000, 100},
    };
    for (const auto& [elapsedMs, reported] : cases) {
        TrackerFixture f;
        const auto tracker = f.make();
        f.now = startTime.addMSecs(elapsedMs);
        tracker->track("app_open");
        ASSERT_EQ(f.sent.size(), 1u);
        EXPECT_EQ(f.lastParams()["engagement_time_msec"].toInteger(), reported) << elapsedMs;
        EXPECT_EQ(tracker->lastEventAt(), f.now);
    }
}

TEST(AnalyticsTrackerTests, DisabledEventsAreDroppedWithoutMovingTheEngagementClock)
{
    TrackerFixture f;
    const auto tracker = f.make();
    tracker->setEnabled(false);
    f.now = startTime.addSecs(10);
    tracker->track("app_open");
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(tracker->lastEventAt(), startTime);

    tracker->setEnabled(true);
    f.now = startTime.addSecs(20);
    tracker->track("app_open");
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.lastParams()["engagement_time_msec"].toInteger(), 20'000);
}

TEST(AnalyticsTrackerTests, WithoutConfigurationNothingIsBuiltYetTheSwitchStaysOn)
{
    TrackerFixture f;
    const auto tracker = f.make(AnalyticsConfiguration::fromValues("G-TEST", "   "));
    EXPECT_TRUE(tracker->isEnabled());
    tracker->track("app_open");
    EXPECT_FALSE(tracker->buildRequest("app_open", {}).has_value());
    EXPECT_TRUE(f.sent.empty());
}

TEST(AnalyticsTrackerTests, RequestCarriesTheBaseParametersAndCallerValuesWin)
{
    TrackerFixture f;
    const auto tracker = f.make(AnalyticsConfiguration::fromValues("G-TEST", "a&b=c+d"));
    const auto request = tracker->buildRequest(
        "app_scan_completed",
        {{"categories_count", AnalyticsParamValue::integer(7)}, {"app_version", AnalyticsParamValue::string("9.9")}});
    ASSERT_TRUE(request);

    const QUrl url = request->request.url();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/mp/collect");
    const QUrlQuery query(url);
    ASSERT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded)[0], (QPair<QString, QString>{"measurement_id", "G-TEST"}));
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded)[1], (QPair<QString, QString>{"api_secret", "a&b=c+d"}));
    EXPECT_EQ(request->request.header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
    EXPECT_EQ(request->request.transferTimeout(), 8000);

    const QJsonObject body = QJsonDocument::fromJson(request->body).object();
    EXPECT_EQ(body["client_id"].toString(), tracker->clientID());
    const QJsonArray events = body["events"].toArray();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject()["name"].toString(), "app_scan_completed");
    const QJsonObject params = events[0].toObject()["params"].toObject();
    EXPECT_EQ(params["session_id"], QJsonValue("1700000000"));
    EXPECT_EQ(params["app_surface"], QJsonValue("linux_app"));
    EXPECT_EQ(params["app_version"], QJsonValue("9.9"));
    EXPECT_TRUE(params["categories_count"].isDouble());
    EXPECT_EQ(params["categories_count"].toInteger(), 7);
    EXPECT_EQ(params.size(), 5);

    EXPECT_EQ(QJsonDocument::fromJson(tracker->buildRequest("x", {}, "2.0")->body)
                  .object()["events"].toArray()[0].toObject()["params"].toObject()["app_version"],
              QJsonValue("2.0"));
}

// One HTTP request read off a socket: the request line, the headers and the body.
struct ReceivedRequest {
    QByteArray requestLine;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

std::optional<ReceivedRequest> parseRequest(const QByteArray& raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    ReceivedRequest request;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    request.requestLine = lines.first().trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    request.body = raw.mid(end + 4);
    if (request.body.size() < request.headers.value("content-length").toLongLong())
        return std::nullopt;
    return request;
}

TEST(AnalyticsTrackerNetworkTests, EventIsPostedToTheCollectionEndpoint)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray raw;
    QTcpSocket* client = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        client = server.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, [&] {
            raw += client->readAll();
            if (parseRequest(raw))
                client->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
        });
    });

    QTemporaryDir dir;
    auto defaults = std::make_shared<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
    AnalyticsTracker tracker(AnalyticsConfiguration::fromValues("G-LOCAL", "s3cret"), defaults, "1.0", true, {}, {},
                             QUrl(QString("http://127.0.0.1:%1").arg(server.serverPort())));
    tracker.track("app_open", {{"app_language", AnalyticsParamValue::string("vi")}});

    ASSERT_TRUE(waitUntil([&] { return parseRequest(raw).has_value(); }));
    const ReceivedRequest request = *parseRequest(raw);
    EXPECT_EQ(request.requestLine, "POST /mp/collect?measurement_id=G-LOCAL&api_secret=s3cret HTTP/1.1");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body["client_id"].toString(), tracker.clientID());
    const QJsonObject event = body["events"].toArray()[0].toObject();
    EXPECT_EQ(event["name"].toString(), "app_open");
    EXPECT_EQ(event["params"].toObject()["app_language"].toString(), "vi");
}

} // namespace
