/*
 * Decides whether an entry found in a leftover folder belongs to one installed application, and
 * whether that verdict needs review. classify() normalises the name and turns away names of the
 * desktop itself; classifyOwned() then tries the evidence in turn, from sandbox owner and launcher
 * id down to the plain name. A last step sends verdicts in folders of settings or data to review.
 * LeftoverSearchNames carries the application, the other records and the owners through these
 * checks, so that a name another owner answers to can be turned down. Further functions derive
 * lower-case names from a record, which the comparisons rely on.
 */
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Places/NameSet.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QUuid>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace LeftoverMatchingRules {

namespace {

using Kind = AppInstallOwner::Kind;

// ".ini": the settings file a Qt program writes directly in the settings folder (~/.config/WSJT-X.ini).
constexpr std::array<const char*, 8> knownSuffixes = {".desktop", ".service", ".timer", ".socket",
                                                      ".path",    ".conf",    ".ini",   ".log"};

// Entries of the desktop's own namespace are never another vendor's.
constexpr const char* platformPrefix = "org.freedesktop.";

// An id without a dot, such as "gimp", is too weak to claim names that extend it; it can still
// match as an identity or a launcher id.
bool isSpecificIdentifier(const QString& id)
{
    return id.size() > 4 && id.contains(QLatin1Char('.'));
}

// In the two sandbox folders the owner alone decides, so identifiers, identities and display names
// are not tried there.
bool isWalkedForNames(LeftoverFolder folder)
{
    return folder != LeftoverFolder::flatpakApps && folder != LeftoverFolder::snaps;
}

bool isDesktopEntryFolder(LeftoverFolder folder)
{
    return folder == LeftoverFolder::autostart || folder == LeftoverFolder::launchers;
}

// ~/.var/app/<Flatpak id> and ~/snap/<snap> are the sandbox folders of exactly that owner.
std::optional<LeftoverClassification> classifySandbox(const QString& name, LeftoverFolder folder,
                                                      const InstalledAppRecord& app)
{
    // The name arrives in lower case, so the recorded owner name is lowered before the two are
    // compared. An application of another owner kind gets nothing here, even under the same name.
    const Kind wanted = folder == LeftoverFolder::flatpakApps ? Kind::flatpak : Kind::snap;
    if (app.owner.kind != wanted || name != app.owner.name.toLower())
        return std::nullopt;
    return LeftoverClassification{LeftoverMatchKind::containerMetadata, false, std::nullopt, false};
}

// Another installed application has a launcher whose identifier is strictly longer than
// `identifier` and also matches the name (isClaimedMoreSpecifically).
bool isClaimedMoreSpecifically(const QString& name, const QString& identifier, const LeftoverSearchNames& search)
{
    const std::vector<InstalledAppRecord>& allApps = search.allApps();
    for (std::size_t index = 0; index < allApps.size(); ++index) {
        if (isSameApplication(search.app(), allApps[index]))
            continue;
        const QStringList& ids = search.launcherIDsOf(index);
        const bool longer = std::any_of(ids.begin(), ids.end(), [&](const QString& id) {
            // Both conditions are needed. For the name com.example.app.beta.cache and the
            // identifier com.example.app, another application's com.example.app.beta is longer and
            // matches, so it takes the name; its com.example.application is longer too but does
            // not match.
            return id.size() > identifier.size() && isDotBoundaryMatch(name, id);
        });
        if (longer)
            return true;
    }
    return false;
}

// Any launcher's identifier, or one the application's metainfo declares, may claim the name; the
// one that owns it outright wins over one whose extension needs review. A name another owner
// answers to is that owner's.
std::optional<LeftoverClassification> classifyByIdentifier(const QString& name, const LeftoverSearchNames& search)
{
    // Holds the first verdict that needs review while the loop goes on, because a later identifier
    // may own the name outright and then wins.
    std::optional<LeftoverClassification> review;
    for (const QString& id : search.identifiers()) {
        if (!isSpecificIdentifier(id) || !isDotBoundaryMatch(name, id) || isClaimedMoreSpecifically(name, id, search))
            continue;
        // The answer depends on the name alone, so no other identifier could change it and the
        // loop can end here.
        if (search.isAnsweredByAnother(name))
            return std::nullopt;
        switch (suffixKind(name, id)) {
        case SuffixKind::ownedByApp: return LeftoverClassification{LeftoverMatchKind::bundleID, false, std::nullopt, false};
        case SuffixKind::needsReview:
            if (!review)
                review = LeftoverClassification{LeftoverMatchKind::bundleID, false, QString::fromLatin1(extendsIdentifierNote), true};
            break;
        case SuffixKind::notOwned: break;
        }
    }
    return review;
}

// Programs an Exec line may start to run the real program with other rights or through the desktop.
bool isWrapperProgram(const QString& program)
{
    static const QSet<QString> names = nameSet({"pkexec", "sudo", "gksu", "gksudo", "kdesu", "kdesudo", "su-to-root",
                                                "beesu", "xdg-open", "gtk-launch", "gio", "exo-open", "kioclient5",
                                                "env", "flatpak", "snap", "xdg-su"});
    return names.contains(program);
}

using LeftoverMatchingRules::withoutSeparators;

// The name is spelled like one of the application's exact identities but for separators, and
// neither spelling is another owner's: ~/.local/share/WSJT-X of the program wsjtx.
bool isRespelledIdentityMatch(const QString& name, const LeftoverSearchNames& search)
{
    // For the program wsjtx, the entry "wsjt-x" is squeezed to "wsjtx", whose five characters just
    // pass isDistinctiveName. Shorter or generic results are dropped, since removing separators
    // makes chance matches likelier.
    const QString squeezed = withoutSeparators(name);
    if (!isDistinctiveName(squeezed))
        return false;
    const QStringList& identities = search.identityNames();
    return std::any_of(identities.begin(), identities.end(), [&](const QString& identity) {
        // An identity equal to the name is skipped, as the plain identity match has already judged
        // it. Three spellings must be free of other owners: the identity, the name on disk and the
        // squeezed form.
        return identity != name && withoutSeparators(identity) == squeezed && isIdentityMatch(identity, search)
            && !search.isAnsweredByAnother(name) && !search.isAnsweredByAnother(squeezed);
    });
}

// Identities can be short, plain words, so they count only in the base folders, where programs
// name folders after themselves. The name is tried as it stands, then respelled, then as a KDE
// settings file: "katerc" in the settings folder is tried as "kate".
std::optional<LeftoverClassification> classifyByIdentity(const QString& name, LeftoverFolder folder,
                                                         const LeftoverSearchNames& search)
{
    if (!isBaseFolder(folder))
        return std::nullopt;
    if (!isIdentityMatch(name, search) && !isRespelledIdentityMatch(name, search)) {
        const QStringList programs = kdeSettingsPrograms(name, folder);
        if (std::none_of(programs.begin(), programs.end(),
                         [&](const QString& program) { return isIdentityMatch(program, search); }))
            return std::nullopt;
    }
    // A cache is rebuilt by the program; its settings, profiles and data are not.
    if (folder == LeftoverFolder::cache)
        return LeftoverClassification{LeftoverMatchKind::bundleID, false, std::nullopt, false};
    return LeftoverClassification{LeftoverMatchKind::bundleID, false, QString::fromLatin1(programFolderNote), true};
}

// The ids are compared with lower-cased launcher ids, so a row must be written in lower case to
// match.
const std::vector<VendorRule>& vendorTable()
{
    // The Android Studio of every install kind keeps its folders in a Google vendor folder.
    static const std::vector<VendorRule> table = {
        {QStringLiteral("com.google.androidstudio"), QStringLiteral("Google"), QStringLiteral("AndroidStudio"), true},
        {QStringLiteral("android-studio"), QStringLiteral("Google"), QStringLiteral("AndroidStudio"), true},
        {QStringLiteral("jetbrains-studio"), QStringLiteral("Google"), QStringLiteral("AndroidStudio"), true},
    };
    return table;
}

// The data, settings and state folders and the sandboxes hold what the user made or set.
bool holdsSettingsOrData(LeftoverFolder folder)
{
    return folder == LeftoverFolder::data || folder == LeftoverFolder::config || folder == LeftoverFolder::state
        || folder == LeftoverFolder::flatpakApps || folder == LeftoverFolder::snaps;
}

// Only raises a verdict to review, never lowers one. A verdict already marked for review keeps its
// more precise note, a locked one keeps its note too, and caches and desktop or service entries
// pass through unchanged.
std::optional<LeftoverClassification> forReviewWhenItHoldsData(std::optional<LeftoverClassification> verdict,
                                                                LeftoverFolder folder)
{
    if (verdict && !verdict->requiresReview && holdsSettingsOrData(folder)) {
        verdict->requiresReview = true;
        if (!verdict->isSharedLocked)
            verdict->note = QString::fromLatin1(settingsFolderNote);
    }
    return verdict;
}

// The order matters: the first check that gives a verdict ends the search, so the later, weaker
// ones with their review notes are reached only when the earlier ones find nothing.
std::optional<LeftoverClassification> classifyOwned(const QString& name, LeftoverFolder folder,
                                                    const LeftoverSearchNames& search)
{
    if (!isWalkedForNames(folder))
        return classifySandbox(name, folder, search.app());
    // Comes before the identifier check because that one refuses ids without a dot: an autostart
    // entry gimp.desktop is normalised to "gimp" and matches the launcher id here.
    if (isDesktopEntryFolder(folder) && search.launcherIDs().contains(name))
        return LeftoverClassification{LeftoverMatchKind::bundleID, false, std::nullopt, false};
    if (auto byIdentifier = classifyByIdentifier(name, search))
        return byIdentifier;
    if (auto byIdentity = classifyByIdentity(name, folder, search))
        return byIdentity;
    if (isExactNameMatch(name, search))
        return LeftoverClassification{LeftoverMatchKind::exactAppName, false, QString::fromLatin1(nameOnlyNote), true};
    return std::nullopt;
}

} // namespace

// Two records of one package, Flatpak or snap count as one application, so they do not block each
// other's names. Applications installed by hand have no such owner to compare and are the same
// only when their path keys are equal.
bool isSameApplication(const InstalledAppRecord& a, const InstalledAppRecord& b)
{
    return a.pathKey == b.pathKey
        || (a.owner.kind != Kind::userInstall && a.owner.kind == b.owner.kind && !a.owner.name.isEmpty()
            && a.owner.name == b.owner.name);
}

// A wrapper gives an empty name, which callers must drop; otherwise an application started through
// pkexec would answer to "pkexec". Endings are cut in the order listed, so "Tool.sh.AppImage"
// becomes "tool".
QString programName(const QString& executableName)
{
    QString program = executableName.toLower();
    if (isWrapperProgram(program))
        return {};
    for (const char* extension : {".appimage", ".sh"}) {
        if (program.endsWith(QLatin1String(extension)))
            program.chop(qsizetype(qstrlen(extension)));
    }
    return program;
}

// Builds a LeftoverSearchNames for this one question. A caller with many names for the same
// application should build it once and pass it to the other overload.
std::optional<LeftoverClassification> classify(const QString& fileName, LeftoverFolder folder,
                                               const InstalledAppRecord& app,
                                               const std::vector<InstalledAppRecord>& allApps,
                                               const InstalledOwnerTable& owners)
{
    return classify(fileName, folder, LeftoverSearchNames(app, allApps, owners));
}

std::optional<LeftoverClassification> classify(const QString& fileName, LeftoverFolder folder,
                                               const LeftoverSearchNames& search)
{
    const QString name = normalizedName(fileName);
    if (isPlatformOwned(name, search.app()))
        return std::nullopt;
    // Tests the name as it is on disk, only lower-cased: a shared name that itself ends in a known
    // suffix would no longer be recognised after normalizedName() had cut it.
    if (isBaseFolder(folder) && PlatformLocations::sharedDesktopEntryNames().contains(fileName.toLower()))
        return std::nullopt;
    return forReviewWhenItHoldsData(classifyOwned(name, folder, search), folder);
}

// Repeats until a pass removes nothing, since endings can be stacked.
// "com.example.app.<UUID>.conf" loses ".conf", then the UUID, and the next pass returns
// "com.example.app". Each further pass works on a shorter text, so the loop ends.
QString normalizedName(const QString& name)
{
    QString result = name.toLower();
    for (;;) {
        bool removed = false;
        for (const char* suffix : knownSuffixes) {
            const QLatin1String ending(suffix);
            // The name must be longer than the ending, so an entry called just ".conf" keeps its
            // name instead of becoming empty.
            if (result.size() > ending.size() && result.endsWith(ending)) {
                result.chop(ending.size());
                removed = true;
            }
        }
        const qsizetype dot = result.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && isUUID(result.mid(dot + 1))) {
            result.truncate(dot);
            continue;
        }
        if (!removed)
            return result;
    }
}

