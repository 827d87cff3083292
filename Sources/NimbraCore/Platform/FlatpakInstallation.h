#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QString>
#include <QStringList>

#include <optional>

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

    // Reverse-DNS ids of at least three parts: letters, digits, "_" and "-" (not leading a part).
    [[nodiscard]] static bool isValidAppID(const QString& appID);

private:
    [[nodiscard]] std::optional<FileURL> resolvedInside(const FileURL& path, const FileURL& container) const;

    FileURL root_;
    bool isSystemWide_;
};
