#pragma once

#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "TestSupport/FixtureHome.h"

#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A small installed system for the uninstaller's tests: "root" stands for "/" (application
// folders, dpkg's database, Flatpak and Snap installations, /etc), "home" for the user's home with
// the default XDG folders.
class UninstallerFixture {
public:
    struct Package {
        QString name;
        QString version = QStringLiteral("1.0-1");
        QString priority = QStringLiteral("optional");
        bool essential = false;
        QString architecture = QStringLiteral("amd64");
        bool multiArchSame = false;
        std::map<QString, std::int64_t> files{}; // paths below the root ("/usr/bin/x") and their sizes
        std::vector<QString> conffiles{};      // paths below the root, also made as files
        QString state = QStringLiteral("installed");
        std::vector<QString> folders{}; // folders below the root the list also names ("/etc/X11"), made as folders
        QString source{};               // the source package, when it is not the package's own name
        std::string fields{};           // further status lines ("Depends: libfoo1\nInstalled-Size: 20\n")
    };

    explicit UninstallerFixture(FixtureHome::Placement placement = FixtureHome::Placement::temporaryFolder);

    FixtureHome fixture;
    FileURL root;
    FileURL home;
    QProcessEnvironment environment; // what locations() reads

    // A record as the inventory makes it, with its desktop entry in /usr/share/applications unless
    // another is given.
    [[nodiscard]] static InstalledAppRecord app(const QString& id, const QString& name, AppInstallOwner owner = {},
                                                const QString& executable = {}, FileURL entry = {});
    [[nodiscard]] static AppInstallOwner package(const QString& name)
    {
        return {AppInstallOwner::Kind::debianPackage, name, true, {}, {}};
    }

    // The home's locations for `environment` (no XDG variable unless a test sets one).
    [[nodiscard]] PlatformLocations locations() const;

    // "[Desktop Entry]\nType=Application\nName=<name>\nExec=<exec>\n" followed by the extra lines.
    [[nodiscard]] static std::string entry(const QString& name, const QString& exec, const std::string& extra = {});
    FileURL systemEntry(const QString& fileName, const std::string& text,
                        const QString& folder = QStringLiteral("usr/share/applications"));
    FileURL userEntry(const QString& fileName, const std::string& text);

    // Adds the package to dpkg's status file and writes its file list; the listed files (and the
    // desktop entries the caller made) are the package's.
    void addPackage(const Package& package);
    // A status stanza exactly as given, for malformed records.
    void addStatusText(const std::string& stanza);
    // apt's record of the packages it installed only for others (amd64 ones).
    void markAutoInstalled(const std::vector<QString>& packages);

    // A deployed Flatpak with its exported desktop entry (reached through the installation's
    // "current" and "active" links) and its remote's ref. Returns the exported entry. As Flatpak
    // deploys them, its files (and a runtime's) are hard links into the installation's repository.
    FileURL flatpak(const QString& appID, bool systemWide, const std::string& entryText,
                    const QString& version = QStringLiteral("2.0"), const QString& remote = QStringLiteral("flathub"),
                    const QString& runtime = {});
    // A deployed Flatpak runtime ("org.example.Platform/x86_64/1") whose files take `bytes`; its
    // metadata names usesRuntime as its runtime (an SDK names its platform), else itself. Returns
    // its folder.
    FileURL flatpakRuntime(const QString& runtime, bool systemWide, std::int64_t bytes, const QString& usesRuntime = {});
    // A snap at one revision with its image and the snapd desktop entry "<name>_<name>.desktop";
    // yamlExtra is added to its snap.yaml ("base: core22\n").
    FileURL snap(const QString& name, const QString& revision, const QString& version, const std::string& entryText,
                 const std::string& yamlExtra = {});
    // A snap without a launcher (a base or content snap) whose image takes `bytes`.
    void snapWithoutLauncher(const QString& name, const std::string& yaml, std::int64_t bytes);

private:
    void writeStatus();
    std::string status_;
};