// The length admits only the form with hyphens and without braces. QUuid gives a null value for
// text it cannot parse, so the all-zero UUID does not count as one either.
bool isUUID(const QString& text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

// Expects the name in lower case; only the identifier is lowered here. "com.example.app" matches
// itself and "com.example.app.helper", but not "com.example.apple", because the character after
// the identifier must be a dot.
bool isDotBoundaryMatch(const QString& name, const QString& bundleID)
{
    const QString id = bundleID.toLower();
    return name == id || (name.size() > id.size() && name.startsWith(id) && name[id.size()] == QLatin1Char('.'));
}

// Call it only for a name that isDotBoundaryMatch() accepts: the text after the identifier is
// taken by position, skipping one dot, without checking that the two agree.
SuffixKind suffixKind(const QString& name, const QString& bundleID)
{
    const QString id = bundleID.toLower();
    if (name == id)
        return SuffixKind::ownedByApp;
    const QStringList parts = name.mid(id.size() + 1).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Looks at every part and comes before the helper words, so "com.example.app.helper.beta"
    // belongs to the beta edition although "helper" comes first.
    if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return editionWords().contains(part); }))
        return SuffixKind::notOwned;
    // An identifier of two parts, such as "example.app", may be a vendor's whole namespace. It
    // owns its exact name, accepted above, but nothing that extends it.
    if (id.split(QLatin1Char('.'), Qt::SkipEmptyParts).size() <= 2)
        return SuffixKind::notOwned;
    // Reached when only dots follow the identifier. Returning here also keeps parts.front() below
    // from being called on an empty list.
    if (parts.isEmpty())
        return SuffixKind::needsReview;
    if (helperWords().contains(parts.front()) || parts.front().startsWith(QLatin1String("helper")))
        return SuffixKind::ownedByApp;
    return SuffixKind::needsReview;
}

