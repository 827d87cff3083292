#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class InstalledOwnerTable;

// Which program wrote the logs of an application folder, as far as this system can tell, and
// whether that program keeps the user's conversations (ConversationPrograms). A folder answers to:
//  - an installed owner (InstalledOwnerTable::answering: a Debian package, a Flatpak, a snap);
//  - a launcher, by its desktop-file id, the last part of a reverse-domain id, the program it runs
//    (with and without a version after it: "Chatty-1.2.AppImage" gives chatty-1.2 and chatty), its
//    window class or its untranslated Name; names compared as AppCacheCleaner::nameKey makes them.
// The writer keeps conversations when the folder's name is a shared desktop store's or a
// well-known conversation program's, or some launcher that answers to it, or some launcher of an
// owner that answers to it, lists a conversation category (every launcher file counts, shadowed,
// hidden and not shown ones too), or the owner table says an owner keeps them.
// Otherwise it is known only on evidence from those who know the program: a launcher that vouches
// answers to it by a name that names the program alone (its whole id, its program, its window
// class: launcherNames without `loose`), or is a launcher of an owner that answers to it. Only a
// packaged launcher vouches: one dpkg lists (InstalledOwnerTable::packageListing), a Flatpak's or
// a snap's export, the first such of its id. A launcher of the user's folder, or one in a system
// folder no package lists, vouches for nothing, whatever its categories, program or window class;
// where the user's launcher is a copy of a packaged one of the same id (what a menu editor saves
// when the user edits an entry), the packaged launcher's words count. The packaged launcher
// vouches when the menu shows its id (neither it nor the launcher in effect of its id is hidden or
// NoDisplay) and its categories say what its program is (ProgramCategories): one with no
// categories or with Network alone says nothing. Being installed says nothing either: a package
// whose launchers are gone or never shown, a Flatpak that exports none. Else the writer is
// unknown: a program without a launcher (a terminal program) or one nothing here names. Warnings
// count from anyone: a conversation category, or a launcher that cannot be read, in any launcher.
//
// Immutable once made; any thread.
class AppLogWriters {
public:
    enum class Writer { keepsConversations, known, unknown };

    // No owner table, or no launchers, knows none of them.
    AppLogWriters(std::shared_ptr<const InstalledOwnerTable> owners, const std::vector<DesktopLaunchers::Launcher>& launchers);

    [[nodiscard]] Writer writerOf(const QString& folderName) const;

    // The logs every desktop writes about itself, known whatever is installed: the previous
    // session's ~/.xsession-errors.old, the display server's Xorg.<n>.log(.old) in dataHome/xorg,
    // the dated session logs of the code editors (configHome/<Code, Code - OSS, Code - Insiders,
    // VSCodium, Cursor, Windsurf>/logs), and a shell or editor extension's extension-errors.log in
    // any application folder of the log bases.
    [[nodiscard]] static bool isWellKnownDiagnosticLog(const PlatformLocations& places, const FileURL& log);

    // The names a launcher answers to, as name keys; none for an entry that is no application.
    // Without `loose`, only those that name it alone: its whole id, its program and its window
    // class, not the last part of its id, its displayed name or its program without a version.
    [[nodiscard]] static QStringList launcherNames(const DesktopEntry& entry, const QString& id, bool loose = true);

private:
    struct Facts {
        bool conversations = false; // a launcher lists a conversation category
        bool vouches = false;       // a launcher shown in the menu that says what its program is
        bool unreadable = false;    // a launcher that could not be read: it may list anything
    };
    // `key`: InstalledOwnerTable::Owner::key() of the launcher's owner; empty for none.
    void addOwnerFacts(const QString& key, const Facts& facts);
    [[nodiscard]] bool keepsConversationsSpelledApart(const QString& key) const;

    std::shared_ptr<const InstalledOwnerTable> owners_;
    QHash<QString, Facts> byName_;
    QHash<QString, Facts> byOwnerKey_; // InstalledOwnerTable::Owner::key() of the launcher's owner
    QSet<QString> conversationSpellings_; // names of conversation launchers without separators
};
