#include "NimbraCore/Scanners/Logs/AppLogWriters.h"

#include "NimbraCore/Platform/Desktop/Launchers/ConversationPrograms.h"
#include "NimbraCore/Platform/Desktop/Launchers/ProgramCategories.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <string_view>

using Source = PlatformLocations::ApplicationSource;

namespace {

// The configuration folders of the code editors built on one code base: each keeps one dated
// folder of logs per session ("logs/20240101T093000/main.log").
constexpr std::string_view codeEditorFolders[] = {"code", "code - oss", "code - insiders", "vscodium", "cursor", "windsurf"};

bool isCodeEditorFolder(const QString& key)
{
    return std::any_of(std::begin(codeEditorFolders), std::end(codeEditorFolders), [&key](std::string_view name) {
        return key == QLatin1String(name.data(), qsizetype(name.size()));
    });
}

// "Chatty-1.2.0-x86_64" -> "Chatty": a program file named with its version.
QString withoutVersion(const QString& program)
{
    static const QRegularExpression versioned(QStringLiteral("^(.+?)[-_ ]v?[0-9]"));
    const QRegularExpressionMatch match = versioned.match(program);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The owner key of the installed owner a launcher belongs to; empty for one installed by hand.
QString launcherOwnerKey(const DesktopLaunchers::Launcher& launcher, const InstalledOwnerTable* owners)
{
    using Kind = InstalledOwnerTable::Kind;
    const LauncherLocation& where = launcher.location;
    switch (where.source) {
    case Source::system:
    case Source::localSystem:
        if (const auto listing = owners ? owners->packageListing(where.dpkgPath) : std::nullopt)
            return InstalledOwnerTable::Owner::keyOf(Kind::debianPackage, *listing);
        return {};
    case Source::userFlatpak:
    case Source::systemFlatpak: return InstalledOwnerTable::Owner::keyOf(Kind::flatpak, where.flatpakAppID);
    case Source::snap: return InstalledOwnerTable::Owner::keyOf(Kind::snap, where.id.section(QLatin1Char('_'), 0, 0));
    case Source::user: return {};
    }
    return {};
}

// The launcher the menu uses for each id: the first one of it.
QHash<QString, const DesktopLaunchers::Launcher*> launchersInEffect(const std::vector<DesktopLaunchers::Launcher>& launchers)
{
    QHash<QString, const DesktopLaunchers::Launcher*> inEffect;
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        if (launcher.inEffect)
            inEffect.insert(launcher.location.id, &launcher);
    }
    return inEffect;
}

// A packaged launcher the menu shows: neither it nor the launcher in effect of its id (itself, or
// the user's copy a menu editor saved over it) is hidden or kept out of the menus.
bool isShownInMenu(const DesktopLaunchers::Launcher& launcher, const DesktopLaunchers::Launcher* inEffect,
                   const QSet<QString>& hidden)
{
    const auto shown = [](const DesktopLaunchers::Launcher* one) {
        return one && one->entry && !DesktopLaunchers::isNoDisplay(*one->entry);
    };
    return !hidden.contains(launcher.location.id) && shown(&launcher) && shown(inEffect);
}

} // namespace

AppLogWriters::AppLogWriters(std::shared_ptr<const InstalledOwnerTable> owners,
                             const std::vector<DesktopLaunchers::Launcher>& launchers)
    : owners_(std::move(owners))
{
    const QSet<QString> hidden = DesktopLaunchers::hiddenIDs(launchers);
    const auto inEffect = launchersInEffect(launchers);
    QSet<QString> packagedIDs; // ids whose first packaged launcher was met
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        const QString ownerKey = launcherOwnerKey(launcher, owners_.get());
        if (!launcher.entry) {
            // Its categories are unknown, so it vouches for nothing its owner or name writes.
            const Facts unknown{false, false, true};
            for (const QString& name : {launcher.location.id, launcher.location.id.section(QLatin1Char('.'), -1)}) {
                if (const QString key = AppCacheCleaner::nameKey(name); !key.isEmpty())
                    byName_[key].unreadable = true;
            }
            addOwnerFacts(ownerKey, unknown);
            continue;
        }
        const DesktopEntry& entry = *launcher.entry;
        const QStringList names = launcherNames(entry, launcher.location.id);
        // A displayed name ("Console"), a program without its version ("wine" of wine-9.0) or the
        // last part of a reverse-domain id ("console" of org.gnome.Console) is shared too widely to
        // vouch for a folder of that name; it still marks what keeps conversations.
        const QStringList exactNames = launcherNames(entry, launcher.location.id, false);
        const QString categories = entry.value(QStringLiteral("Categories")).value_or(QString());
        const bool conversations = ConversationPrograms::listsConversationCategory(categories);
        // Only those who know the program vouch for it: its package manager's launcher, the first
        // of its id, whoever's copy of it the menu shows. A launcher of the user's, or one no
        // package lists, says what it likes; it is heard only when it warns.
        const bool packaged = !ownerKey.isEmpty();
        const bool firstPackaged = packaged && !packagedIDs.contains(launcher.location.id);
        if (packaged)
            packagedIDs.insert(launcher.location.id);
        const Facts facts{conversations,
                          firstPackaged && !names.isEmpty() && !conversations
                              && isShownInMenu(launcher, inEffect.value(launcher.location.id), hidden)
                              && ProgramCategories::nameAKindOfProgram(categories)};
        for (const QString& name : names) {
            Facts& known = byName_[name];
            known.conversations = known.conversations || facts.conversations;
            known.vouches = known.vouches || (facts.vouches && exactNames.contains(name));
            if (facts.conversations)
                conversationSpellings_.insert(LeftoverMatchingRules::withoutSeparators(name));
        }
        addOwnerFacts(ownerKey, facts);
    }
}

