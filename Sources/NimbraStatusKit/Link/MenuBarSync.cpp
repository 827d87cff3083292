#include "NimbraStatusKit/Link/MenuBarSync.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace {

const std::array<std::pair<const QString*, QString>, 3> signalMembers{{
    {&MenuBarSync::settingsChangedNotification, QStringLiteral("MenuBarSettingsChanged")},
    {&MenuBarSync::terminateHelperNotification, QStringLiteral("MenuBarTerminate")},
    {&MenuBarSync::quitMainAppNotification, QStringLiteral("QuitCompletely")},
}};

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// Well-known bus names: two or more dot-separated elements of [A-Za-z0-9_-], none starting with a
// digit, at most 255 characters.
bool isValidBusName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return name.size() <= 255 && pattern.match(name).hasMatch();
}

} // namespace

QString MenuBarSync::mainBundleID(const std::optional<QString>& bundleID)
{
    if (!bundleID || bundleID->isEmpty())
        return defaultMainBundleID;
    if (bundleID->size() > helperBundleIDSuffix.size() && bundleID->endsWith(helperBundleIDSuffix))
        return bundleID->chopped(helperBundleIDSuffix.size());
    return *bundleID;
}

QString MenuBarSync::helperBundleID(const QString& mainBundleID)
{
    return mainBundleID + helperBundleIDSuffix;
}

std::optional<QString> MenuBarSync::signalMember(const QString& notificationName)
{
    for (const auto& [name, member] : signalMembers) {
        if (*name == notificationName)
            return member;
    }
    return std::nullopt;
}

std::shared_ptr<QSettings> MenuBarSync::sharedDefaults(const QString& mainBundleID, const QString& configHome)
{
    const QString home = configHome.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        : configHome;
    const QString id = isPlainFileName(mainBundleID) ? mainBundleID : defaultMainBundleID;
    const QString file = QDir(home).filePath(QStringLiteral("Korvane/") + id + QStringLiteral(".ini"));
    return SettingsFile::open(file);
}

bool MenuBarSync::post(const QString& notificationName, QSettings* flushFirst, QDBusConnection bus)
{
    const auto member = signalMember(notificationName);
    if (!member)
        return false;
    if (flushFirst)
        SettingsFile::sync(*flushFirst);
    if (!bus.isConnected())
        return false;
    return bus.send(QDBusMessage::createSignal(busPath, busInterface, *member));
}

MenuBarSync::ObserverToken MenuBarSync::observe(const QString& notificationName, std::function<void()> handler,
                                                std::shared_ptr<QSettings> reloadFirst, QDBusConnection bus)
{
    const auto member = signalMember(notificationName);
    if (!member)
        return nullptr;
    return std::make_unique<MenuBarSyncObserver>(std::move(bus), *member, std::move(handler), std::move(reloadFirst));
}

void MenuBarSync::removeObserver(ObserverToken& token)
{
    token.reset();
}

bool MenuBarSync::claimInstance(const QString& bundleID, QDBusConnection bus)
{
    if (!isValidBusName(bundleID) || !bus.isConnected() || !bus.interface())
        return false;
    const auto reply = bus.interface()->registerService(bundleID, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool MenuBarSync::isRunning(const QString& bundleID, QDBusConnection bus)
{
    if (!isValidBusName(bundleID) || !bus.isConnected() || !bus.interface())
        return false;
    const auto reply = bus.interface()->isServiceRegistered(bundleID);
    return reply.isValid() && reply.value();
}

bool MenuBarSync::askToReopen(const QString& mainBundleID, QDBusConnection bus)
{
    return askMainProgram(mainBundleID, QStringLiteral("reopen"), std::move(bus));
}

bool MenuBarSync::askToShowOverview(const QString& mainBundleID, QDBusConnection bus)
{
    return askMainProgram(mainBundleID, QStringLiteral("showOverview"), std::move(bus));
}

bool MenuBarSync::askMainProgram(const QString& mainBundleID, const QString& method, QDBusConnection bus)
{
    if (!isValidBusName(mainBundleID) || !bus.isConnected())
        return false;
    const auto call = QDBusMessage::createMethodCall(mainBundleID, mainObjectPath, mainInterface, method);
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}
