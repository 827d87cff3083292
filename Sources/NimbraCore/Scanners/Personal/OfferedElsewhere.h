#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Whether another category offers a file that a search of the personal folders met, and whether it
// starts ticked there, by that category's own rules: a rebuildable folder of a project
// (ProjectArtifactRules, ticked where the rule selects it), an installer in the Downloads folder
// (OldInstallerCleaner's place and age), the caches folder (App Caches, ticked) or the Trash
// (unticked). What a later clean of that category removes is no copy to keep for another one.
//
// Reads the place table once, when made; its answers are then read from the file system, each
// project folder looked at once. Any thread, several at once.
class OfferedElsewhere {
public:
    enum class Category : std::uint8_t { none, projectArtifacts, oldInstallers, appCaches, trash };
    struct Offer {
        Category category = Category::none;
        bool ticked = false;
        // How much it matters that the file stays: 0 offered nowhere else, 1 offered unticked,
        // 2 ticked elsewhere.
        [[nodiscard]] int rank() const noexcept { return category == Category::none ? 0 : ticked ? 2 : 1; }
        friend bool operator==(const Offer&, const Offer&) = default;
    };

    // home: the home the categories are built for; now: the clock installers age by.
    explicit OfferedElsewhere(const FileURL& home, QDateTime now = QDateTime::currentDateTimeUtc());

    // The file at `url` (an absolute path, as walked), last modified at `modifiedAt`.
    [[nodiscard]] Offer of(const FileURL& url, const std::optional<QDateTime>& modifiedAt) const;

    // The category's title as its summary shows it ("Project Artifacts" ...); empty for none.
    [[nodiscard]] static QString title(Category category);

private:
    // The artifact folders of one folder as a project root, each with whether it starts ticked.
    using Artifacts = std::vector<std::pair<std::string, bool>>;
    struct Folder {
        bool hasMarker = false; // a file that marks a project
        bool listed = false;    // the artifacts were worked out
        Artifacts artifacts;
    };

    [[nodiscard]] std::optional<bool> inArtifact(const std::string& path) const;
    // The folder's answer; `next`, the name on the way down from it, may make it worth listing.
    [[nodiscard]] Artifacts artifactsOf(const std::string& folder, const std::string& next) const;

    std::string home_;
    std::optional<FileURL> downloads_;
    QString cachesKey_;
    QString trashKey_;
    QDateTime now_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, Folder> folders_;
};
