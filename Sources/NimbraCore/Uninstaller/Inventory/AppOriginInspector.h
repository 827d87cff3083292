#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct InstalledAppRecord;

// Where an installed application came from: the archive that offers its package's version, the
// Flatpak remote it was installed from, or the store for a snap; none for an application
// installed from a file or by hand. This system signs archives rather than applications, so the
// origin stands where other systems read a developer's signature.
class AppOriginInspector {
public:
    // Called for up to eight applications at once; never throws.
    using Inspect = std::function<std::optional<QString>(const InstalledAppRecord&)>;

    AppOriginInspector(PlatformLocations locations, FileURL systemRoot);
    ~AppOriginInspector();

    // The record's owner (kind, name) and version decide; thread-safe. The apt lists are read on
    // the first question about a package, for the packages dpkg's status records (every package
    // when the status cannot be read), and again whenever apt has replaced them or dpkg's status
    // has changed since.
    [[nodiscard]] std::optional<QString> origin(const InstalledAppRecord& app) const;
    // Reads the apt lists now when the next question would: the inventory has them read while it
    // reads dpkg's records, before the first record asks.
    void prepare() const;


private:
    struct State;
    // The index of the lists as they are now; called holding the state's lock.
    void refreshIndex() const;
    PlatformLocations locations_;
    FileURL systemRoot_;
    std::unique_ptr<State> state_;
};
