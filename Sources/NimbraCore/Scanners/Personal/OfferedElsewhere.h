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
// folder looked at once. Places are compared as the other categories find them, by their exact
// paths. Any thread, several at once.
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
    struct ProjectRoot {
        bool hasMarker = false; // a file that marks a project
        bool listed = false;    // the artifacts were worked out
        Artifacts artifacts;
    };
    // What the files of one folder are to the other categories, but for their names.
    struct Folder {
        std::optional<bool> inArtifact; // ticked or not, where it lies in one
        bool inCaches = false;
        bool inTrash = false;
    };

    [[nodiscard]] Folder folderOf(const std::string& folder) const;
    [[nodiscard]] std::optional<bool> inArtifact(const std::string& folder) const;
    // The folder's answer as a project root; `next`, the name on the way down from it, may make it
    // worth listing.
    [[nodiscard]] Artifacts artifactsOf(const std::string& folder, const std::string& next) const;

    std::string home_;
    std::optional<FileURL> downloads_;
    std::string caches_;
    std::string trash_;
    QDateTime now_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, ProjectRoot> roots_;
    mutable std::unordered_map<std::string, Folder> folders_;
};