// Programs name their folders with separators their launchers and packages leave out ("WSJT-X" of
// wsjtx, a radio logbook). Such a spelling never vouches, but it is enough to keep a folder of a
// program that keeps conversations out of the cleaner.
bool AppLogWriters::keepsConversationsSpelledApart(const QString& key) const
{
    const QString spelling = LeftoverMatchingRules::withoutSeparators(key);
    if (spelling == key || spelling.isEmpty())
        return false;
    if (conversationSpellings_.contains(spelling) || ConversationPrograms::isKnownFolderName(spelling))
        return true;
    if (!owners_)
        return false;
    const auto answering = owners_->answering(spelling);
    return std::any_of(answering.begin(), answering.end(), [this](const InstalledOwnerTable::Owner* owner) {
        return owner->keepsConversations || byOwnerKey_.value(owner->key()).conversations;
    });
}

void AppLogWriters::addOwnerFacts(const QString& key, const Facts& facts)
{
    if (key.isEmpty())
        return;
    Facts& known = byOwnerKey_[key];
    known.conversations = known.conversations || facts.conversations;
    known.vouches = known.vouches || facts.vouches;
    known.unreadable = known.unreadable || facts.unreadable;
}

AppLogWriters::Writer AppLogWriters::writerOf(const QString& folderName) const
{
    const QString key = AppCacheCleaner::nameKey(folderName);
    if (key.isEmpty())
        return Writer::unknown;
    if (PlatformLocations::sharedDesktopEntryNames().contains(key) || ConversationPrograms::isKnownFolderName(key))
        return Writer::keepsConversations;
    Facts found = byName_.value(key);
    if (owners_) {
        for (const InstalledOwnerTable::Owner* owner : owners_->answering(key)) {
            const Facts launchers = byOwnerKey_.value(owner->key());
            found.conversations = found.conversations || owner->keepsConversations || launchers.conversations;
            // Only a launcher read here says what the owner's program is: one that dpkg lists may
            // be gone or never shown, and a Flatpak need not export one.
            found.vouches = found.vouches || launchers.vouches;
            found.unreadable = found.unreadable || launchers.unreadable;
        }
    }
    if (found.conversations || keepsConversationsSpelledApart(key))
        return Writer::keepsConversations;
    if (found.unreadable)
        return Writer::unknown;
    return found.vouches ? Writer::known : Writer::unknown;
}

bool AppLogWriters::isWellKnownDiagnosticLog(const PlatformLocations& places, const FileURL& log)
{
    if (log == places.previousSessionErrors())
        return true;
    const FileURL application = log.deletingLastComponent();
    const FileURL base = application.deletingLastComponent();
    const QString owner = AppCacheCleaner::nameKey(application.lastComponent());
    const QString name = log.lastComponent().toLower();
    static const QRegularExpression xorgLog(QStringLiteral("^xorg\\.[0-9]+\\.log(\\.old)?$"));
    if (base == places.dataHome() && owner == QLatin1String("xorg") && xorgLog.match(name).hasMatch())
        return true;
    if (base == places.configHome() && isCodeEditorFolder(owner) && name == QLatin1String("logs"))
        return true;
    const std::vector<FileURL> bases = places.logBaseFolders();
    return name == QLatin1String("extension-errors.log") && std::find(bases.begin(), bases.end(), base) != bases.end();
}

QStringList AppLogWriters::launcherNames(const DesktopEntry& entry, const QString& id, bool loose)
{
    if (entry.value(QStringLiteral("Type")).value_or(QString()).trimmed() != QLatin1String("Application"))
        return {};
    QStringList names;
    const auto add = [&names](const QString& name) {
        const QString key = AppCacheCleaner::nameKey(name.trimmed());
        if (!key.isEmpty() && !names.contains(key))
            names.append(key);
    };
    add(id);
    // The last part of a reverse-domain id is often a common word (org.gnome.Console,
    // org.gnome.Logs, com.spotify.Client): it names the program only where it is also the name of
    // its program or its package, and those vouch already.
    if (loose && id.contains(QLatin1Char('.')))
        add(id.section(QLatin1Char('.'), -1));
    const QString program = LauncherProgramResolver::writtenProgram(entry.execArguments().value_or(QStringList()));
    const QString programName = LeftoverMatchingRules::programName(program.section(QLatin1Char('/'), -1));
    add(programName);
    if (loose)
        add(withoutVersion(programName));
    add(entry.value(QStringLiteral("StartupWMClass")).value_or(QString()));
    if (loose)
        add(entry.value(QStringLiteral("Name")).value_or(QString()));
    return names;
}
