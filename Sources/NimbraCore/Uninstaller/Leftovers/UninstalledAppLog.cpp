#include "NimbraCore/Uninstaller/Leftovers/UninstalledAppLog.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <mutex>

namespace {

std::mutex& logWrites()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<UninstalledAppLog::Entry> entryOf(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    UninstalledAppLog::Entry entry;
    entry.displayName = object.value(QStringLiteral("name")).toString();
    for (const QJsonValue& name : object.value(QStringLiteral("folderNames")).toArray()) {
        const QString text = name.toString().toLower();
        if (!text.isEmpty() && !text.contains(u'/') && !entry.names.contains(text))
            entry.names.append(text);
    }
    entry.removedOn = QDate::fromString(object.value(QStringLiteral("removedOn")).toString(), Qt::ISODate);
    if (entry.displayName.isEmpty() || entry.names.isEmpty())
        return std::nullopt;
    return entry;
}

QJsonObject objectOf(const UninstalledAppLog::Entry& entry)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), entry.displayName);
    object.insert(QStringLiteral("folderNames"), QJsonArray::fromStringList(entry.names));
    if (entry.removedOn.isValid())
        object.insert(QStringLiteral("removedOn"), entry.removedOn.toString(Qt::ISODate));
    return object;
}

} // namespace

UninstalledAppLog::UninstalledAppLog(FileURL file) : file_(std::move(file)) {}

FileURL UninstalledAppLog::liveFile(const PlatformLocations& locations)
{
    return locations.stateHome().appending(QStringLiteral("korvane")).appending(QStringLiteral("uninstalled-apps.json"));
}

std::vector<UninstalledAppLog::Entry> UninstalledAppLog::read() const
{
    std::vector<Entry> entries;
    const std::optional<QByteArray> bytes = BoundedFileReader::read(file_, maxFileBytes);
    if (!bytes)
        return entries;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    for (const QJsonValue& value : document.object().value(QStringLiteral("uninstalled")).toArray()) {
        if (auto entry = entryOf(value))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

bool UninstalledAppLog::add(const Entry& entry) const
{
    if (entry.names.isEmpty())
        return false;
    const std::lock_guard lock(logWrites());
    std::vector<Entry> entries = read();
    std::erase_if(entries, [&](const Entry& old) { return old.names.front() == entry.names.front(); });
    entries.push_back(entry);
    if (entries.size() > size_t(maxEntries))
        entries.erase(entries.begin(), entries.end() - maxEntries);
    QJsonArray array;
    for (const Entry& kept : entries)
        array.append(objectOf(kept));
    const FileURL folder = file_.deletingLastComponent();
    if (!QDir().mkpath(folder.path()))
        return false;
    QSaveFile file(file_.path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("uninstalled"), array}}).toJson(QJsonDocument::Compact));
    return file.commit();
}

std::optional<UninstalledAppLog::Entry> UninstalledAppLog::entryFor(const InstalledAppRecord& app,
                                                                   const std::vector<CleanupItemOutcome>& outcomes, QDate day)
{
    if (app.owner.kind != AppInstallOwner::Kind::userInstall || !app.shortcutOf.isEmpty())
        return std::nullopt;
    const bool removed = std::any_of(outcomes.begin(), outcomes.end(), [&](const CleanupItemOutcome& outcome) {
        return !outcome.candidateID && outcome.url == app.bundleURL && outcome.status == OutcomeStatus::succeeded;
    });
    if (!removed)
        return std::nullopt;
    Entry entry{app.displayName, LeftoverMatchingRules::identityNames(app), day};
    for (const QString& name : LeftoverMatchingRules::nameTokens(app)) {
        if (LeftoverMatchingRules::isDistinctiveName(name) && !name.contains(u'/') && !entry.names.contains(name))
            entry.names.append(name);
    }
    if (entry.names.isEmpty())
        return std::nullopt;
    return entry;
}