// Works out the launcher ids of each other record on every call; the variant on
// LeftoverSearchNames asks that object for them instead.
bool isClaimedMoreSpecifically(const QString& name, const QString& identifier, const InstalledAppRecord& app,
                               const std::vector<InstalledAppRecord>& allApps)
{
    return std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
        if (isSameApplication(app, other))
            return false;
        const QStringList ids = launcherIDs(other);
        return std::any_of(ids.begin(), ids.end(), [&](const QString& id) {
            return id.size() > identifier.size() && isDotBoundaryMatch(name, id);
        });
    });
}

bool isExactNameMatch(const QString& name, const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                      const InstalledOwnerTable& owners)
{
    return isExactNameMatch(name, LeftoverSearchNames(app, allApps, owners));
}

// The weakest evidence, a name alone, so it must be at least five characters long, not generic,
// and answered to by no other record or owner.
bool isExactNameMatch(const QString& name, const LeftoverSearchNames& search)
{
    if (!isDistinctiveName(name) || !search.nameTokens().contains(name))
        return false;
    const std::vector<InstalledAppRecord>& allApps = search.allApps();
    for (std::size_t index = 0; index < allApps.size(); ++index) {
        // Records are told apart by id here, not by isSameApplication(), so even another record of
        // the same package blocks the match when it answers to the name.
        if (allApps[index].id != search.app().id && search.answersTo(index, name))
            return false;
    }
    return !search.isAnsweredByAnother(name);
}

