#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One Flatpak installation (the system's /var/lib/flatpak or the user's dataHome/flatpak), read as
// files: app/<id> holds an application's deployed versions ("current" and "active" are links to
// the deployed one), exports/share/applications links to their desktop entries, and
// repo/refs/remotes/<remote>/app/<id> records where each was installed from. Links are followed
// only inside the application's own app/<id> folder. Immutable; any thread.
class FlatpakInstallation {
public:
    FlatpakInstallation(FileURL root, bool isSystemWide);

    [[nodiscard]] const FileURL& root() const noexcept { return root_; }
    [[nodiscard]] bool isSystemWide() const noexcept { return isSystemWide_; }
    [[nodiscard]] FileURL appFolder(const QString& appID) const;

    struct ExportedEntry {
        QString appID;
        FileURL file; // the entry inside the deployed application, links resolved
    };
    // Where an entry of the exports folder really lies: its links must lead into app/<id>/ of this
    // installation, to a regular file. None for anything else (a link planted to lead elsewhere).
    [[nodiscard]] std::optional<ExportedEntry> resolveExport(const FileURL& exported) const;

    // The first remote, in name order, whose refs hold the application; none when none does.
    [[nodiscard]] std::optional<QString> origin(const QString& appID) const;
    // The newest release of the deployed application's metainfo; empty when it names none. A
    // metainfo file that cannot be read or parsed adds "Cannot read <path>: <reason>" to warnings.
    [[nodiscard]] QString version(const QString& appID, QStringList* warnings = nullptr) const;
    // The command its metadata runs ("[Application] command="); empty when none.
    [[nodiscard]] QString command(const QString& appID) const;
    // The deployed version's folder, links resolved inside app/<id>.
    [[nodiscard]] std::optional<FileURL> activeDeploy(const QString& appID) const;

    // One deployed application or runtime.
    struct DeployedRef {
        QString ref;     // "app/org.gnome.Maps/x86_64/stable", "runtime/org.gnome.Platform/x86_64/46"
        QString runtime; // the runtime its metadata names ("org.gnome.Platform/x86_64/46"); empty when none
        QString sdk;     // the SDK its metadata names; empty when none
        bool metadataRead = false; // false: what it uses is not known
    };
    // Every deployed ref, applications then runtimes, in name order.
    [[nodiscard]] std::vector<DeployedRef> deployedRefs() const;
    // The runtime the application's active deploy names ("org.gnome.Platform/x86_64/46"); empty
    // when it names none or cannot be read.
    [[nodiscard]] QString runtimeOf(const QString& appID) const;
    // The folder of a deployed runtime ("<root>/runtime/<id>/<arch>/<branch>"); none when the
    // runtime is not deployed here or the name is not a runtime's.
    [[nodiscard]] std::optional<FileURL> runtimeFolder(const QString& runtime) const;

    // Reverse-DNS ids of at least three parts: letters, digits, "_" and "-" (not leading a part).
    [[nodiscard]] static bool isValidAppID(const QString& appID);
    // "<id>/<arch>/<branch>" with a valid id and an architecture and branch of letters, digits,
    // "_", "-" and ".".
    [[nodiscard]] static bool isValidRuntime(const QString& runtime);

private:
    [[nodiscard]] std::optional<FileURL> resolvedInside(const FileURL& path, const FileURL& container) const;

    FileURL root_;
    bool isSystemWide_;
};
