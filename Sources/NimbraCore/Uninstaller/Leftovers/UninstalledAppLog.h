#pragma once

#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class PlatformLocations;

// Korvane's own note of the applications installed by hand that it uninstalled: what each was
// called, the names its folders go by and the day. No package database knows an AppImage or a
// folder in ~/Applications, so once such an application is gone this note is the one record that
// ties a folder named after it (~/.config/Prattle) to it, for the orphan search.
//
// A small JSON file of the user's state folder. Reads give nothing, silently, for a missing,
// unreadable, oversized or malformed file: the note only helps find leftovers. Writes replace the
// file whole. Any thread; writes of one process are serialized.
class UninstalledAppLog {
public:
    struct Entry {
        QString displayName;
        QStringList names; // lower case, the application's own names first
        QDate removedOn;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr int maxEntries = 200;
    static constexpr std::int64_t maxFileBytes = 1024 * 1024;

    explicit UninstalledAppLog(FileURL file);
    // <state folder>/korvane/uninstalled-apps.json.
    [[nodiscard]] static FileURL liveFile(const PlatformLocations& locations);

    // The entries, oldest first.
    [[nodiscard]] std::vector<Entry> read() const;
    // Adds the entry, dropping an older one of the same application (the same first name), and
    // keeps the newest maxEntries. False when the file could not be written.
    bool add(const Entry& entry) const;

    // The entry of an application installed by hand whose own removal succeeded in these outcomes:
    // its name and the names its folders go by (LeftoverMatchingRules: its identity names, and its
    // other names that may stand for it alone). None for a package, a Flatpak, a snap, a launcher
    // that only starts another owner's program, and an application that stayed.
    [[nodiscard]] static std::optional<Entry> entryFor(const InstalledAppRecord& app,
                                                       const std::vector<CleanupItemOutcome>& outcomes, QDate day);

private:
    FileURL file_;
};