// Generic words are kept: isExactNameMatch() filters them out for the application searched for,
// while answersTo() still counts them for other records.
QStringList nameTokens(const InstalledAppRecord& app)
{
    QStringList tokens;
    const auto add = [&tokens](const QString& token) {
        if (!token.isEmpty() && !tokens.contains(token))
            tokens.append(token);
    };
    // A record with shortcutOf set contributes no program name of its own, and launcherPrograms()
    // leaves it out in the same way.
    const QString program = app.shortcutOf.isEmpty() ? programName(app.executableName) : QString();
    for (const QString& token : {app.displayName.toLower(), app.bundleName.toLower(), program,
                                 app.windowClass.value_or(QString()).toLower()})
        add(token);
    for (const AppLauncher& launcher : app.otherLaunchers) {
        add(launcher.displayName.toLower());
        add(programName(launcher.executableName));
        add(launcher.windowClass.value_or(QString()).toLower());
    }
    return tokens;
}

// The application's own id comes first and is taken even when empty; the ids of its other
// launchers are added only when they are not empty and not yet listed.
QStringList launcherIDs(const InstalledAppRecord& app)
{
    QStringList ids{app.id.toLower()};
    for (const AppLauncher& launcher : app.otherLaunchers) {
        const QString id = launcher.id.toLower();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QStringList launcherPrograms(const InstalledAppRecord& app)
{
    QStringList executables;
    if (app.shortcutOf.isEmpty())
        executables.append(app.executableName);
    for (const AppLauncher& launcher : app.otherLaunchers)
        executables.append(launcher.executableName);
    QStringList programs;
    for (const QString& executable : executables) {
        const QString program = programName(executable);
        if (!program.isEmpty() && !programs.contains(program))
            programs.append(program);
    }
    return programs;
}

// Sandboxed applications get no identities, so isIdentityMatch() fails for them and a folder in
// the base folders is not claimed through a program name or id.
QStringList identityNames(const InstalledAppRecord& app)
{
    if (app.owner.kind == Kind::flatpak || app.owner.kind == Kind::snap)
        return {};
    QStringList candidates = launcherIDs(app);
    // The owner name is cut at the first colon, so that a package recorded as "libfoo:amd64"
    // counts as "libfoo".
    candidates << launcherPrograms(app) << app.owner.name.section(u':', 0, 0).toLower();
    QStringList names;
    for (const QString& name : candidates) {
        if (!name.isEmpty() && !isGenericName(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

// Without a listing of the home folder, the result is guessed from the names, "vim" giving ".vim",
// so its entries need not exist on disk.
std::vector<std::string> homeDotEntries(const FileURL& home, const QStringList& names)
{
    std::vector<std::string> entries;
    if (FolderNames::listSorted(home, entries) != 0) {
        entries.clear();
        for (const QString& name : names)
            entries.push_back(QString(QLatin1Char('.') + name).toStdString());
        // Sorted as a listing is: names may come from a hash, whose order differs from run to run.
        std::sort(entries.begin(), entries.end());
        // std::unique drops only neighbouring repeats, so it depends on the sort just before it.
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    }
    std::erase_if(entries, [](const std::string& entry) { return !entry.starts_with('.'); });
    return entries;
}

// Gives names without their dot, for use as ~/.name. Three characters are enough for these exact
// identities, where isDistinctiveName() asks for five. A slash would lead into a subfolder, a
// leading dot would be doubled, and folders shared by many programs are left out.
QStringList homeFolderNames(const InstalledAppRecord& app)
{
    QStringList names;
    for (const QString& name : identityNames(app)) {
        if (name.size() >= 3 && !name.contains(u'/') && !name.startsWith(u'.')
            && !SafetyBlocklistRules::sharedHomeFolders().contains(QLatin1Char('.') + name))
            names.append(name);
    }
    return names;
}

QStringList kdeSettingsPrograms(const QString& lowerName, LeftoverFolder folder)
{
    // KConfig names an application's settings "<component>rc" and its notification settings
    // "<component>.notifyrc" in the settings folder. Its window state "<component>staterc" lies in
    // the application's own data folder with KDE Frameworks 5 and in the state folder with 6.
    static const std::array<std::pair<LeftoverFolder, QLatin1String>, 3> endings = {{
        {LeftoverFolder::config, QLatin1String(".notifyrc")},
        {LeftoverFolder::state, QLatin1String("staterc")},
        {LeftoverFolder::config, QLatin1String("rc")},
    }};
    QStringList programs;
    for (const auto& [where, ending] : endings) {
        // Several endings can fit one name: "foo.notifyrc" in the settings folder gives "foo" and
        // then "foo.notify", and the caller tries both. A name that is nothing but the ending
        // gives no program.
        if (where == folder && lowerName.size() > ending.size() && lowerName.endsWith(ending))
            programs.append(lowerName.chopped(ending.size()));
    }
    return programs;
}

// Deliberately broad, as it serves to rule names out: identities, display names, window classes
// and the recorded programs all count. The name must be in lower case, since only the last
// comparison ignores case.
bool answersTo(const InstalledAppRecord& app, const QString& name)
{
    return identityNames(app).contains(name) || nameTokens(app).contains(name)
        || app.programs.contains(name, Qt::CaseInsensitive);
}

bool isIdentityMatch(const QString& name, const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                     const InstalledOwnerTable& owners)
{
    return isIdentityMatch(name, LeftoverSearchNames(app, allApps, owners));
}

// No minimum length applies, unlike in isExactNameMatch(), so a program called "vim" can match;
// generic words were already dropped by identityNames().
bool isIdentityMatch(const QString& name, const LeftoverSearchNames& search)
{
    return search.identityNames().contains(name) && !search.isAnsweredByAnother(name);
}

// Compares the whole name, in lower case: "notes" is generic, "clipnotes" is not.
bool isGenericName(const QString& lowerName)
{
    static const QSet<QString> words = nameSet({
        "settings", "preferences", "terminal", "console", "files", "editor", "text editor", "browser", "web browser",
        "viewer", "image viewer", "document viewer", "music", "videos", "photos", "pictures", "calendar", "contacts",
        "clocks", "weather", "software", "system", "monitor", "system monitor", "calculator", "camera", "screenshot",
        "disks", "utilities", "accessories", "desktop", "application", "applications", "launcher", "default",
        "common", "config", "cache", "local", "share", "state", "data", "electron", "python", "python3", "java",
        "wine", "player", "media player", "documents", "downloads", "notes", "client", "server", "update",
        "updater", "install", "installer", "helper", "settings-daemon",
    });
    return words.contains(lowerName) || PlatformLocations::sharedDesktopEntryNames().contains(lowerName);
}

// Five characters at least: "kate" fails here and can match only as an identity or a launcher id.
bool isDistinctiveName(const QString& lowerName)
{
    return lowerName.size() > 4 && !isGenericName(lowerName);
}

// Returns each matching row once, in table order. An application whose launchers match two rows
// gets both rules, even where they name the same folder, so callers may meet a folder twice.
std::vector<VendorRule> vendorRules(const InstalledAppRecord& app)
{
    const QStringList ids = launcherIDs(app);
    std::vector<VendorRule> rules;
    for (const VendorRule& rule : vendorTable()) {
        const bool matches = std::any_of(ids.begin(), ids.end(), [&rule](const QString& id) {
            return id == rule.bundleID || (rule.isPrefixMatch && id.startsWith(rule.bundleID));
        });
        if (matches)
            rules.push_back(rule);
    }
    return rules;
}

// Only the application's main id lifts this bar, not those of its other launchers. Once lifted,
// the name still has to pass the ordinary checks.
bool isPlatformOwned(const QString& name, const InstalledAppRecord& app)
{
    const QLatin1String prefix(platformPrefix);
    return name.startsWith(prefix) && !app.id.toLower().startsWith(prefix);
}

// suffixKind() compares these with the first part after the identifier only, so
// "com.example.app.sync.data" is the application's while "com.example.app.data.sync" needs review.
const QSet<QString>& helperWords()
{
    static const QSet<QString> words = nameSet({"helper", "helpers", "loginhelper", "login", "launcher", "updater",
                                                "shipit", "agent", "daemon", "service", "xpc", "widget", "extension",
                                                "quicklook", "share", "sync", "plugin", "renderer", "gpu", "crashpad"});
    return words;
}

// An edition counts as a separate application: with one of these words anywhere after the
// identifier, suffixKind() refuses the name instead of sending it to review.
const QSet<QString>& editionWords()
{
    static const QSet<QString> words = nameSet({"canary", "beta", "dev", "nightly", "alpha", "preview", "insider",
                                                "testing", "test", "debug", "internal", "staging"});
    return words;
}

// Written in lower case, so a folder name must be lowered before it is looked up here.
const QSet<QString>& blockedVendorSubdirs()
{
    static const QSet<QString> names = nameSet({"googleupdater", "rlz", "consentoptions", "applicationinsights"});
    return names;
}

// Dots and case are kept, so the parts of an identifier stay apart: "foo.bar-baz" becomes
// "foo.barbaz".
QString withoutSeparators(const QString& name)
{
    QString squeezed = name;
    squeezed.removeIf([](QChar c) { return c == u'-' || c == u'_' || c == u' '; });
    return squeezed;
}

} // namespace LeftoverMatchingRules
